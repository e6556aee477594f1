// The menus as built by the content: the main menu, the loading screen and the dig scene's
// shop, phone and tool screen. The invariants their behaviours rely on (lists as long as
// they index, prisoner 0 free, every button bound to an operation its target knows), and the
// menus played through their own buttons from an empty store.
#include "content/menu_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/dig_scene.h"
#include "dig/digging_management.h"
#include "dig/drill_shop.h"
#include "dig/game_manager.h"
#include "dig/mobile_management.h"
#include "dig/my_shop.h"
#include "dig/shovel_shop.h"
#include "dig/tools_properties.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "menus/checkselection.h"
#include "menus/loading.h"
#include "menus/main_menu.h"
#include "menus/material.h"
#include "menus/selection_manager.h"
#include "menus/tool_selection_manager.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "content/kit.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "services/firebase_manager.h"
#include "services/solar_engine_mmp.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

using namespace menu_catalogue;


// Main_Menu.Functions' commands, letter for letter.
const std::set<std::string> kMenuCommands = {
    "Playbtn",       "ModeBack",  "PlaybtnSelection", "CharacterSelect",
    "CharacterBack", "LevelBack", "Setting",          "SettinOff",
    "Exit",          "QuitNo",    "QuitYes",          "MusicOn",
    "Musicoff",      "SoundOn",   "SoundOff",         "Vibrate_On",
    "VibrateOff",    "Rateus",    "Moregames",        "privacypolicy",
};

// Grants of the rewarded-advert behaviour (RewardedVideoAdz) that buttons start by type name.
const std::set<std::string> kRewardedGrants = {
    "GameplayCoinReward", "GameplayHealth",  "GameplayPoliceTime", "GameplayToolUnlock",
    "DoubleSaleReward",   "CoinReward_1000", "CoinReward_2000",    "RewardModess",
    "RewardShovels",      "RewardDrills",
};

// Shared ground for the menu and dig scene tests. Each test gets a fresh instance of this fixture,
// and so its own World. Tests load a scene, let frames pass, press buttons by path and then read
// back panels, labels and stored values, so a renamed object in the content breaks the paths used
// here.
class MenuContentTest : public ::testing::Test {
protected:
    // Registers the content but loads no scene, which leaves a test free to write stored values
    // first. The return from the dig game depends on that order.
    void SetUp() override { RegisterContent(world); }

