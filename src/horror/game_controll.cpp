/*
 * Runs the life loop of a level, with the settings, pause and exit handled beside it. The loop is
 * a chain of routines: WaitKillAnim starts WaitFadeAnim, which either takes a life and starts
 * WaitRestart or ends in GameOver, and WaitRestart ends in Respawn. Start enters the chain at
 * WaitRestart, so a level opens the same way as it resumes after a death. The steps share
 * lifeCount and the fade screen, and the player stays locked from Start until Respawn frees him.
 */
#include "horror/game_controll.h"

#include <string>

#include "foundation/pref_keys.h"
#include "foundation/scene_names.h"
#include "foundation/scene_refs.h"
#include "horror/enemy.h"
#include "horror/hide_place.h"
#include "horror/player_controller.h"
#include "horror/save_game_manager.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

// --- hooks -----------------------------------------------------------------------------------

void GameControll::Start() {
    if (hideCursor) SetCursorLocked(true);
    // MainMenuExit can leave a paused level without raising the scale from 0, so a level sets its
    // own scale here; at 0 the respawn delay would not run out.
    world().SetTimeScale(1);
    if (PlayerController* p = player.get()) p->locked = true;
    Show(pausePanel, false);
    Play(fadeScreen, kIntroFadeClip);
    ShowLives();
    // No life is taken on this path: with lifeCount 3 the screen shows 3, and the player is placed
    // 3 s later.
    StartRoutine(WaitRestart(), "WaitRestart");

    PrefStore& store = prefs();
    // A stored volume of 0 counts as stored and is kept; the default applies only when the key is
    // missing.
    const float volume = store.HasKey(keys::Volume) ? store.GetFloat(keys::Volume) : keys::kDefaultVolume;
    world().audio().SetListenerVolume(volume);
    if (Slider* slider = volumeSlider.get()) slider->SetValueWithoutNotify(volume);
    const float sensitivity =
        store.HasKey(keys::Sensitivity) ? store.GetFloat(keys::Sensitivity) : keys::kDefaultSensitivity;
    if (PlayerController* p = player.get()) p->mouseSensetivity = sensitivity;
    if (Slider* slider = sensitivitySlider.get()) slider->SetValueWithoutNotify(sensitivity);
}

void GameControll::Update() {
    if (world().input().GetButtonDown("Pause")) PauseGame();
}

// --- operations ------------------------------------------------------------------------------

void GameControll::PauseGame() {
    pause = !pause;
    Show(pausePanel, pause);
    // At scale 0 the scaled waits stand still too, so a pause during the death sequence delays the
    // respawn and does not skip it.
    world().SetTimeScale(pause ? 0.f : 1.f);
    SetCursorLocked(!pause);
}

void GameControll::GameOver() {
    prefs().SetInt(keys::HasSaveGame, 0);
    Show(gameOverPanel, true);
}

void GameControll::GameWin() {
    Show(gameControllPanel, false);
    Show(gameWinPanel, true);
    if (PlayerController* p = player.get()) p->object()->SetActive(false);
    prefs().SetInt(keys::HasSaveGame, 0);
}

void GameControll::MainMenuExit(int saveGame) {
    // The argument itself is stored as the flag below, so only 0 and 1 may pass.
    if (saveGame != 0 && saveGame != 1) return;
    // Keeping the save writes it first; a save that cannot be written keeps the player here
    // (the previous file stays, and "HasSaveGame" would otherwise point at it).
    if (saveGame == 1)
        if (SaveGameManager* saver = gameObject().GetComponent<SaveGameManager>())
            if (!saver->WriteSave()) return;
    prefs().SetInt(keys::HasSaveGame, saveGame);
    // The scene loaded next is the loader, so the real destination travels in the store.
    prefs().SetString(keys::SceneName, kMenuSceneName);
    world().LoadScene(kLoadSceneName);
}

void GameControll::Respawn() {
    PlayerController* p = player.get();
    if (p) {
        // Dropped without ExitHidePlace, because the player goes to the spawn point and not to the
        // place's outPlace.
        p->hidePlace = Ref<HidePlace>();
        // A catch in a bed or a chest never leaves it (no Hide 0): its "Unhide" button would
        // stay on screen, with no place left to leave.
        Show(p->imageExitHidePlace, false);
        // Hiding narrows the view; these two values replace limits that would otherwise follow the
        // player to the spawn point.
        p->clampByY = false;
        p->clampXaxis = {-90, 90};
        if (SceneObject* spawn = playerSpawnPoint.get()) {
            p->object()->SetPosition(spawn->position());
            p->object()->SetRotation(spawn->rotation());
        }
        p->locked = false;
        p->lockedMovement = false;
        // A catch clip can leave the camera turned, so the local rotation is cleared before the
        // idle clip starts.
        if (SceneObject* cam = p->cameraTransform.get()) cam->SetLocalRotation(Quat::Identity());
        Play(p->cameraAnimation, p->cameraIdleAnimName);
    }
    // A stalker stays in its catch until it is told the player is back.
    for (Enemy* enemy : world().FindObjectsOfType<Enemy>()) enemy->RestartEnemyStats();
    // The catch hid the control set; the player can move again.
    Show(gameControllPanel, true);
    ScreenFade(0);
}

