/*
 * Drives the phone overlay from opening to hiding. Button presses record a pick first, and a later
 * reward call applies it: the chapter waits in mymode, while tool picks go straight into the
 * PrefStore. A chapter reward restarts the scene through the GameManager; a tool reward has the
 * digging re-check its tool and then closes the phone.
 */
#include "dig/mobile_management.h"

#include <string>

#include "dig/digging_management.h"
#include "dig/game_manager.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

namespace cb {

Ref<MobileManagement> MobileManagement::instance;

namespace {

// Chapter changes mark the restart as an in-game one for the dig game manager.
constexpr int kInGameChapterChange = 1;

}  // namespace

void MobileManagement::OnEnable() {
    instance = this;
    if (auto* phone = Mobile.get()) phone->Play("Open");
    // Hiding all screens first clears whichever one was left open last time.
    for (const auto& screen : Screens) Show(screen, false);
    if (!Screens.empty()) Show(Screens[0], true);
}

void MobileManagement::SelectItem(int value) {
    // With 4 screens, 0 to 3 pass; 4 is refused before anything is hidden or stored.
    CB_FAIL_COND_MSG(value < 0 || value >= static_cast<int>(Screens.size()), log(),
                     "MobileManagement: no screen ", value);
    for (const auto& screen : Screens) Show(screen, false);
    Show(Screens[static_cast<size_t>(value)], true);
    if (value == kShovelScreen) prefs().SetInt(keys::Tooltype, keys::kToolTypeShovel);
    if (value == kDrillScreen) prefs().SetInt(keys::Tooltype, keys::kToolTypeDrill);
}

void MobileManagement::SelectMode(int mode) { mymode = mode; }

void MobileManagement::SelectShovel(int shovel) { prefs().SetInt(keys::SelectToolShovel, shovel); }

void MobileManagement::SelectDrill(int drill) { prefs().SetInt(keys::SelectToolDrill, drill); }

void MobileManagement::RewardMode() {
    // Both values are written before the restart is requested, so they are already in place when
    // the scene starts again.
    prefs().SetInt(keys::SelectMode, mymode);
    prefs().SetInt(keys::Category, kInGameChapterChange);
    if (auto* gm = GameManager::instance.get())
        gm->Functions("RestartCall");
    else
        Warn(log(), "MobileManagement: no game manager to restart the dig scene");
}

void MobileManagement::RewardShovel() {
    // The phone closes even when no digging behaviour is live.
    if (auto* digging = DiggingManagement::instance.get()) digging->ToolCheck();
    ClosePhone();
}

void MobileManagement::RewardDrill() {
    if (auto* digging = DiggingManagement::instance.get()) digging->ToolCheck();
    ClosePhone();
}

void MobileManagement::ClosePhone() {
    if (auto* phone = Mobile.get()) phone->Play("Close");
    if (auto* sound = gameObject().GetComponent<AudioSource>();
        sound && sound->IsActiveAndEnabled())
        sound->Play();
    // The object must stay active while the closing animation and sound play, so hiding it waits.
    // The call goes by name, so OffPhone has to stay in the CB_OPS list.
    Invoke("OffPhone", kCloseSeconds);
}

void MobileManagement::OffPhone() { gameObject().SetActive(false); }

}  // namespace cb