    // A failed assertion in here leaves only this helper, not the calling test, so callers still
    // check the pointers they fetch after loading.
    void Load(const char* scene) { ASSERT_TRUE(world.LoadSceneNow(scene)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    SceneObject* At(std::string_view path) { return world.FindPath(path); }
    bool Shown(std::string_view path) { return ShownAt(world, path); }
    // Presses the button at `path` the way a player does (only a shown, usable button fires).
    void Click(std::string_view path) { ASSERT_TRUE(ClickAt(world, path)); }
    // The cb:: prefix is needed: inside the class the plain name finds this one-argument member,
    // which hides the free function of the same name.
    std::string TextAt(std::string_view path) { return cb::TextAt(world, path); }
    // Callers pass -1 as the default where 0 is a real answer, such as prisoner 0 or an empty
    // purse. With the default of 0, a key that was not written would look the same as a stored 0.
    int Pref(std::string_view key, int def = 0) { return world.prefs().GetInt(key, def); }

    // Every button of the loaded scenes: each binding reaches an operation that exists, each
    // menu command is one the dispatcher knows, each rewarded grant one that exists.
    void ExpectEveryBindingResolves() {
        // Counted so that a scene without buttons fails at the end instead of passing because the
        // loop had nothing to check.
        int buttons = 0;
        for (SceneObject* o : world.objects()) {
            if (o->destroyed()) continue;
            Button* b = o->GetComponent<Button>();
            if (!b) continue;
            ++buttons;
            for (const OpBinding& binding : b->onClick.bindings()) {
                const std::string where = o->Path() + " -> " + binding.op;
                // A binding either holds its target object or just names a type. With an object,
                // the operation can be looked up directly. Functions takes its command as a
                // string, so knowing that the operation exists is not enough, and the string is
                // checked against kMenuCommands as well.
                if (GameBehaviour* target = binding.target.get()) {
                    EXPECT_TRUE(target->HasOp(binding.op)) << where;
                    if (target->TypeName() == Main_Menu::kTypeName && binding.op == "Functions") {
                        EXPECT_EQ(binding.arg, OpBinding::Arg::String) << where;
                        EXPECT_TRUE(kMenuCommands.count(binding.stringArg))
                            << where << " \"" << binding.stringArg << "\"";
                    }
                } else {
                    // Without a target object the type name is the only thing left to go by. An
                    // empty one stops the sweep here, so later buttons go unchecked until it is
                    // fixed in the content.
                    ASSERT_FALSE(binding.targetType.empty()) << where << ": no target";
                    // This type is accepted with the single operation setvalue. The remaining
                    // bindings without an object must name RewardedVideoAdz and one of the grants
                    // in kRewardedGrants.
                    if (binding.targetType == "RewardedLoadingAds") {
                        EXPECT_EQ(binding.op, "setvalue") << where;
                        continue;
                    }
                    EXPECT_EQ(binding.targetType, "RewardedVideoAdz") << where;
                    EXPECT_TRUE(kRewardedGrants.count(binding.op)) << where;
                }
            }
        }
        EXPECT_GT(buttons, 0);
    }

    World world;
};

// --- the main menu ------------------------------------------------------------------------------

TEST_F(MenuContentTest, TheFirstSceneHoldsOneOfEachReportingManagerForTheWholeRun) {
    Load(kMenuSceneName);
    Frames(1);
    FirebaseManager* firebase = FirebaseManager::instance.get();
    SolarEngineMMP* solar = SolarEngineMMP::instance.get();
    ASSERT_NE(firebase, nullptr);
    ASSERT_NE(solar, nullptr);
    EXPECT_EQ(firebase->object()->name(), "FirebaseManager");
    EXPECT_EQ(solar->object()->name(), "SolarEngineMMP");
    // Back to the menu: the same managers, no second copy.
    Load(kMenuSceneName);
    Frames(2);
    // Compared by address: a manager that was replaced by an equal new one would fail here, and
    // the counts below catch a second copy living next to the first.
    EXPECT_EQ(FirebaseManager::instance.get(), firebase);
    EXPECT_EQ(SolarEngineMMP::instance.get(), solar);
    EXPECT_EQ(world.FindObjectsOfType<FirebaseManager>(true).size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<SolarEngineMMP>(true).size(), 1u);
}

TEST_F(MenuContentTest, MainMenuHoldsWhatItsBehavioursIndex) {
    Load(kMenuSceneName);
    Frames(1);
    Main_Menu* menu = Main_Menu::instance.get();
    ASSERT_NE(menu, nullptr);

    for (const Ref<SceneObject>* panel :
         {&menu->MainMenupanel, &menu->CharacterSelectionPanel, &menu->Exitpanel, &menu->Modepanel,
          &menu->Levelpanel, &menu->Settingpanel, &menu->PlayerSelection, &menu->Players,
          &menu->MainScreen, &menu->SelectionPlayer, &menu->Loading, &menu->MenuPlayer,
          &menu->Roughpos})
        EXPECT_TRUE(*panel);
    // Objects are named after the fields that hold them.
    EXPECT_EQ(menu->MainMenupanel->name(), "MainMenupanel");
    EXPECT_EQ(menu->CharacterSelectionPanel->name(), "CharacterSelectionPanel");
    EXPECT_EQ(menu->Roughpos->name(), "Roughpos");

    // The overlay runs in panel mode, so it never loads a scene of its own.
    Loading* overlay = menu->Loading->GetComponent<Loading>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isScene);
    EXPECT_TRUE(overlay->SliderBar);
    EXPECT_TRUE(overlay->loadingText);

    // Level buttons: the first child of each is its marker, hidden at the start.
    ASSERT_EQ(static_cast<int>(menu->Levels.size()), kLevelCount);
    // A button's place in the list is the level it must pass on: the one at index 0 carries 0, the
    // next carries 1. Buttons listed in another order would open the wrong level, and this
    // comparison shows it.
    for (int i = 0; i < kLevelCount; ++i) {
        SceneObject* level = menu->Levels[static_cast<size_t>(i)].get();
        ASSERT_NE(level, nullptr);
        // Asserted before the name is read, because a level button without children would
        // otherwise be dereferenced as null.
        ASSERT_NE(level->GetChild(0), nullptr);
        EXPECT_EQ(level->GetChild(0)->name(), "Marker") << i;
        EXPECT_FALSE(level->GetChild(0)->activeSelf()) << i;
        const auto& bindings = level->GetComponent<Button>()->onClick.bindings();
        ASSERT_EQ(bindings.size(), 1u);
        EXPECT_EQ(bindings[0].op, "LevelSelection");
        EXPECT_EQ(bindings[0].intArg, i);
    }

    // Each toggle: two faces, face 0 shown, each face sending its own command.
    struct Toggle {
        // Points at the menu's own list instead of copying it, so the menu has to stay loaded
        // while the toggles are walked.
        const std::vector<Ref<SceneObject>>* faces;
        const char* commands[2];
    };
    // The commands are spelled unevenly (Musicoff but SoundOff, Vibrate_On but VibrateOff) and are
    // compared letter for letter. For music, face 0 is visible at the start and sends MusicOn,
    // while face 1 is hidden and sends Musicoff.
    for (const Toggle& t : {Toggle{&menu->Musicbtn, {"MusicOn", "Musicoff"}},
                            Toggle{&menu->soundbtn, {"SoundOn", "SoundOff"}},
                            Toggle{&menu->Viberation, {"Vibrate_On", "VibrateOff"}}}) {
        ASSERT_EQ(t.faces->size(), 2u);
        EXPECT_TRUE((*t.faces)[0]->activeSelf());
        EXPECT_FALSE((*t.faces)[1]->activeSelf());
        for (int face = 0; face < 2; ++face) {
            const auto& bindings =
                (*t.faces)[static_cast<size_t>(face)]->GetComponent<Button>()->onClick.bindings();
            ASSERT_EQ(bindings.size(), 1u);
            EXPECT_EQ(bindings[0].stringArg, t.commands[face]);
        }
    }
    EXPECT_TRUE(menu->SoundGame);
    EXPECT_GE(menu->SoundClips.size(), 2u);

    // Chapter buttons 0-3 choose their own chapter.
    for (int i = 0; i < kChapterCount; ++i) {
        // The path is built from the chapter number, so Mode0 must pass 0 and Mode1 must pass 1.
        // Renaming these objects in the content breaks this lookup as well as the tests that click
        // Mode0 and Mode2.
        SceneObject* mode = At("MenuCanvas/Modepanel/Mode" + std::to_string(i));
        ASSERT_NE(mode, nullptr) << i;
        const auto& bindings = mode->GetComponent<Button>()->onClick.bindings();
        ASSERT_EQ(bindings.size(), 1u);
        EXPECT_EQ(bindings[0].op, "ModeSelection");
        EXPECT_EQ(bindings[0].intArg, i);
    }

    ExpectEveryBindingResolves();
    // The first scene holds the long-lived services object.
    RemoteConfigurationSetting* services = RemoteConfigurationSetting::instance.get();
    ASSERT_NE(services, nullptr);
    // The services object has to sit in the persistent scene instead of the menu scene, since the
    // menu scene gives way to the loading screen and the dig scene during a run.
    EXPECT_EQ(services->object()->scene(), world.persistentScene());
}

TEST_F(MenuContentTest, PrisonerListsCoverEveryPrisonerAndTheFirstIsFree) {
    Load(kMenuSceneName);
    Frames(1);
    SelectionManager* s =
        At("MenuCanvas/CharacterSelectionPanel")->GetComponent<SelectionManager>();
    ASSERT_NE(s, nullptr);
    // Four is the least the other tests here can work with: one of them walks ClickModel0 to
    // ClickModel3 and presses the last.
    ASSERT_GE(s->totalDolls, 4);
    // The lists run in parallel, with one index standing for one prisoner. A list shorter than
    // totalDolls would be read past its end when the arrows reach the last prisoner.
    EXPECT_EQ(static_cast<int>(s->prices.size()), s->totalDolls);
    EXPECT_EQ(static_cast<int>(s->DollTexture.size()), s->totalDolls);
    EXPECT_EQ(static_cast<int>(s->DollFaceTexture.size()), s->totalDolls);
    EXPECT_EQ(s->prices[0], 0);
    // Starts at 1 because prisoner 0 is the free one. A zero further on would give a prisoner away
    // for nothing.
    for (int i = 1; i < s->totalDolls; ++i) EXPECT_GT(s->prices[static_cast<size_t>(i)], 0) << i;
    // One look per prisoner: no two share a texture.
    EXPECT_EQ(std::set<std::string>(s->DollTexture.begin(), s->DollTexture.end()).size(),
              s->DollTexture.size());
    for (const Ref<SceneObject>* o :
         {&s->DollModel, &s->CarsBuy, &s->Selectbtn, &s->LowCashText, &s->PurchaseParticle,
          &s->loadingParticle, &s->Loading, &s->LoadingAds, &s->ItemSelection, &s->ItemParent})
        EXPECT_TRUE(*o);
    EXPECT_TRUE(s->cash);
    EXPECT_TRUE(s->CashRequired);
    // The menu's prisoner models wear the screen's two materials, so a re-skin shows on them.
    ASSERT_TRUE(s->DollMaterial && s->DollFaceMaterial);
    // Two separate models are checked, the one on the selection screen and the one on the main
    // screen, since both have to follow the chosen prisoner.
    for (SceneObject* model : {s->DollModel.get(), Main_Menu::instance->MenuPlayer.get()}) {
        // Holds addresses, so a model wearing a copy that merely looks the same fails. Sharing the
        // very same material is what lets one texture change reach both models.
        std::set<Material*> worn;
        for (MaterialSlot* slot : model->GetComponentsInChildren<MaterialSlot>(true))
            worn.insert(slot->material.get());
        EXPECT_TRUE(worn.count(s->DollMaterial.get())) << model->name();
        EXPECT_TRUE(worn.count(s->DollFaceMaterial.get())) << model->name();
    }
}

TEST_F(MenuContentTest, PlayChapterAndPrisonerLeadThroughTheLoadingScreenIntoTheDigScene) {
    Load(kMenuSceneName);
    Frames(1);
    EXPECT_TRUE(Shown("MenuCanvas/MainMenupanel"));
    EXPECT_FALSE(Shown("MenuCanvas/CharacterSelectionPanel"));

    // From here on the test goes through buttons alone. Each click needs its button to be on
    // screen, so the order of the steps is itself checked: a panel that failed to open makes the
    // next click fail.
    Click("MenuCanvas/MainMenupanel/Playbtn");
    EXPECT_TRUE(Shown("MenuCanvas/Modepanel"));
    Click("MenuCanvas/Modepanel/Mode2");
    EXPECT_EQ(Pref(keys::SelectMode, -1), 2);
    EXPECT_TRUE(Shown("MenuCanvas/CharacterSelectionPanel"));
    EXPECT_TRUE(Shown("SelectionPlayer"));

    // An empty store: prisoner 0 selectable for nothing, the next one for its price.
    EXPECT_EQ(TextAt("MenuCanvas/CharacterSelectionPanel/CashRequired"), "0");
    EXPECT_TRUE(Shown("MenuCanvas/CharacterSelectionPanel/Selectbtn"));
    // Moves to prisoner 1, who is not owned yet: the label changes from 0 to kPrisonerPrices[1],
    // and the buy button takes the place of the select button.
    Click("MenuCanvas/CharacterSelectionPanel/NextDoll");
    EXPECT_EQ(TextAt("MenuCanvas/CharacterSelectionPanel/CashRequired"),
              std::to_string(kPrisonerPrices[1]));
    EXPECT_TRUE(Shown("MenuCanvas/CharacterSelectionPanel/CarsBuy"));
    EXPECT_FALSE(Shown("MenuCanvas/CharacterSelectionPanel/Selectbtn"));
    // Back to prisoner 0 before selecting. The select button is hidden for prisoner 1, and a
    // hidden button cannot be clicked.
    Click("MenuCanvas/CharacterSelectionPanel/PreviousDoll");

    Click("MenuCanvas/CharacterSelectionPanel/Selectbtn");
    // Read with -1 as the default, because the expected answer is 0 and an unwritten key must not
    // pass for it.
    EXPECT_EQ(Pref(keys::DollSelect, -1), 0);
    EXPECT_TRUE(Shown("MenuCanvas/ItemSelection"));
    EXPECT_TRUE(Shown("ItemParent"));

    Click("MenuCanvas/ItemSelection/Play");
    // The scene has already changed when the click returns, with no frame in between. An
    // assertion, because the rest of the test looks for objects of the loading scene.
    ASSERT_EQ(world.activeScene()->name(), kLoadSceneName);
    Loading* bar = world.FindObjectOfType<Loading>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isScene);
    EXPECT_EQ(bar->GameScene, kDigSceneName);

