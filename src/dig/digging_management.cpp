/*
 * Turns one ray per frame into the player's choices, then lets buttons, animation events and
 * delayed calls act on what it found. The aim remembers the last treasure and animal, and the
 * collect and kill actions read them later, so they work on the target last aimed at. Energy,
 * inventory and score belong to the game manager and are changed through it. ToolCheck has to
 * store a tool before a stroke can run, because the stroke takes its cost, animator and sounds
 * from that tool. Longer actions are chains of delayed calls whose steps look their references up
 * again.
 */
#include "dig/digging_management.h"

#include <string>
#include <string_view>

#include "dig/collectable_objects.h"
#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/table_manager.h"
#include "dig/tools_properties.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/outline.h"
#include "platform/fx/renderers.h"
#include "platform/fx/spline_path_mover.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"
#include "platform/terrain/terrain.h"
#include "platform/terrain/terrain_digger.h"
#include "platform/ui/widgets.h"

namespace cb {

Ref<DiggingManagement> DiggingManagement::instance;

namespace {

constexpr std::string_view kChunkPrefix = "Chunk";  // the digging kit's carved ground pieces
constexpr const char kTreasureTag[] = "CollectTreasure";
constexpr const char kAnimalTag[] = "Animals";
constexpr int kFirstRun = 0;
constexpr int kFullInventoryMission = 2;  // the tutorial's "collect with a full inventory"
constexpr int kCollectableType = 0;

bool IsBombChapter(int mode) { return mode == 1 || mode == 2; }

// A hit counts as ground in one of three ways: the object's name starts with "Chunk", the collider
// struck is a terrain collider, or the object carries a terrain collider beside the one struck.
// hit.object must not be null; Update tests it before calling.
bool IsDiggable(const RaycastHit& hit) {
    if (hit.object->name().starts_with(kChunkPrefix)) return true;
    if (dynamic_cast<TerrainCollider*>(hit.collider)) return true;
    return hit.object->GetComponent<TerrainCollider>() != nullptr;
}

// The tool object itself is searched before its children, so its own ToolsProperties wins. Null
// means there is none, and _DigAction then skips its strokes.
ToolsProperties* ToolOn(SceneObject* tool) {
    if (!tool) return nullptr;
    if (auto* spec = tool->GetComponent<ToolsProperties>()) return spec;
    return tool->GetComponentInChildren<ToolsProperties>(true);
}

}  // namespace

// The scene reference wins and the shared instance is the fallback. The result can still be null,
// so callers test it.
GameManager* DiggingManagement::Manager() const {
    if (auto* gm = GameHandler.get()) return gm;
    return GameManager::instance.get();
}

// --- activation -------------------------------------------------------------------------------

void DiggingManagement::OnEnable() {
    instance = this;
    // Chapters 1 and 2 begin with the tools hidden and the bomb object shown, until BombStart
    // swaps them. In other chapters both objects keep their scene state.
    if (IsBombChapter(prefs().GetInt(keys::SelectMode, 0))) {
        Show(Toolparent, false);
        Show(Bombstart, true);
    }
    ToolCheck();
    Invoke("Mydigger", kFindTerrainDelay);
}

// Runs kFindTerrainDelay after activation. While myterain is empty, strokes still work and only
// leave out the collider refresh.
void DiggingManagement::Mydigger() {
    SceneObject* holder = world().Find("Terrain");
    Terrain* found = holder ? holder->GetComponent<Terrain>() : nullptr;
    CB_FAIL_COND_MSG(!found, log(), "No Terrain component on the object!");
    myterain = found;
    log().Info("Terrain found and assigned!");
}

// The stored type is read anew on each call, so a changed preference takes effect when this runs
// again. Every early return leaves toolspec on the tool already in use.
void DiggingManagement::ToolCheck() {
    const int tooltype = prefs().GetInt(keys::Tooltype, keys::kToolTypeShovel);
    log().Info("Tool" + std::to_string(tooltype));
    // Toolls holds the shovel at 0 and the drill at 1; an unknown type keeps the tool in use.
    if (tooltype != keys::kToolTypeShovel && tooltype != keys::kToolTypeDrill) return;
    const int index = tooltype == keys::kToolTypeShovel ? 0 : 1;
    SceneObject* tool = index < static_cast<int>(Toolls.size()) ? Toolls[index].get() : nullptr;
    CB_FAIL_COND_MSG(!tool, log(), "DiggingManagement: no tool object for Tooltype ", tooltype);
    if (tooltype == keys::kToolTypeDrill) {
        // Only the chosen drill model is switched on; the others keep their state.
        const int model = prefs().GetInt(keys::SelectToolDrill, keys::kDigDefaultSelectToolDrill);
        SceneObject* models = tool->GetChild(0);
        // A missing model only warns; the code still goes on to take the drill's ToolsProperties
        // below.
        SceneObject* chosen = models ? models->GetChild(model) : nullptr;
        if (chosen)
            chosen->SetActive(true);
        else
            Warn(log(), "DiggingManagement: no drill model ", model);
    }
    toolspec = ToolOn(tool);
}

// --- aiming -----------------------------------------------------------------------------------

void DiggingManagement::ClearLitOutline() {
    if (auto* lit = current.get()) lit->SetEnabled(false);
    current.reset();
}

// Keeps at most one outline lit, the one in current. Update calls this on every frame the ray
// rests on a loose treasure, so the component is added on the first call and reused afterwards.
void DiggingManagement::LightOutline(SceneObject& treasure) {
    if (auto* own = treasure.GetComponent<Outline>()) {
        // When the aim jumps straight from one treasure to another, the first outline would stay
        // lit without this. The lit != own test spares the one about to be lit.
        if (auto* lit = current.get(); lit && lit != own) lit->SetEnabled(false);
        own->SetEnabled(true);
        current = own;
        return;
    }
    ClearLitOutline();
    auto* added = treasure.AddComponent<Outline>();
    // The mode follows the kind of renderer found, skinned meshes first. A treasure with neither
    // keeps the outline's default mode.
    if (treasure.GetComponentInChildren<SkinnedMeshRenderer>(true)) {
        added->outlineMode = OutlineRenderers::SkinnedMeshes;
        log().Info("SkinMeshRendr");
    } else if (treasure.GetComponentInChildren<MeshRenderer>(true)) {
        added->outlineMode = OutlineRenderers::Meshes;
        log().Info("MeshRendr");
    }
    outlines = added;
    current = added;
}

// The aim and the treasure flight are independent: the flight at the end moves on even in a frame
// where the ray hits nothing.
void DiggingManagement::Update() {
    GameManager* gm = Manager();
    const Vec3 origin = gameObject().position();
    const Vec3 direction = gameObject().forward().Normalized();

    if (!world().physics().Raycast(origin, direction, hit_, rayDistance, layerMask)) {
        if (gm) Show(gm->Collect, false);
        ClearLitOutline();
    } else if (SceneObject* aimed = hit_.object) {
        if (IsDiggable(hit_)) {
            if (gm)
                if (auto* dig = gm->Digging.get()) dig->interactable = true;
            if (auto* cross = crosshair.get()) cross->color = Color{0, 1, 0, 1};
            // loopmin makes this start one repetition instead of a new one each frame. The first
            // stroke comes 0.4 s after this point and the next ones 1 s apart.
            if (AutoMining && !loopmin && gm && gm->Healthvalue > 0.f) {
                AutoDiggingStart();
                loopmin = true;
            }
        } else {
            if (gm)
                if (auto* dig = gm->Digging.get()) dig->interactable = false;
            if (auto* cross = crosshair.get()) cross->color = Color{1, 1, 1, 1};
            // Aiming at something that cannot be dug stops the strokes but leaves AutoMining on,
            // so they start again once the ray is back on ground and energy is left.
            if (AutoMining && loopmin) {
                CancelInvoke("_DigAction");
                loopmin = false;
            }
        }

        if (aimed->tag() == kTreasureTag) {
            objSpec = aimed->GetComponent<CollectableObjects>();
            CollectableObjects* treasure = objSpec.get();
            if (treasure && treasure->ispickable) {
                if (gm) Show(gm->Collect, true);
                LightOutline(*aimed);
            } else if (auto* lit = current.get()) {
                lit->SetEnabled(false);  // stays current
            }
        } else {
            if (gm) Show(gm->Collect, false);
            ClearLitOutline();
        }

        if (aimed->tag() == kAnimalTag) {
            // CurAnimal is not cleared when the ray moves on, so a kill delayed by kKillDelay
            // still reaches the animal that was aimed at.
            CurAnimal = aimed;
            Show(Killbtn, true);
        } else {
            Show(Killbtn, false);
        }
    }

    // The collected treasure flies to the hand until OffObject hides it.
    if (collectmove && t < 1.f) {
        // Each frame covers the share t of the distance still left, and t itself grows, so the
        // pull gets stronger. With speed 1 and frames of 0.02 s the shares are 0.02, 0.04, 0.06
        // and so on. OffObject ends the flight after 0.2 s, well before t reaches 1 at that speed.
        t += speed * time().deltaTime;
        if (CollectableObjects* flying = flying_.get()) {
            SceneObject& obj = flying->gameObject();
            obj.SetPosition(Lerp(obj.position(), origin, Clamp01(t)));
        }
    }
}

// --- the dig stroke ---------------------------------------------------------------------------

void DiggingManagement::SetToolBool(const char* parameter, bool value) {
    ToolsProperties* spec = toolspec.get();
    Animator* anim = spec ? spec->toolanim.get() : nullptr;
    if (anim) anim->SetBool(parameter, value);
}

void DiggingManagement::_DigAction() {
    GameManager* gm = Manager();
    if (!gm) return;
    // Any energy above 0 buys a full stroke: with 0.05 left and a Healthreduce of 0.1 the stroke
    // runs and leaves -0.05.
    if (gm->Healthvalue <= 0.f) {
        Show(gm->HealthWarning, true);
        return;
    }
    // The tool is checked before energy is taken, so a hand without a tool pays nothing.
    ToolsProperties* spec = toolspec.get();
    CB_FAIL_COND_MSG(!spec, log(), "DiggingManagement: no tool in use; the stroke is skipped");
    SetToolBool("Active", true);
    gm->Healthvalue -= spec->Healthreduce;  // may go below 0; the next stroke is refused
    gm->HealthStatus();

    // Off and on again: the collider picks up the carving of the last stroke at once.
    if (Terrain* ground = myterain.get())
        if (auto* collider = ground->object()->GetComponent<TerrainCollider>()) {
            collider->SetEnabled(false);
            collider->SetEnabled(true);
        }

    // The counter wraps by playing clip 0 without advancing, so clip 0 sounds twice in a row
    // at each wrap (0, 1, 2, 0, 0, 1, 2, 0, ...).
    auto* source = spec->gameObject().GetComponent<AudioSource>();
    const int clips = static_cast<int>(spec->digsound.size());
    if (source && clips > 0) {
        int play = soundclip;
        if (soundclip >= clips) {
            soundclip = 0;
            play = 0;
        } else {
            ++soundclip;
        }
        source->clip = spec->digsound[play];
        source->Play();
    }
}

void DiggingManagement::_DigActionoff() { SetToolBool("Active", false); }

void DiggingManagement::_killoff() { SetToolBool("Active", false); }

void DiggingManagement::Digterrain() {
    if (auto* digger = TerrainDigger::instance.get()) digger->RequestDig();
}

// --- automatic digging ------------------------------------------------------------------------

void DiggingManagement::AutoDigStart() { AutoMining = true; }

void DiggingManagement::AutoDigEnd() {
    AutoMining = false;
    // loopmin has to fall together with the repetition. Left true, it would keep Update from
    // starting the strokes after the next AutoDigStart.
    loopmin = false;
    CancelInvoke("_DigAction");
}

void DiggingManagement::AutoDiggingStart() {
    if (AutoMining)
        InvokeRepeating("_DigAction", kAutoDigFirst, kAutoDigRate);
    else
        CancelInvoke("_DigAction");
}

// --- collection -------------------------------------------------------------------------------

void DiggingManagement::CollectNow() {
    GameManager* gm = Manager();
    if (!gm) return;
    // The full bag is tested before the treasure, so the warning comes even when no treasure was
    // aimed at. With MaxInvnetory 5, a treasure is accepted at count 4 and refused at count 5.
    if (gm->CollectInvnetory >= gm->MaxInvnetory) {
        // A full bag can complete the tutorial mission only while Firsttime is 0; the first sale
        // sets it to 1.
        if (prefs().GetInt(keys::Firsttime, 0) == kFirstRun)
            if (auto* missions = MissionManager::Instance.get();
                missions && missions->currentMissionIndex == kFullInventoryMission) {
                missions->CompleteMission();
                Show(missions->ArrowHand, true);
            }
        Show(gm->InventoryWarning, true);
        collectmove = false;
        return;
    }
    CollectableObjects* treasure = objSpec.get();
    if (!treasure || treasure->type != kCollectableType) return;

    t = 0.f;
    collectmove = true;
    flying_ = treasure;

    if (auto* box = treasure->gameObject().GetComponent<BoxCollider>()) box->SetEnabled(false);
    gm->AddToInventory(*treasure);
    Invoke("OffObject", kCollectHideDelay);

    // The table on the manager's TablePlace wins over the shared instance. With neither, the
    // treasure is still in the inventory and only the mark is left out.
    TableManager* table = nullptr;
    if (auto* place = gm->TablePlace.get()) table = place->GetComponent<TableManager>();
    if (!table) table = TableManager::instance.get();
    if (table) table->MarkCollected(treasure->ObjectID);
}

// The treasure is switched off, not destroyed. The manager is told last, so it can mark the bag
// full only once the flight is over.
void DiggingManagement::OffObject() {
    if (CollectableObjects* treasure = flying_.get()) treasure->gameObject().SetActive(false);
    flying_.reset();
    collectmove = false;
    if (GameManager* gm = GameManager::instance.get()) gm->CollectionLanded();
}

// --- animals and the cutscene ------------------------------------------------------------------

void DiggingManagement::killAnimal() {
    if (!CurAnimal) return;
    SetToolBool("backidle", true);
    Invoke("killing", kKillDelay);
}

// The animal may be gone by now. The score is still paid and the tool still returns, since neither
// needs it. "backidle" is on for 0.15 + 0.2 = 0.35 s in all.
void DiggingManagement::killing() {
    if (GameManager* gm = Manager()) gm->AnimalKillUpdateScore();
    if (SceneObject* animal = CurAnimal.get()) {
        if (auto* clips = animal->GetComponent<Animation>()) clips->Play("die");
        if (auto* cry = animal->GetComponent<AudioSource>()) cry->Play();
        if (auto* mover = animal->GetComponent<SplinePathMover>()) {
            mover->Pause();
            mover->Remove();  // hides the animal 3 s later
        }
    }
    Invoke("back", kKillBackDelay);
}

void DiggingManagement::back() { SetToolBool("backidle", false); }

// Uses the same tool motion as killAnimal but needs no animal. It ends in NowKillMan, where Dead
// turns the music up again after StartCutscene muted it.
void DiggingManagement::killStartdemo() {
    SetToolBool("backidle", true);
    Invoke("NowKillMan", kKillDelay);
}

void DiggingManagement::NowKillMan() {
    SetToolBool("backidle", false);
    if (GameManager* gm = Manager()) gm->Dead();
}

// --- bombs ------------------------------------------------------------------------------------

void DiggingManagement::BombStart() {
    Show(Toolparent, true);
    Show(Bombstart, false);
    const int mode = prefs().GetInt(keys::SelectMode, 0);
    // Chapter 1 maps to entry 0 and chapter 2 to entry 1. Any other chapter gives -1 and shows no
    // bomb set, while the rest of the swap still takes place.
    const int set = mode == 1 ? 0 : mode == 2 ? 1 : -1;
    if (set >= 0 && set < static_cast<int>(Bombdown.size())) Show(Bombdown[set], true);
    if (GameManager* gm = Manager()) Show(gm->Bombstartbtn, false);
    for (const auto& stage : BombTrigger) Show(stage, false);
}

}  // namespace cb
