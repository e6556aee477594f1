// The horror level manager on a small "GamePlay_Horror" built in code: eleven empty level
// set-ups with a spawn point each (spawn n stands at x = n), the player, its control set and the
// doll, the four panels, a fade with both clips, the button sound and the story locations. The
// horror menu is an empty scene; each test reads which scene is active after a command.
#include "horror/horror_game_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// The manager loads its scenes by name, so these two must match the names it uses, or the commands
// would not reach the scenes registered here.
constexpr const char kGame[] = "GamePlay_Horror";
constexpr const char kMenu[] = "MainMenu_Horror";

// What a test changes about the scene before it is built.
struct SceneDef {
    // The short-list test lowers this to 9, which leaves levels 0 to 8 and makes level 10 missing.
    int levels = HorrorGameManager::kLevelCount;
    int spawns = HorrorGameManager::kLevelCount;
    int missingSpawn = -1;  // this spawn point's entry is left unset
    // When this is set, playlev replaces the stored story counter before the level is chosen.
    bool setlev = false;
    int playlev = 0;
    std::vector<std::string> sprites{"face0", "face1", "face2"};
    bool partsShown = true;  // the player, its control set and the doll start active
};

// Each load of the game scene, including one caused by a command, runs Build again and points gm,
// player, levels and the rest at the new objects. Pointers copied before a load are stale after
// it. The store belongs to the world and outlives the scenes, so tests write the counters first
// and call Start afterwards.
class HorrorLevels : public ::testing::Test {
protected:
    void SetUp() override {
        world.RegisterScene(kMenu, [](World& w, Scene&) { w.CreateObject("MenuRoot"); }, 0.f);
    }

    // Registers the game scene (rebuilt from `def` on every load) and loads it.
    void Start(SceneDef def = {}) {
        // The definition is captured by value because a command can reload the scene after Start
        // has returned, when the parameter no longer exists.
        world.RegisterScene(kGame, [this, def](World& w, Scene&) { Build(w, def); }, 0.f);
        ASSERT_TRUE(world.LoadSceneNow(kGame));
    }

    void Build(World& w, const SceneDef& def) {
        SceneObject* host = w.CreateObject("HorrorGameManager");
        gm = host->AddComponent<HorrorGameManager>();
        gm->setlev = def.setlev;
        gm->playlev = def.playlev;
        player = w.CreateObject("Myplayer");
        // This place matches no spawn point or story location, so finding the player here later
        // means that nothing has moved it.
        player->SetPosition({0, 5, -50});
        controls = w.CreateObject("ControlPlayer");
        doll = w.CreateObject("_PlayerDoll");
        gm->Myplayer = player;
        gm->ControlPlayer = controls;
        gm->_PlayerDoll = doll;
        for (SceneObject* part : {player, controls, doll}) part->SetActive(def.partsShown);
        // The list still holds the levels of the previous load, which must not be counted or read
        // again.
        levels.clear();
        for (int i = 0; i < def.levels; ++i) {
            SceneObject* level = w.CreateObject("Level" + std::to_string(i));
            // All levels start inactive, so the number of active ones is the number the manager
            // switched on.
            level->SetActive(false);
            levels.push_back(level);
            gm->Levels.push_back(level);
        }
        for (int i = 0; i < def.spawns; ++i) {
            SceneObject* spawn = w.CreateObject("PlayerPosition" + std::to_string(i));
            // Position and yaw both encode the index: spawn 4 stands at x = 4 and faces 40
            // degrees, so the player's place tells which entry was used.
            spawn->SetPosition({static_cast<float>(i), 0, 0});
            spawn->SetEulerAngles({0, 10.f * static_cast<float>(i), 0});
            // The unset entry keeps its slot. The list still has its full length, later spawn
            // points keep their index, and only the level that uses this slot is affected.
            gm->PlayerPosition.push_back(i == def.missingSpawn ? Ref<SceneObject>() : Ref<SceneObject>(spawn));
        }
        auto panel = [&](const char* name) {
            SceneObject* o = w.CreateObject(name);
            o->SetActive(false);
            return o;
        };
        gm->Pause_Panel = panel("Pause_Panel");
        gm->Complete_panel = panel("Complete_panel");
        gm->Fail_Panel = panel("Fail_Panel");
        gm->Setting_Panel = panel("Setting_Panel");
        gm->startdemo = panel("startdemo");
        gm->Fatherpunished = panel("Fatherpunished");
        gm->LevelKey = panel("LevelKey");
        gm->Env = panel("Env");
        SceneObject* fade = w.CreateObject("fadeScreen");
        auto* clips = fade->AddComponent<Animation>();
        clips->playAutomatically = false;
        clips->AddClip("FadeOut", 1.f);
        clips->AddClip("FadeIn", 1.f);
        gm->fadeScreen = clips;
        gm->fadeOutAnimName = "FadeOut";
        gm->fadeInAnimName = "FadeIn";
        auto* source = host->AddComponent<AudioSource>();
        source->playOnAwake = false;
        gm->GamebtnAudio = source;
        // A single clip means that 0 is the only valid button sound, which the test of sound 3
        // relies on.
        gm->Audiosound = {AudioClip("Click", 0.2f)};
        SceneObject* forest = w.CreateObject("Forestpos");
        forest->SetPosition({100, 0, 100});
        gm->Forestpos = forest;
        SceneObject* torture = w.CreateObject("TorcherPos");
        torture->SetPosition({-100, 0, 40});
        gm->TorcherPos = torture;
        image = w.CreateObject("HorrorImage")->AddComponent<Image>();
        gm->HorrorImage = image;
        for (const std::string& s : def.sprites) gm->HorrorSprite.push_back(Sprite{s});
    }