    // The bar holds the loading screen up for about 8.3 s, then the cell opens in chapter 2.
    world.RunFor(7.5f, kFrame);
    // The first half of a time window. At 7.5 s the loading screen must still be up, and the wait
    // below allows 2 s more, so the dig scene has to open between 7.5 s and 9.5 s. A bar of about
    // 8.3 s fits with room on both sides.
    EXPECT_EQ(world.activeScene()->name(), kLoadSceneName);
    EXPECT_TRUE(
        world.RunUntil([&] { return world.activeScene()->name() == kDigSceneName; }, 2.f, kFrame));
    Frames(2);
    // Chapter 2, stored by the click on Mode2, is recognised by what hangs on the player's camera:
    // Bombstart is shown while Toolparent stays hidden.
    EXPECT_TRUE(Shown("MainPlayer/PlayerCamera/Bombstart"));
    EXPECT_FALSE(Shown("MainPlayer/PlayerCamera/Toolparent"));
}

// The prisoner selection shows one prisoner, on its podium, whichever way it opens; the main
// screen shows its own again when it comes back.
TEST_F(MenuContentTest, OnePrisonerStandsOnScreenInTheSelectionAndOnTheMainScreen) {
    // Finds the prisoners on screen by their heads: each active object named Head stands for one
    // figure, reported by its parent's path. A model whose head is renamed would drop out of the
    // count, and a Head without a parent would break the lookup.
    auto figures = [&] {
        std::vector<std::string> shown;
        for (SceneObject* o : world.objects())
            if (!o->destroyed() && o->name() == "Head" && o->activeInHierarchy())
                shown.push_back(o->parent()->Path());
        return shown;
    };
    using Paths = std::vector<std::string>;
    // One route into the selection: a label for the failure trace and the buttons to press, in
    // order.
    struct Way {
        const char* what;
        std::vector<const char*> clicks;
    };
    const Way ways[] = {
        {"through a chapter", {"MenuCanvas/MainMenupanel/Playbtn", "MenuCanvas/Modepanel/Mode0"}},
        {"straight from the main screen", {"MenuCanvas/MainMenupanel/PlaybtnSelection"}},
    };
    // The menu is loaded afresh for each route, so the second does not start from the panels the
    // first one left behind.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Load(kMenuSceneName);
        Frames(1);
        // The whole list is compared, so a second figure on screen fails just as a missing one
        // does.
        EXPECT_EQ(figures(), Paths{"MenuPlayer"});
        for (const char* c : way.clicks) Click(c);
        Frames(1);
        EXPECT_EQ(figures(), Paths{"SelectionPlayer/DollModel"});
        // Both routes leave the same way. CharacterBack leads to the chapter panel even when the
        // selection was opened straight from the main screen, so ModeBack is needed in either
        // case.
        Click("MenuCanvas/CharacterSelectionPanel/CharacterBack");
        Click("MenuCanvas/Modepanel/ModeBack");
        Frames(1);
        EXPECT_EQ(figures(), Paths{"MenuPlayer"});
        const SceneObject* player = At("MenuPlayer");
        ASSERT_TRUE(player);
        EXPECT_NEAR(player->position().x, 1.4f, 1e-4f) << "back where the main screen had it";
    }
}

