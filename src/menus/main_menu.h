#pragma once
// Main_Menu: drives the panels of the dig mode's menu scene ("MainMenu"): the main screen, the
// mode, level, settings, exit and character selection panels, the music, sound and vibration
// toggles and the three outside links. Buttons pass a command name to Functions (matched
// letter for letter; anything else does nothing); the mode and level buttons call
// ModeSelection and LevelSelection with their index. The selection screens play their click
// sounds through this menu's SoundGame source.
//
// The outside addresses come from the settings ("store_page_url", "developer_page_url",
// "privacy_policy_url"): a link opens only its configured address, and an empty or refused
// address opens nothing and logs a warning.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Main_Menu : public GameBehaviour {
    CB_BEHAVIOUR(Main_Menu)
    CB_OPS(Main_Menu, Functions, ModeSelection, LevelSelection)
public:
    // The menu activated last; null while none is live.
    static Ref<Main_Menu> instance;

    // --- panels --------------------------------------------------------------------------------
    Ref<SceneObject> MainMenupanel;
    Ref<SceneObject> CharacterSelectionPanel;
    Ref<SceneObject> Exitpanel;
    Ref<SceneObject> Modepanel;
    Ref<SceneObject> Levelpanel;
    Ref<SceneObject> Settingpanel;
    Ref<SceneObject> PlayerSelection;
    Ref<SceneObject> Players;
    Ref<SceneObject> MainScreen;
    Ref<SceneObject> SelectionPlayer;
    // Carries the menu's loading overlay (a Loading behaviour), switched to panel mode when
    // the menu is created.
    Ref<SceneObject> Loading;

    // --- the menu's player model -----------------------------------------------------------------
    Ref<SceneObject> MenuPlayer;
    Ref<SceneObject> Roughpos;  // the model's pose when selection opens from the main screen

    // --- lists ---------------------------------------------------------------------------------
    std::vector<Ref<SceneObject>> Levels;  // one per level button; first child = its marker
    // The two faces (entries 0 and 1) of each toggle; one is shown at a time.
    std::vector<Ref<SceneObject>> Musicbtn;
    std::vector<Ref<SceneObject>> soundbtn;
    std::vector<Ref<SceneObject>> Viberation;

    // --- audio ---------------------------------------------------------------------------------
    Ref<AudioSource> SoundGame;         // interface sounds
    std::vector<AudioClip> SoundClips;  // 0: click, 1: selection

    // --- found when created --------------------------------------------------------------------
    Ref<GameBehaviour> mediation;  // the advertising manager ("AdsManager"); may be absent

    static constexpr int kClipClick = 0;
    static constexpr int kClipSelection = 1;

    void Awake() override;
    void OnEnable() override;
    void Start() override;

    // --- operations ----------------------------------------------------------------------------
    // The command dispatcher of the menu's buttons.
    void Functions(const std::string& Myfun);
    void ModeSelection(int value);
    void LevelSelection(int value);

    // Puts clip `index` of SoundClips on SoundGame and plays it (skipped while SoundGame is
    // silenced). The selection screens use it for their clicks.
    void PlaySound(int index);

private:
    // Opens the address stored under `setting_key`; only that address, and only when set.
    void OpenConfiguredAddress(const char* setting_key);
};

}  // namespace cb
