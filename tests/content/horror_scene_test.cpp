// What the horror behaviours rely on in the shipped horror scenes: eleven level set-ups with a
// spawn point each, the manager's panels and fades, a navigation mesh under every level's spawn
// point and the stalker's waypoints, the usable things on the interaction layer with the tag the
// ray looks for, every event of the interaction kit bound to an operation that exists, and the
// kit's level framed by its game control. Also the way in from the main menu and the one
// "LoadScene" that serves both the dig mode and the kit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content.h"
#include "content/horror_scene.h"
#include "content/menu_scene.h"
#include "horror/auto_type.h"
#include "foundation/pref_keys.h"
#include "horror/game_controll.h"
#include "horror/hide_place.h"
#include "horror/horror_game_manager.h"
#include "horror/interact.h"
#include "horror/player_controller.h"
#include "horror/puzzle.h"
#include "horror/trigger_events.h"
#include "interaction/door.h"
#include "interaction/interact_call_event.h"
#include "interaction/item.h"
#include "interaction/lock.h"
#include "menus/loading.h"
#include "horror/scene_loader.h"
#include "platform/anim/animation.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/audio/audio.h"
#include "platform/nav/nav.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

class HorrorContent : public ::testing::Test {
protected:
    void SetUp() override { RegisterContent(world); }
    void Load(const char* scene) {
        ASSERT_TRUE(world.LoadSceneNow(scene));
        world.Step();
    }
    // Every binding of `event` reaches an operation of its target.
    void ExpectResolves(const ClickEvent& event, const std::string& where) {
        for (const OpBinding& binding : event.bindings()) {
            GameBehaviour* target = ResolveCallTarget(world, binding);
            ASSERT_NE(target, nullptr) << where << " -> " << binding.op;
            EXPECT_TRUE(target->CanRun(binding.op, binding.arg)) << where << " -> " << binding.op;
        }
    }
    World world;
};

TEST_F(HorrorContent, ElevenLevelsEachWithItsSpawnPointAndStartingInactive) {
    world.prefs().SetInt(keys::Currentlevel, 3);  // the introduction: no level placed yet
    Load(kHorrorGameSceneName);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->Levels.size(), 11u);
    ASSERT_EQ(gm->PlayerPosition.size(), 11u);
    for (int i = 0; i < kHorrorLevelCount; ++i) {
        SCOPED_TRACE(i);
        SceneObject* level = gm->Levels[static_cast<size_t>(i)].get();
        SceneObject* spawn = gm->PlayerPosition[static_cast<size_t>(i)].get();
        ASSERT_NE(level, nullptr);
        ASSERT_NE(spawn, nullptr);
        EXPECT_EQ(level->name(), "Level" + std::to_string(i));
        EXPECT_FALSE(level->activeSelf());
        // Each spawn point lies in its own level's area.
        EXPECT_NEAR(spawn->position().x, HorrorLevelOrigin(i).x, kHorrorLevelSpacing * 0.5f);
    }
    for (const Ref<SceneObject>* part : {&gm->Myplayer, &gm->ControlPlayer, &gm->_PlayerDoll, &gm->Forestpos,
                                         &gm->TorcherPos, &gm->Fatherpunished, &gm->Pause_Panel, &gm->Complete_panel,
                                         &gm->Fail_Panel, &gm->Setting_Panel, &gm->startdemo, &gm->Env})
        EXPECT_NE(part->get(), nullptr);
    ASSERT_NE(gm->fadeScreen.get(), nullptr);
    EXPECT_TRUE(gm->fadeScreen->HasClip(gm->fadeOutAnimName));
    EXPECT_TRUE(gm->fadeScreen->HasClip(gm->fadeInAnimName));
    EXPECT_FALSE(gm->Audiosound.empty());
    EXPECT_GE(gm->HorrorSprite.size(), 2u);
    EXPECT_EQ(gm->Myplayer->tag(), "Player");
    EXPECT_NE(gm->Myplayer->GetComponent<PlayerController>(), nullptr);
}