// The main column's buttons stand apart: two that touch read as one control.
TEST_F(MenuContentTest, TheMainColumnsButtonsKeepAGapBetweenThem) {
    Load(kMenuSceneName);
    Frames(1);
    const SceneObject* column = At("MenuCanvas/MainMenupanel");
    ASSERT_TRUE(column);
    std::vector<const Selectable*> buttons;
    for (const Selectable* c : column->GetComponentsInChildren<Selectable>())
        if (c->visible()) buttons.push_back(c);
    // Guards the pair check below: with one button or none there would be no pair to compare and
    // the test would pass without testing anything.
    ASSERT_GE(buttons.size(), 9u);
    constexpr float kGap = 8;  // canvas units
    // The inner loop starts one past the outer, so each pair is compared once and no button with
    // itself. Nine buttons make 36 pairs.
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            const Rect a = buttons[i]->ScreenRect(), b = buttons[j]->ScreenRect();
            // A gap along one axis is enough. If a starts at x = 100 and is 200 wide, b has to
            // start at 308 or later, unless it lies as far clear to the left, above or below. The
            // gap counts as part of the test, so 307 fails even though the two do not touch.
            const bool apart = a.x + a.width + kGap <= b.x || b.x + b.width + kGap <= a.x ||
                               a.y + a.height + kGap <= b.y || b.y + b.height + kGap <= a.y;
            EXPECT_TRUE(apart) << buttons[i]->object()->name() << " and " << buttons[j]->object()->name();
        }
}

