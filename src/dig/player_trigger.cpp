/*
 * Reacts to zones as the player's collider enters and leaves them. Entering applies the lights,
 * panel or button that belongs to the zone's tag; leaving hides the panel or button again and sets
 * the lights for outdoors. An unknown tag changes nothing. The light change needs just the chapter
 * preference, while the other zones work through the game manager.
 */
#include "dig/player_trigger.h"

#include <string>

#include "dig/game_manager.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/light.h"
#include "platform/fx/renderers.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {

// Chapters with their own light sets; the others keep their lights in the zone.
constexpr int kDayChapter = 0;
constexpr int kNightChapter = 3;

}  // namespace

void PlayerTrigger::OnEnable() {
    // The first-person camera sits inside the body; the body is never drawn.
    if (SceneObject* mesh = PlayerMesh.get())
        if (auto* skin = mesh->GetComponent<SkinnedMeshRenderer>()) skin->SetEnabled(false);
}

void PlayerTrigger::OnTriggerEnter(Collider& other) {
    SceneObject* zone = other.object();
    if (!zone) return;
    const std::string& tag = zone->tag();
    GameManager* gm = GameManager::instance.get();

    // Handled before the manager check, so the lights change even in a scene without a game
    // manager.
    if (tag == "IndoorVolume") {
        int chapter = prefs().GetInt(keys::SelectMode, 0);
        if (chapter == kDayChapter) SetLights(chapter, 1.7f, 0.5f);
        // At night the indoor light is 1 both here and on leaving; the outdoor light alone moves,
        // between 0.5 and 1.5.
        if (chapter == kNightChapter) SetLights(chapter, 1.f, 0.5f);
    }
    if (!gm) return;
    if (tag == "SalePoint") {
        Show(gm->Salepanel, true);
        // The arrow is hidden on arrival, and OnTriggerExit does not bring it back.
        Show(gm->DirectionArrow, false);
    }
    if (tag == "ShopPoint") {
        Show(gm->Shoppanel, true);
        Show(gm->DirectionArrow, false);
    }
    if (tag == "FreezerPoint") {
        Show(gm->EnergyRecoverbtn, true);
        Show(gm->DirectionArrow, false);
    }
    if (tag == "StartBombs") Show(gm->Bombstartbtn, true);
    if (tag == "Demo") {
        gm->StartCutscene();
        zone->SetActive(false);  // the intro plays once
    }
}

void PlayerTrigger::OnTriggerExit(Collider& other) {
    SceneObject* zone = other.object();
    if (!zone) return;
    const std::string& tag = zone->tag();

    if (tag == "IndoorVolume") {
        int chapter = prefs().GetInt(keys::SelectMode, 0);
        if (chapter == kDayChapter) SetLights(chapter, 1.f, 1.8f);
        if (chapter == kNightChapter) SetLights(chapter, 1.f, 1.5f);
        return;
    }
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (tag == "SalePoint") Show(gm->Salepanel, false);
    if (tag == "ShopPoint") Show(gm->Shoppanel, false);
    if (tag == "FreezerPoint") Show(gm->EnergyRecoverbtn, false);
    if (tag == "StartBombs") Show(gm->Bombstartbtn, false);
}

void PlayerTrigger::SetLights(int chapter, float indoor, float outdoor) {
    auto set = [this, chapter](const std::vector<Ref<Light>>& lights, float intensity) {
        // Chapter 3 needs at least four entries in a list. A short list ends this lambda call
        // alone, so a missing indoor light does not keep the outdoor one from being set.
        CB_FAIL_COND_MSG(chapter >= static_cast<int>(lights.size()), log(),
                         "PlayerTrigger: no light for chapter ", chapter);
        if (Light* light = lights[chapter].get()) light->intensity = intensity;
    };
    set(Indoorlight, indoor);
    set(outdoorLight, outdoor);
}

}  // namespace cb
