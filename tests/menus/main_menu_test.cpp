// The dig mode's main menu and checkselection, on a menu built in code: every panel, the level
// buttons with their markers, the three toggles, the interface sound source, the menu's
// loading overlay and the player model. The outside addresses come from settings given as
// text, so each test knows exactly which addresses are configured.
#include "menus/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "menus/checkselection.h"
#include "menus/loading.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

// The three addresses differ from one another, so a link command that opened a neighbour's address
// would fail the comparison.
constexpr const char kStore[] = "https://store.example/app";
constexpr const char kDeveloper[] = "https://store.example/dev";
constexpr const char kPrivacy[] = "https://cellbreak.example/privacy";

// The arguments are pasted in as they are, without JSON escaping, so an address holding a quote or
// a backslash would break the document. An empty string gives a key that is present with an empty
// value, which is a different case from passing "{}" as the settings.
std::string SettingsJson(const std::string& store, const std::string& developer,
                         const std::string& privacy) {
    // Each raw literal ends at its )" pair, so the quote just before that pair belongs to the
    // JSON: the first piece yields {"store_page_url": " and the next one closes that string and
    // opens the following key.
    return R"({"store_page_url": ")" + store + R"(", "developer_page_url": ")" + developer +
           R"(", "privacy_policy_url": ")" + privacy + R"("})";
}

// Stands in for the advertising manager (found by type name).
class FakeAdsManager : public GameBehaviour {
    CB_BEHAVIOUR(AdsManager)
};

// Every object whose visibility a command may change, by name.
const char* const kPanels[] = {
    "MainMenupanel",   "CharacterSelectionPanel",
    "Exitpanel",       "Modepanel",
    "Levelpanel",      "Settingpanel",
    "PlayerSelection", "Players",
    "MainScreen",      "SelectionPlayer",
    "Loading",         "Music0",
    "Music1",          "Sound0",
    "Sound1",          "Vibrate0",
    "Vibrate1",
};

