// The horror kit's game control on the small horror room: the real player, a spawn point away
// from where the player starts, the fade, blood and life screens with their clips (the fade to
// black lasts 1.5 s), the four panels and both settings sliders. Catches come through the
// control's own CatchPlayer, as the stalker's would.
#include "horror/game_controll.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/pref_keys.h"
#include "horror/hide_place.h"
#include "horror_fixture.h"
#include "platform/core/scene.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

using horror_test::HorrorRoom;

// Runs a live game control through a level on simulated time. Build adds the control to the room
// and steps one frame so that its Start runs; PastIntro then carries the level to the first
// respawn for tests that need a free player. The tests trigger catches, pauses, fades, a win or an
// exit, and read the outcome from panels, clip histories, stored prefs and device state. Stored
// settings must be written before Build, because Start reads them. Time adds up across RunFor
// calls, so a margin such as 0.05 s in one step carries over into the next.
constexpr float kFadeIn = 1.5f;

// Two game controls exist in the room: the one BuildRoom makes is disabled, and the one Build adds
// is under test.
class KitLevel : public HorrorRoom {
protected:
    void SetUp() override {
        // Takes the place of the real loader scene: it loads at once and holds only a marker
        // object, so an exit to the menu stops here and SceneName can still be read.
        world.RegisterScene("LoadScene", [](World& w, Scene&) { w.CreateObject("LoaderRoot"); }, 0.f);
    }

    // The spawn point differs from the starting position in x, z and yaw, so a respawn shows in
    // the player's transform. Everything is wired inside one batch, which puts the hooks off until
    // the fields are set.
    void Build(int lives = 3) {
        BuildRoom({0, 1.02f, 0});
        world.BeginBatch();
        SceneObject* host = world.CreateObject("GameControl");
        gc = host->AddComponent<GameControll>();
        gc->lifeCount = lives;
        gc->player = player;
        gc->inventory = hand;
        // BuildRoom pointed the player at the disabled control. Without this line
        // player->CatchPlayer would start its kill wait there and the tests would see nothing
        // happen.
        player->gameControll = gc;
        spawn = world.CreateObject("playerSpawnPoint");
        spawn->SetPosition({5, 1.02f, 5});
        spawn->SetEulerAngles({0, 90, 0});
        gc->playerSpawnPoint = spawn;
        gc->hideCursor = true;

        auto screen = [&](const char* name, std::initializer_list<std::pair<const char*, float>> clips) {
            auto* a = world.CreateObject(name)->AddComponent<Animation>();
            // With automatic play off, a clip that plays was started by the control.
            a->playAutomatically = false;
            for (const auto& [clip, length] : clips) a->AddClip(clip, length);
            return a;
        };
        // FadeIn alone lasts 1.5 s while the other two last 1 s, so a wait that used the wrong
        // clip's length would end too early and be noticed.
        gc->fadeScreen = screen("fadeScreen", {{"Fade", 1}, {"FadeOut", 1}, {"FadeIn", kFadeIn}});
        gc->fadeOutAnimName = "FadeOut";
        gc->fadeInAnimName = "FadeIn";
        gc->bloodScreen = screen("bloodScreen", {{"Pulse", 1}, {"BloodFade", 1}});
        gc->bloodPulsingAnimName = "Pulse";
        gc->bloodFadeAnimName = "BloodFade";
        lives_screen = screen("lifesCountScreen", {{"LifesCount", 3}});
        // Hidden at first, so that finding it active later proves the control opened it. The label
        // is its child and is not assigned to any field of the control.
        lives_screen->object()->SetActive(false);
        lives_label = world.CreateObject("Count", lives_screen->object())->AddComponent<Text>();
        gc->lifesCountScreen = lives_screen;
        auto panel = [&](const char* name, bool shown) {
            SceneObject* o = world.CreateObject(name);
            o->SetActive(shown);
            return o;
        };
        gc->gameControllPanel = panel("gameControllPanel", true);
        // Built visible on purpose: the intro test expects Start to hide it.
        gc->pausePanel = panel("pausePanel", true);
        gc->gameOverPanel = panel("gameOverPanel", false);
        gc->gameWinPanel = panel("gameWinPanel", false);
        volume = world.CreateObject("volumeSlider")->AddComponent<Slider>();
        sensitivity = world.CreateObject("sensitivitySlider")->AddComponent<Slider>();
        sensitivity->SetMaxValue(100);
        gc->volumeSlider = volume;
        gc->sensitivitySlider = sensitivity;
        world.EndBatch();
        world.Step();  // Start
    }

