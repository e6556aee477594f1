/*
 * Looks along the camera's view every frame and turns what the ray hits into an interact button,
 * an outline and, on a press of "Interact", an action. The cell's targets are told apart by object
 * or parent name; their Use methods change the GameManager's state and, when the tutorial index
 * matches, complete the mission. The same object is then offered to the interaction kit, so one
 * press can have several effects. `current` remembers the outline lit last, so that it can be
 * switched off when the view moves on.
 */
#include "dig/player_interaction.h"

#include <array>

#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/table_manager.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "interaction/inventory.h"
#include "interaction/use_object.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/outline.h"
#include "platform/fx/renderers.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {

// Names the scene content gives the cell's interactable objects.
constexpr std::string_view kCarpetParent = "Carpet";
constexpr std::string_view kBed = "Prison_Bed";
constexpr std::string_view kKnockDoor = "knock_Door";
constexpr std::string_view kOfficer = "PoliceObby";
constexpr std::string_view kTable = "PlaceTable";
constexpr std::string_view kAgreement = "Plane";

// Missions that the cell's actions finish, by index into the tutorial chain.
constexpr int kMissionTakeTool = 0;
// Index 2 has no constant because none of the actions below finishes that mission.
constexpr int kMissionFoldCarpet = 1;
constexpr int kMissionLayOutLoot = 3;
constexpr int kMissionBedAgain = 4;
constexpr int kMissionCarpetAgain = 5;
constexpr int kMissionKnock = 6;

// The ray hits a child of the carpet, so the parent's name decides. UseCarpet dereferences that
// parent unchecked and relies on this test having passed.
bool IsCarpet(const SceneObject& o) { return o.parent() && o.parent()->name() == kCarpetParent; }

bool IsCellTarget(const SceneObject& o) {
    static constexpr std::array<std::string_view, 5> kNames = {kBed, kKnockDoor, kOfficer, kTable,
                                                               kAgreement};
    if (IsCarpet(o)) return true;
    for (std::string_view n : kNames)
        if (o.name() == n) return true;
    return false;
}

template <class T>
void SetComponentEnabled(SceneObject& o, bool enabled) {
    if (T* c = o.GetComponent<T>()) c->SetEnabled(enabled);
}

// Without a manager this gives -1, which equals none of the mission constants, so the actions
// still work but complete nothing.
int MissionIndex() {
    MissionManager* mm = MissionManager::Instance.get();
    return mm ? mm->currentMissionIndex : -1;
}

}  // namespace

void PlayerInteraction::Start() {
    playerCamera = Camera::main(world());
    Show(interactButton, false);
}

void PlayerInteraction::Update() { DetectInteractable(); }

void PlayerInteraction::DetectInteractable() {
    // 1. The look ray.
    RaycastHit hit;
    bool any = false;
    // Without a camera `any` stays false, and the frame is handled as if nothing were in view.
    if (SceneObject* cam = playerCamera ? playerCamera->object() : nullptr) {
        any = world().physics().Raycast(cam->position(), cam->forward().Normalized(), hit,
                                        interactionRange, interactableLayer);
    }
    // 2. Nothing in view.
    if (!any || !hit.object) {
        SwitchOffLit();
        Show(interactButton, false);
        return;
    }
    SceneObject& target = *hit.object;
    GameManager* gm = GameManager::instance.get();

    if (IsCellTarget(target)) {
        // 3. One of the cell's six targets.
        Show(interactButton, true);
        if (gm) {
            // A full bag selects the sale offer, anything less the warning. The selected panel
            // shows while the officer is the target and hides when another cell target is; the
            // panel not selected is left as it was.
            const Ref<SceneObject>& offer =
                gm->inventoryfull ? gm->salepanel : gm->WarningInventory;
            Show(offer, target.name() == kOfficer);
            // The agreement opens a panel of its own in place of the button, so the button shown
            // just above is hidden again.
            if (target.name() == kAgreement) {
                Show(interactButton, false);
                Show(gm->Agreepanel, true);
            } else {
                Show(gm->Agreepanel, false);
            }
        }
        Highlight(target);
    } else {
        // 4. Anything else: the button keeps its state.
        SwitchOffLit();
    }

    // 5. The actions, in order; more than one may apply to the same object.
    if (!world().input().GetButtonDown("Interact")) return;
    if (IsCarpet(target)) UseCarpet(target);
    if (target.name() == kBed) UseBed();
    if (target.name() == kKnockDoor) UseKnockDoor(target);
    if (target.name() == kTable) UseTable();
    // The interaction kit: a story step, then the event, item, lock or door on the object.
    UseStoryPoint(target);
    // This inventory sits on the player object and is separate from the `inventory` reference; it
    // is null when there is no player or no such component.
    Inventory* item_anim_hand = player ? player->GetComponent<Inventory>() : nullptr;
    UseKitObject(target, inventory.get(), item_anim_hand, gameObject().position());
}

// --- highlighting ---------------------------------------------------------------------------

void PlayerInteraction::SwitchOffLit() {
    // `current` is kept after switching off, so repeated calls on frames without a target do no
    // harm.
    if (Outline* lit = current.get()) lit->SetEnabled(false);
}