// The prisoner screen keeps its controls off the prisoner (feet to head, on the 16:9 canvas
// the camera fills), and the name of the prisoner shown stands out from the others as the
// arrows and the names move through them.
TEST_F(MenuContentTest, ThePrisonerScreensControlsKeepOffThePrisonerAndMarkTheOneShown) {
    Load(kMenuSceneName);
    Frames(1);
    Click("MenuCanvas/MainMenupanel/PlaybtnSelection");
    Frames(2);
    const SceneObject* doll = At("SelectionPlayer/DollModel");
    const SceneObject* cam = world.FindWithTag("MainCamera");
    ASSERT_TRUE(doll && cam);
    const Camera* lens = cam->GetComponent<Camera>();
    // The figure: 0.3 m either side of its axis, from its feet to the top of its head.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    // Projects the four corners of the figure's outline and keeps the smallest and largest
    // results, giving a screen box around it. The bounds start far outside the canvas the wrong
    // way round, so the first corner replaces them.
    for (float dx : {-0.3f, 0.3f})
        for (float dy : {0.f, 1.92f}) {
            // The viewport position is a fraction of the view, and multiplying by the canvas size
            // turns it into canvas units for comparison with ScreenRect: 0.5 across becomes half
            // of kCanvasWidth. This holds as long as the camera fills the canvas.
            const Vec3 v = lens->WorldToViewportPoint(doll->position() + Vec3{dx, dy, 0});
            x0 = std::min(x0, v.x * kCanvasWidth);
            x1 = std::max(x1, v.x * kCanvasWidth);
            y0 = std::min(y0, v.y * kCanvasHeight);
            y1 = std::max(y1, v.y * kCanvasHeight);
        }
    // A box without width would mean that the projection failed, and the overlap checks below
    // would prove nothing.
    ASSERT_LT(x0, x1);
    const SceneObject* panel = At("MenuCanvas/CharacterSelectionPanel");
    ASSERT_TRUE(panel);
    int controls = 0;
    for (const Selectable* c : panel->GetComponentsInChildren<Selectable>()) {
        if (!c->visible()) continue;
        ++controls;
        const Rect r = c->ScreenRect();
        // Apart when the control lies wholly to one side of the box. Sharing an edge is allowed
        // here, unlike in the main column, where a gap is demanded.
        const bool apart = r.x + r.width <= x0 || r.x >= x1 || r.y + r.height <= y0 || r.y >= y1;
        EXPECT_TRUE(apart) << c->object()->Path() << " over the prisoner";
    }
    // Keeps the loop honest: if the panel were hidden or nearly empty, few controls would be
    // compared and the overlap check would pass too easily.
    EXPECT_GE(controls, 7);

    // Returns the numbers of the name buttons painted in the highlight colour. Comparing the whole
    // list with a single number checks two things at once: the right name is marked, and the mark
    // has left the previous one.
    auto marked = [&] {
        std::vector<int> out;
        for (int i = 0; i < 4; ++i) {
            const SceneObject* b = At("MenuCanvas/CharacterSelectionPanel/ClickModel" + std::to_string(i));
            const Image* face = b ? b->GetComponent<Image>() : nullptr;
            if (face && face->color == kit::palette::kPrisonOrange) out.push_back(i);
        }
        return out;
    };
    EXPECT_EQ(marked(), std::vector<int>{0});
    Click("MenuCanvas/CharacterSelectionPanel/NextDoll");
    Frames(1);
    EXPECT_EQ(marked(), std::vector<int>{1});
    // Jumps from prisoner 1 straight to 3, so the mark must follow a direct choice as well as a
    // step with the arrows.
    Click("MenuCanvas/CharacterSelectionPanel/ClickModel3");
    Frames(1);
    EXPECT_EQ(marked(), std::vector<int>{3});
}

TEST_F(MenuContentTest, SettingsAndExitShowTheOverlayWhichHidesItselfWithoutLoadingAnything) {
    Load(kMenuSceneName);
    Frames(1);
    for (const char* open : {"MenuCanvas/MainMenupanel/Setting", "MenuCanvas/MainMenupanel/Exit"}) {
        SCOPED_TRACE(open);
        Click(open);
        EXPECT_TRUE(Shown("OverlayCanvas/Loading"));
        // Longer than the roughly 8.3 s the bar takes, so the overlay has run its course by now.
        // It runs in panel mode, so the menu scene must still be the active one afterwards.
        world.RunFor(8.6f, kFrame);
        EXPECT_FALSE(Shown("OverlayCanvas/Loading"));
        EXPECT_EQ(world.activeScene()->name(), kMenuSceneName);
        // Each panel has its own way back. The text is wrapped in a std::string because comparing
        // two character pointers would compare addresses, not letters.
        Click(std::string(open) == "MenuCanvas/MainMenupanel/Setting"
                  ? "MenuCanvas/Settingpanel/SettinOff"
                  : "MenuCanvas/Exitpanel/QuitNo");
        // Also what the next round needs: the Exit button sits on this panel and can be clicked
        // only while the panel is shown.
        EXPECT_TRUE(Shown("MenuCanvas/MainMenupanel"));
    }
}