    // Plays the intro out: the player stands on the spawn point, free.
    void PastIntro() { world.RunFor(GameControll::kRespawnDelay + 0.1f); }


    // Build sets these pointers and the world owns the objects. Loading another scene destroys
    // them, so Build has to run again before they are used.
    GameControll* gc = nullptr;
    SceneObject* spawn = nullptr;
    Animation* lives_screen = nullptr;
    Text* lives_label = nullptr;
    Slider* volume = nullptr;
    Slider* sensitivity = nullptr;
};

// --- the level start ------------------------------------------------------------------------------

TEST_F(KitLevel, TheIntroLocksThePlayerUnderTheLifeScreenThenRespawnsItFree) {
    // Time is stopped beforehand so that a scale of 1 after Build can only come from the control's
    // Start.
    world.SetTimeScale(0);
    Build();
    EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
    EXPECT_TRUE(player->locked);
    EXPECT_FALSE(Shown(gc->pausePanel));
    EXPECT_EQ(gc->fadeScreen->playHistory().front(), "Fade");
    EXPECT_TRUE(lives_screen->object()->activeSelf());
    EXPECT_TRUE(lives_screen->IsPlaying("LifesCount"));
    EXPECT_EQ(lives_label->text, "3");
    EXPECT_FALSE(world.device().cursorVisible);
    EXPECT_EQ(world.device().cursorLock, CursorLockMode::Locked);

    // The two runs bracket the respawn: after 2.9 s the player is still locked, after 3.1 s he is
    // free.
    world.RunFor(2.9f);
    EXPECT_TRUE(player->locked);
    EXPECT_TRUE(lives_screen->object()->activeSelf());
    world.RunFor(0.2f);
    EXPECT_FALSE(lives_screen->object()->activeSelf());
    EXPECT_FALSE(player->locked);
    EXPECT_FALSE(player->lockedMovement);
    EXPECT_NEAR(body->position().x, 5, 0.05f);
    EXPECT_NEAR(body->position().z, 5, 0.05f);
    EXPECT_NEAR(body->eulerAngles().y, 90, 0.5f);
    EXPECT_TRUE(cam->localRotation() == Quat::Identity());
    EXPECT_TRUE(cam_anim->IsPlaying("Idle"));
    EXPECT_TRUE(gc->fadeScreen->IsPlaying("FadeOut"));
}

TEST_F(KitLevel, StoredSettingsApplyAndMissingOnesUseTheirDefaultsUnwritten) {
    Build();
    EXPECT_FLOAT_EQ(world.audio().listenerVolume(), 1);
    EXPECT_FLOAT_EQ(volume->value(), 1);
    EXPECT_FLOAT_EQ(player->mouseSensetivity, 50);
    EXPECT_FLOAT_EQ(sensitivity->value(), 50);
    // Reading a default must not store it here. The main menu differs: it writes both defaults
    // when it opens.
    EXPECT_FALSE(world.prefs().HasKey(keys::Volume));
    EXPECT_FALSE(world.prefs().HasKey(keys::Sensitivity));
}

TEST_F(KitLevel, StoredSettingsReachTheListenerThePlayerAndTheSliders) {
    world.prefs().SetFloat(keys::Volume, 0.3f);
    world.prefs().SetFloat(keys::Sensitivity, 20);  // the kit keeps low values
    Build();
    EXPECT_FLOAT_EQ(world.audio().listenerVolume(), 0.3f);
    EXPECT_FLOAT_EQ(volume->value(), 0.3f);
    EXPECT_FLOAT_EQ(player->mouseSensetivity, 20);
    EXPECT_FLOAT_EQ(sensitivity->value(), 20);

    volume->SetValue(0.8f);
    sensitivity->SetValue(65);
    // One call does both jobs: it stores the slider values and applies them to the listener and
    // the player, with no scene reload.
    gc->ConfigureApply();
    EXPECT_FLOAT_EQ(world.prefs().GetFloat(keys::Volume), 0.8f);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat(keys::Sensitivity), 65);
    EXPECT_FLOAT_EQ(world.audio().listenerVolume(), 0.8f);
    EXPECT_FLOAT_EQ(player->mouseSensetivity, 65);
}

