// The desktop view's parts that need no window: rich-text markup, the synthesized clip
// tones, keyboard and mouse into named inputs, and pointer presses on widgets (Dear ImGui
// runs headless here: it lays out and hit-tests without drawing anything).

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/input.h"
#include "app/desktop/options_window.h"
#include "app/desktop/rich_text.h"
#include "app/desktop/synth.h"
#include "app/desktop/ui.h"
#include "app/desktop/ui_layout.h"
#include "app/scenario.h"
#include "content/content.h"
#include "horror/joystick_controll.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/reporting.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace cb::desktop {
namespace {

// --- rich text ----------------------------------------------------------------------------------

struct RunSpec {
    std::string text;
    float size;
};

TEST(DesktopRichText, RunsCarryTheSizeAndLoseTheTags) {
    struct Case {
        const char* markup;
        std::vector<RunSpec> runs;
    };
    const Case cases[] = {
        {"plain", {{"plain", 20}}},
        {"<size=40>50%</size>", {{"50%", 40}}},
        {"Dug <size=40>50%</size> now", {{"Dug ", 20}, {"50%", 40}, {" now", 20}}},
        {"<size=30>a<size=60>b</size>c</size>", {{"a", 30}, {"b", 60}, {"c", 30}}},
        {"<size=50%>half</size>", {{"half", 10}}},
        // Not understood: shown as written.
        {"<size=abc>x</size>", {{"<size=abc>x</size>", 20}}},
        {"<wave>x</wave>", {{"<wave>x</wave>", 20}}},
        {"a </b> b", {{"a </b> b", 20}}},
        {"<size=40 unterminated", {{"<size=40 unterminated", 20}}},
        {"1 < 2 > 0", {{"1 < 2 > 0", 20}}},
        // A closing tag without its opening one ends nothing else.
        {"<size=40>x</b>y</size>", {{"x</b>y", 40}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        auto runs = ParseRichText(c.markup, 20, Color::White());
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_FLOAT_EQ(runs[i].size, c.runs[i].size);
        }
    }
}

TEST(DesktopRichText, ColourBoldAndPlainMode) {
    auto runs = ParseRichText("<color=#ff000080>No</color> <b>way</b> <color=lime>go</color>", 14,
                              Color::White());
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "No");
    EXPECT_EQ(runs[0].color, (Color{1, 0, 0, 128 / 255.f}));
    EXPECT_EQ(runs[2].text, "way");
    EXPECT_TRUE(runs[2].bold);
    EXPECT_FALSE(runs[1].bold);
    EXPECT_EQ(runs[4].color, (Color{0, 1, 0, 1}));

    // With rich text off the tags are the text.
    auto plain = ParseRichText("<size=40>50%</size>", 14, Color::White(), false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].text, "<size=40>50%</size>");

    EXPECT_EQ(StripRichText("<b>Gold</b> <size=40>x<color=red>3</color></size>"), "Gold x3");

    Color c;
    EXPECT_TRUE(ParseColor("#fff", c));
    EXPECT_EQ(c, Color::White());
    for (const char* bad : {"#ff", "#gggggg", "nocolour", ""})
        EXPECT_FALSE(ParseColor(bad, c)) << bad;
}

// --- synthesized tones ------------------------------------------------------------------------

std::vector<float> RenderAll(Voice v, int frames) {
    std::vector<float> out(static_cast<size_t>(frames), 0.f);
    v.Render(out.data(), frames);
    return out;
}

TEST(DesktopSynth, EachClipNameHasItsOwnStableTone) {
    const char* names[] = {"DigSound",     "CoinCollect", "Click",     "RatSqueak",
                           "TrainRunning", "TrainBrake",  "DoorKnock", "PoliceWhistle",
                           "Footstep",     "Fail"};
    std::set<std::tuple<int, float, float, float, float, float>> shapes;
    for (const char* n : names) {
        ToneShape s = ShapeForClip(n, 1.f);
        shapes.insert(
            {static_cast<int>(s.waveform), s.startHz, s.endHz, s.secondNote, s.attack, s.duration});
        ToneShape again = ShapeForClip(n, 1.f);
        EXPECT_EQ(again.startHz, s.startHz);
        EXPECT_EQ(again.waveform, s.waveform);
        EXPECT_GE(s.duration, 0.05f);
        EXPECT_LE(s.duration, 1.5f);
    }
    EXPECT_EQ(shapes.size(), std::size(names)) << "two clips share a tone";

    // Same name, same samples (noise included).
    ToneShape s = ShapeForClip("DigSound", 0.5f);
    EXPECT_EQ(RenderAll(Voice(s, 1, false, 8000, 7), 800),
              RenderAll(Voice(s, 1, false, 8000, 7), 800));
}