// A complete menu in its own world. After construction MainMenupanel is the one shown entry of
// kPanels, one step has run and the list of played clips is empty, so a test sees just the effects
// of its own commands. Tests that need another starting point call SetAll and then clear the clips
// again.
class MenuFixture {
public:
    // The settings go into the world's options, so they have to be chosen before the world exists;
    // a test that wants other addresses builds another fixture.
    explicit MenuFixture(std::string settings = SettingsJson(kStore, kDeveloper, kPrivacy),
                         bool with_ads = false) {
        WorldOptions options;
        options.settingsJson = std::move(settings);
        world = std::make_unique<World>(options);
        World& w = *world;
        // Time scale, cursor lock and cursor visibility all start at the opposite of what the
        // creation test expects, so that test passes only if the menu really changes them.
        w.SetTimeScale(0);  // the menu sets it back to 1 when it is created
        w.device().cursorLock = CursorLockMode::Locked;
        w.device().cursorVisible = false;

        // Everything up to EndBatch is assembled before the new objects start. The menu therefore
        // wakes with its panels, level buttons and sound source already assigned, although the
        // component is added first and its fields are filled afterwards.
        w.BeginBatch();
        if (with_ads) ads = w.CreateObject("AdsManager")->AddComponent<FakeAdsManager>();
        SceneObject* host = w.CreateObject("Main_Menu");
        menu = host->AddComponent<Main_Menu>();
        // Creates the object and files it under the same name. Each name in kPanels has to pass
        // through here: SetAll looks names up with operator[], which would insert a null pointer
        // for a missing one and then call through it.
        auto panel = [&](const char* name) -> Ref<SceneObject> {
            SceneObject* o = w.CreateObject(name);
            objects[name] = o;
            return o;
        };
        menu->MainMenupanel = panel("MainMenupanel");
        menu->CharacterSelectionPanel = panel("CharacterSelectionPanel");
        menu->Exitpanel = panel("Exitpanel");
        menu->Modepanel = panel("Modepanel");
        menu->Levelpanel = panel("Levelpanel");
        menu->Settingpanel = panel("Settingpanel");
        menu->PlayerSelection = panel("PlayerSelection");
        menu->Players = panel("Players");
        menu->MainScreen = panel("MainScreen");
        menu->SelectionPlayer = panel("SelectionPlayer");
        menu->Loading = panel("Loading");
        overlay = menu->Loading->AddComponent<Loading>();  // scene mode until the menu says
        // Slot 0 and slot 1 of each toggle are a pair of which a command shows one and hides the
        // other: the "on" commands show slot 1, the "off" commands slot 0.
        menu->Musicbtn = {panel("Music0"), panel("Music1")};
        menu->soundbtn = {panel("Sound0"), panel("Sound1")};
        menu->Viberation = {panel("Vibrate0"), panel("Vibrate1")};
        // Three buttons, so valid levels are 0 to 2 and level 3 is the first without a button. The
        // marker must be the first child, because the tests read it with GetChild(0).
        for (int i = 0; i < 3; ++i) {
            SceneObject* level = w.CreateObject("Level" + std::to_string(i));
            w.CreateObject("Marker", level);
            menu->Levels.push_back(level);
        }
        menu->MenuPlayer = w.CreateObject("MenuPlayer");
        SceneObject* rough = w.CreateObject("Roughpos");
        // A position with three different parts and a quarter turn, so a model left at its
        // starting pose or given just one of the two values is noticed.
        rough->SetPositionAndRotation({1, 2, 3}, Quat::Euler(0, 90, 0));
        menu->Roughpos = rough;
        SceneObject* sound = w.CreateObject("SoundGame");
        sound_source = sound->AddComponent<AudioSource>();
        // Without this the source could start by itself, and the tests count what is played.
        sound_source->playOnAwake = false;
        menu->SoundGame = sound_source;
        // The order matters to the menu, which has just the list to go by, and the names matter to
        // the tests: kClick and kSelect compare against these two strings.
        menu->SoundClips = {AudioClip("click", 0.2f), AudioClip("select", 0.2f)};
        SetAll(false);  // the overlay must not start before the menu has switched its mode
        // Must follow SetAll(false), which has just hidden this panel with the rest.
        objects["MainMenupanel"]->SetActive(true);
        w.EndBatch();
        w.Step();
        // Drops whatever creation and the first step started, so Played() begins empty.
        w.audio().ClearPlayed();
    }

    // Sets each object's own flag directly, without going through the menu. Showing everything
    // also shows the overlay.
    void SetAll(bool shown) {
        for (const char* name : kPanels) objects[name]->SetActive(shown);
    }
    // The names of the shown objects among kPanels.
    std::vector<std::string> ShownPanels() const {
        // The result follows the order of kPanels, not the order in which things were shown, so a
        // literal expected list has to be written in that order too, as with
        // CharacterSelectionPanel before SelectionPlayer.
        std::vector<std::string> shown;
        for (const char* name : kPanels)
            if (objects.at(name)->activeSelf()) shown.emplace_back(name);
        return shown;
    }
    // A clip counts once it is started, even while the listener volume is 0; a disabled source
    // adds nothing. Use audible() on the played entry to tell whether it could be heard.
    std::vector<std::string> Played() const { return world->audio().PlayedClipNames(); }

    // Owns everything the raw pointers below refer to, so none of them may be used once the
    // fixture is gone.
    std::unique_ptr<World> world;
    Main_Menu* menu = nullptr;
    Loading* overlay = nullptr;
    AudioSource* sound_source = nullptr;
    FakeAdsManager* ads = nullptr;
    std::map<std::string, SceneObject*> objects;
};

// The names of kPanels that are not in the list, in kPanels order. Applied twice it gives the list
// itself, sorted into that order: {"Loading", "Exitpanel"} comes back as {"Exitpanel", "Loading"}.
// A name missing from kPanels drops out silently, so a misspelt table entry shows up as a mismatch
// with the panels and not as an unknown name.
std::vector<std::string> AllExcept(const std::vector<std::string>& hidden) {
    std::vector<std::string> out;
    for (const char* name : kPanels)
        if (std::find(hidden.begin(), hidden.end(), name) == hidden.end()) out.emplace_back(name);
    return out;
}

