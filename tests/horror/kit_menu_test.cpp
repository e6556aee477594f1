// The horror kit's menu and its loader: the menu on a scene built in code (continue button and
// two sliders), the loader in a "LoadScene" built in code whose target scenes load instantly or
// slowly, so the bar and the hand-over can be watched frame by frame.
#include <gtest/gtest.h>

#include <string>

#include "foundation/pref_keys.h"
#include "horror/main_menus.h"
#include "horror/scene_loader.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// Checks the menu and the loader on scenes built by registered functions, and the prefs that link
// the two. Opening the menu reads the settings and the save flag; StartGame leads to LoadScene
// after a delay, and the loader there takes its target from SceneName. Each build function points
// the fixture's members at the objects of the newly built scene, while prefs live in the world and
// carry over from one load to the next. A test must therefore set its prefs and startScene before
// it loads the scene that reads them.
class KitMenu : public ::testing::Test {
protected:
    void SetUp() override {
        world.RegisterScene("KitLevel", [](World& w, Scene&) { w.CreateObject("LevelRoot"); }, 0.f);
        // The last argument is the loading time in seconds. Ten seconds leave room to look at the
        // bar halfway, while the scenes with 0 load at once.
        world.RegisterScene("Slow", [](World& w, Scene&) { w.CreateObject("SlowRoot"); }, 10.f);
        world.RegisterScene("MainMenu", [](World& w, Scene&) { w.CreateObject("MenuRoot"); }, 0.f);
        world.RegisterScene("LoadScene", [this](World& w, Scene&) {
            ++loadScenesBuilt;
            loader = w.CreateObject("SceneLoader")->AddComponent<SceneLoader>();
            // Copied when the scene is built, so changing startScene later does not affect a
            // loader that already exists.
            loader->isStartScene = startScene;
            loader->mainMenuSceneName = "MainMenu";
            loader->loadingBar = w.CreateObject("loadingBar")->AddComponent<Image>();
        }, 0.f);
        world.RegisterScene("KitMenu", [this](World& w, Scene&) {
            menu = w.CreateObject("MainMenus")->AddComponent<MainMenus>();
            menu->levelSceneName = "KitLevel";
            menu->continueButton = w.CreateObject("continueButton")->AddComponent<Button>();
            volume = w.CreateObject("volumeSlider")->AddComponent<Slider>();
            sensitivity = w.CreateObject("sensitivitySlider")->AddComponent<Slider>();
            sensitivity->SetMaxValue(100);
            menu->volumeSlider = volume;
            menu->sensitivitySlider = sensitivity;
        }, 0.f);
    }

    void OpenMenu() { ASSERT_TRUE(world.LoadSceneNow("KitMenu")); }
    const std::string& ActiveScene() { return world.activeScene()->name(); }
    PrefStore& prefs() { return world.prefs(); }

    World world;
    bool startScene = false;
    MainMenus* menu = nullptr;
    Ref<SceneLoader> loader;  // null once its scene is gone
    // Counts builds of LoadScene, because the loader itself may be gone before a test can look at
    // it.
    int loadScenesBuilt = 0;
    Slider* volume = nullptr;
    Slider* sensitivity = nullptr;
};

// --- the menu ----------------------------------------------------------------------------------

TEST_F(KitMenu, AFreshInstallationWritesBothSettingsAndKeepsContinueOff) {
    // A stopped clock, as a paused level would leave it; opening the menu has to set it running
    // again.
    world.SetTimeScale(0);
    OpenMenu();
    EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
    EXPECT_FLOAT_EQ(sensitivity->value(), 50);
    EXPECT_FLOAT_EQ(volume->value(), 1);
    EXPECT_FLOAT_EQ(prefs().GetFloat(keys::Sensitivity), 50);
    EXPECT_FLOAT_EQ(prefs().GetFloat(keys::Volume), 1);
    EXPECT_FALSE(menu->continueButton->interactable);
}