TEST(DesktopSynth, OneShotsEndLoopsGoOnAndGainScales) {
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        SCOPED_TRACE(name);
        ToneShape s = ShapeForClip(name, 0.2f);
        const int rate = 8000;
        const int length = static_cast<int>(s.duration * rate);

        Voice once(s, 1, false, rate, 1);
        std::vector<float> out(static_cast<size_t>(length) * 3, 0.f);
        EXPECT_FALSE(once.Render(out.data(), static_cast<int>(out.size())));
        EXPECT_TRUE(once.finished());
        float peak = 0, energy = 0;
        for (float v : out) {
            peak = std::max(peak, std::fabs(v));
            energy += v * v;
        }
        EXPECT_LE(peak, 1.f);
        EXPECT_GT(energy, 0.f);
        // Nothing after the tone's end.
        for (size_t i = static_cast<size_t>(length) + 2; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.f);

        Voice loop(s, 1, true, rate, 1);
        std::vector<float> long_out(static_cast<size_t>(s.period * rate * 3), 0.f);
        EXPECT_TRUE(loop.Render(long_out.data(), static_cast<int>(long_out.size())));
        float late = 0;  // the third repeat still sounds
        for (size_t i = long_out.size() * 2 / 3; i < long_out.size(); ++i)
            late += std::fabs(long_out[i]);
        EXPECT_GT(late, 0.f);
        loop.Release();
        std::vector<float> tail(rate, 0.f);
        EXPECT_FALSE(loop.Render(tail.data(), rate));  // a release ends it within a moment

        std::vector<float> silent = RenderAll(Voice(s, 0, false, rate, 1), length);
        for (float v : silent) ASSERT_EQ(v, 0.f);
    }
}

// --- keyboard and mouse --------------------------------------------------------------------------

class DesktopInput : public ::testing::Test {
protected:
    // One frame as the World runs it: the mapper writes, the frame reads.
    void Frame() {
        mapper.Apply(input);
        input.BeginFrame();
    }
    void EndFrame() { input.EndFrame(); }
    InputMapper mapper;
    Input input;
};

TEST_F(DesktopInput, KeysPressTheTouchButtons) {
    const std::pair<const char*, const char*> keys[] = {
        {"E", "Interact"}, {"C", "Crouch"}, {"G", "Drop"}, {"U", "Unhide"}, {"Escape", "Pause"}};
    for (auto [key, button] : keys) {
        SCOPED_TRACE(key);
        mapper.KeyDown(key);
        Frame();
        EXPECT_TRUE(input.GetButtonDown(button));
        EXPECT_TRUE(input.GetKeyDown(key));
        EndFrame();
        mapper.KeyDown(key, /*repeat=*/true);  // held: the system's repeats are not presses
        Frame();
        EXPECT_FALSE(input.GetButtonDown(button));
        EXPECT_TRUE(input.GetButton(button));
        EndFrame();
        mapper.KeyUp(key);
        Frame();
        EXPECT_TRUE(input.GetButtonUp(button));
        EXPECT_FALSE(input.GetButton(button));
        EndFrame();
    }
}

TEST_F(DesktopInput, SpaceAndOtherKeysAreKeysByName) {
    mapper.KeyDown("Space");
    mapper.KeyDown("Left Shift");
    Frame();
    EXPECT_TRUE(input.GetKeyDown("Space"));
    EXPECT_TRUE(input.GetKey("LeftShift"));
    EXPECT_FALSE(input.GetButtonDown("Interact"));
    EndFrame();
}

TEST_F(DesktopInput, WasdAndTheStickDriveTheAxes) {
    struct Case {
        std::vector<const char*> held;
        float h, v;
    };
    const Case cases[] = {
        {{"W"}, 0, 1},      {{"S"}, 0, -1},     {{"A"}, -1, 0},          {{"D"}, 1, 0},
        {{"W", "D"}, 1, 1}, {{"W", "S"}, 0, 0}, {{"Up", "Left"}, -1, 1}, {{}, 0, 0},
    };
    for (const Case& c : cases) {
        for (const char* k : c.held) mapper.KeyDown(k);
        Frame();
        EXPECT_EQ(input.GetAxis("Horizontal"), c.h);
        EXPECT_EQ(input.GetAxis("Vertical"), c.v);
        EndFrame();
        mapper.ReleaseAll();
    }
    // The on-screen stick takes over while held and gives the axes back when let go.
    mapper.KeyDown("W");
    mapper.SetJoystick({0.5f, -0.25f}, true);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -0.25f);
    mapper.SetJoystick({}, false);
    Frame();
    EXPECT_EQ(input.GetAxis("Vertical"), 1);
}