// --- creation --------------------------------------------------------------------------------

TEST(MainMenuTest, CreationSetsTimeScalePanelModeCursorAndFindsTheAdvertisingManager) {
    MenuFixture f(SettingsJson(kStore, kDeveloper, kPrivacy), /*with_ads=*/true);
    EXPECT_FLOAT_EQ(f.world->timeScale(), 1.f);
    EXPECT_FALSE(f.overlay->isScene);
    EXPECT_EQ(f.menu->mediation.get(), f.ads);
    EXPECT_EQ(Main_Menu::instance.get(), f.menu);
    EXPECT_EQ(f.world->device().cursorLock, CursorLockMode::None);
    EXPECT_TRUE(f.world->device().cursorVisible);

    // Built while the first fixture is still alive, so two menus exist at once and the shared
    // instance has to move to the newer one. It also covers a world where no advertising manager
    // can be found.
    MenuFixture without;
    EXPECT_EQ(without.menu->mediation.get(), nullptr);
    EXPECT_EQ(Main_Menu::instance.get(), without.menu);  // the last one activated
}

// --- the command table -----------------------------------------------------------------------

struct CommandCase {
    // Passed to Functions exactly as written.
    const char* command;
    // The order within shows and hides is free, since the test brings both into kPanels order
    // before comparing.
    std::vector<std::string> shows;
    std::vector<std::string> hides;
    std::vector<std::string> sounds;
};

// The table below copies these vectors during static initialisation, which runs in order of
// definition within a file, so they have to stay above it.
const std::vector<std::string> kClick = {"click"};
const std::vector<std::string> kSelect = {"select"};
const std::vector<std::string> kSilent = {};

// The uneven spellings, such as SettinOff, Musicoff and Vibrate_On, are part of the contract: the
// letter-for-letter test below checks that tidier forms do nothing. Two empty lists mean that the
// command leaves the visibility of all the kPanels objects alone.
const CommandCase kCommandTable[] = {
    {"Playbtn", {"Modepanel"}, {"MainMenupanel"}, kClick},
    {"ModeBack", {"MainMenupanel"}, {"Modepanel"}, kClick},
    {"PlaybtnSelection", {"CharacterSelectionPanel", "SelectionPlayer"}, {"MainMenupanel"}, kClick},
    {"CharacterSelect", {"Modepanel"}, {"CharacterSelectionPanel", "SelectionPlayer"}, kClick},
    {"CharacterBack", {"Modepanel"}, {"CharacterSelectionPanel", "SelectionPlayer"}, kClick},
    {"LevelBack", {"MainMenupanel"}, {"Levelpanel"}, kClick},
    {"Setting", {"Settingpanel", "Loading"}, {"MainMenupanel"}, kClick},
    {"SettinOff", {"MainMenupanel"}, {"Settingpanel"}, kClick},
    {"Exit", {"Loading", "Exitpanel"}, {"MainMenupanel"}, kSelect},
    {"QuitNo", {"MainMenupanel"}, {"Exitpanel"}, kSilent},
    {"QuitYes", {}, {}, kSilent},
    {"MusicOn", {"Music1"}, {"Music0"}, kSilent},
    {"Musicoff", {"Music0"}, {"Music1"}, kSilent},
    {"SoundOn", {"Sound1"}, {"Sound0"}, kSilent},
    {"SoundOff", {"Sound0"}, {"Sound1"}, kSilent},
    {"Vibrate_On", {"Vibrate1"}, {"Vibrate0"}, kSilent},
    {"VibrateOff", {"Vibrate0"}, {"Vibrate1"}, kSilent},
    {"Rateus", {}, {}, kSilent},
    {"Moregames", {}, {}, kSilent},
    {"privacypolicy", {}, {}, kSilent},
};