    PrefStore& prefs() { return world.prefs(); }
    const std::string& ActiveScene() { return world.activeScene()->name(); }
    int Clicks() { return world.audio().CountPlayed("Click"); }
    // Counting the active levels catches a second level left on, which a check of the expected
    // level alone would miss.
    int ActiveLevels() {
        int n = 0;
        for (SceneObject* level : levels) n += level->activeSelf() ? 1 : 0;
        return n;
    }
    void Command(const std::string& name) {
        gm->_FunctionCall(name);
        world.Step();  // the load happens at the end of the frame
    }

    World world;
    HorrorGameManager* gm = nullptr;
    SceneObject* player = nullptr;
    SceneObject* controls = nullptr;
    SceneObject* doll = nullptr;
    std::vector<SceneObject*> levels;
    Image* image = nullptr;
};

// --- level start -----------------------------------------------------------------------------

TEST_F(HorrorLevels, FreshStoreStartsStoryLevelZeroAndLeavesThePlayerPartsAlone) {
    // Nothing is stored, so a missing mode means the story and a missing counter means level 0.
    Start();
    EXPECT_EQ(gm->CurrentLevel, 0);
    EXPECT_TRUE(levels[0]->activeSelf());
    EXPECT_EQ(ActiveLevels(), 1);
    EXPECT_EQ(player->position(), Vec3(0, 0, 0));
    // All three parts started active and stay so. The next test starts them inactive at level 0
    // and finds them still inactive, so the level does not touch them.
    EXPECT_TRUE(player->activeSelf());
    EXPECT_TRUE(controls->activeSelf());
    EXPECT_TRUE(doll->activeSelf());
    EXPECT_TRUE(gm->fadeScreen->IsPlaying("FadeOut"));
    EXPECT_TRUE(HorrorGameManager::Instance.get() == gm);
}

