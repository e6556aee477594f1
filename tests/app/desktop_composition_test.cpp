// What the view shows of the game's real screens while a modal panel is open: the panel and
// its cover on top of everything the screen had before it, and nothing of the screen under
// the cover peeking out around the panel. Laid out headless (no window, no fonts needed).

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/ui.h"
#include "app/desktop/ui_layout.h"
#include "app/scenario.h"
#include "content/content.h"
#include "npc/kit/character_damage.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb::desktop {
namespace {

struct Screen {
    Screen() { RegisterContent(world); }
    void Run(std::initializer_list<const char*> lines) {
        for (const char* line : lines) ASSERT_EQ(runner.RunLine(line).exitCode, 0) << line << ": " << out.str();
    }
    // The path of a widget's object from its root, as scripts name it.
    static std::string Path(const Widget& w) {
        std::string p;
        for (const SceneObject* o = w.object(); o; o = o->parent()) p = o->name() + (p.empty() ? "" : "/" + p);
        return p;
    }

    World world;
    std::ostringstream out;
    ScenarioRunner runner{world, out};
};

const ImVec2 kSizes[] = {{1280, 720}, {640, 360}, {720, 1280}};

// Each modal panel a player meets, at each window size: its cover is the topmost one, every
// control and text of the screen (the HUD beside it, the buttons added to its layer later,
// a level's caption, a hub's rows) is either above it or not drawn at all.
TEST(Composition, AModalsCoverHidesTheScreenUnderItWhole) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> lines;
        std::initializer_list<const char*> above;  // paths drawn above the cover
        std::initializer_list<const char*> under;  // paths that must not be drawn
    };
    const Case cases[] = {
        {"the cell's tool list",
         {"pref ConsentAd int 1", "load GamePlayPrionDig", "frames 2",
          "click Playercontrol/ToolOffersButton", "frames 2"},
         {"Playercontrol/ToolOffers/Close"},
         // The phone's and the kit's buttons come after the list in its layer.
         {"Playercontrol/PhoneButton", "Playercontrol/ToolScreenButton",
          "Playercontrol/ToolOffersButton", "Playercontrol/PauseButton"}},
        {"the cell's phone",
         {"pref ConsentAd int 1", "pref Firsttime int 1", "load GamePlayPrionDig", "frames 2",
          "click Playercontrol/PhoneButton", "wait 0.5"},
         {},
         {"Playercontrol/PhoneButton", "Playercontrol/ToolOffersButton"}},
        {"a story level's pause",
         {"pref ConsentAd int 1", "pref Currentlevel int 3", "load GamePlay_Horror", "wait 3",
          "press Pause", "frames 2"},
         {},
         {}},
        {"the rewards hub's daily window",
         {"pref ConsentAd int 1", "clock set 2026-12-24T09:00:00", "load RewardsHub", "wait 3.5"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.Run(c.lines);
        for (ImVec2 size : kSizes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)));
            const CanvasFit fit = FitFor(size, s.world);
            const std::vector<LaidOutWidget> widgets = LayOutWidgets(s.world, fit);
            const int cover = TopCover(widgets, fit);
            ASSERT_GE(cover, 0) << "no cover is up";
            ASSERT_TRUE(widgets[static_cast<size_t>(cover)].widget->raycastTarget) << "not a modal's cover";
            int drawnAbove = 0;
            for (size_t i = 0; i < widgets.size(); ++i) {
                const Widget& w = *widgets[i].widget;
                const std::string path = Screen::Path(w);
                const bool drawn = DrawnUnderTopCover(widgets, fit, cover, i);
                if (static_cast<int>(i) > cover) {
                    EXPECT_TRUE(drawn) << path;
                    drawnAbove += ShowsContent(w) ? 1 : 0;
                    for (const char* u : c.under) EXPECT_NE(path, u) << "drawn above the cover";
                } else if (static_cast<int>(i) < cover && ShowsContent(w)) {
                    EXPECT_FALSE(drawn) << path << " peeks out under the cover";
                }
            }
            EXPECT_GT(drawnAbove, 0) << "the panel shows nothing";
            for (const char* a : c.above) {
                bool found = false;
                for (size_t i = static_cast<size_t>(cover) + 1; i < widgets.size(); ++i)
                    found = found || Screen::Path(*widgets[i].widget) == a;
                EXPECT_TRUE(found) << a << " not above the cover";
            }
        }
    }
}

// The training yard offers the view's stick at every window size, portrait included (a
// touch player walks with it), and takes it away with the rest under "You fell".
TEST(Composition, TheYardsStickIsThereInEveryWindowAndGoesUnderItsEndPanel) {
    Screen s;
    s.Run({"pref ConsentAd int 1", "load GamePlay_NPC", "wait 2"});
    auto controls = [&](ImVec2 size) {
        const CanvasFit fit = FitFor(size, s.world);
        ViewControlState state;
        state.Follow(s.world);
        return PlaceViewControls(s.world, LayOutWidgets(s.world, fit), fit, state, {8, 8}, {8, 4});
    };
    for (ImVec2 size : kSizes)
        EXPECT_TRUE(controls(size).stick) << size.x << "x" << size.y;
    SceneObject* player = s.world.FindWithTag("Player");
    ASSERT_TRUE(player && player->GetComponent<CharacterDamage>());
    player->GetComponent<CharacterDamage>()->ApplyDamage(1000);
    s.Run({"frames 2"});
    ASSERT_TRUE(s.world.FindPath("HUD/DeathPanel") && s.world.FindPath("HUD/DeathPanel")->activeSelf());
    for (ImVec2 size : kSizes) {
        EXPECT_FALSE(controls(size).stick) << size.x << "x" << size.y;
        const CanvasFit fit = FitFor(size, s.world);
        EXPECT_GE(TopCover(LayOutWidgets(s.world, fit), fit), 0) << "no backdrop under \"You fell\"";
    }
}

// A fade lets presses through and hides by its colour: what it covers is still drawn, so the
// screen comes back as it clears rather than popping in.
TEST(Composition, AFadeHidesByItsColourAlone) {
    World world;
    world.RegisterScene("Active", [](World&, Scene&) {});
    world.LoadSceneNow("Active");
    SceneObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto* button = world.CreateObject("Button", canvas)->AddComponent<Button>();
    button->size = {300, 100};
    auto* fade = world.CreateObject("Fade", canvas)->AddComponent<Image>();
    fade->size = {kCanvasWidth, kCanvasHeight};
    fade->color = {0, 0, 0, 0.95f};
    fade->raycastTarget = false;
    const CanvasFit fit = CanvasFit::For({1280, 720});
    std::vector<LaidOutWidget> widgets = LayOutWidgets(world, fit);
    ASSERT_EQ(widgets.size(), 2u);
    ASSERT_EQ(TopCover(widgets, fit), 1);
    EXPECT_TRUE(DrawnUnderTopCover(widgets, fit, 1, 0));
    // The same picture taking presses is a modal's cover: the button goes.
    fade->raycastTarget = true;
    widgets = LayOutWidgets(world, fit);
    EXPECT_FALSE(DrawnUnderTopCover(widgets, fit, TopCover(widgets, fit), 0));
}

}  // namespace
}  // namespace cb::desktop
