/*
 * Turns button presses into panel switches, stored choices and outside links. Functions offers a
 * command name to the shared toggle handler first and then looks it up in a table of small
 * functions that show and hide panels. ModeSelection and LevelSelection write the chosen index to
 * the preferences before they switch panels. The loading overlay is put into panel mode in Awake,
 * so that showing it later only plays its bar and loads no scene.
 */
#include "menus/main_menu.h"

#include <string_view>

#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "foundation/settings_toggles.h"
#include "menus/loading.h"
#include "platform/backends/settings.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"

namespace cb {

Ref<Main_Menu> Main_Menu::instance;

namespace {

// Setting keys of the three outside addresses.
constexpr const char kStorePage[] = "store_page_url";
constexpr const char kDeveloperPage[] = "developer_page_url";
constexpr const char kPrivacyPolicy[] = "privacy_policy_url";

}  // namespace

void Main_Menu::Awake() {
    world().SetTimeScale(1);
    if (auto* overlay = Loading.get()) {
        // The type needs its full qualification because the member Loading hides the class of the
        // same name here. The flag must be set before the overlay is enabled, since its OnEnable
        // picks the mode.
        if (auto* bar = overlay->GetComponent<::cb::Loading>())
            bar->isScene = false;
        else
            Warn(log(), "Main_Menu: the Loading object has no loading bar");
    }
    mediation = world().FindBehaviourByTypeName("AdsManager");
}

void Main_Menu::OnEnable() { instance = this; }

void Main_Menu::Start() {
    world().device().cursorLock = CursorLockMode::None;
    world().device().cursorVisible = true;
}

// Names are compared exactly, and one that neither the toggles nor the table know falls through
// without a warning.
void Main_Menu::Functions(const std::string& Myfun) {
    using Command = void (*)(Main_Menu&);
    // The lambdas capture nothing, so they convert to plain function pointers and receive the menu
    // as an argument.
    struct Entry {
        std::string_view name;
        Command run;
    };
    auto back_to_modes = [](Main_Menu& m) {
        Show(m.Modepanel, true);
        Show(m.CharacterSelectionPanel, false);
        Show(m.SelectionPlayer, false);
        m.PlaySound(kClipClick);
    };
    static constexpr Entry kCommands[] = {
        {"Playbtn",
         [](Main_Menu& m) {
             Show(m.Modepanel, true);
             Show(m.MainMenupanel, false);
             m.PlaySound(kClipClick);
         }},
        {"ModeBack",
         [](Main_Menu& m) {
             Show(m.MainMenupanel, true);
             Show(m.Modepanel, false);
             m.PlaySound(kClipClick);
         }},
        {"PlaybtnSelection",
         [](Main_Menu& m) {
             Show(m.MainMenupanel, false);
             Show(m.CharacterSelectionPanel, true);
             // The model is moved to its start pose before it is shown; if either reference is
             // missing, it keeps its present pose and the panels still switch.
             if (auto* player = m.MenuPlayer.get())
                 if (auto* pose = m.Roughpos.get())
                     player->SetPositionAndRotation(pose->position(), pose->rotation());
             Show(m.SelectionPlayer, true);
             m.PlaySound(kClipClick);
         }},
        {"CharacterSelect", back_to_modes},
        {"CharacterBack", back_to_modes},
        {"LevelBack",
         [](Main_Menu& m) {
             Show(m.Levelpanel, false);
             Show(m.MainMenupanel, true);
             m.PlaySound(kClipClick);
         }},
        {"Setting",
         [](Main_Menu& m) {
             Show(m.Settingpanel, true);
             // The overlay is shown along with the panel and hides itself once its bar is full, so
             // no command here has to close it.
             Show(m.Loading, true);
             Show(m.MainMenupanel, false);
             m.PlaySound(kClipClick);
         }},
        {"SettinOff",
         [](Main_Menu& m) {
             Show(m.Settingpanel, false);
             Show(m.MainMenupanel, true);
             m.PlaySound(kClipClick);
         }},
        {"Exit",
         [](Main_Menu& m) {
             Show(m.MainMenupanel, false);
             Show(m.Loading, true);
             Show(m.Exitpanel, true);
             m.PlaySound(kClipSelection);
         }},
        {"QuitNo",
         [](Main_Menu& m) {
             Show(m.MainMenupanel, true);
             Show(m.Exitpanel, false);
         }},
        {"QuitYes", [](Main_Menu& m) { m.world().device().Quit(); }},
        {"Rateus", [](Main_Menu& m) { m.OpenConfiguredAddress(kStorePage); }},
        {"Moregames", [](Main_Menu& m) { m.OpenConfiguredAddress(kDeveloperPage); }},
        {"privacypolicy", [](Main_Menu& m) { m.OpenConfiguredAddress(kPrivacyPolicy); }},
    };
    // Toggle commands are handled first, so a name accepted there never reaches the table below.
    if (RunToggleCommand(world(), Myfun, {Musicbtn, soundbtn, Viberation, SoundGame})) return;
    for (const Entry& command : kCommands) {
        if (command.name == Myfun) {
            command.run(*this);
            return;
        }
    }
}

void Main_Menu::ModeSelection(int value) {
    prefs().SetInt(keys::SelectMode, value);
    Show(Modepanel, false);
    PlaySound(kClipSelection);
    Show(CharacterSelectionPanel, true);
    Show(SelectionPlayer, true);
}

void Main_Menu::LevelSelection(int value) {
    // With 10 entries in Levels, 0 to 9 pass; anything else is refused before the preference is
    // written or a panel changes.
    CB_FAIL_COND_MSG(value < 0 || value >= static_cast<int>(Levels.size()), log(),
                     "Main_Menu: no level button ", value);
    prefs().SetInt(keys::SelectLevel, value);
    Show(MainScreen, false);
    Show(Loading, true);
    Show(PlayerSelection, true);
    Show(Players, true);
    // Clearing every marker first leaves just the chosen one lit, whichever level was marked
    // before. Empty entries and buttons without a child are skipped.
    for (const auto& level : Levels)
        if (auto* button = level.get())
            if (auto* marker = button->GetChild(0)) marker->SetActive(false);
    if (auto* button = Levels[static_cast<size_t>(value)].get())
        if (auto* marker = button->GetChild(0)) marker->SetActive(true);
}

void Main_Menu::PlaySound(int index) {
    auto* source = SoundGame.get();
    // "SoundOn" silences the source on purpose: skip quietly.
    if (!source || !source->IsActiveAndEnabled()) return;
    PlayClipAt(source, SoundClips, index, log(), "Main_Menu: no sound clip");
}

void Main_Menu::OpenConfiguredAddress(const char* setting_key) {
    // A missing setting reads as empty text, so it is refused by the same check as an empty one.
    const std::string address = world().settings().GetString(setting_key, "");
    // Only the key name is logged: the address itself is build configuration.
    CB_FAIL_COND_MSG(address.empty(), log(), "Main_Menu: no address configured under \"",
                     setting_key, "\"");
    if (!world().device().OpenURL(address))
        Warn(log(), "Main_Menu: the address under \"", setting_key, "\" was refused");
}

}  // namespace cb