TEST_F(HorrorLevels, EachLevelStandsThePlayerOnItsSpawnPointAndSwitchesItsParts) {
    struct Case {
        int level;
        bool player, controls, doll;  // after the start; all three start inactive
    };
    // Level 3 is left out because it starts only after its introduction and has a test of its own.
    // With all parts inactive at first, true means that the level switched the part on, while
    // false only means that it did not.
    const Case cases[] = {{1, true, true, true},    {2, true, true, true},   {4, true, false, true},
                          {5, true, false, true},   {6, true, true, false},  {8, true, true, false},
                          {10, true, false, true},  {0, false, false, false}, {7, false, false, false},
                          {9, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        prefs().SetInt(keys::Currentlevel, c.level);
        // Each case loads the scene again, so neither the parts nor the active level carry over
        // from the case before.
        Start({.partsShown = false});
        EXPECT_TRUE(levels[static_cast<size_t>(c.level)]->activeSelf());
        EXPECT_EQ(ActiveLevels(), 1);
        EXPECT_EQ(player->position(), Vec3(static_cast<float>(c.level), 0, 0));
        EXPECT_NEAR(player->eulerAngles().y, 10.f * static_cast<float>(c.level), 1e-3f);
        EXPECT_EQ(player->activeSelf(), c.player);
        EXPECT_EQ(controls->activeSelf(), c.controls);
        EXPECT_EQ(doll->activeSelf(), c.doll);
    }
}

TEST_F(HorrorLevels, OpenWorldReadsItsOwnCounter) {
    prefs().SetInt(keys::ModeSelect, 1);
    // The story counter holds a different number, so reading the wrong key would start level 2 and
    // not 6.
    prefs().SetInt(keys::Currentlevel, 2);
    prefs().SetInt(keys::CurrentlevelOpen, 6);
    Start();
    EXPECT_EQ(gm->CurrentLevel, 6);
    EXPECT_TRUE(levels[6]->activeSelf());
}

TEST_F(HorrorLevels, LevelOverrideWritesTheStoryCounter) {
    prefs().SetInt(keys::Currentlevel, 2);
    Start({.setlev = true, .playlev = 7});
    // The override goes through the store: 7 replaces the stored 2, so a later advance counts on
    // from 7.
    EXPECT_EQ(prefs().GetInt(keys::Currentlevel), 7);
    EXPECT_EQ(gm->CurrentLevel, 7);
    EXPECT_TRUE(levels[7]->activeSelf());
}

TEST_F(HorrorLevels, SensitivityBelowFiftyIsRaisedAtTheLevelStart) {
    // The limit itself is kept: 49.9 becomes 50, while 50 and 75 stay as they are.
    const float cases[][2] = {{20, 50}, {49.9f, 50}, {50, 50}, {75, 75}};
    for (const auto& c : cases) {
        prefs().SetFloat(keys::Sensitivity, c[0]);
        Start();
        EXPECT_FLOAT_EQ(prefs().GetFloat(keys::Sensitivity), c[1]) << c[0];
    }
    // A missing value is also written as 50, unlike in GameControll, which uses its default
    // without storing it.
    prefs().DeleteKey(keys::Sensitivity);
    Start();
    EXPECT_FLOAT_EQ(prefs().GetFloat(keys::Sensitivity), 50);
}

TEST_F(HorrorLevels, LevelThreeWaitsEightScaledSecondsForItsIntroduction) {
    prefs().SetInt(keys::Currentlevel, 3);
    Start();
    EXPECT_TRUE(gm->startdemo->activeSelf());
    EXPECT_EQ(ActiveLevels(), 0);
    // Twenty seconds pass with the clock stopped, more than double the introduction, so a timer on
    // real time would have started the level.
    world.SetTimeScale(0);
    world.RunFor(20);  // a pause holds the introduction
    EXPECT_EQ(ActiveLevels(), 0);
    world.SetTimeScale(1);
    // At 7.9 s the level is still waiting and at 8.1 s it has started, which brackets the 8 s.
    world.RunFor(7.9f);
    EXPECT_EQ(ActiveLevels(), 0);
    // The move to the spawn point waits together with the level, so the player is still where the
    // scene put it.
    EXPECT_EQ(player->position(), Vec3(0, 5, -50));
    world.RunFor(0.2f);
    EXPECT_FALSE(gm->startdemo->activeSelf());
    EXPECT_TRUE(levels[3]->activeSelf());
    EXPECT_EQ(player->position(), Vec3(3, 0, 0));
}

// --- bad content and a damaged store ----------------------------------------------------------

TEST_F(HorrorLevels, ACounterOutsideTheLevelsPlaysNothingAndKeepsTheStore) {
    // Valid levels run from 0 to 10. The cases are the first number past the end, one further out
    // and one below zero.
    for (int stored : {11, 14, -1}) {
        SCOPED_TRACE(stored);
        world.log().Clear();
        prefs().SetInt(keys::Currentlevel, stored);
        Start();
        EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "HorrorGameManager: no level " + std::to_string(stored)));
        EXPECT_EQ(ActiveLevels(), 0);
        EXPECT_EQ(player->position(), Vec3(0, 5, -50));
        // A bad counter is neither clamped nor reset at the start, so the stored value stays as it
        // was found.
        EXPECT_EQ(prefs().GetInt(keys::Currentlevel), stored);
    }
}