// --- catches and lives --------------------------------------------------------------------------

TEST_F(KitLevel, ThreeLivesSurviveTwoCatchesAndTheThirdEndsTheGame) {
    // Starts at 1 so that the 0 read at the end shows the game over dropped the save.
    world.prefs().SetInt(keys::HasSaveGame, 1);
    Build(3);
    PastIntro();
    for (int catchNo = 1; catchNo <= 2; ++catchNo) {
        SCOPED_TRACE(catchNo);
        // Moves the player off the spawn point, where the last respawn left him, so that x near 5
        // proves a new respawn.
        body->SetPosition({-3, 1.02f, 2});
        gc->CatchPlayer();
        EXPECT_TRUE(player->locked);
        EXPECT_TRUE(cam_anim->IsPlaying("Hit"));
        // The fade has just begun and the life is not yet taken; it goes when the fade ends. On
        // the first catch the count is 4 - 1 = 3 here and 3 - 1 = 2 after the clip, and on the
        // second it is 2 and then 1.
        world.RunFor(GameControll::kKillWaitOpen + 0.05f);
        EXPECT_TRUE(gc->fadeScreen->IsPlaying("FadeIn"));
        EXPECT_EQ(gc->lifeCount, 4 - catchNo);
        world.RunFor(kFadeIn);
        EXPECT_EQ(gc->lifeCount, 3 - catchNo);
        EXPECT_TRUE(lives_screen->object()->activeSelf());
        EXPECT_EQ(lives_label->text, std::to_string(3 - catchNo));
        EXPECT_TRUE(player->locked);
        world.RunFor(GameControll::kRespawnDelay);
        EXPECT_FALSE(player->locked);
        EXPECT_NEAR(body->position().x, 5, 0.05f);
        EXPECT_FALSE(Shown(gc->gameOverPanel));
    }
    gc->CatchPlayer();
    world.RunFor(GameControll::kKillWaitOpen + kFadeIn + 0.1f);
    EXPECT_TRUE(Shown(gc->gameOverPanel));
    // The last life is not counted down: the game ends with 1 left, and the life screen stays
    // closed.
    EXPECT_EQ(gc->lifeCount, 1);
    EXPECT_FALSE(lives_screen->object()->activeSelf());
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(world.prefs().GetInt(keys::HasSaveGame, -1), 0);
    world.RunFor(5);
    EXPECT_TRUE(player->locked);  // no respawn after the game is over
}

TEST_F(KitLevel, ACatchInAHidingPlaceLeavesNoUnhideButtonAfterTheRespawn) {
    // Two lives, so that the catch leads to a respawn and not to the game-over panel.
    Build(2);
    PastIntro();
    SceneObject* bed = world.CreateObject("Bed");
    auto* place = bed->AddComponent<HidePlace>();
    place->enterPlace = world.CreateObject("enterPlace", bed);
    place->outPlace = world.CreateObject("outPlace", bed);
    place->Interact();
    ASSERT_TRUE(IconShown(unhide));
    player->CatchPlayer(3, "BedHit");  // the stalker finds him in the bed
    world.RunFor(GameControll::kKillWaitBed + kFadeIn + GameControll::kRespawnDelay + 0.1f);
    // The checks below mean something only after a respawn, so the test stops here if there was
    // none.
    ASSERT_FALSE(player->locked);  // respawned
    EXPECT_EQ(player->hidePlace.get(), nullptr);
    EXPECT_FALSE(IconShown(unhide));
}

