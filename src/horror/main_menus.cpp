/*
 * Keeps the menu and the preference store in step: Awake fills the sliders from it, Configure
 * writes them back, and a start leaves the level name and load flag there before changing scene.
 */
#include "horror/main_menus.h"

#include "foundation/pref_keys.h"
#include "foundation/scene_names.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

void MainMenus::Awake() {
    // The start delay runs in scaled time, so a time scale left at 0 would keep StartLevel waiting
    // forever.
    world().SetTimeScale(1);
    if (Button* button = continueButton.get()) button->interactable = false;

    // A missing setting is written at once, so the level finds the same value the slider shows.
    auto restore = [this](const char* key, float fallback, Slider* slider) {
        if (!prefs().HasKey(key)) prefs().SetFloat(key, fallback);
        // A notification here would run Configure, which stores both sliders: restoring
        // sensitivity would overwrite the saved volume with the volume slider's not yet restored
        // value.
        if (slider) slider->SetValueWithoutNotify(prefs().GetFloat(key, fallback));
    };
    restore(keys::Sensitivity, keys::kDefaultSensitivity, sensitivitySlider.get());
    restore(keys::Volume, keys::kDefaultVolume, volumeSlider.get());

    if (prefs().HasKey(keys::HasSaveGame) && prefs().GetInt(keys::HasSaveGame, 0) == 1)
        if (Button* button = continueButton.get()) button->interactable = true;
}

void MainMenus::StartGame(int state) {
    // `state` is also the value stored under LoadGame: 1 continues, 0 starts afresh.
    if (state == 0 || state == 1) StartRoutine(StartLevel(state), state == 0 ? "StartNewGame" : "ContinueGame");
}

Routine MainMenus::StartLevel(int loadGame) {
    co_await WaitSeconds(kStartDelay);
    prefs().SetString(keys::SceneName, levelSceneName);
    prefs().SetInt(keys::LoadGame, loadGame);
    world().LoadScene(kLoadSceneName);
}

void MainMenus::QuitGame() { world().device().Quit(); }

void MainMenus::Configure() {
    // An unset slider leaves its stored setting as it was.
    if (Slider* slider = volumeSlider.get()) prefs().SetFloat(keys::Volume, slider->value());
    if (Slider* slider = sensitivitySlider.get()) prefs().SetFloat(keys::Sensitivity, slider->value());
}

}  // namespace cb