TEST_F(HorrorLevels, AShortLevelListIsReportedAndTheLevelsItHasStillPlay) {
    prefs().SetInt(keys::Currentlevel, 5);
    Start({.levels = 9});
    // The count is reported even though level 5 exists. The warning alone does not stop a level
    // that is in the list.
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "HorrorGameManager: 9 levels and 11 spawn points, 11 needed"));
    EXPECT_TRUE(levels[5]->activeSelf());

    prefs().SetInt(keys::Currentlevel, 10);
    Start({.levels = 9});
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "HorrorGameManager: no level 10"));
    EXPECT_EQ(ActiveLevels(), 0);
    EXPECT_EQ(prefs().GetInt(keys::Currentlevel), 10);
}

TEST_F(HorrorLevels, AMissingSpawnPointLeavesTheLevelUnplayed) {
    prefs().SetInt(keys::Currentlevel, 4);
    Start({.missingSpawn = 4});
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "HorrorGameManager: no spawn point for level 4"));
    // The level is not switched on either, so the player is never left outside a level that is
    // already running.
    EXPECT_EQ(ActiveLevels(), 0);
    EXPECT_EQ(player->position(), Vec3(0, 5, -50));
    // The two faults have separate warnings: level 4 is in the list and only its spawn point is
    // missing.
    EXPECT_FALSE(world.log().Contains(LogLevel::Warning, "HorrorGameManager: no level 4"));
}

// --- the level advance --------------------------------------------------------------------------