TEST_F(KitMenu, StoredSettingsAndASaveGameAreShown) {
    struct Case {
        bool hasKey;
        int hasSave;
        bool continueOn;
    };
    // Only a stored 1 enables the button. The 2 shows that not every nonzero value counts, and the
    // last case covers a missing key.
    const Case cases[] = {{true, 1, true}, {true, 0, false}, {true, 2, false}, {false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hasSave);
        prefs().SetFloat(keys::Sensitivity, 80);
        prefs().SetFloat(keys::Volume, 0.25f);
        // The key must be deleted, not just skipped, or the value 2 from the case before would
        // still be stored.
        if (c.hasKey) prefs().SetInt(keys::HasSaveGame, c.hasSave);
        else prefs().DeleteKey(keys::HasSaveGame);
        OpenMenu();
        EXPECT_FLOAT_EQ(sensitivity->value(), 80);
        EXPECT_FLOAT_EQ(volume->value(), 0.25f);
        EXPECT_EQ(menu->continueButton->interactable, c.continueOn);
    }
}

TEST_F(KitMenu, BothControlsStoreTheirSettings) {
    OpenMenu();
    volume->SetValue(0.4f);
    sensitivity->SetValue(70);
    menu->Configure();
    EXPECT_FLOAT_EQ(prefs().GetFloat(keys::Volume), 0.4f);
    EXPECT_FLOAT_EQ(prefs().GetFloat(keys::Sensitivity), 70);
}

TEST_F(KitMenu, NewGameAndContinueNameTheLevelAndLoadItTwoSecondsLater) {
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        OpenMenu();
        menu->StartGame(state);
        // Together the two runs make 2.1 s, so the scene change is pinned between 1.9 and 2.1 s
        // after StartGame.
        world.RunFor(1.9f);
        EXPECT_EQ(ActiveScene(), "KitMenu");
        world.RunFor(0.2f);
        EXPECT_EQ(prefs().GetInt(keys::LoadGame, -1), state);
        // The loader read the request (and, the level loading at once, may be gone already);
        // the key keeps naming the level.
        EXPECT_EQ(loadScenesBuilt, state + 1);
        EXPECT_EQ(prefs().GetString(keys::SceneName, ""), "KitLevel");
        world.RunFor(0.1f);
        EXPECT_EQ(ActiveScene(), "KitLevel");
    }
}

TEST_F(KitMenu, OtherStartStatesDoNothing) {
    OpenMenu();
    menu->StartGame(2);
    menu->StartGame(-1);
    // Longer than the 2 s delay of a valid start, so a wrongly accepted state would have changed
    // the scene by now.
    world.RunFor(3);
    EXPECT_EQ(ActiveScene(), "KitMenu");
    EXPECT_FALSE(prefs().HasKey(keys::LoadGame));
}

TEST_F(KitMenu, QuitAsksTheDeviceToQuit) {
    OpenMenu();
    menu->QuitGame();
    EXPECT_TRUE(world.device().quitRequested());
}

// --- the loader --------------------------------------------------------------------------------

TEST_F(KitMenu, TheLoaderFillsItsBarWithTheProgressThenHandsOver) {
    // Writes the request straight into the prefs, so the loader is tested without the menu.
    prefs().SetString(keys::SceneName, "Slow");
    ASSERT_TRUE(world.LoadSceneNow("LoadScene"));
    EXPECT_EQ(loader->sceneName, "Slow");
    // Five of the ten seconds give a fill of about 0.5, and the bounds of 0.3 and 0.7 leave some
    // tolerance. Six more make 11 s, past the end of the load.
    world.RunFor(5);
    const float fill = loader->loadingBar->fillAmount();
    EXPECT_GT(fill, 0.3f);
    EXPECT_LT(fill, 0.7f);
    world.RunFor(6);
    EXPECT_EQ(ActiveScene(), "Slow");
}

TEST_F(KitMenu, TheStartSceneLoadsTheMainMenuAndLeavesARequestAlone) {
    startScene = true;
    prefs().SetString(keys::SceneName, "KitLevel");
    ASSERT_TRUE(world.LoadSceneNow("LoadScene"));
    EXPECT_EQ(loader->sceneName, "MainMenu");
    // The start scene takes its target from mainMenuSceneName, so a request stored under SceneName
    // is neither followed nor erased.
    EXPECT_EQ(prefs().GetString(keys::SceneName), "KitLevel");
    world.RunFor(0.2f);
    EXPECT_EQ(ActiveScene(), "MainMenu");
}

TEST_F(KitMenu, NoRequestIsReportedAndNothingLoads) {
    // SceneName was never written, so the loader has no target; it logs a warning and stays in its
    // own scene.
    ASSERT_TRUE(world.LoadSceneNow("LoadScene"));
    world.RunFor(1);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "SceneLoader: no scene to load"));
    EXPECT_EQ(ActiveScene(), "LoadScene");
}

}  // namespace
}  // namespace cb