// Each command from everything hidden shows exactly its list, and from everything shown hides
// exactly its list; the sound it plays is the same either way.
TEST(MainMenuTest, EveryCommandShowsAndHidesExactlyItsPanels) {
    // Two starting points are needed. With everything hidden, a panel hidden by mistake would go
    // unnoticed; with everything shown, a panel shown by mistake would.
    for (const CommandCase& c : kCommandTable) {
        SCOPED_TRACE(c.command);
        {
            // A new fixture for each run keeps the effect of one command out of the next: SoundOn,
            // for example, disables the source and would silence the rows after it.
            MenuFixture f;
            f.SetAll(false);
            f.menu->Functions(c.command);
            // The double call puts the expected names into kPanels order, the order ShownPanels
            // returns.
            EXPECT_EQ(f.ShownPanels(), AllExcept(AllExcept(c.shows)));
            EXPECT_EQ(f.Played(), c.sounds);
        }
        {
            MenuFixture f;
            f.SetAll(true);
            // Showing everything wakes objects too, so the list is emptied again to leave just the
            // command's own sound.
            f.world->audio().ClearPlayed();
            f.menu->Functions(c.command);
            EXPECT_EQ(f.ShownPanels(), AllExcept(c.hides));
            EXPECT_EQ(f.Played(), c.sounds);
        }
    }
}

TEST(MainMenuTest, CharacterSelectAndCharacterBackAreTheSame) {
    // Modepanel starts hidden and the rest shown, so that both the panel the command opens and the
    // ones it closes leave a trace in the result.
    auto run = [](const char* command) {
        MenuFixture f;
        f.SetAll(true);
        f.objects["Modepanel"]->SetActive(false);
        f.world->audio().ClearPlayed();
        f.menu->Functions(command);
        return std::make_pair(f.ShownPanels(), f.Played());
    };
    EXPECT_EQ(run("CharacterSelect"), run("CharacterBack"));
}

TEST(MainMenuTest, CommandsAreMatchedLetterForLetter) {
    // Near misses of real commands: changed case, an underscore added or left out, a space before
    // or after, a corrected spelling, and the empty string.
    for (const char* wrong : {"playbtn", "PlayBtn", "SettingOff", "settinOff", "MusicOff",
                              "musicOn", "VibrateOn", "Vibrate_Off", "soundon", "RateUs",
                              "Privacypolicy", "CharacterBack ", " Exit", "QuitYES", ""}) {
        SCOPED_TRACE(wrong);
        MenuFixture f;
        const auto before = f.ShownPanels();
        // What follows checks each kind of effect a command can have: panels, sound, volume, the
        // interface source, the stored toggle, vibration, quitting and links.
        f.menu->Functions(wrong);
        f.world->Step();
        EXPECT_EQ(f.ShownPanels(), before);
        EXPECT_TRUE(f.Played().empty());
        EXPECT_FLOAT_EQ(f.world->audio().listenerVolume(), 1.f);
        EXPECT_TRUE(f.sound_source->enabled());
        // Asks for the key itself, because a written 0 would look the same as an absent key read
        // with a default of 0.
        EXPECT_FALSE(f.world->prefs().HasKey(keys::vibrate_));
        EXPECT_EQ(f.world->device().vibrationCount(), 0);
        EXPECT_FALSE(f.world->device().quitRequested());
        EXPECT_TRUE(f.world->device().openedURLs().empty());
    }
}

TEST(MainMenuTest, PlaybtnSelectionPosesThePlayerModel) {
    MenuFixture f;
    f.menu->Functions("PlaybtnSelection");
    EXPECT_EQ(f.menu->MenuPlayer->position(), (Vec3{1, 2, 3}));
    EXPECT_TRUE(f.menu->MenuPlayer->rotation() == Quat::Euler(0, 90, 0));
}