TEST_F(HorrorContent, EveryLevelPlacesThePlayerOnTheNavigationMeshWithItsThings) {
    for (int i = 0; i < kHorrorLevelCount; ++i) {
        SCOPED_TRACE(i);
        world.prefs().SetInt(keys::Currentlevel, i);
        Load(kHorrorGameSceneName);
        if (i == 3) world.RunFor(HorrorGameManager::kIntroSeconds + 0.1f);
        HorrorGameManager* gm = HorrorGameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        SceneObject* level = gm->Levels[static_cast<size_t>(i)].get();
        EXPECT_TRUE(level->activeSelf());
        NavWorld& nav = world.nav();
        ASSERT_TRUE(nav.HasNavMesh());
        const Vec3 feet = gm->PlayerPosition[static_cast<size_t>(i)]->position() - Vec3{0, 1, 0};
        NavMeshHit hit;
        EXPECT_TRUE(nav.SamplePosition(feet, 0.6f, hit)) << "spawn point off the mesh";
        SceneObject* waypoints = level->FindChild("Waypoints");
        ASSERT_NE(waypoints, nullptr);
        EXPECT_GE(waypoints->children().size(), 2u);
        for (SceneObject* point : waypoints->children()) {
            EXPECT_TRUE(nav.SamplePosition(point->position(), 0.6f, hit)) << point->name() << " off the mesh";
            NavPath path;
            EXPECT_TRUE(nav.CalculatePath(point->position(), waypoints->children().front()->position(), path));
        }
        // The things the level plays with.
        int hides = 0, zones = 0;
        for (HidePlace* place : level->GetComponentsInChildren<HidePlace>(true)) {
            ++hides;
            EXPECT_NE(place->enterPlace.get(), nullptr);
            EXPECT_NE(place->outPlace.get(), nullptr);
            EXPECT_NE(place->enemyPosition.get(), nullptr);
        }
        for (TriggerEvents* zone : level->GetComponentsInChildren<TriggerEvents>(true)) {
            ++zones;
            ExpectResolves(zone->interactEvent, zone->object()->Path());
        }
        EXPECT_GE(hides, 1);
        EXPECT_GE(zones, 1);  // the exit is a story step now (horror_story_test.cpp)
        // The player stands in the level, on the ground, a few frames later.
        world.RunFor(0.5f);
        EXPECT_LT(Distance(gm->Myplayer->position(), gm->PlayerPosition[static_cast<size_t>(i)]->position()), 0.5f);
    }
}

// Level 3 is placed only after its introduction; meanwhile its title card names the yard, so
// the player already stands there rather than in another level's cell.
TEST_F(HorrorContent, LevelThreesIntroductionShowsTheYardItNames) {
    world.prefs().SetInt(keys::Currentlevel, 3);
    Load(kHorrorGameSceneName);
    world.RunFor(1);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->startdemo->activeInHierarchy());
    EXPECT_FALSE(gm->Levels[3]->activeSelf());
    const SceneObject* yard = gm->PlayerPosition[3].get();
    EXPECT_LT(Distance(gm->Myplayer->position(), yard->position()), 0.5f);
    EXPECT_NEAR(gm->Myplayer->eulerAngles().y, yard->eulerAngles().y, 1.f);
}

TEST_F(HorrorContent, TheUsableThingsCarryTheTagAndLayerTheRayLooksFor) {
    world.prefs().SetInt(keys::Currentlevel, 3);
    Load(kHorrorGameSceneName);
    Interact* interact = world.FindObjectOfType<Interact>(true);
    ASSERT_NE(interact, nullptr);
    auto usable = [&](const SceneObject& o, const std::string& what) {
        EXPECT_EQ(o.tag(), interact->interactTag) << what << " " << o.Path();
        EXPECT_TRUE(interact->interactLayers & (1u << o.layer())) << what << " " << o.Path();
    };
    int doors = 0, locks = 0, items = 0, puzzles = 0, locked = 0;
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    for (const Ref<SceneObject>& level : gm->Levels) {
        for (DoorSiders* side : level->GetComponentsInChildren<DoorSiders>(true)) {
            usable(*side->object(), "door side");
            EXPECT_NE(side->genDoor.get(), nullptr);
        }
        for (Door* door : level->GetComponentsInChildren<Door>(true)) {
            ++doors;
            locked += door->locked ? 1 : 0;
            for (const std::string* clip : {&door->openNameA, &door->openNameB, &door->closeNameA, &door->closeNameB,
                                            &door->tryOpenName})
                EXPECT_TRUE(door->animationDoor->HasClip(*clip)) << *clip;
        }
        for (Lock* lock : level->GetComponentsInChildren<Lock>(true)) {
            ++locks;
            usable(*lock->object(), "lock");
        }
        for (Item* item : level->GetComponentsInChildren<Item>(true)) {
            ++items;
            usable(*item->object(), "item");
            bool known = false;
            for (const Database& kind : world.FindObjectOfType<ItemsDatabase>(true)->Items) known |= kind.id == item->itemID;
            EXPECT_TRUE(known) << item->object()->Path();
        }
        for (Puzzle* puzzle : level->GetComponentsInChildren<Puzzle>(true)) {
            ++puzzles;
            EXPECT_NE(puzzle->emptyPuzzle.get(), nullptr);
            ExpectResolves(puzzle->SolvedEvent, puzzle->object()->Path());
            for (const Ref<PuzzleBlock>& tile : puzzle->blocks) usable(*tile->object(), "tile");
        }
        for (InteractCallEvent* use : level->GetComponentsInChildren<InteractCallEvent>(true)) {
            usable(*use->object(), "interaction event");
            ExpectResolves(use->interactEvent, use->object()->Path());
        }
    }
    EXPECT_GE(doors, 4);
    EXPECT_GE(locked, 2);
    EXPECT_GE(locks, 3);  // the workshop's two padlocks and the gate's
    EXPECT_GE(items, 4);
    EXPECT_EQ(puzzles, 1);
}