void GameControll::ScreenFade(int state) {
    // States 0 and 1 only play a clip, while 2 and 3 start the death sequence, which ends in a
    // lost life or the game over.
    switch (state) {
        case 0: Play(fadeScreen, fadeOutAnimName); break;
        case 1: Play(fadeScreen, fadeInAnimName); break;
        case 2: StartRoutine(WaitKillAnim(kKillWaitOpen), "WaitKillAnim"); break;
        case 3: StartRoutine(WaitKillAnim(kKillWaitBed), "WaitKillAnim"); break;
        default: break;
    }
}

void GameControll::ScreenBlood(int state) {
    if (state == 1) Play(bloodScreen, bloodPulsingAnimName);
    else if (state == 0) Play(bloodScreen, bloodFadeAnimName);
}

void GameControll::ConfigureApply() {
    // The sliders write to the store and the live values are read back from it, so a missing
    // slider keeps the stored setting.
    if (Slider* slider = volumeSlider.get()) prefs().SetFloat(keys::Volume, slider->value());
    if (Slider* slider = sensitivitySlider.get()) prefs().SetFloat(keys::Sensitivity, slider->value());
    world().audio().SetListenerVolume(prefs().GetFloat(keys::Volume, keys::kDefaultVolume));
    if (PlayerController* p = player.get())
        p->mouseSensetivity = prefs().GetFloat(keys::Sensitivity, keys::kDefaultSensitivity);
}

void GameControll::CatchPlayer() {
    PlayerController* p = player.get();
    if (!p) {
        ScreenFade(2);
        return;
    }
    p->CatchPlayer(1, {});
    // The player asks its own game control for the kill wait; one that points elsewhere (or
    // nowhere) would leave the catch without an end, so this control runs it.
    if (p->gameControll.get() == this) p->CatchPlayer(2, {});
    else ScreenFade(2);
}

// --- the death sequence ----------------------------------------------------------------------

Routine GameControll::WaitKillAnim(float killTime) {
    co_await WaitSeconds(killTime);
    Play(fadeScreen, fadeInAnimName);
    StartRoutine(WaitFadeAnim(fadeInAnimName), "WaitFadeAnim");
}

// The clip name is taken by value because the routine outlives the call that started it, and a
// reference could dangle across the wait.
Routine GameControll::WaitFadeAnim(std::string clip) {
    const Animation* fade = fadeScreen.get();
    co_await WaitSeconds(fade ? fade->ClipLength(clip) : 0.f);
    // From 3 lives, the first two catches leave 2 and then 1; the third finds 1 and ends the game
    // without lowering the count.
    if (lifeCount > 1) {
        --lifeCount;
        ShowLives();
        StartRoutine(WaitRestart(), "WaitRestart");
    } else {
        GameOver();
    }
}

Routine GameControll::WaitRestart() {
    co_await WaitSeconds(kRespawnDelay);
    if (Animation* screen = lifesCountScreen.get()) screen->object()->SetActive(false);
    Respawn();
}

// --- helpers ---------------------------------------------------------------------------------

void GameControll::ShowLives() {
    Animation* screen = lifesCountScreen.get();
    if (!screen) return;
    SceneObject& o = *screen->object();
    // WaitRestart deactivates this object after each showing, so it is activated again before the
    // clip plays.
    o.SetActive(true);
    screen->Play(kLifeClip);
    if (!o.children().empty())
        if (Text* label = o.children().front()->GetComponent<Text>()) label->text = std::to_string(lifeCount);
}

void GameControll::SetCursorLocked(bool locked) {
    Device& device = world().device();
    device.cursorVisible = !locked;
    device.cursorLock = locked ? CursorLockMode::Locked : CursorLockMode::None;
}

void GameControll::Play(const Ref<Animation>& screen, const std::string& clip) {
    // An unset screen is skipped, so the sequences still run to their end without the picture.
    if (Animation* a = screen.get()) a->Play(clip);
}

}  // namespace cb