TEST(MainMenuTest, MusicMutesEverythingAndSoundSilencesOnlyTheInterface) {
    MenuFixture f;
    // The toggles act on different levels. MusicOn takes the listener volume of the whole world to
    // 0 and Musicoff returns it to 1, while SoundOn and SoundOff disable and enable just the
    // interface source.
    f.menu->Functions("MusicOn");
    EXPECT_FLOAT_EQ(f.world->audio().listenerVolume(), 0.f);
    f.menu->Functions("Playbtn");
    // Fatal on failure, because the next line reads element 0.
    ASSERT_EQ(f.world->audio().played().size(), 1u);
    EXPECT_FALSE(f.world->audio().played()[0].audible());  // started, but nobody hears it
    f.menu->Functions("Musicoff");
    EXPECT_FLOAT_EQ(f.world->audio().listenerVolume(), 1.f);

    // Removes the inaudible click of Playbtn, which would otherwise still be in the list when
    // silence is expected.
    f.world->audio().ClearPlayed();
    f.menu->Functions("SoundOn");
    EXPECT_FALSE(f.sound_source->enabled());
    // ModeBack clicks in the command table, so the silence here comes from the disabled source.
    f.menu->Functions("ModeBack");
    EXPECT_TRUE(f.Played().empty());
    EXPECT_FLOAT_EQ(f.world->audio().listenerVolume(), 1.f);
    f.menu->Functions("SoundOff");
    EXPECT_TRUE(f.sound_source->enabled());
    f.menu->Functions("Playbtn");
    EXPECT_EQ(f.Played(), kClick);
}

TEST(MainMenuTest, VibrationToggleIsStoredAndVibratesOnce) {
    MenuFixture f;
    f.menu->Functions("Vibrate_On");
    // The default of -1 tells an absent key from a stored 0, which matters for the "off" half
    // below.
    EXPECT_EQ(f.world->prefs().GetInt(keys::vibrate_, -1), 1);
    EXPECT_EQ(f.world->device().vibrationCount(), 1);
    f.menu->Functions("VibrateOff");
    EXPECT_EQ(f.world->prefs().GetInt(keys::vibrate_, -1), 0);
    // Still 1: switching off stores its value without vibrating.
    EXPECT_EQ(f.world->device().vibrationCount(), 1);
}

TEST(MainMenuTest, QuitYesQuits) {
    MenuFixture f;
    f.menu->Functions("QuitYes");
    EXPECT_TRUE(f.world->device().quitRequested());
}

// --- outside links ---------------------------------------------------------------------------

TEST(MainMenuTest, EachLinkOpensOnlyItsConfiguredAddress) {
    struct Case {
        const char* command;
        const char* address;
    };
    for (const Case c :
         {Case{"Rateus", kStore}, Case{"Moregames", kDeveloper}, Case{"privacypolicy", kPrivacy}}) {
        SCOPED_TRACE(c.command);
        MenuFixture f;
        f.menu->Functions(c.command);
        // Compares the whole list, so a second opening of the same address would fail as well.
        EXPECT_EQ(f.world->device().openedURLs(), std::vector<std::string>{c.address});
    }
}

TEST(MainMenuTest, AnEmptyOrRefusedAddressOpensNothingAndWarns) {
    // Two different reasons to open nothing: a file address, which is refused, and an empty one,
    // which counts as not configured. Each has its own warning, which names the settings key and
    // not the address.
    MenuFixture f(SettingsJson(kStore, "file:///etc/passwd", ""));
    f.menu->Functions("privacypolicy");
    f.menu->Functions("Moregames");
    EXPECT_TRUE(f.world->device().openedURLs().empty());
    EXPECT_TRUE(f.world->log().Contains(
        LogLevel::Warning, "Main_Menu: no address configured under \"privacy_policy_url\""));
    EXPECT_TRUE(f.world->log().Contains(
        LogLevel::Warning, "Main_Menu: the address under \"developer_page_url\" was refused"));
    // The address itself is never logged.
    for (const LogLine& line : f.world->log().Lines())
        EXPECT_EQ(line.text.find("passwd"), std::string::npos) << line.text;

    // Here the key is absent altogether, which has to end the same way as an empty value.
    MenuFixture unset("{}");
    unset.menu->Functions("Rateus");
    EXPECT_TRUE(unset.world->device().openedURLs().empty());
}

// --- mode and level buttons ------------------------------------------------------------------