TEST_F(KitLevel, OneLifeEndsTheGameAtTheFirstCatch) {
    Build(1);
    PastIntro();
    gc->CatchPlayer();
    world.RunFor(GameControll::kKillWaitOpen + kFadeIn + 0.1f);
    EXPECT_TRUE(Shown(gc->gameOverPanel));
    EXPECT_FALSE(lives_screen->object()->activeSelf());
    // Still the text from the intro, since the game over does not touch the label.
    EXPECT_EQ(lives_label->text, "1");
}

TEST_F(KitLevel, TheFadeAfterAKillLastsTheClipAndAPauseHoldsIt) {
    Build(2);
    PastIntro();
    gc->ScreenFade(3);  // caught in a bed: 4 s
    world.RunFor(3.95f);
    EXPECT_FALSE(gc->fadeScreen->IsPlaying("FadeIn"));
    world.RunFor(0.1f);
    EXPECT_TRUE(gc->fadeScreen->IsPlaying("FadeIn"));
    // Pausing sets the time scale to 0, so the fade's wait stands still for these 10 s. About 0.05
    // s of the clip had passed; 1.4 s more makes 1.45, still short of 1.5, and the last 0.15 s
    // goes past it.
    gc->PauseGame();
    world.RunFor(10);
    EXPECT_EQ(gc->lifeCount, 2);
    gc->PauseGame();
    world.RunFor(kFadeIn - 0.1f);
    EXPECT_EQ(gc->lifeCount, 2);
    world.RunFor(0.15f);
    EXPECT_EQ(gc->lifeCount, 1);
}

// The control set (joystick, look area, buttons) is off from the catch until the player can
// move again: through the kill wait, a pause in it, the fade and the life screen.
TEST_F(KitLevel, ACatchHidesTheControlSetUntilTheRespawnAndTheGameOverKeepsItHidden) {
    Build(3);
    EXPECT_TRUE(Shown(gc->gameControllPanel)) << "during the intro";
    PastIntro();
    const struct {
        const char* what;
        bool inBed;
        float killWait;
    } catches[] = {{"caught in the open", false, GameControll::kKillWaitOpen},
                   {"caught in a bed", true, GameControll::kKillWaitBed}};
    for (const auto& c : catches) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Shown(gc->gameControllPanel));
        if (c.inBed) {
            player->CatchPlayer(3, "BedHit");
        } else {
            gc->CatchPlayer();
        }
        EXPECT_FALSE(Shown(gc->gameControllPanel));
        // Stops 0.5 s before the kill wait ends and then pauses for 1 s. If the pause did not hold
        // the wait, the fade would be over by the time it is checked below.
        world.RunFor(c.killWait - 0.5f);
        EXPECT_FALSE(Shown(gc->gameControllPanel)) << "the kill wait";
        gc->PauseGame();
        world.RunFor(1);
        gc->PauseGame();
        // Resuming must not bring the control set back while the player is still caught.
        EXPECT_FALSE(Shown(gc->gameControllPanel)) << "a pause in the kill wait";
        // Unpaused time since the catch is now killWait - 0.5 + 0.6 + 0.75, which is 0.85 s into
        // the 1.5 s fade. The next run reaches 1.7 s, so the life screen has been open for about
        // 0.2 s.
        world.RunFor(0.6f + kFadeIn * 0.5f);
        ASSERT_TRUE(gc->fadeScreen->IsPlaying("FadeIn"));
        EXPECT_FALSE(Shown(gc->gameControllPanel)) << "the fade";
        world.RunFor(kFadeIn * 0.5f + 0.1f);
        ASSERT_TRUE(lives_screen->object()->activeSelf());
        EXPECT_FALSE(Shown(gc->gameControllPanel)) << "the life screen";
        world.RunFor(GameControll::kRespawnDelay);
        ASSERT_FALSE(player->locked);
        EXPECT_TRUE(Shown(gc->gameControllPanel)) << "respawned";
    }
    // The two catches above used up two of the three lives, so this one ends the game.
    gc->CatchPlayer();
    world.RunFor(GameControll::kKillWaitOpen + kFadeIn + 0.1f);
    ASSERT_TRUE(Shown(gc->gameOverPanel));
    world.RunFor(5);
    EXPECT_FALSE(Shown(gc->gameControllPanel)) << "under the game-over panel";
}