TEST_F(DesktopInput, LeanKeysDriveTheLeanAxis) {
    struct Case {
        std::vector<const char*> held;
        float lean;
    };
    const Case cases[] = {{{"Q"}, -1}, {{"R"}, 1}, {{"Q", "R"}, 0}, {{}, 0}};
    for (const Case& c : cases) {
        for (const char* k : c.held) mapper.KeyDown(k);
        Frame();
        EXPECT_EQ(input.GetAxis("Lean"), c.lean) << c.held.size();
        EndFrame();
        mapper.ReleaseAll();
    }
    bool listed = false;
    for (const ControlHelp& c : mapper.Controls()) listed |= c.input == "Lean" && c.keys == "Q / R";
    EXPECT_TRUE(listed);
}

TEST_F(DesktopInput, IdleKeyboardLeavesAxesTheGameWrote) {
    Frame();
    input.SetAxis("Horizontal", 0.7f);  // a touch joystick of the content, say
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.7f);
}

TEST_F(DesktopInput, MouseLooksOnlyWhileLookingAndOnlyForThatFrame) {
    mapper.MouseMotion(40, 10);
    Frame();
    EXPECT_EQ(input.GetAxis("Mouse X"), 0);

    mapper.SetLooking(true);
    mapper.MouseMotion(30, 10);
    mapper.MouseMotion(10, -30);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 40 * kMouseAxisPerPixel);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 20 * kMouseAxisPerPixel);  // moved up: positive
    Frame();
    EXPECT_EQ(input.GetAxis("Mouse X"), 0);
    EXPECT_EQ(input.GetAxis("Mouse Y"), 0);
}

TEST_F(DesktopInput, PadSticksWalkAndLookPadButtonsPress) {
    mapper.SetLookFeel(2, true);
    mapper.SetPad({0.5f, -1}, {0.25f, 0.5f});
    mapper.PadButton("Interact", true);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -1);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.5f) << "the mouse's sensitivity";
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -1) << "and its invert";
    EXPECT_TRUE(input.GetButtonDown("Interact"));
    EndFrame();
    // Let go: the keys walk again, the button comes up.
    mapper.SetPad({}, {});
    mapper.PadButton("Interact", false);
    mapper.KeyDown("W");
    Frame();
    EXPECT_EQ(input.GetAxis("Vertical"), 1);
    EXPECT_EQ(input.GetAxis("Mouse X"), 0);
    EXPECT_TRUE(input.GetButtonUp("Interact"));
    EndFrame();
}

TEST_F(DesktopInput, TouchButtonIsDownForOneFrameAndFocusLossLetsGo) {
    mapper.PressButton("Pause");
    Frame();
    EXPECT_TRUE(input.GetButtonDown("Pause"));
    EndFrame();
    Frame();
    EXPECT_FALSE(input.GetButtonDown("Pause"));
    EndFrame();

    mapper.KeyDown("C");
    mapper.KeyDown("W");
    Frame();
    EndFrame();
    mapper.ReleaseAll();
    Frame();
    EXPECT_FALSE(input.GetButton("Crouch"));
    EXPECT_EQ(input.GetAxis("Vertical"), 0);
}

// --- pointer presses on widgets ----------------------------------------------------------------

// An ImGui context that lays out and hit-tests without drawing: a window of `display` pixels,
// the fonts `load_fonts` adds (ImGui's own without), no settings file.
ImGuiContext* HeadlessImGui(ImVec2 display, const std::function<void()>& load_fonts) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = display;
    if (load_fonts) load_fonts();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    return context;
}