TEST(MainMenuTest, ModeSelectionStoresTheChapterAndOpensCharacterSelection) {
    MenuFixture f;
    // Closes the main panel and opens the mode panel, so the two panels expected below are the
    // whole visible set once ModeSelection has closed the mode panel.
    f.menu->Functions("Playbtn");
    f.world->audio().ClearPlayed();
    f.menu->ModeSelection(2);
    EXPECT_EQ(f.world->prefs().GetInt(keys::SelectMode, -1), 2);
    EXPECT_EQ(f.ShownPanels(),
              (std::vector<std::string>{"CharacterSelectionPanel", "SelectionPlayer"}));
    EXPECT_EQ(f.Played(), kSelect);
}

TEST(MainMenuTest, LevelSelectionStoresTheLevelAndMarksOnlyItsButton) {
    MenuFixture f;
    // Shown beforehand so that its absence from the list below proves LevelSelection hides it.
    f.objects["MainScreen"]->SetActive(true);
    f.menu->LevelSelection(1);
    EXPECT_EQ(f.world->prefs().GetInt(keys::SelectLevel, -1), 1);
    EXPECT_EQ(f.ShownPanels(),
              (std::vector<std::string>{"MainMenupanel", "PlayerSelection", "Players", "Loading"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.menu->Levels[i]->GetChild(0)->activeSelf(), i == 1) << i;
    // A second choice has to clear the marker of the first: after 1 and then 2, button 1 is
    // unmarked again.
    f.menu->LevelSelection(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.menu->Levels[i]->GetChild(0)->activeSelf(), i == 2) << i;

    // A level without a button is refused and changes nothing.
    f.menu->LevelSelection(3);
    // Both the stored level and the marker keep the last accepted choice, 2, so the range check
    // has to come before any write.
    EXPECT_EQ(f.world->prefs().GetInt(keys::SelectLevel, -1), 2);
    EXPECT_TRUE(f.menu->Levels[2]->GetChild(0)->activeSelf());
}

TEST(MainMenuTest, SettingsShowTheOverlayWhichHidesItselfWhenFull) {
    MenuFixture f;
    f.menu->Functions("Setting");
    SceneObject* overlay = f.objects["Loading"];
    EXPECT_TRUE(overlay->activeSelf());
    // The two runs bracket the moment the bar fills: still shown after 8.2 seconds, gone by 8.4. A
    // change to the overlay's speed needs new numbers here.
    f.world->RunFor(8.2f);
    EXPECT_TRUE(overlay->activeSelf());
    f.world->RunFor(0.2f);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_TRUE(f.objects["Settingpanel"]->activeSelf());

    // The exit panel shows it again, from an empty bar.
    f.menu->Functions("SettinOff");
    // The overlay is the same object as before, already full once, so the fill of 0 shows that
    // activating it again restarts the bar.
    f.menu->Functions("Exit");
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_FLOAT_EQ(f.overlay->fill(), 0.f);
}

// --- checkselection --------------------------------------------------------------------------

TEST(CheckSelectionTest, HidesItsObjectOnEveryActivationOnlyAfterAReturnToSelection) {
    struct Case {
        const char* label;
        int stored;  // -1: key absent
        bool hidden;
    };
    for (const Case c : {Case{"absent", -1, false}, Case{"zero", 0, false}, Case{"one", 1, true}}) {
        SCOPED_TRACE(c.label);
        World world;
        // Stored before the object exists, because the component already acts on the value when
        // the batch ends.
        if (c.stored >= 0) world.prefs().SetInt(keys::GamePlaySelection, c.stored);
        world.BeginBatch();
        SceneObject* o = world.CreateObject("Playbtn");
        o->AddComponent<checkselection>();
        world.EndBatch();
        EXPECT_EQ(o->activeSelf(), !c.hidden);
        // With 1 stored the object hides itself again at once, so the first activation does not
        // use the value up.
        o->SetActive(true);  // each visit activates it again
        EXPECT_EQ(o->activeSelf(), !c.hidden);
    }
}

}  // namespace
}  // namespace cb