// --- pause, screens, leaving ------------------------------------------------------------------------

TEST_F(KitLevel, PauseTogglesThePanelTimeAndCursor) {
    Build();
    world.input().Press("Pause");
    world.Step();
    EXPECT_TRUE(gc->pause);
    EXPECT_TRUE(Shown(gc->pausePanel));
    EXPECT_FLOAT_EQ(world.timeScale(), 0.f);
    EXPECT_TRUE(world.device().cursorVisible);
    EXPECT_EQ(world.device().cursorLock, CursorLockMode::None);
    // The control must go on reading input at time scale 0, or the second press could not end the
    // pause.
    world.input().Press("Pause");
    world.Step();
    EXPECT_FALSE(gc->pause);
    EXPECT_FALSE(Shown(gc->pausePanel));
    EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
    EXPECT_FALSE(world.device().cursorVisible);
}

TEST_F(KitLevel, FadeAndBloodCodesOutsideTheirRangeDoNothing) {
    Build();
    PastIntro();
    world.RunFor(1.5f);  // the respawn's fade has played out
    const struct {
        int state;
        const char* fade;   // clip the fade screen starts, or ""
        const char* blood;  // clip the blood screen starts, or ""
    } cases[] = {{0, "FadeOut", ""}, {1, "FadeIn", ""}, {4, "", ""}, {-1, "", ""}};
    // Code 3 is not in the table because it starts a kill wait, while here no routine may be left
    // running. Clearing the history in each pass makes back() the clip of this call alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        gc->fadeScreen->ClearPlayHistory();
        gc->ScreenFade(c.state);
        const auto& fades = gc->fadeScreen->playHistory();
        EXPECT_EQ(fades.empty() ? "" : fades.back(), std::string(c.fade));
        EXPECT_EQ(gc->RunningRoutineCount(), 0);
    }
    gc->ScreenBlood(1);
    EXPECT_TRUE(gc->bloodScreen->IsPlaying("Pulse"));
    gc->ScreenBlood(0);
    EXPECT_TRUE(gc->bloodScreen->IsPlaying("BloodFade"));
    gc->bloodScreen->ClearPlayHistory();
    gc->ScreenBlood(2);
    EXPECT_TRUE(gc->bloodScreen->playHistory().empty());
}

TEST_F(KitLevel, MainMenuExitKeepsOrDropsTheSaveAndGoesThroughTheLoader) {
    const struct {
        int arg;
        int hasSave;  // -1: untouched
        bool loads;
    } cases[] = {{1, 1, true}, {0, 0, true}, {2, -1, false}, {-1, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        // Prefs outlive a scene load, so both keys are removed to keep one case's result out of
        // the next.
        world.prefs().DeleteKey(keys::HasSaveGame);
        world.prefs().DeleteKey(keys::SceneName);
        ASSERT_TRUE(world.LoadSceneNow("LoadScene"));  // a fresh scene for each case
        Build();
        gc->MainMenuExit(c.arg);
        // The exit takes effect with this frame. If the control's object is gone afterwards, the
        // scene was replaced; for arguments other than 0 and 1 it must still be there.
        world.Step();
        EXPECT_EQ(world.prefs().GetInt(keys::HasSaveGame, -1), c.hasSave);
        EXPECT_EQ(world.prefs().GetString(keys::SceneName), c.loads ? "MainMenu" : "");
        EXPECT_EQ(world.Find("GameControl") == nullptr, c.loads);
    }
}

TEST_F(KitLevel, WinningHidesTheControlsAndThePlayerAndDropsTheSave) {
    world.prefs().SetInt(keys::HasSaveGame, 1);
    Build();
    // The checks follow without a step, so the win has to take effect inside the call itself.
    gc->GameWin();
    EXPECT_FALSE(Shown(gc->gameControllPanel));
    EXPECT_TRUE(Shown(gc->gameWinPanel));
    EXPECT_FALSE(body->activeSelf());
    EXPECT_EQ(world.prefs().GetInt(keys::HasSaveGame, -1), 0);
}

}  // namespace
}  // namespace cb
