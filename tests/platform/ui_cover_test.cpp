// What a full-screen cover hides and blocks: the drawing order, which pictures are covers, the
// widgets a press can reach, and the play's inputs held back while a cover is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/cover.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// What the play read in its last frame, as a game behaviour reads it.
class Reader : public GameBehaviour {
    CB_BEHAVIOUR(Reader)
public:
    struct Seen {
        bool interact = false, pause = false, space = false;
        float walk = 0;
    } seen;
    void Update() override {
        seen.interact = world().input().GetButtonDown("Interact");
        seen.pause = world().input().GetButtonDown("Pause");
        seen.space = world().input().GetKeyDown("Space");
        seen.walk = world().input().GetAxis("Vertical");
    }
};

class CoverTest : public ::testing::Test {
protected:
    // A layer with a button on it, and a modal layer above it: a backdrop over the whole
    // canvas, then the panel with its own button.
    CoverTest() {
        SceneObject* hud = world.CreateObject("Hud");
        hud->AddComponent<Canvas>()->sortingOrder = 0;
        table = world.CreateObject("Table", hud)->AddComponent<Button>();
        SceneObject* modal = world.CreateObject("Modal");
        modal->AddComponent<Canvas>()->sortingOrder = 35;
        backdrop = world.CreateObject("Backdrop", modal)->AddComponent<Image>();
        backdrop->size = {kCanvasWidth, kCanvasHeight};
        backdrop->color = Color{0, 0, 0, 0.6f};
        ok = world.CreateObject("Ok", modal)->AddComponent<Button>();
        reader = world.CreateObject("Reader")->AddComponent<Reader>();
        backdrop->object()->SetActive(false);
        // As the window asks it of the input it feeds.
        world.input().SetPlayCoveredQuery([this] { return PlayCovered(world); });
    }
    void Open(bool on) { backdrop->object()->SetActive(on); }

    World world;
    Button* table = nullptr;
    Image* backdrop = nullptr;
    Button* ok = nullptr;
    Reader* reader = nullptr;
};

TEST_F(CoverTest, APictureIsACoverByItsReachAndAlpha) {
    struct Case {
        const char* what;
        Vec2 size;
        float alpha;
        bool takesPresses;
        bool cover;
    };
    const Case cases[] = {
        {"a modal backdrop", {kCanvasWidth, kCanvasHeight}, 0.6f, true, true},
        {"a fade on its way in", {kCanvasWidth, kCanvasHeight}, 0.3f, true, true},
        {"a tint the game shows through", {kCanvasWidth, kCanvasHeight}, 0.29f, true, false},
        {"a fade at black that takes no presses", {kCanvasWidth, kCanvasHeight}, 0.92f, false, true},
        {"a dim picture that takes no presses", {kCanvasWidth, kCanvasHeight}, 0.6f, false, false},
        {"larger than the canvas", {kCanvasWidth + 400, kCanvasHeight + 400}, 1.f, true, true},
        {"a panel short of the edges", {kCanvasWidth - 10, kCanvasHeight}, 1.f, true, false},
    };
    for (const Case& c : cases) {
        backdrop->size = c.size;
        backdrop->color.a = c.alpha;
        backdrop->raycastTarget = c.takesPresses;
        EXPECT_EQ(CoversCanvas(*backdrop), c.cover) << c.what;
    }
}

TEST_F(CoverTest, WhatIsDrawnBeforeTheTopmostCoverIsOutOfReach) {
    EXPECT_EQ(TopScreenCover(world), nullptr);
    EXPECT_EQ(CoverOver(world, *table), nullptr);
    EXPECT_FALSE(PlayCovered(world));

    Open(true);
    EXPECT_EQ(TopScreenCover(world), backdrop);
    EXPECT_EQ(CoverOver(world, *table), backdrop) << "the HUD lies under the modal layer";
    EXPECT_EQ(CoverOver(world, *ok), nullptr) << "the panel's own button is above its backdrop";
    EXPECT_TRUE(PlayCovered(world));
    std::vector<Widget*> reachable;
    ReachableWidgets(world, reachable);
    EXPECT_EQ(std::count(reachable.begin(), reachable.end(), table), 0);
    EXPECT_EQ(std::count(reachable.begin(), reachable.end(), ok), 1);
    EXPECT_EQ(std::count(reachable.begin(), reachable.end(), backdrop), 1);

    // The sorting order decides, not the creation: a layer made later but sorted lower is below.
    SceneObject* late = world.CreateObject("LateHud");
    late->AddComponent<Canvas>()->sortingOrder = 10;
    Button* low = world.CreateObject("Low", late)->AddComponent<Button>();
    EXPECT_EQ(CoverOver(world, *low), backdrop);
    late->GetComponent<Canvas>()->sortingOrder = 40;
    EXPECT_EQ(CoverOver(world, *low), nullptr);

    // A switched-off canvas draws nothing: its backdrop covers nothing.
    backdrop->object()->parent()->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(CoverOver(world, *table), nullptr);
    EXPECT_FALSE(PlayCovered(world));
}

TEST_F(CoverTest, APictureOnTheCoversOwnObjectIsItsOwn) {
    // A full-screen button that closes its own dialog: its backdrop is its face.
    Button* tap = backdrop->object()->AddComponent<Button>();
    Open(true);
    EXPECT_EQ(CoverOver(world, *tap), nullptr);
}

TEST_F(CoverTest, ThePlaysInputsAreHeldBackUnderACoverAndThePanelsKeysAreNot) {
    auto frame = [&] {
        world.Step();
        return reader->seen;
    };
    world.input().Press("Interact");
    world.input().SetAxis("Vertical", 1);
    Reader::Seen seen = frame();
    EXPECT_TRUE(seen.interact);
    EXPECT_EQ(seen.walk, 1.f);

    Open(true);
    world.Step();  // the frame that opened it: the next press meets the cover
    world.input().Press("Interact");
    world.input().Press("Pause");
    world.input().PressKey("Space");
    seen = frame();
    EXPECT_FALSE(seen.interact) << "the table under the dialog is out of reach";
    EXPECT_EQ(seen.walk, 0.f) << "nobody walks under a dialog";
    EXPECT_TRUE(seen.pause) << "Escape still opens and closes the pause panel";
    EXPECT_TRUE(seen.space) << "the spin window's Space is the panel's own";
    EXPECT_TRUE(world.input().ReadWithin("Interact", 1)) << "still read: the view keeps its strip";

    Open(false);
    world.Step();
    world.input().Press("Interact");
    seen = frame();
    EXPECT_TRUE(seen.interact);
    EXPECT_EQ(seen.walk, 1.f) << "the axis held all along walks again";
}

TEST(InputHeldBack, AskedOnlyWhileAPlayInputIsLive) {
    Input input;
    int asked = 0;
    input.SetPlayCoveredQuery([&] {
        ++asked;
        return true;
    });
    input.BeginFrame();
    input.EndFrame();
    EXPECT_EQ(asked, 0) << "an idle frame asks nothing";
    input.PressKey("Space");
    input.Press("Pause");
    input.BeginFrame();
    EXPECT_EQ(asked, 0) << "the panels' own inputs are not the play's";
    EXPECT_TRUE(input.GetButtonDown("Pause"));
    input.EndFrame();
    input.SetHeld("Sprint", true);
    input.BeginFrame();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(input.playHeldBack());
    EXPECT_FALSE(input.GetButton("Sprint"));
    input.EndFrame();
}

}  // namespace
}  // namespace cb
