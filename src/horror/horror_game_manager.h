#pragma once
// HorrorGameManager: the level manager of "GamePlay_Horror". The scene holds eleven level
// set-ups (0 to 10), each inactive until played, and a spawn point per level. When activated
// the manager reads the level counter ("Currentlevel" for the story, "CurrentlevelOpen" for
// the open world, chosen by "ModeSelect"), activates that level, stands the player on its
// spawn point and switches the player's parts the level needs. It runs the panel buttons
// through one dispatcher (_FunctionCall), advances the level counter (wrapping after 10 to 0
// and the horror menu), moves the player to the two story locations, fades the screen and
// offers a rewarded advert that reveals the level's key.
//
// For the level builder: `Levels` and `PlayerPosition` hold one entry per level, 0 to 10, in
// order; every level set-up starts inactive. `fadeScreen` carries both fade clips. The manager
// publishes itself as Instance when created; a second one in the scene stays unpublished.

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace cb {

class Animation;
class AudioSource;

class HorrorGameManager : public GameBehaviour {
    CB_BEHAVIOUR(HorrorGameManager)
    CB_OPS(HorrorGameManager, StartMission, StartMode_0, StartMode_1, EnablePlayer, Success_Call,
           _FunctionCall, btnclick, _SensitivityChange, Active_Forest, Active_TorcherRoom,
           GiveReward6, ShowKey, ChangedSprite)
public:
    // The manager of the loaded horror scene; null while none is.
    static Ref<HorrorGameManager> Instance;

    static constexpr int kLevelCount = 11;       // levels 0 to 10
    static constexpr int kIntroLevel = 3;        // the level with the introduction
    static constexpr float kIntroSeconds = 8.f;  // scaled; a pause holds it
    static constexpr float kEnableFadeSeconds = 1.f;

    // --- level override ------------------------------------------------------------------
    bool setlev = false;  // when true, "Currentlevel" := playlev whenever activated
    int playlev = 0;

    // --- the player and the levels -------------------------------------------------------
    Ref<SceneObject> Myplayer;       // the first-person player
    Ref<SceneObject> ControlPlayer;  // the on-screen control set
    Ref<SceneObject> _PlayerDoll;
    std::vector<Ref<SceneObject>> Levels;          // one set-up per level [Limit: 11 entries]
    std::vector<Ref<SceneObject>> PlayerPosition;  // spawn point per level, indexed like Levels
    Ref<SceneObject> Forestpos;       // story location in the forest
    Ref<SceneObject> TorcherPos;      // story location of the torture room
    Ref<SceneObject> Fatherpunished;  // shown on arrival in the torture room
    int CurrentLevel = 0;             // the level played; set when activated

    // --- panels and fades ------------------------------------------------------------------
    Ref<SceneObject> Pause_Panel;
    Ref<SceneObject> Complete_panel;
    Ref<SceneObject> Fail_Panel;
    Ref<SceneObject> Setting_Panel;
    Ref<Animation> fadeScreen;     // full-screen fade
    std::string fadeOutAnimName;   // from black to the scene
    std::string fadeInAnimName;    // to black

    // --- sound -------------------------------------------------------------------------------
    Ref<AudioSource> GamebtnAudio;
    std::vector<AudioClip> Audiosound;  // every command uses entry 0

    // --- story and pictures ------------------------------------------------------------------
    Ref<SceneObject> startdemo;  // the introduction before level 3
    Ref<Image> HorrorImage;      // the picture ChangedSprite changes
    std::vector<Sprite> HorrorSprite;
    Ref<SceneObject> Env;       // the level environment, activated when created
    Ref<SceneObject> LevelKey;  // the current level's key, revealed by the advert; may be unset

    // --- found at activation when unset --------------------------------------------------------
    Ref<GameBehaviour> mediation;  // the advertising manager; may be absent

    // --- hooks -----------------------------------------------------------------------------------
    void Awake() override;
    void OnEnable() override;

    // --- levels ----------------------------------------------------------------------------------
    // Switches the player, ControlPlayer and _PlayerDoll for levels 1, 2, 4, 5, 6, 8 and 10;
    // every other value leaves them as they are.
    void StartMission(int level);
    // End the introduction of level 3 (open world and story; identical).
    void StartMode_0();
    void StartMode_1();
    // Fades to black, then (1 s later) shows (non-zero) or hides (0) the player and the
    // controls. An int so that buttons and scripts can call it too.
    void EnablePlayer(int enable);
    // The level is won: the open world advances at once, the story shows Complete_panel.
    void Success_Call();

    // --- buttons -----------------------------------------------------------------------------------
    // The panels' dispatcher; names match exactly, others do nothing.
    void _FunctionCall(const std::string& command);
    void btnclick(int index);
    void _SensitivityChange();

    // --- story locations -----------------------------------------------------------------------
    void Active_Forest();
    void Active_TorcherRoom();

    // --- rewards and pictures ------------------------------------------------------------------
    void GiveReward6();
    void ShowKey();
    void ChangedSprite();

    // --- the stalker's catch -------------------------------------------------------------------
    // A story level has no lives (no GameControll): a catch fails it. After the kill wait
    // (`killSeconds` scaled: 3 in the open, 4 in a bed) the screen fades to black, then
    // Fail_Panel ("Fail_Level") shows and the fade lifts, so the panel's restart or home
    // button is the way on. The player stays locked until the scene reloads.
    void PlayerCaught(float killSeconds);
    Routine WaitCaught(float killSeconds);

    // --- the on-screen control set ------------------------------------------------------------
    // Shows or hides ControlPlayer, as the level start and the story steps do. Once the player
    // is caught it stays hidden whatever a story step still asks (a dialogue closed during the
    // kill wait): the level is lost, and the failure panel's buttons are the way on.
    void ShowControls(bool shown);
    // The player's catch begins: the control set hides until the scene is loaded again.
    void HideControlsForCatch();

private:
    bool controlsHeldByCatch_ = false;
    // Activates the level, stands the player on its spawn point, then StartMission. Does
    // nothing, with a warning, when the level or its spawn point is missing.
    void PlaceLevel();
    // "Nextbtn" and "NextbtnOpenWorld" on their counter.
    void AdvanceLevel(const char* key);
    void PlayFade(const std::string& clip);
    void MovePlayerTo(const Ref<SceneObject>& place, std::string_view what);
    Routine GoToEnable(bool enable);
};

}  // namespace cb