TEST_F(HorrorContent, TheFadeScreenShowsItsClip) {
    Load(kHorrorGameSceneName);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    const Image* picture = gm->fadeScreen->object()->GetComponent<Image>();
    ASSERT_NE(picture, nullptr);
    world.RunFor(0.5f);  // from black into the level
    EXPECT_GT(picture->color.a, 0.2f);
    EXPECT_LT(picture->color.a, 0.8f);
    world.RunFor(1);
    EXPECT_FLOAT_EQ(picture->color.a, 0);
    gm->EnablePlayer(0);  // to black, and back once the player is switched
    world.RunFor(0.9f);
    EXPECT_GT(picture->color.a, 0.7f);
    world.RunFor(1.2f);
    EXPECT_FLOAT_EQ(picture->color.a, 0);
    EXPECT_FALSE(gm->Myplayer->activeSelf());
}

TEST_F(HorrorContent, AStoryLevelsPlayerLooksAtTheStoredSensitivityAndFollowsItsControl) {
    const struct {
        float stored;  // < 0: absent
        float look;
    } cases[] = {{-1, 50}, {20, 50}, {80, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.stored < 0) world.prefs().DeleteKey(keys::Sensitivity);
        else world.prefs().SetFloat(keys::Sensitivity, c.stored);
        Load(kHorrorGameSceneName);
        HorrorGameManager* gm = HorrorGameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        auto* player = gm->Myplayer->GetComponent<PlayerController>();
        ASSERT_NE(player, nullptr);
        EXPECT_FLOAT_EQ(player->mouseSensetivity, c.look);
        auto* control = gm->Setting_Panel->GetComponentInChildren<Slider>(true);
        ASSERT_NE(control, nullptr);
        EXPECT_FLOAT_EQ(control->value(), c.look);
        control->SetValue(120);
        EXPECT_FLOAT_EQ(player->mouseSensetivity, 120);
        EXPECT_FLOAT_EQ(world.prefs().GetFloat(keys::Sensitivity), 120);
    }
}

TEST_F(HorrorContent, TheCrouchAndUnhideIconsShowByTheirObjectsAndAreDrawnWhenShown) {
    Load(kHorrorGameSceneName);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    auto* player = gm->Myplayer->GetComponent<PlayerController>();
    ASSERT_NE(player, nullptr);
    const struct {
        const Ref<Image>& icon;
        const char* name;
        bool shown;
    } cases[] = {{player->imageStand, "imageStand", true},
                 {player->imageCrouch, "imageCrouch", false},
                 {player->imageExitHidePlace, "imageExitHidePlace", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.icon.get(), nullptr);
        EXPECT_EQ(c.icon->object()->name(), c.name);
        EXPECT_EQ(c.icon->object()->activeSelf(), c.shown);
        EXPECT_TRUE(c.icon->enabled());  // drawn as soon as the player shows it
    }
}