TEST_F(HorrorLevels, NextAdvancesTheCounterAndWrapsAfterTen) {
    struct Case {
        int stored;
        int after;
        const char* scene;
    };
    // Level 10 is the last, so 10 wraps to 0 and returns to the menu, while 9 still moves on to
    // 10. A damaged 14 is treated like the last level, and the counter is valid again.
    const Case cases[] = {{0, 1, kGame}, {9, 10, kGame}, {10, 0, kMenu}, {14, 0, kMenu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        prefs().SetInt(keys::Currentlevel, c.stored);
        Start();
        // The button is pressed with time stopped, so the command must set the scale back to 1 or
        // the next scene would begin frozen.
        world.SetTimeScale(0);
        // The number of sounds played adds up over the cases, so only the difference is compared.
        const int clicks = Clicks();
        Command("Nextbtn");
        EXPECT_EQ(prefs().GetInt(keys::Currentlevel), c.after);
        EXPECT_EQ(ActiveScene(), c.scene);
        EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
        EXPECT_EQ(Clicks(), clicks + 1);
    }
}

TEST_F(HorrorLevels, TheNextLevelLoadsWithTheAdvancedCounter) {
    prefs().SetInt(keys::Currentlevel, 9);
    Start();
    // The counter has to be stored before the load, because the manager of the new scene reads its
    // level from there: 9 is stored as 10 and level 10 starts.
    Command("Nextbtn");
    EXPECT_EQ(gm->CurrentLevel, 10);  // the reloaded scene's manager
    EXPECT_TRUE(levels[10]->activeSelf());
}

TEST_F(HorrorLevels, OpenWorldSuccessAdvancesAtOnceWithoutTheCompletePanel) {
    prefs().SetInt(keys::ModeSelect, 1);
    prefs().SetInt(keys::Currentlevel, 4);
    prefs().SetInt(keys::CurrentlevelOpen, 10);
    Start();
    // The panel is fetched and checked before the step. The step loads the menu, after which this
    // scene's objects must not be read.
    SceneObject* complete = gm->Complete_panel.get();
    gm->Success_Call();
    EXPECT_FALSE(complete->activeSelf());
    world.Step();
    // Only the open-world counter moves, from 10 round to 0. The story counter keeps its 4.
    EXPECT_EQ(prefs().GetInt(keys::CurrentlevelOpen), 0);
    EXPECT_EQ(prefs().GetInt(keys::Currentlevel), 4);
    EXPECT_EQ(ActiveScene(), kMenu);
}

TEST_F(HorrorLevels, StorySuccessShowsTheCompletePanel) {
    prefs().SetInt(keys::Currentlevel, 2);
    Start();
    gm->Success_Call();
    // The step gives a wrongly requested load the chance to happen. The panel and the unchanged
    // counter then show that the story waits for the player's "Nextbtn".
    world.Step();
    EXPECT_TRUE(gm->Complete_panel->activeSelf());
    EXPECT_EQ(prefs().GetInt(keys::Currentlevel), 2);
}

// --- the panel commands ---------------------------------------------------------------------------

TEST_F(HorrorLevels, PanelCommandsSwitchTheirPanelsTimeAndSound) {
    struct Case {
        const char* command;
        float timeBefore, timeAfter;
        const char* panel;  // the panel switched, or null
        bool shown;
        int clicks;
    };
    // The failure and success rows keep the time scale they were given and play no click, unlike
    // the button rows. Unknown and empty names must change nothing.
    const Case cases[] = {
        {"Resumebtn", 0, 1, "Pause_Panel", false, 1},
        {"Pausebtn", 1, 1, "Pause_Panel", true, 1},
        {"Pausebtn", 0, 0, "Pause_Panel", true, 1},  // pausing leaves the time alone
        {"Settingoff", 0, 1, "Setting_Panel", false, 1},
        {"Fail_Level", 0, 0, "Fail_Panel", true, 0},
        {"Success_Level", 0.5f, 0.5f, "Complete_panel", true, 0},
        {"resumebtn", 0, 0, nullptr, false, 0},  // names match exactly
        {"", 0, 0, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Start();
        SceneObject* panel = c.panel ? world.Find(c.panel) : nullptr;
        // The panel is first put in the opposite state, so a command that did nothing would fail
        // the check.
        if (panel) panel->SetActive(!c.shown);
        world.SetTimeScale(c.timeBefore);
        const int clicks = Clicks();
        gm->_FunctionCall(c.command);
        EXPECT_FLOAT_EQ(world.timeScale(), c.timeAfter);
        if (panel) {
            EXPECT_EQ(panel->activeSelf(), c.shown);
        }
        EXPECT_EQ(Clicks(), clicks + c.clicks);
        EXPECT_EQ(ActiveScene(), kGame);
    }
}

TEST_F(HorrorLevels, AButtonSoundItDoesNotHaveIsNamedInOneWarning) {
    Start();
    // The count before and after must match: a bad index gives a warning and must not fall back to
    // another clip.
    const int clicks = Clicks();
    gm->btnclick(3);  // one clip only
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "HorrorGameManager: no button sound 3"));
}

TEST_F(HorrorLevels, HomeAndRestartLoadTheirScenesAtFullSpeed) {
    const std::pair<const char*, const char*> cases[] = {{"Homebtn", kMenu}, {"Restartbtn", kGame}};
    for (const auto& [command, scene] : cases) {
        SCOPED_TRACE(command);
        // Going home or restarting must not count as an advance, so level 6 is still stored
        // afterwards.
        prefs().SetInt(keys::Currentlevel, 6);
        Start();
        world.SetTimeScale(0);
        Command(command);
        EXPECT_EQ(ActiveScene(), scene);
        EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
        EXPECT_EQ(prefs().GetInt(keys::Currentlevel), 6);
    }
}

// --- the player, the story locations and the key ------------------------------------------------