// The exit question is a modal panel: its backdrop, just under it, shows and hides with it.
TEST_F(MenuContentTest, TheExitQuestionDimsTheScreenUnderIt) {
    Load(kMenuSceneName);
    Frames(1);
    // The search has to find the backdrop while it is still hidden, as the check two lines down
    // expects it to be.
    SceneObject* backdrop = world.FindAny("ExitpanelBackdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FALSE(backdrop->activeInHierarchy());
    Click("MenuCanvas/MainMenupanel/Exit");
    Frames(1);
    EXPECT_TRUE(backdrop->activeInHierarchy());
    // Lets the overlay raised by the Exit button run out before the question is answered.
    world.RunFor(8.6f, kFrame);
    Click("MenuCanvas/Exitpanel/QuitNo");
    Frames(1);
    EXPECT_FALSE(backdrop->activeInHierarchy());
}

TEST_F(MenuContentTest, BackFromTheDigGameToSelectionOpensOnThePrisoners) {
    // Must be stored before the scene loads: the menu picks its opening panel while starting up,
    // and this value makes it skip the main panel.
    world.prefs().SetInt(keys::GamePlaySelection, 1);
    Load(kMenuSceneName);
    Frames(1);
    EXPECT_FALSE(Shown("MenuCanvas/MainMenupanel"));
    EXPECT_FALSE(Shown("MenuCanvas/MainScreen"));
    EXPECT_NE(At("MenuCanvas/MainScreen")->GetComponent<checkselection>(), nullptr);
    EXPECT_TRUE(Shown("MenuCanvas/CharacterSelectionPanel"));
    EXPECT_TRUE(Shown("MenuCanvas/CharacterSelectionPanel/Selectbtn"));

    // Back out to the main panel: its buttons stay and lead on (no dead end).
    Click("MenuCanvas/CharacterSelectionPanel/CharacterBack");
    // The way back passes through the chapter panel although the player never opened it on the way
    // in.
    EXPECT_TRUE(Shown("MenuCanvas/Modepanel"));
    Click("MenuCanvas/Modepanel/ModeBack");
    Frames(1);
    EXPECT_TRUE(Shown("MenuCanvas/MainMenupanel"));
    // The main panel was hidden when the scene opened, so its buttons are checked one by one after
    // the return, and one of them is then pressed to show that it still works.
    for (const char* button : {"Playbtn", "Levelbtn", "Setting", "Exit", "Rateus"})
        EXPECT_TRUE(Shown(std::string("MenuCanvas/MainMenupanel/") + button)) << button;
    Click("MenuCanvas/MainMenupanel/Setting");
    EXPECT_TRUE(Shown("MenuCanvas/Settingpanel"));
}

TEST_F(MenuContentTest, LoadingScreenOpensTheDigScene) {
    Load(kLoadSceneName);
    Loading* bar = world.FindObjectOfType<Loading>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isScene);
    // Checks only that the target scene is registered, without waiting for the bar. The
    // play-through from the main menu covers the actual change of scene.
    EXPECT_TRUE(world.HasScene(bar->GameScene));
    EXPECT_TRUE(bar->SliderBar);
    EXPECT_TRUE(bar->loadingText);
}

// --- the dig scene's shop, phone and tool screen
// ---------------------------------------------------

class DigShopContentTest : public MenuContentTest {
protected:
    // The base set-up has to come first, because it registers the content that the dig scene is
    // loaded from.
    void SetUp() override {
        MenuContentTest::SetUp();
        Load(kDigSceneName);
        Frames(2);
    }
    void OpenShop() {
        // What the shop zone does when the player walks in.
        GameManager::instance->Shoppanel->SetActive(true);
        Frames(2);
    }
};

TEST_F(DigShopContentTest, ShopListsMatchTheirPricesAndTheCellsModels) {
    MyShop* shop = At("GameCanvas/Shoppanel")->GetComponent<MyShop>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->object(), GameManager::instance->Shoppanel.get());
    ASSERT_EQ(shop->ShopScreens.size(), 3u);
    // There may be more tabs than screens, but not fewer, or a screen could not be reached.
    ASSERT_GE(shop->TopScreens.size(), shop->ShopScreens.size());
    EXPECT_EQ(shop->myclip.size(), 3u);
    EXPECT_NE(shop->object()->GetComponent<AudioSource>(), nullptr);
    for (size_t i = 0; i < shop->TopScreens.size(); ++i) {
        const auto& bindings = shop->TopScreens[i]->onClick.bindings();
        ASSERT_EQ(bindings.size(), 1u);
        EXPECT_EQ(bindings[0].op, "SelectItemShop");
        // A tab passes its own position, which is also the index of the screen it opens: tab 0 for
        // shovels, tab 1 for drills.
        EXPECT_EQ(bindings[0].intArg, static_cast<int>(i));
        EXPECT_NE(shop->TopScreens[i]->image(), nullptr) << "the tab tint needs a face";
    }

    ShovelShop* shovels = shop->ShopScreens[0]->GetComponent<ShovelShop>();
    DrillShop* drills = shop->ShopScreens[1]->GetComponent<DrillShop>();
    ASSERT_NE(shovels, nullptr);
    ASSERT_NE(drills, nullptr);
    // Lets both shops go through the same checks by way of their common base. The price table is a
    // bare pointer that does not know its length, so the count travels with it.
    struct List {
        ToolShop* shop;
        const int* prices;
        int count;
    };
    for (const List& l :
         {List{shovels, kShovelPrices, kShovelCount}, List{drills, kDrillPrices, kDrillCount}}) {
        SCOPED_TRACE(l.shop->TypeName());
        // Asserted before the loop, which indexes the buttons and costs up to the count. The other
        // lists are measured against this one because a single index describes one item across
        // them.
        ASSERT_EQ(static_cast<int>(l.shop->buyButtons.size()), l.count);
        EXPECT_EQ(l.shop->selectButtons.size(), l.shop->buyButtons.size());
        EXPECT_EQ(l.shop->costTexts.size(), l.shop->buyButtons.size());
        ASSERT_EQ(l.shop->objectCosts.size(), l.shop->buyButtons.size());
        for (int i = 0; i < l.count; ++i) {
            EXPECT_EQ(l.shop->objectCosts[static_cast<size_t>(i)], l.prices[i]);
            EXPECT_TRUE(
                l.shop->buyButtons[static_cast<size_t>(i)]->object()->GetComponentInChildren<Text>(
                    true))
                << "the buy button's label shows the cost";
        }
    }
    // A stored drill is a model of the hand.
    EXPECT_EQ(static_cast<int>(drills->buyButtons.size()), kDigDrillModelCount);
    ExpectEveryBindingResolves();
}