class DesktopWidgets : public ::testing::Test {
public:  // the case table's setups reach in
    void SetUp() override {
        // The reference canvas below the helpers' strip: widget units are pixels (y flipped).
        const ImVec2 display{kCanvasWidth, kCanvasHeight + 26};
        ASSERT_EQ(CanvasFit::For(display).scale, 1.f);
        context_ = HeadlessImGui(display, [this] { view.LoadFonts(); });
        view.showTouchControls = false;
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    void Frame(Vec2 at, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.f / 60;
        const PxRect p = CanvasFit::For(io.DisplaySize).ToPx({at.x, at.y, 0, 0});
        io.MousePos = {p.x0, p.y0};
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        view.Draw(world, mapper, true);
        ImGui::Render();
    }
    void Tap(Vec2 at) {
        Frame(at, false);
        Frame(at, true);
        Frame(at, false);
    }

    template <class T>
    T* Add(const char* name, SceneObject* parent, Vec2 centre, Vec2 size) {
        SceneObject* o = world.CreateObject(name, parent);
        auto* w = o->AddComponent<T>();
        w->anchor = {0, 0};
        w->anchoredPosition = centre;
        w->size = size;
        return w;
    }
    Button* CountingButton(SceneObject* parent, Vec2 centre, int& clicks) {
        auto* b = Add<Button>("Button", parent, centre, {200, 100});
        b->onClick.AddListener([&clicks] { ++clicks; });
        return b;
    }

    World world;
    UiView view;
    InputMapper mapper;
    SceneObject* canvas = nullptr;

private:
    ImGuiContext* context_ = nullptr;
};

// In a portrait window the content's stick, anchored to the bottom left, is drawn at the
// window's bottom, below the canvas's middle band; a press and drag on it there reach it in
// its own canvas units, as in a landscape window.
TEST_F(DesktopWidgets, AStickMovedToTheWindowsEdgeHearsThePointerWhereItIsDrawn) {
    auto* frame = Add<Image>("Joystick", canvas, {200, 200}, {300, 300});
    auto* knob = world.CreateObject("Knob", frame->object())->AddComponent<Image>();
    knob->size = {120, 120};
    frame->object()->AddComponent<JoystickControll>();
    world.Step(1.f / 60);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {720, 1280};
    const CanvasFit fit = CanvasFit::For(io.DisplaySize);
    const PxRect drawn = PlaceOf(*frame, fit);
    ASSERT_GT(drawn.y0, fit.ToPx(frame->ScreenRect()).y0 + 100) << "not moved to the bottom";
    auto at = [&](float x, float y, bool down) {
        io.DeltaTime = 1.f / 60;
        io.MousePos = {x, y};
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        view.Draw(world, mapper, true);
        ImGui::Render();
    };
    const float kPixel = 2 / (fit.scale * 150);  // a stick's deflection per window pixel, twice
    const float cx = (drawn.x0 + drawn.x1) * 0.5f, cy = (drawn.y0 + drawn.y1) * 0.5f;
    at(cx, cy, false);
    at(cx + drawn.w() * 0.25f, cy, true);  // a quarter of its width right of its centre
    EXPECT_NEAR(world.input().GetAxis("Horizontal"), 0.25f, kPixel);
    EXPECT_NEAR(world.input().GetAxis("Vertical"), 0, kPixel);
    at(cx, cy - drawn.h() * 0.25f, true);  // dragged up
    EXPECT_NEAR(world.input().GetAxis("Horizontal"), 0, kPixel);
    EXPECT_NEAR(world.input().GetAxis("Vertical"), 0.25f, kPixel);
    at(cx, cy, false);
}

TEST_F(DesktopWidgets, TapClicksPressAndDragAwayDoesNot) {
    int clicks = 0;
    CountingButton(canvas, {400, 400}, clicks);
    Tap({400, 400});
    EXPECT_EQ(clicks, 1);
    Frame({400, 400}, true);
    Frame({900, 900}, false);  // let go elsewhere: no click
    EXPECT_EQ(clicks, 1);
    Tap({600, 400});  // beside the button
    EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopWidgets, WhatStopsAClick) {
    struct Case {
        const char* what;
        std::function<void(DesktopWidgets&, Button&)> setup;
        int clicks;
    };
    const Case cases[] = {
        {"nothing", [](DesktopWidgets&, Button&) {}, 1},
        {"not interactable", [](DesktopWidgets&, Button& b) { b.interactable = false; }, 0},
        {"canvas switched off",
         [](DesktopWidgets& t, Button&) { t.canvas->GetComponent<Canvas>()->SetEnabled(false); },
         0},
        {"hidden object", [](DesktopWidgets&, Button& b) { b.object()->SetActive(false); }, 0},
        {"panel drawn over it",
         [](DesktopWidgets& t, Button&) {
             t.Add<Image>("Cover", t.canvas, {400, 400}, {600, 600});
         },
         0},
        {"cover that takes no presses",
         [](DesktopWidgets& t, Button&) {
             t.Add<Image>("Glass", t.canvas, {400, 400}, {600, 600})->raycastTarget = false;
         },
         1},
        {"fade at black that takes no presses",
         [](DesktopWidgets& t, Button&) {
             auto* fade = t.Add<Image>("Fade", t.canvas, {960, 540}, {kCanvasWidth, kCanvasHeight});
             fade->raycastTarget = false;
             fade->color = Color{0, 0, 0, 0.95f};
         },
         0},
        {"fade on its way out, see-through and taking no presses",
         [](DesktopWidgets& t, Button&) {
             auto* fade = t.Add<Image>("Fade", t.canvas, {960, 540}, {kCanvasWidth, kCanvasHeight});
             fade->raycastTarget = false;
             fade->color = Color{0, 0, 0, 0.5f};
         },
         1},
        {"caption on top passes the press on",
         [](DesktopWidgets& t, Button& b) {
             t.Add<Text>("Text", b.object(), {100, 50}, {200, 100});
         },
         1},
        {"cover on a lower layer",
         [](DesktopWidgets& t, Button&) {
             t.canvas->GetComponent<Canvas>()->sortingOrder = 2;
             SceneObject* under = t.world.CreateObject("Under");
             under->AddComponent<Canvas>()->sortingOrder = 1;
             t.Add<Image>("Cover", under, {400, 400}, {600, 600});
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World& w = world;
        for (SceneObject* o : std::vector<SceneObject*>(w.activeScene()->roots()))
            if (o != canvas) w.Destroy(o);
        for (SceneObject* child : canvas->children()) w.Destroy(child);
        w.Step();
        canvas->GetComponent<Canvas>()->SetEnabled(true);
        canvas->GetComponent<Canvas>()->sortingOrder = 0;
        int clicks = 0;
        Button* b = CountingButton(canvas, {400, 400}, clicks);
        c.setup(*this, *b);
        Tap({400, 400});
        EXPECT_EQ(clicks, c.clicks);
    }
}

// The content's on-screen stick hears the pointer itself: the press, the drag (also past its
// frame) and the release reach it, and the view's own stick stands aside; the keys still
// feed the same axes.
TEST_F(DesktopWidgets, ContentStickTakesThePointerAndTheKeysStillWalk) {
    view.showTouchControls = true;
    world.CreateObject("Player")->SetTag("Player");
    auto* frame = Add<Image>("Joystick", canvas, {200, 200}, {300, 300});
    auto* knob = world.CreateObject("Knob", frame->object())->AddComponent<Image>();
    knob->size = {120, 120};
    auto* stick = frame->object()->AddComponent<JoystickControll>();
    world.Step(1.f / 60);  // the stick takes its frame and knob before its first frame
    Input& input = world.input();
    auto axes = [&input] { return Vec2{input.GetAxis("Horizontal"), input.GetAxis("Vertical")}; };

    Frame({200, 200}, false);
    Frame({275, 200}, true);  // a quarter of the frame's width right of its centre
    EXPECT_NEAR(axes().x, 0.25f, 1e-4f);
    EXPECT_NEAR(axes().y, 0, 1e-4f);
    EXPECT_NEAR(knob->anchoredPosition.x, 0.25f * 300 * 0.5f, 1e-3f);
    Frame({200, 800}, true);  // dragged far above the frame: full deflection, up
    EXPECT_NEAR(axes().x, 0, 1e-4f);
    EXPECT_NEAR(axes().y, 1, 1e-4f);
    EXPECT_NEAR(Distance(Vec3{stick->inputVector.x, stick->inputVector.y, 0}, Vec3{}), 1, 1e-4f);
    Frame({200, 800}, false);  // let go: both axes 0 at once, the knob centred
    EXPECT_EQ(axes().x, 0);
    EXPECT_EQ(axes().y, 0);
    EXPECT_EQ(knob->anchoredPosition.y, 0);

    // The keyboard walks on the same axes.
    mapper.KeyDown("D");
    mapper.Apply(input);
    EXPECT_EQ(axes().x, 1);
    mapper.ReleaseAll();
    mapper.Apply(input);
    EXPECT_EQ(axes().x, 0);

    // A press away from the stick leaves it alone; a stick that goes away mid-drag hears
    // nothing more, and its axes read 0.
    Frame({1500, 800}, true);
    Frame({1500, 800}, false);
    EXPECT_EQ(axes().y, 0);
    Frame({200, 350}, true);
    EXPECT_NEAR(axes().y, 0.5f, 1e-4f);
    frame->object()->SetActive(false);
    Frame({200, 800}, true);
    Frame({200, 800}, false);
    EXPECT_EQ(axes().y, 0);
}

TEST_F(DesktopWidgets, TogglesFlipAndSlidersFollowThePointer) {
    auto* toggle = Add<Toggle>("Toggle", canvas, {300, 300}, {100, 60});
    ASSERT_TRUE(toggle->isOn());
    Tap({300, 300});
    EXPECT_FALSE(toggle->isOn());

    auto* slider = Add<Slider>("Slider", canvas, {1000, 600}, {600, 40});
    float heard = -1;
    slider->onValueChanged.AddListener([&heard](float v) { heard = v; });
    // The knob travels between its half-widths at both ends.
    const float knob = 40 * 0.45f, left = 700 + knob, span = 600 - 2 * knob;
    Frame({left + 0.25f * span, 600}, false);
    Frame({left + 0.25f * span, 600}, true);
    EXPECT_NEAR(slider->value(), 0.25f, 0.01f);
    Frame({left + 0.75f * span, 620}, true);  // dragged, a little off the track
    EXPECT_NEAR(slider->value(), 0.75f, 0.01f);
    Frame({5000, 620}, true);  // past the end: clamped
    EXPECT_NEAR(slider->value(), 1.f, 0.01f);
    Frame({5000, 620}, false);
    EXPECT_NEAR(heard, slider->value(), 1e-6f);

    slider->interactable = false;
    Frame({left, 600}, false);
    Frame({left, 600}, true);
    EXPECT_NEAR(slider->value(), 1.f, 0.01f);
}

// --- the controls of the loaded scene -------------------------------------------------------

class DesktopSceneControls : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = HeadlessImGui({1280, 720}, [this] { view.LoadFonts(); });
        RegisterContent(world);
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    // Loads the scene, runs the script lines, and plays a second more, the view drawn over
    // every frame as the window does.
    void Play(const char* scene, std::initializer_list<const char*> lines = {}) {
        ASSERT_EQ(runner.RunLine(std::string("load ") + scene).exitCode, 0) << out.str();
        Frames(30);
        for (const char* line : lines) {
            ASSERT_EQ(runner.RunLine(line).exitCode, 0) << line << ": " << out.str();
        }
        Frames(30);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(1.f / 60);
            ImGui::GetIO().DeltaTime = 1.f / 60;
            ImGui::NewFrame();
            view.Draw(world, mapper, true);
            ImGui::Render();
        }
    }
    [[nodiscard]] std::set<std::string> Touch() const {
        return {view.touchButtonsShown().begin(), view.touchButtonsShown().end()};
    }
    [[nodiscard]] std::set<std::string> HelpInputs() const {
        std::set<std::string> out;
        for (const ControlHelp& c : view.helpShown()) out.insert(c.input.empty() ? c.keys : c.input);
        return out;
    }

    World world;
    std::ostringstream out;
    ScenarioRunner runner{world, out};
    UiView view;
    InputMapper mapper;

private:
    ImGuiContext* context_ = nullptr;
};

// Every mode's pause offers the view's options in the top strip; play does not.
TEST_F(DesktopSceneControls, EveryPauseOffersTheOptions) {
    struct Case {
        const char* scene;
        std::initializer_list<const char*> toPlay, toPause;
    };
    const Case cases[] = {
        {"GamePlayPrionDig", {}, {"click Playercontrol/PauseButton"}},
        {"GamePlay_Horror", {"wait 3"}, {"press Pause"}},
        {"MainMenu_HorrorKit", {"click MenuCanvas/NewGame", "wait 7"}, {"press Pause"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        world.SetTimeScale(1);  // the last case's pause is left behind, not played out
        Play(c.scene, c.toPlay);
        EXPECT_FALSE(OptionsWindow::Offered(world)) << "offered in play";
        for (const char* line : c.toPause) ASSERT_EQ(runner.RunLine(line).exitCode, 0) << line << ": " << out.str();
        Frames(30);
        EXPECT_TRUE(OptionsWindow::Offered(world)) << "not offered on the pause";
    }
}

// The end of a level offers them too, as a pause does, whether or not its time runs on: a
// story level's "Caught" and "Level complete" leave the time scale as it is, the cell's
// failure stops it.
TEST_F(DesktopSceneControls, EveryLevelsEndOffersTheOptions) {
    struct Case {
        const char* scene;
        std::initializer_list<const char*> toPlay, toEnd;
        const char* panel;
        float timeScale;
    };
    const Case cases[] = {
        {"GamePlay_Horror", {"wait 3"}, {"call HorrorGameManager._FunctionCall Fail_Level"},
         "GameCanvas/Fail_Panel", 1},
        {"GamePlay_Horror", {"wait 3"}, {"call HorrorGameManager._FunctionCall Success_Level"},
         "GameCanvas/Complete_panel", 1},
        {"GamePlayPrionDig", {}, {"call GameManager.caught"}, "FailPanel", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        world.SetTimeScale(1);
        Play(c.scene, c.toPlay);
        EXPECT_FALSE(OptionsWindow::Offered(world)) << "offered in play";
        for (const char* line : c.toEnd) ASSERT_EQ(runner.RunLine(line).exitCode, 0) << line << ": " << out.str();
        Frames(30);
        ASSERT_EQ(runner.RunLine(std::string("expect active ") + c.panel + " true").exitCode, 0) << out.str();
        EXPECT_TRUE(OptionsWindow::Offered(world)) << "not offered at the level's end";
        EXPECT_EQ(world.timeScale(), c.timeScale);
    }
}

TEST_F(DesktopSceneControls, OnlyTheButtonsAModeReadsAreOffered) {
    struct Case {
        const char* scene;
        std::initializer_list<const char*> lines;
        std::set<std::string> shown, hidden;
    };
    const Case cases[] = {
        // Interact is read while something to use is in view.
        {"GamePlayPrionDig", {}, {}, {"Interact", "Crouch", "Drop", "Unhide", "Fire", "Prone"}},
        {"GamePlayPrionDig",
         {"look Prison_Bed"},
         {"Interact"},
         {"Crouch", "Drop", "Unhide", "Fire", "Prone"}},
        // Unhide is read only while hidden: it comes with a hiding place.
        {"GamePlay_Horror", {}, {"Crouch", "Drop"}, {"Unhide", "Fire", "Prone"}},
        {"GamePlay_NPC", {}, {"Interact", "Fire", "Crouch", "Prone"}, {"Drop", "Unhide"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        view.showHelp = true;
        Play(c.scene, c.lines);
        const std::set<std::string> touch = Touch();
        const std::set<std::string> help = HelpInputs();
        for (const std::string& name : c.shown) {
            EXPECT_TRUE(touch.count(name)) << name << " not offered";
            EXPECT_TRUE(help.count(name)) << name << " not in the help";
        }
        for (const std::string& name : c.hidden) {
            EXPECT_FALSE(touch.count(name)) << name << " offered";
            EXPECT_FALSE(help.count(name)) << name << " in the help";
        }
        // The view's own keys are in every scene's help.
        EXPECT_TRUE(help.count("F1"));
        EXPECT_TRUE(help.count("Horizontal"));
    }
}

// A caught player has no controls on screen: the content hides its set, and the view's
// stand-ins (the stick and the button row) go with it until the respawn shows it again.
TEST_F(DesktopSceneControls, TheStandInsGoAwayWhileTheContentHasPutItsControlsAway) {
    Play("GamePlay_HorrorKit", {"wait 3.5"});
    EXPECT_TRUE(Touch().count("Crouch"));
    ASSERT_EQ(runner.RunLine("call GameControll.CatchPlayer").exitCode, 0) << out.str();
    Frames(30);
    EXPECT_TRUE(Touch().empty());
    ASSERT_EQ(runner.RunLine("wait 8").exitCode, 0) << out.str();
    Frames(30);
    EXPECT_TRUE(Touch().count("Crouch")) << "respawned";
}

TEST_F(DesktopSceneControls, MenusOfferNoTouchButtonsAndTheirHelpHasNoWalking) {
    view.showHelp = true;
    Play("MainMenu");
    EXPECT_TRUE(view.touchButtonsShown().empty());
    const std::set<std::string> help = HelpInputs();
    EXPECT_FALSE(help.count("Horizontal"));
    EXPECT_FALSE(help.count("Interact"));
    EXPECT_TRUE(help.count("left mouse button"));

    view.showHelp = false;
    // The daily window opens over the hub at once: closed first.
    Play("RewardsHub", {"click RewardsCanvas/DailyRewardsWindow/CloseButton",
                        "click RewardsCanvas/MainMenu/SpinwheelButton"});
    EXPECT_TRUE(view.helpShown().empty()) << "the help is closed";
    view.showHelp = true;
    Frames(1);
    EXPECT_TRUE(HelpInputs().count("key:Space")) << "the wheel turns with Space";
}

// Everything the view draws for a frame, the content's widgets and its own controls, lies in
// the window at either size: the reference canvas is stretched, never cut.
TEST_F(DesktopSceneControls, NothingIsDrawnOutsideTheWindowAtEitherSize) {
    struct Size {
        float w, h;
    };
    for (Size size : {Size{1280, 720}, Size{800, 600}}) {
        for (const char* scene : {"GamePlayPrionDig", "MainMenu", "GamePlay_Horror"}) {
            SCOPED_TRACE(std::string(scene) + " at " + std::to_string(static_cast<int>(size.w)));
            ImGui::GetIO().DisplaySize = {size.w, size.h};
            view.showHelp = true;  // the largest of the view's own windows
            Play(scene);
            const ImDrawData* data = ImGui::GetDrawData();
            ASSERT_NE(data, nullptr);
            int outside = 0, vertices = 0;
            for (int l = 0; l < data->CmdListsCount; ++l) {
                const ImDrawList* list = data->CmdLists[l];
                for (const ImDrawVert& v : list->VtxBuffer) {
                    ++vertices;
                    // Anti-aliased edges reach a pixel past a shape.
                    if (v.pos.x < -2 || v.pos.y < -2 || v.pos.x > size.w + 2 ||
                        v.pos.y > size.h + 2)
                        ++outside;
                }
            }
            EXPECT_GT(vertices, 100) << "the frame drew next to nothing";
            EXPECT_EQ(outside, 0);
        }
    }
}

TEST_F(DesktopInput, RebindingMovesTheButtonToTheNewKey) {
    std::vector<KeyBinding> b = DefaultBindings();
    for (KeyBinding& k : b)
        if (k.button == "Interact") k.key = "F";
        else if (k.button == "Fire") k.key = "";  // unbound
    mapper.KeyDown("E");
    mapper.SetBindings(b);  // the held E is let go under its old meaning
    Frame();
    EXPECT_TRUE(input.GetButtonUp("Interact"));
    EndFrame();
    mapper.KeyDown("F");
    Frame();
    EXPECT_TRUE(input.GetButtonDown("Interact"));
    EXPECT_FALSE(input.GetButton("Fire"));
    EndFrame();
    mapper.KeyUp("F");
    mapper.KeyDown("E");
    Frame();
    EXPECT_FALSE(input.GetButton("Interact"));
    EXPECT_TRUE(input.GetKey("E")) << "still a key by its name";
    EXPECT_EQ(mapper.KeyFor("Interact"), "F");
    // The help follows the bindings.
    bool listed = false;
    for (const ControlHelp& c : mapper.Controls())
        if (c.input == "Interact") listed = c.keys == "F";
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace cb::desktop

// --- adverts ------------------------------------------------------------------------------------

namespace cb::desktop {
namespace {

// A full-screen advert of the direct network under the overlay's cover: its buttons close it
// or click it.
class DesktopAdverts : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = HeadlessImGui({1280, 720}, nullptr);
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    bool Frame(ImVec2 at, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.f / 60;
        io.MousePos = at;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        const bool covered = DrawAdverts(world);
        ImGui::Render();
        return covered;
    }
    void Tap(ImVec2 at) {
        Frame(at, false);
        Frame(at, true);
        Frame(at, false);
    }
    // Shows a rewarded advert of the direct network and returns its events as they come.
    void ShowRewarded() {
        SimulatedAdNetwork& net = world.ads().direct();
        net.Initialize(nullptr);
        world.RunFor(0.5f);
        ad = net.Load("unit", AdFormat::Rewarded, [this](const AdEvent& e) { events.push_back(e.kind); });
        world.RunFor(1.f);
        ASSERT_TRUE(net.Show(ad));
        world.RunFor(0.3f);
        ASSERT_EQ(net.onScreen(), ad);
    }

    ImGuiContext* context_ = nullptr;
    World world{WorldOptions{.settingsJson = R"({"ads_direct": {"network_name": "Google AdMob",
        "init_latency_s": 0.1, "load_latency_s": 0.1, "show_latency_s": 0.1, "watch_seconds": 30}})"}};
    int ad = 0;
    std::vector<AdEventKind> events;
};

TEST_F(DesktopAdverts, TheCoverClosesOrClicksThroughTheAdvertOnScreen) {
    EXPECT_FALSE(Frame({10, 10}, false));  // nothing on screen, nothing covered
    ShowRewarded();
    EXPECT_TRUE(Frame({10, 10}, false));
    // The buttons sit side by side below the middle: "Visit the advertiser", then "Close".
    const ImVec2 visit{640 - 30, 720 * 0.6f + 8}, close{640 + 30, 720 * 0.6f + 8};
    Tap(visit);
    world.Step();
    EXPECT_EQ(std::count(events.begin(), events.end(), AdEventKind::Clicked), 1);
    EXPECT_NE(world.ads().direct().onScreen(), 0);
    Tap(close);
    world.Step();
    EXPECT_EQ(world.ads().direct().onScreen(), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), AdEventKind::Closed), 1);
    // Closed early: no reward.
    EXPECT_EQ(std::count(events.begin(), events.end(), AdEventKind::RewardEarned), 0);
    EXPECT_FALSE(Frame({10, 10}, false));
}

TEST_F(DesktopAdverts, APressOnABannerClicksIt) {
    World game(WorldOptions{.settingsPath = ShippedSettingsPath()});
    RegisterContent(game);
    ASSERT_TRUE(game.LoadSceneNow("MainMenu"));
    game.RunFor(9.f);  // the banner has loaded and shows; the first app-open advert has closed
    ASSERT_EQ(game.ads().direct().onScreen(), 0);
    const int before = game.reports().attribution().sink().Count("ad_click");
    // The shipped banner sits at the bottom centre.
    auto frame = [&](bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.f / 60;
        io.MousePos = {640, 712};
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        DrawAdverts(game);
        ImGui::Render();
    };
    frame(false);
    frame(true);
    frame(false);
    EXPECT_EQ(game.reports().attribution().sink().Count("ad_click"), before + 1);
}

}  // namespace
}  // namespace cb::desktop