// The player's steps sound while he walks (two a stride of the camera's walking bob) and not
// while he stands, in the story levels and the kit's.
TEST_F(HorrorContent, ThePlayersFootstepsSoundWhileHeWalksAndNotWhileHeStands) {
    for (const char* scene : {kHorrorGameSceneName, kHorrorKitSceneName}) {
        SCOPED_TRACE(scene);
        Load(scene);
        world.RunFor(HorrorGameManager::kIntroSeconds + 0.5f);  // past any intro, standing
        auto* player = world.FindWithTag("Player")->GetComponent<PlayerController>();
        ASSERT_NE(player, nullptr);
        auto steps = [&] {
            int n = 0;
            for (size_t i = 1; i < player->footSteps.size(); ++i) n += world.audio().CountPlayed(player->footSteps[i].name());
            return n;
        };
        const int before = steps();
        world.RunFor(2);
        EXPECT_EQ(steps(), before) << "steps while standing";
        player->locked = false;  // an opening dialogue may hold him
        world.input().SetAxis("Vertical", 0.3f);  // a slow walk that stays in the room
        world.RunFor(2);
        world.input().SetAxis("Vertical", 0);
        EXPECT_GE(steps() - before, 3) << "no steps while walking";
    }
}

// In a story level the "Pause" input (Escape) does what the pause button does, and a second
// press resumes; over the failure panel it does nothing. While the pause panel shows the
// level stands still, a second into it as later, and after its settings are closed too.
TEST_F(HorrorContent, ThePauseInputOpensAndClosesTheStoryLevelsPausePanel) {
    Load(kHorrorGameSceneName);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    auto press = [&] {
        world.input().Press("Pause");
        world.Step();
    };
    for (int i = 0; i < 60; ++i) world.Step();  // a second in: the opening dialogue is up
    ASSERT_FALSE(gm->Pause_Panel->activeSelf());
    press();
    EXPECT_TRUE(gm->Pause_Panel->activeSelf());
    EXPECT_FLOAT_EQ(world.timeScale(), 0) << "the stalker walks on under the pause";
    ASSERT_TRUE(ClickAt(world, "GameCanvas/Pause_Panel/Settings"));
    world.Step();
    ASSERT_TRUE(ClickAt(world, "GameCanvas/Setting_Panel/Close"));
    world.Step();
    EXPECT_FALSE(gm->Setting_Panel->activeSelf());
    EXPECT_TRUE(gm->Pause_Panel->activeSelf());
    EXPECT_FLOAT_EQ(world.timeScale(), 0) << "the pause panel is still up";
    press();
    EXPECT_FALSE(gm->Pause_Panel->activeSelf());
    EXPECT_FLOAT_EQ(world.timeScale(), 1);
    gm->Fail_Panel->SetActive(true);
    press();
    EXPECT_FALSE(gm->Pause_Panel->activeSelf()) << "paused over the failure panel";
}

// One modal at a time: a level's end opening over a story dialogue closes the dialogue.
TEST_F(HorrorContent, ALevelsEndPanelClosesTheOpenStoryDialogue) {
    const struct {
        const char* command;
        Ref<SceneObject> HorrorGameManager::*panel;
    } ends[] = {{"Fail_Level", &HorrorGameManager::Fail_Panel},
                {"Success_Level", &HorrorGameManager::Complete_panel}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.command);
        Load(kHorrorGameSceneName);
        HorrorGameManager* gm = HorrorGameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        for (int i = 0; i < 60; ++i) world.Step();  // a second in: the opening dialogue is up
        ASSERT_FALSE(world.FindObjectsOfType<AutoType>().empty()) << "no dialogue open to close";
        gm->_FunctionCall(end.command);
        world.Step();
        ASSERT_TRUE((gm->*end.panel)->activeSelf());
        for (AutoType* talk : world.FindObjectsOfType<AutoType>())
            ADD_FAILURE() << talk->gameObject().Path() << " still open under the panel";
    }
}

TEST_F(HorrorContent, TheHorrorMenuWritesTheModeAndStartsTheChosenLevel) {
    Load(kMenuSceneName);
    SceneObject* way = world.Find("HorrorMode");
    ASSERT_NE(way, nullptr);
    way->GetComponent<Button>()->Click();
    world.Step();
    ASSERT_EQ(world.activeScene()->name(), kHorrorMenuSceneName);
    world.Find("OpenWorld")->GetComponent<Button>()->Click();
    EXPECT_EQ(world.prefs().GetInt(keys::ModeSelect, -1), 1);
    world.Find("Story")->GetComponent<Button>()->Click();
    EXPECT_EQ(world.prefs().GetInt(keys::ModeSelect, -1), 0);
    // Only the levels reached may be chosen.
    EXPECT_TRUE(world.Find("Level0")->GetComponent<Button>()->interactable);
    EXPECT_FALSE(world.Find("Level1")->GetComponent<Button>()->interactable);
    // and the others say why they do nothing.
    EXPECT_FALSE(world.FindPath("MenuCanvas/LevelChoice/Level0/Locked")->activeSelf());
    EXPECT_TRUE(world.FindPath("MenuCanvas/LevelChoice/Level1/Locked")->activeInHierarchy());
    world.prefs().SetInt(keys::Currentlevel, 2);
    world.Find("Story")->GetComponent<Button>()->Click();
    EXPECT_FALSE(world.FindPath("MenuCanvas/LevelChoice/Level2/Locked")->activeSelf());
    EXPECT_TRUE(world.FindPath("MenuCanvas/LevelChoice/Level3/Locked")->activeSelf());
    world.prefs().SetInt(keys::Currentlevel, 0);
    world.Find("Play")->GetComponent<Button>()->Click();
    world.RunFor(3);
    EXPECT_EQ(world.activeScene()->name(), kHorrorGameSceneName);
}