TEST_F(HorrorLevels, EnablePlayerFadesThenSwitchesThePlayerAndControlsASecondLater) {
    Start();
    // The fade object is switched off first to show that EnablePlayer turns it on itself before it
    // starts the clip.
    gm->fadeScreen->object()->SetActive(false);
    gm->EnablePlayer(0);
    EXPECT_TRUE(gm->fadeScreen->object()->activeSelf());
    EXPECT_TRUE(gm->fadeScreen->IsPlaying("FadeIn"));
    // The switch happens 1 s after the call: at 0.9 s the player is still active, at 1.1 s it is
    // off, so the change takes place once the "FadeIn" clip has run.
    world.RunFor(0.9f);
    EXPECT_TRUE(player->activeSelf());
    world.RunFor(0.2f);
    EXPECT_FALSE(player->activeSelf());
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_TRUE(gm->fadeScreen->IsPlaying("FadeOut"));
    // Argument 0 switches the player and its controls off and 1 switches them on, both after the
    // same one-second fade.
    gm->EnablePlayer(1);
    world.RunFor(1.1f);
    EXPECT_TRUE(player->activeSelf());
    EXPECT_TRUE(controls->activeSelf());
}

TEST_F(HorrorLevels, StoryLocationsMoveThePlayer) {
    Start();
    gm->Active_Forest();
    EXPECT_EQ(player->position(), Vec3(100, 0, 100));
    EXPECT_FALSE(gm->Fatherpunished->activeSelf());
    // This location also shows the Fatherpunished object, which the forest leaves hidden.
    gm->Active_TorcherRoom();
    EXPECT_EQ(player->position(), Vec3(-100, 0, 40));
    EXPECT_TRUE(gm->Fatherpunished->activeSelf());

    // With its target unset the move is refused with a warning, and the player stays at the
    // previous location.
    gm->Forestpos = Ref<SceneObject>();
    gm->Active_Forest();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "HorrorGameManager: no Forestpos"));
    EXPECT_EQ(player->position(), Vec3(-100, 0, 40));
}

TEST_F(HorrorLevels, TheKeyRewardNeedsTheNetworkAndTheAdvertisingManager) {
    Start();
    world.device().SetInternetReachable(false);
    // The number of log lines is compared because no particular message is expected: being offline
    // has to be silent.
    const size_t lines = world.log().Lines().size();
    gm->GiveReward6();
    EXPECT_EQ(world.log().Lines().size(), lines);  // offline: nothing, and nothing said
    world.device().SetInternetReachable(true);
    // The network is now up but the scene holds no advertising manager, so the reward is not given
    // and the key stays hidden. ShowKey below reveals it without either condition.
    gm->GiveReward6();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "HorrorGameManager: no advertising manager, the key stays hidden"));
    EXPECT_FALSE(gm->LevelKey->activeSelf());
    gm->ShowKey();
    EXPECT_TRUE(gm->LevelKey->activeSelf());
}

TEST_F(HorrorLevels, ChangedSpriteNeverDrawsTheLastPicture) {
    Start();
    // The picture is drawn at random, so one call proves little. Over 200 calls, a draw that could
    // reach the last of the three would almost surely do so.
    for (int i = 0; i < 200; ++i) {
        gm->ChangedSprite();
        EXPECT_NE(image->sprite.name, "face2");
        EXPECT_FALSE(image->sprite.name.empty());
    }
    // With one picture, leaving out the last would leave nothing to draw, so the single picture is
    // used. An empty list gives a warning.
    Start({.sprites = {"only"}});
    gm->ChangedSprite();
    EXPECT_EQ(image->sprite.name, "only");
    Start({.sprites = {}});
    gm->ChangedSprite();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "HorrorGameManager: no horror pictures"));
}

TEST_F(HorrorLevels, ASecondManagerDoesNotReplaceTheFirst) {
    Start();
    HorrorGameManager* first = gm;
    world.BeginBatch();
    auto* second = world.CreateObject("Second")->AddComponent<HorrorGameManager>();
    // Ending the batch runs the second manager's hooks, so it has had its chance to take over
    // Instance before the check.
    world.EndBatch();
    EXPECT_TRUE(HorrorGameManager::Instance.get() == first);
    EXPECT_NE(second, first);
}

}  // namespace
}  // namespace cb