// Pins down a new player's starting point. Shovel 0 can be selected and shows no buy button, so
// the price loop starts at 1. The drills loop starts at 0, because even the first drill has to be
// bought.
TEST_F(DigShopContentTest, EmptyStoreOwnsOnlyTheFirstShovel) {
    OpenShop();
    EXPECT_TRUE(Shown("GameCanvas/Shoppanel/ShopScreens0"));
    EXPECT_FALSE(Shown("GameCanvas/Shoppanel/ShopScreens1"));
    EXPECT_EQ(TextAt("GameCanvas/Shoppanel/ShopScreens0/costTexts0"), "Unlocked");
    EXPECT_TRUE(Shown("GameCanvas/Shoppanel/ShopScreens0/selectButtons0"));
    EXPECT_FALSE(Shown("GameCanvas/Shoppanel/ShopScreens0/buyButtons0"));
    for (int i = 1; i < kShovelCount; ++i)
        EXPECT_EQ(TextAt("GameCanvas/Shoppanel/ShopScreens0/costTexts" + std::to_string(i)),
                  std::to_string(kShovelPrices[i]));
    Click("GameCanvas/Shoppanel/TopScreens1");
    for (int i = 0; i < kDrillCount; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(TextAt("GameCanvas/Shoppanel/ShopScreens1/costTexts" + n),
                  std::to_string(kDrillPrices[i]));
        EXPECT_TRUE(Shown("GameCanvas/Shoppanel/ShopScreens1/buyButtons" + n));
        EXPECT_FALSE(Shown("GameCanvas/Shoppanel/ShopScreens1/selectButtons" + n));
    }
}

// Cash exactly one price, through the panel's own buttons: bought, selected, equipped, closed.
TEST_F(DigShopContentTest, ExactCashBuysAndSelectingEquipsAndClosesTheShop) {
    struct Case {
        int tab;
        int item;
        int price;
        const char* selectionKey;
        int tooltype;
    };
    const Case cases[] = {
        {0, 2, kShovelPrices[2], keys::SelectToolShovel, keys::kToolTypeShovel},
        {1, 2, kDrillPrices[2], keys::SelectToolDrill, keys::kToolTypeDrill},
    };
    // Both purchases run in the same world. The second starts with the shovel already bought and
    // equipped, and with the cash set again, so it also shows that a drill can replace a shovel.
    for (const Case& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(c.tab));
        // Cash equal to the price is the edge of being able to pay: the purchase must go through
        // and leave exactly 0. Together with the test that is one coin short, this fixes the
        // comparison from both sides.
        world.prefs().SetInt(keys::GameScore, c.price);
        OpenShop();
        const std::string screen = "GameCanvas/Shoppanel/ShopScreens" + std::to_string(c.tab);
        const std::string n = std::to_string(c.item);
        // Clicked even for tab 0, which is already open, because the click is also what stores the
        // tool type checked next.
        Click("GameCanvas/Shoppanel/TopScreens" + std::to_string(c.tab));
        EXPECT_EQ(Pref(keys::Tooltype, -1), c.tooltype);
        Click(screen + "/buyButtons" + n);
        EXPECT_EQ(Pref(keys::GameScore, -1), 0);
        EXPECT_EQ(TextAt(screen + "/costTexts" + n), "Unlocked");
        Click(screen + "/selectButtons" + n);
        EXPECT_EQ(Pref(c.selectionKey, -1), c.item);
        EXPECT_FALSE(Shown("GameCanvas/Shoppanel"));
        DiggingManagement* digging = DiggingManagement::instance.get();
        ASSERT_NE(digging, nullptr);
        // The tool type doubles as the index into Toolls, so the equipped properties must be those
        // of the tool at that position.
        EXPECT_EQ(
            digging->toolspec.get(),
            digging->Toolls[static_cast<size_t>(c.tooltype)]->GetComponent<ToolsProperties>());
    }
    // Looked at after the loop, when the drill was the last tool selected. Item 2 in the shop must
    // show model 2 in the hand.
    EXPECT_TRUE(Shown("MainPlayer/PlayerCamera/Toolparent/Drill/DrillModels/Drill2"));
}

TEST_F(DigShopContentTest, ShortCashOpensTheMoneyScreen) {
    // One coin less than the cheapest edge allows: the purchase is refused, the player is taken to
    // screen 2, the cash stays as it was and the drill stays locked.
    world.prefs().SetInt(keys::GameScore, kDrillPrices[0] - 1);
    OpenShop();
    Click("GameCanvas/Shoppanel/TopScreens1");
    Click("GameCanvas/Shoppanel/ShopScreens1/buyButtons0");
    EXPECT_TRUE(Shown("GameCanvas/Shoppanel/ShopScreens2"));
    EXPECT_FALSE(Shown("GameCanvas/Shoppanel/ShopScreens1"));
    EXPECT_EQ(Pref(keys::GameScore), kDrillPrices[0] - 1);
    EXPECT_EQ(Pref(keys::UnlockedDrill(0)), 0);
}