void PlayerInteraction::Highlight(SceneObject& object) {
    if (Outline* own = object.GetComponent<Outline>()) {
        // Off before on matters: while the view rests on one object, `current` and `own` are the
        // same outline, and the reverse order would leave it dark.
        SwitchOffLit();
        own->SetEnabled(true);
        current = own;
        return;
    }
    SwitchOffLit();
    // Reached once per object, since the added outline is found by the branch above from the next
    // frame on.
    auto* added = object.AddComponent<Outline>();
    // Skinned meshes are tested first, so an object with both kinds is outlined by its skinned
    // ones. With neither, the outline keeps its default mode.
    if (object.GetComponentInChildren<SkinnedMeshRenderer>()) {
        added->outlineMode = OutlineRenderers::SkinnedMeshes;
        log().Info("SkinMeshRendr");
    } else if (object.GetComponentInChildren<MeshRenderer>()) {
        added->outlineMode = OutlineRenderers::Meshes;
        log().Info("MeshRendr");
    }
    outlines = added;
    current = added;
}

// --- the cell's actions ---------------------------------------------------------------------

void PlayerInteraction::CompleteMissionAndPointAt() {
    MissionManager* mm = MissionManager::Instance.get();
    if (!mm) return;
    mm->CompleteMission();
    Show(mm->ArrowHand, true);
}

void PlayerInteraction::UseCarpet(SceneObject& clicked) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    // The animator and the sound sit on the parent, while the colliders switched below belong to
    // the clicked child.
    SceneObject& carpet = *clicked.parent();
    auto* anim = carpet.GetComponent<Animator>();
    // The two colliders swap so that one is on in either state: box when flat, capsule when
    // folded. With both off, the ray could not find the carpet to use it again.
    if (gm->Carpetfold) {
        if (anim) anim->Play("Close");
        SetComponentEnabled<BoxCollider>(clicked, true);
        SetComponentEnabled<CapsuleCollider>(clicked, false);
        gm->Carpetfold = false;
    } else {
        if (anim) anim->Play("Open");
        SetComponentEnabled<BoxCollider>(clicked, false);
        SetComponentEnabled<CapsuleCollider>(clicked, true);
        gm->Carpetfold = true;
    }
    if (auto* sound = carpet.GetComponent<AudioSource>()) sound->Play();
    Show(interactButton, false);

    int index = MissionIndex();
    bool first_run = prefs().GetInt(keys::Firsttime, 0) == 0;
    // Folding and unfolding both count. Index 5 completes in any run, index 1 only before the
    // first sale: with "Firsttime" at 1, a press at index 1 moves the carpet and leaves the
    // mission alone.
    if (index == kMissionCarpetAgain || (index == kMissionFoldCarpet && first_run))
        CompleteMissionAndPointAt();
}

void PlayerInteraction::UseBed() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    gm->Toolinhand = !gm->Toolinhand;
    int s = prefs().GetInt(keys::SelectedTool, 0);
    // A stored tool number outside the list gives an empty reference instead of reading past the
    // end; Toolinhand has flipped by then all the same.
    auto model = [s](const std::vector<Ref<SceneObject>>& list) -> Ref<SceneObject> {
        return s >= 0 && s < static_cast<int>(list.size()) ? list[s] : Ref<SceneObject>();
    };
    // One number indexes both lists and the flags are opposite, so the tool appears in the hand or
    // on the bed, not both.
    Show(model(gm->ToolsHand), gm->Toolinhand);
    Show(model(gm->ToolsBed), !gm->Toolinhand);
    Show(interactButton, false);

    int index = MissionIndex();
    bool first_run = prefs().GetInt(keys::Firsttime, 0) == 0;
    // As with the carpet, the later mission (4) completes in any run and the early one (0) only on
    // a first run.
    if (index == kMissionBedAgain || (index == kMissionTakeTool && first_run))
        CompleteMissionAndPointAt();
}

void PlayerInteraction::UseKnockDoor(SceneObject& door) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    // One visit at a time: while Activepolice is set, another knock neither summons the officer
    // nor plays the sound, but the mission check below still runs.
    if (!gm->Activepolice) {
        Show(gm->policeMan, true);  // activating the officer's object summons him
        gm->Activepolice = true;
        SetComponentEnabled<BoxCollider>(door, false);
        if (auto* sound = door.GetComponent<AudioSource>()) sound->Play();
        Show(gm->policetimer, false);
        log().Game(LogLevel::Error, "police");
    }
    if (prefs().GetInt(keys::Firsttime, 0) == 0 && MissionIndex() == kMissionKnock)
        CompleteMissionAndPointAt();
}

void PlayerInteraction::UseTable() {
    GameManager* gm = GameManager::instance.get();
    // Until the bag counts as full the table does nothing, and the mission does not advance
    // either.
    if (!gm || !gm->inventoryfull) return;
    // Completing mission 3 also makes the MissionManager switch the door's box collider on, which
    // is what lets the player knock next.
    if (prefs().GetInt(keys::Firsttime, 0) == 0 && MissionIndex() == kMissionLayOutLoot)
        CompleteMissionAndPointAt();
    if (SceneObject* table = gm->TablePlace.get())
        if (auto* tm = table->GetComponent<TableManager>()) tm->PlaceCollectedItems();
}

}  // namespace cb