TEST_F(HorrorContent, OneLoadSceneServesTheDigModeAndTheKit) {
    // No request: the dig loader, opening the cell.
    Load(kLoadSceneName);
    EXPECT_NE(world.FindObjectOfType<Loading>(true), nullptr);
    EXPECT_EQ(world.FindObjectOfType<SceneLoader>(true), nullptr);

    // The kit's request: its loader alone; the key goes on naming the level once it is in.
    world.prefs().SetString(keys::SceneName, kHorrorKitSceneName);
    Load(kLoadSceneName);
    EXPECT_EQ(world.FindObjectOfType<Loading>(true), nullptr);
    ASSERT_NE(world.FindObjectOfType<SceneLoader>(true), nullptr);
    world.RunFor(2);
    EXPECT_EQ(world.activeScene()->name(), kHorrorKitSceneName);
    EXPECT_EQ(world.prefs().GetString(keys::SceneName, ""), kHorrorKitSceneName);

    // The dig menu's Play with the kit's request still stored: the cell's loader all the same.
    Load(kMenuSceneName);
    SceneObject* play = world.FindPath("MenuCanvas/ItemSelection/Play");
    ASSERT_NE(play, nullptr);
    // What the button does once the selection panel shows it.
    play->GetComponent<Button>()->onClick.Invoke(*play->GetComponent<Button>());
    world.Step();
    ASSERT_EQ(world.activeScene()->name(), kLoadSceneName);
    EXPECT_NE(world.FindObjectOfType<Loading>(true), nullptr);
    EXPECT_EQ(world.FindObjectOfType<SceneLoader>(true), nullptr);
    EXPECT_EQ(world.prefs().GetString(keys::SceneName, ""), kHorrorKitSceneName);
}

TEST_F(HorrorContent, TheKitMenuStartsTheKitLevelFramedByItsGameControl) {
    Load(kHorrorKitMenuSceneName);
    EXPECT_FALSE(world.Find("Continue")->GetComponent<Button>()->interactable);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat(keys::Sensitivity), 50);
    EXPECT_FLOAT_EQ(world.prefs().GetFloat(keys::Volume), 1);
    world.Find("NewGame")->GetComponent<Button>()->Click();
    world.RunFor(4);
    ASSERT_EQ(world.activeScene()->name(), kHorrorKitSceneName);
    EXPECT_EQ(world.prefs().GetInt(keys::LoadGame, -1), 0);
    GameControll* gc = world.FindObjectOfType<GameControll>(true);
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->lifeCount, 3);
    EXPECT_NE(gc->player.get(), nullptr);
    EXPECT_TRUE(gc->player->gameControll.get() == gc);
    for (const Ref<SceneObject>* panel : {&gc->gameControllPanel, &gc->pausePanel, &gc->gameOverPanel, &gc->gameWinPanel})
        EXPECT_NE(panel->get(), nullptr);
    EXPECT_TRUE(gc->fadeScreen->HasClip(GameControll::kIntroFadeClip));
    EXPECT_TRUE(gc->lifesCountScreen->HasClip(GameControll::kLifeClip));
    EXPECT_FALSE(gc->lifesCountScreen->object()->children().empty());
    world.RunFor(3.5f);  // the intro: the player is free on the spawn point
    EXPECT_FALSE(gc->player->locked);
    EXPECT_LT(Distance(gc->player->object()->position(), gc->playerSpawnPoint->position()), 0.5f);
    EXPECT_TRUE(world.nav().HasNavMesh());
}

}  // namespace
}  // namespace cb