TEST_F(DigShopContentTest, PhoneOpensOnItsHomeScreenAndItsScreensChooseTheTool) {
    MobileManagement* phone = At("GameCanvas/Phone")->GetComponent<MobileManagement>();
    ASSERT_NE(phone, nullptr);
    ASSERT_GE(phone->Screens.size(), 4u);
    ASSERT_TRUE(phone->Mobile);
    EXPECT_TRUE(phone->Mobile->HasState("Open"));
    EXPECT_TRUE(phone->Mobile->HasState("Close"));
    EXPECT_NE(phone->object()->GetComponent<AudioSource>(), nullptr);
    EXPECT_FALSE(Shown("GameCanvas/Phone"));

    Click("Playercontrol/PhoneButton");
    EXPECT_TRUE(Shown("GameCanvas/Phone"));
    EXPECT_TRUE(phone->Mobile->IsInState("Open"));
    EXPECT_TRUE(Shown("GameCanvas/Phone/Screens0"));
    EXPECT_FALSE(Shown("GameCanvas/Phone/Screens3"));

    Click("GameCanvas/Phone/Screens0/Drills");
    EXPECT_TRUE(Shown("GameCanvas/Phone/Screens3"));
    EXPECT_EQ(Pref(keys::Tooltype, -1), keys::kToolTypeDrill);
    // Every drill the phone offers is a model of the hand.
    for (int i = 0; i < kDigDrillModelCount; ++i) {
        SceneObject* entry = At("GameCanvas/Phone/Screens3/Drill" + std::to_string(i));
        ASSERT_NE(entry, nullptr) << i;
        const auto& bindings = entry->GetComponent<Button>()->onClick.bindings();
        // The order counts: the first binding stores which drill was picked, and the second starts
        // the advert that grants it. Swapped, the advert would start before the choice is known.
        ASSERT_EQ(bindings.size(), 2u);
        EXPECT_EQ(bindings[0].op, "SelectDrill");
        EXPECT_EQ(bindings[0].intArg, i);
        EXPECT_EQ(bindings[1].op, "RewardDrills");
    }
    // The chapter screen offers every chapter, each granted by its own advert.
    for (int i = 0; i < kChapterCount; ++i) {
        // These entries are read without opening their screen, so the lookup by path has to reach
        // objects that are not shown.
        SceneObject* entry = At("GameCanvas/Phone/Screens1/Chapter" + std::to_string(i));
        ASSERT_NE(entry, nullptr) << i;
        const auto& bindings = entry->GetComponent<Button>()->onClick.bindings();
        ASSERT_EQ(bindings.size(), 2u);
        EXPECT_EQ(bindings[0].op, "SelectMode");
        EXPECT_EQ(bindings[0].intArg, i);
        EXPECT_EQ(bindings[1].op, "RewardModess");
    }
    // The Shovels button is on the home screen, which has to be back before it can be clicked.
    Click("GameCanvas/Phone/Screens3/Back");
    Click("GameCanvas/Phone/Screens0/Shovels");
    EXPECT_EQ(Pref(keys::Tooltype, -1), keys::kToolTypeShovel);

    Click("GameCanvas/Phone/ClosePhone");
    EXPECT_TRUE(phone->Mobile->IsInState("Close"));
    // Closing takes two steps: the click only starts the Close state, and the phone object goes
    // away after it. Checking straight after the click would still find the phone on screen.
    world.RunFor(1.1f, kFrame);
    EXPECT_FALSE(Shown("GameCanvas/Phone"));
}

TEST_F(DigShopContentTest, ToolScreenCoversTheCellsToolsAndSellsAtExactCash) {
    ToolSelectionManager* tools = At("GameCanvas/ToolScreen")->GetComponent<ToolSelectionManager>();
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(static_cast<int>(tools->toolModels.size()), kDigToolCount);
    ASSERT_EQ(tools->prices.size(), tools->toolModels.size());
    EXPECT_EQ(tools->prices[0], 0);
    for (const Ref<SceneObject>* o : {&tools->Toolparent, &tools->buyButton, &tools->selectButton,
                                      &tools->lowCashText, &tools->purchaseParticle})
        EXPECT_TRUE(*o);

    // Stored before the screen opens, so that the cash label already shows it. The amount is
    // exactly the price of tool 3, the one bought below.
    world.prefs().SetInt(keys::GameScore, kToolPrices[3]);
    Click("Playercontrol/ToolScreenButton");
    EXPECT_TRUE(Shown("GameCanvas/ToolScreen"));
    EXPECT_EQ(TextAt("GameCanvas/ToolScreen/cashText"), std::to_string(kToolPrices[3]));
    Click("GameCanvas/ToolScreen/PreviousTool");  // wraps to the last tool
    EXPECT_TRUE(Shown("GameCanvas/ToolScreen/Toolparent/toolModels3"));
    EXPECT_EQ(TextAt("GameCanvas/ToolScreen/priceText"), std::to_string(kToolPrices[3]));
    Click("GameCanvas/ToolScreen/buyButton");
    EXPECT_EQ(Pref(keys::GameScore, -1), 0);
    Click("GameCanvas/ToolScreen/selectButton");
    EXPECT_EQ(Pref(keys::SelectedTool, -1), 3);
    // The chosen number is later an index into the cell's own list of tools, so it has to lie
    // inside that list: for tool 3 the list needs at least four entries.
    EXPECT_LT(Pref(keys::SelectedTool), static_cast<int>(GameManager::instance->ToolsBed.size()));
}

}  // namespace
}  // namespace cb
