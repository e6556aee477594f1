#pragma once
// GameControll: the game control of a horror-kit level (the variant with lives). It opens the
// level with the player locked under the life screen, respawns the player on the spawn point
// 3 s later, toggles the pause with the "Pause" button, plays the fades and blood overlays
// that the player and the stalker ask for, and plays out the kill after a catch: the kill wait
// (3 s in the open, 4 s in a bed), the fade to black, then a life less and a respawn, or the
// game over on the last life. It applies the stored volume and sensitivity and stores the
// pause panel's settings.
//
// The save file (save.xml, SaveGameManager on the same object) is read before the level
// starts and written when the player leaves with the save kept (MainMenuExit 1).
//
// For the level builder: the player's `gameControll` points here. `fadeScreen` holds the clips
// "Fade", `fadeOutAnimName` and `fadeInAnimName`; `lifesCountScreen` holds "LifesCount" and its
// first child carries the number label; `bloodScreen` holds both blood clips.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Animation;
class Inventory;
class PlayerController;
class Slider;

class GameControll : public GameBehaviour {
    CB_BEHAVIOUR(GameControll)
    CB_OPS(GameControll, PauseGame, GameOver, GameWin, MainMenuExit, Respawn, ScreenFade,
           ScreenBlood, ConfigureApply, CatchPlayer)
public:
    static constexpr float kRespawnDelay = 3.f;     // life screen to respawn, scaled seconds
    static constexpr float kKillWaitOpen = 3.f;     // a catch in the open
    static constexpr float kKillWaitBed = 4.f;      // a catch in a bed
    static constexpr const char kIntroFadeClip[] = "Fade";
    static constexpr const char kLifeClip[] = "LifesCount";

    // --- state ---------------------------------------------------------------------------------
    int lifeCount = 3;  // remaining lives, shown on the life screen

    // --- the player ----------------------------------------------------------------------------
    Ref<PlayerController> player;
    Ref<Inventory> inventory;
    Ref<SceneObject> playerSpawnPoint;  // respawn position and rotation
    bool pause = false;
    bool hideCursor = false;  // hide and lock the pointer at the start

    // --- screens -------------------------------------------------------------------------------
    Ref<Animation> fadeScreen;
    Ref<Animation> bloodScreen;
    Ref<Animation> lifesCountScreen;  // its first child carries the number label
    std::string bloodPulsingAnimName;
    std::string bloodFadeAnimName;
    std::string fadeOutAnimName;  // from black
    std::string fadeInAnimName;   // to black

    // --- panels and settings -------------------------------------------------------------------
    Ref<SceneObject> gameControllPanel;
    Ref<SceneObject> pausePanel;
    Ref<SceneObject> gameOverPanel;
    Ref<SceneObject> gameWinPanel;
    Ref<Slider> volumeSlider;
    Ref<Slider> sensitivitySlider;

    // --- hooks ---------------------------------------------------------------------------------
    void Start() override;
    void Update() override;

    // --- operations ----------------------------------------------------------------------------
    void PauseGame();
    void GameOver();
    void GameWin();
    // 1 keeps the save ("HasSaveGame" 1; a SaveGameManager on this object writes the file
    // first, and a failed write stays in the level), 0 drops it; then to the main menu through
    // the loader. Other values do nothing.
    void MainMenuExit(int saveGame);
    // Also sets every stalker of the scene hunting again (Enemy::RestartEnemyStats) and shows
    // the control set (`gameControllPanel`) that the catch hid.
    void Respawn();
    // 0 fades from black, 1 to black, 2 and 3 start the kill wait of 3 s and 4 s.
    void ScreenFade(int state);
    // 1 pulses the blood overlay, 0 fades it away.
    void ScreenBlood(int state);
    void ConfigureApply();
    // The stalker's catch in the open (the player's CatchPlayer 1, then 2), for scripts and
    // levels before the stalker is in them.
    void CatchPlayer();

    // The death sequence's steps.
    Routine WaitKillAnim(float killTime);
    Routine WaitFadeAnim(std::string clip);
    Routine WaitRestart();

private:
    void ShowLives();
    void SetCursorLocked(bool locked);
    void Play(const Ref<Animation>& screen, const std::string& clip);
};

}  // namespace cb
