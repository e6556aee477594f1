// The layout check on small hand-made screens: each kind of fault it must find, and the
// screens it must pass (a control under a cover, a caption inside its button, a text that
// fits). Also the view's canvas fit it shares with the drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/layout_check.h"
#include "app/desktop/ui_layout.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"

namespace cb::desktop {
namespace {

// A screen of an active scene "Active" with one canvas, and the check at 1280 x 720.
struct Screen {
    Screen() {
        world.RegisterScene("Active", [](World&, Scene&) {});
        world.LoadSceneNow("Active");
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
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
    Text* Caption(SceneObject* parent, const char* text, int font_size) {
        auto* t = Add<Text>("Caption", parent, {0, 0}, {0, 0});
        t->anchor = {0.5f, 0.5f};
        t->size = parent->GetComponent<Widget>()->size;
        t->text = text;
        t->fontSize = font_size;
        return t;
    }
    // A full-screen picture: a fade, a modal panel's backdrop.
    Image* FullScreen(const char* name, SceneObject* parent, Color color) {
        auto* img = Add<Image>(name, parent, {0, 0}, {kCanvasWidth, kCanvasHeight});
        img->anchor = {0.5f, 0.5f};
        img->color = color;
        return img;
    }
    // A modal panel: its backdrop, then the panel with one button.
    SceneObject* Modal(const char* name, Vec2 button_at) {
        SceneObject* modal = world.CreateObject(name, canvas);
        FullScreen("Backdrop", modal, {0, 0, 0, 0.6f});
        Add<Button>("Ok", modal, button_at, {300, 100});
        return modal;
    }
    std::string Faults(WindowSize size = {1280, 720}) {
        std::string all;
        for (const std::string& f : check.FaultsAt(world, size, adverts)) all += f + "\n";
        return all;
    }

    World world;
    std::vector<AdViewOnScreen> adverts;  // the strips on screen
    SceneObject* canvas = nullptr;
    LayoutCheck check{{{1280, 720}}};
};

TEST(LayoutCheck, EachKindOfFaultIsNamedWithItsWidgetsAndPlaces) {
    struct Case {
        const char* what;
        void (*build)(Screen&);
        const char* expected;  // in the one fault found
    };
    const Case cases[] = {
        {"two buttons on one spot",
         [](Screen& s) {
             s.Add<Button>("Play", s.canvas, {400, 400}, {200, 100});
             s.Add<Button>("Quit", s.canvas, {500, 420}, {200, 100});
         },
         "controls overlap: Canvas/Play ["},
        {"a word too long for its box",
         [](Screen& s) {
             auto* box = s.Add<Image>("Box", s.canvas, {400, 400}, {200, 60});
             s.Caption(box->object(), "Abcdefghijklmnopqrstuvwxyz", 40);
         },
         "text does not fit: Canvas/Box/Caption \"Abcdefghijklmnopqrstuvwxyz\" ["},
        {"wrapped lines too many for its box",
         [](Screen& s) {
             auto* box = s.Add<Image>("Box", s.canvas, {400, 400}, {300, 60});
             s.Caption(box->object(), "one two three four five six seven eight", 40);
         },
         "text does not fit: Canvas/Box/Caption"},
        {"a button past the right edge",
         [](Screen& s) { s.Add<Button>("Next", s.canvas, {1900, 500}, {200, 100}); },
         "control outside the window: Canvas/Next ["},
        {"the old scene's button over the new scene's panel",
         [](Screen& s) {
             s.FullScreen("Shop", s.canvas, {0.1f, 0.1f, 0.1f, 1})->raycastTarget = false;
             s.world.RegisterScene("Old", [&s](World& w, Scene&) {
                 SceneObject* old = w.CreateObject("OldCanvas");
                 old->AddComponent<Canvas>()->sortingOrder = 5;
                 s.Add<Button>("HorrorMode", old, {300, 300}, {200, 100});
             });
             ASSERT_TRUE(s.world.LoadSceneNow("Old", LoadSceneMode::Additive));
             ASSERT_TRUE(s.world.SetActiveScene(s.world.GetSceneByName("Active")));
         },
         "another scene shows through: OldCanvas/HorrorMode ["},
        {"a title running off the top of the window",
         [](Screen& s) {
             auto* t = s.Add<Text>("Title", s.canvas, {960, 1100}, {600, 100});
             t->text = "Choose your prisoner";
         },
         "text cut by the window: Canvas/Title \"Choose your prisoner\" ["},
        {"an advert in the middle of the window over a button",
         [](Screen& s) {
             s.adverts.push_back({"MRec", false, 0.5f, 0.5f, 300, 250});
             s.Add<Button>("Quit", s.canvas, {960, 540}, {300, 100});
         },
         "advert over the game's control: (advert) MRec ["},
        {"an advert in the middle of the window over a warning",
         [](Screen& s) {
             s.adverts.push_back({"MRec", true, 0.5f, 0.5f, 300, 250});
             auto* t = s.Add<Text>("LowCash", s.canvas, {960, 560}, {400, 60});
             t->text = "Not enough cash";
         },
         "advert over the game's text: (advert) MRec ["},
        {"a notice left open under another modal panel",
         [](Screen& s) {
             s.Modal("Notice", {960, 300});
             s.Modal("Offer", {960, 500});
         },
         "two modal panels at once: Canvas/Notice/Ok ["},
        {"one panel's picture over another panel's",
         [](Screen& s) {
             s.Add<Image>("MissionPanel", s.canvas, {960, 900}, {800, 200});
             s.Add<Image>("Countdown", s.canvas, {1300, 850}, {300, 120});
         },
         "pictures of two panels overlap: Canvas/Countdown ["},
        {"a title under an opaque banner of another panel drawn after it",
         [](Screen& s) {
             auto* t = s.Add<Text>("Title", s.canvas, {960, 900}, {600, 100});
             t->text = "Caught!";
             s.Add<Image>("Banner", s.canvas, {960, 880}, {1200, 80});
         },
         "text under a picture of another panel: Canvas/Title \"Caught!\" ["},
        {"a modal panel's body the dimmed screen shows through",
         [](Screen& s) {
             SceneObject* modal = s.world.CreateObject("Settings", s.canvas);
             s.FullScreen("Backdrop", modal, {0, 0, 0, 0.6f});
             s.Add<Image>("Body", modal, {960, 540}, {900, 600})->color = {0.1f, 0.1f, 0.1f, 0.92f};
             // The same panel opaque is sound.
             SceneObject* shop = s.world.CreateObject("Shop", s.canvas);
             s.FullScreen("Backdrop", shop, {0, 0, 0, 0.6f});
             s.Add<Image>("Body", shop, {960, 540}, {900, 600})->color = {0.1f, 0.1f, 0.1f, 1};
         },
         "see-through modal panel: Canvas/Settings/Body ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        c.build(s);
        const std::string faults = s.Faults();
        EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), 1) << faults;
        EXPECT_NE(faults.find(c.expected), std::string::npos) << faults;
        EXPECT_EQ(faults.rfind("1280x720: ", 0), 0u) << faults;
    }
}

TEST(LayoutCheck, ScreensThatLookRightPass) {
    Screen s;
    // A caption inside its button, a toggle inside a row button, a text that fits.
    auto* play = s.Add<Button>("Play", s.canvas, {400, 400}, {300, 100});
    s.Caption(play->object(), "Play", 40);
    s.Add<Toggle>("Sound", play->object(), {20, 20}, {40, 40});
    auto* title = s.Add<Text>("Title", s.canvas, {960, 900}, {900, 120});
    title->text = "<size=80>CELLBREAK</size>";
    // A hidden panel's button on the same spot does not count.
    auto* hidden = s.Add<Button>("Hidden", s.canvas, {400, 400}, {300, 100});
    hidden->object()->SetActive(false);
    EXPECT_EQ(s.Faults(), "");
    EXPECT_EQ(s.Faults({640, 360}), "");
    EXPECT_EQ(s.Faults({720, 1280}), "");
}

// Pictures laid over each other by a panel's own design pass: a panel inside its backdrop,
// an icon on its button, a decoration child over its parent, a result overlay over the
// window's rows, a pointing hand (it takes no presses) over a button of another panel, and a
// see-through tint of another panel over a text.
TEST(LayoutCheck, PicturesLaidOverEachOtherOnPurposePass) {
    Screen s;
    SceneObject* modal = s.world.CreateObject("Shop", s.canvas);
    s.FullScreen("Backdrop", modal, {0, 0, 0, 0.6f});
    auto* window = s.Add<Image>("Window", modal, {960, 540}, {1000, 700});
    window->color = {0.1f, 0.1f, 0.1f, 1};
    auto* buy = s.Add<Button>("Buy", window->object(), {300, 200}, {300, 100});
    s.Add<Image>("Icon", buy->object(), {50, 50}, {60, 60});  // on its button
    auto* row = s.Add<Image>("Row", window->object(), {500, 450}, {800, 120});
    auto* label = s.Add<Text>("Label", row->object(), {400, 60}, {600, 80});
    label->text = "Golden shovel";
    s.Add<Image>("Badge", row->object(), {760, 100}, {60, 60});  // a decoration over its row
    // The result overlay: drawn after the rows of its window, over them.
    auto* overlay = s.Add<Image>("ResultPanel", window->object(), {500, 400}, {700, 400});
    overlay->color = {0, 0, 0, 1};
    // A hand pointing at the window's button, of a panel of its own.
    s.Add<Image>("ArrowHand", s.canvas, {720, 380}, {120, 120})->raycastTarget = false;
    // A passing tint of another panel over the row's text.
    s.Add<Image>("Glimpse", s.canvas, {960, 560}, {200, 100})->color = {1, 1, 1, 0.25f};
    EXPECT_EQ(s.Faults(), "");
    EXPECT_EQ(s.Faults({720, 1280}), "");
}

TEST(LayoutCheck, ACoverHidesWhatIsUnderItAndAPanelAfterItIsAbove) {
    Screen s;
    s.Add<Button>("MenuButton", s.canvas, {400, 400}, {300, 100});
    // A modal panel over the menu: its backdrop covers the window, its button sits where the
    // menu's is. Only the panel's button is seen and pressed.
    SceneObject* modal = s.world.CreateObject("Modal", s.canvas);
    s.FullScreen("Backdrop", modal, {0, 0, 0, 0.6f});
    s.Add<Button>("Ok", modal, {420, 400}, {300, 100});
    EXPECT_EQ(s.Faults(), "");
    // Without the backdrop both buttons show: they overlap.
    modal->GetComponentInChildren<Image>()->object()->SetActive(false);
    const std::string faults = s.Faults();
    EXPECT_NE(faults.find("Canvas/MenuButton"), std::string::npos) << faults;
    EXPECT_NE(faults.find("Canvas/Modal/Ok"), std::string::npos) << faults;
    // A faint tint over the window is no cover.
    Image* backdrop = modal->GetComponentInChildren<Image>(true);
    backdrop->object()->SetActive(true);
    backdrop->color.a = 0.1f;
    EXPECT_NE(s.Faults(), "");
    // A fade at black hides what is under it even though presses pass it.
    backdrop->color.a = 1;
    backdrop->raycastTarget = false;
    EXPECT_EQ(s.Faults(), "");
}

// A strip at an edge of the window keeps its band: the game's controls at the canvas's corners
// and edges stay clear of it at every window shape, and the strip keeps its size.
TEST(LayoutCheck, AnAdvertAtAnEdgeKeepsItsBandClearOfTheGame) {
    struct Strip {
        const char* what;
        AdViewOnScreen view;
    };
    const Strip strips[] = {
        {"banner at the bottom", {"Banner 1", false, 0.5f, 1.f, 300, 50}},
        {"banner at the top", {"Banner 1", true, 0.5f, 0.f, 320, 50}},
        {"adaptive banner across the bottom", {"Banner 2", true, 0.5f, 1.f, 0, 60}},
        {"MRec in the bottom-left corner", {"MRec", true, 0.f, 1.f, 300, 250}},
        {"MRec in the top-right corner", {"MRec", true, 1.f, 0.f, 300, 250}},
    };
    for (const Strip& strip : strips) {
        for (WindowSize size : {WindowSize{1280, 720}, WindowSize{640, 360}, WindowSize{720, 1280}}) {
            SCOPED_TRACE(std::string(strip.what) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            Screen s;
            s.adverts = {strip.view};
            for (Vec2 at : {Vec2{150, 60}, Vec2{960, 60}, Vec2{1770, 60}, Vec2{150, 1020},
                            Vec2{960, 1020}, Vec2{1770, 1020}}) {
                auto* label = s.Add<Text>("Label", s.canvas, at, {300, 100});
                label->text = "Continue";
            }
            EXPECT_EQ(s.Faults(size), "");
            // The strip is as big as in a window without bands.
            const ImVec2 display{static_cast<float>(size.width), static_cast<float>(size.height)};
            const CanvasFit banded = FitBesideAdverts(display, s.adverts);
            const PxRect kept = AdViewPlace(banded, 300, 50, 0.5f, 1.f);
            const PxRect plain = AdViewPlace(CanvasFit::For(display), 300, 50, 0.5f, 1.f);
            EXPECT_NEAR(kept.w(), plain.w(), 0.01f);
            EXPECT_NEAR(kept.h(), plain.h(), 0.01f);
            EXPECT_LE(banded.scale, CanvasFit::For(display).scale);
        }
    }
    // A strip in the middle keeps nothing: the canvas is the whole window's.
    const ImVec2 display{1280, 720};
    EXPECT_EQ(FitBesideAdverts(display, {{"MRec", false, 0.5f, 0.5f, 300, 250}}).scale,
              CanvasFit::For(display).scale);
}

TEST(LayoutCheck, TheViewsOwnControlsCountAndAFaultIsKeptOncePerRun) {
    Screen s;
    // The options launcher shows in the helpers' strip while the game is paused: only what
    // spans the whole canvas reaches up there (here a tap-anywhere button).
    s.world.SetTimeScale(0);
    s.Add<Button>("TopLeft", s.canvas, {100, 1075}, {200, 10});
    EXPECT_EQ(s.Faults(), "");
    s.Add<Button>("TapAnywhere", s.canvas, {960, 540}, {kCanvasWidth, kCanvasHeight});
    const std::string faults = s.Faults();
    EXPECT_NE(faults.find("(view) Options (F10)"), std::string::npos) << faults;

    LayoutCheck run({{1280, 720}, {640, 360}});
    run.Check(s.world, "load A");
    run.Check(s.world, "wait 1");
    ASSERT_FALSE(run.faults().empty());
    for (const std::string& f : run.faults())
        EXPECT_NE(f.find("(after \"load A\")"), std::string::npos) << f;
    EXPECT_EQ(run.statesChecked(), 2);
}

// A play screen: a player, and the touch buttons its behaviours read.
void MakePlayScreen(Screen& s, std::initializer_list<const char*> buttons) {
    s.world.CreateObject("Player")->SetTag("Player");
    for (const char* b : buttons) (void)s.world.input().GetButton(b);
}

ViewControls Place(Screen& s, ImVec2 display) {
    const CanvasFit fit = CanvasFit::For(display);
    ViewControlState state;
    state.Follow(s.world);
    const ImGuiStyle style;
    return PlaceViewControls(s.world, LayOutWidgets(s.world, fit), fit, state,
                             style.WindowPadding, style.ItemSpacing);
}

// The view's stick and touch strip go where nothing of the scene is: the stick steps aside for
// a dialogue's line at the bottom left, the strip moves up past the scene's own buttons and
// keeps clear of the stick (moving right of it in a narrow window).
TEST(ViewControlsPlace, TheStandInsKeepClearOfTheScenesContentAndOfEachOther) {
    struct Case {
        const char* what;
        void (*build)(Screen&);
        bool stick;
    };
    const Case cases[] = {
        {"an empty play screen", [](Screen&) {}, true},
        {"a dialogue's line along the bottom",
         [](Screen& s) {
             auto* line = s.Add<Text>("Line", s.canvas, {960, 200}, {1400, 200});
             line->text = "Father: Son... wake up.";
             s.Add<Button>("okBt", s.canvas, {1500, 100}, {200, 80});
         },
         false},
        {"an empty text there", [](Screen& s) { s.Add<Text>("Blank", s.canvas, {200, 200}, {300, 300}); },
         true},
    };
    for (ImVec2 display : {ImVec2{1280, 720}, ImVec2{640, 360}, ImVec2{720, 1280}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(display.x));
            Screen s;
            // A story level's buttons.
            MakePlayScreen(s, {"Interact", "Crouch", "Drop", "Unhide", "Pause"});
            c.build(s);
            const ViewControls v = Place(s, display);
            // A portrait window takes the dialogue down to its bottom edge, beside the stick.
            EXPECT_EQ(v.stick, c.stick);
            ASSERT_TRUE(v.strip) << "no row found";
            EXPECT_EQ(v.buttons.size(), 5u);
            EXPECT_FALSE(v.stick && v.stickRect.Overlaps(v.stripRect)) << "strip over the stick";
            EXPECT_LE(v.stripRect.x1, display.x);
            const CanvasFit fit = CanvasFit::For(display);
            EXPECT_FALSE(SceneContentUnder(LayOutWidgets(s.world, fit), v.stripRect));
            if (v.stick) {
                EXPECT_FALSE(SceneContentUnder(LayOutWidgets(s.world, fit), v.stickRect));
            }
            // And the check agrees with where they went.
            EXPECT_EQ(s.Faults({static_cast<int>(display.x), static_cast<int>(display.y)}), "");
        }
    }
}

TEST(ViewControlsPlace, NothingOfTheViewsOwnOffMenusUnderACoverOrWhenSwitchedOff) {
    Screen menu;
    (void)menu.world.input().GetButton("Pause");
    EXPECT_FALSE(Place(menu, {1280, 720}).stick) << "a menu has no player";

    Screen modal;
    MakePlayScreen(modal, {"Pause"});
    modal.FullScreen("Backdrop", modal.canvas, {0, 0, 0, 0.6f});
    const ViewControls v = Place(modal, {1280, 720});
    EXPECT_FALSE(v.stick);
    EXPECT_FALSE(v.strip);
}

// The check counts the view's stick and strip: where the stick sits on the scene's own
// joystick picture it is drawn whatever lies there, so a text or a button of the scene put
// over that picture is a fault the check names.
TEST(LayoutCheck, TheViewsStickCountsAsAControlAndMayHideNoText) {
    struct Case {
        const char* what;
        void (*build)(Screen&);
        const char* expected;
    };
    const Case cases[] = {
        {"a caption on the joystick picture",
         [](Screen& s) {
             auto* t = s.Add<Text>("Hint", s.canvas, {260, 260}, {300, 80});
             t->text = "Walk";
         },
         "view's own control over a text: (view) stick ["},
        {"a button on the joystick picture",
         [](Screen& s) { s.Add<Button>("Jump", s.canvas, {260, 300}, {120, 80}); },
         "controls overlap: Canvas/Jump ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        MakePlayScreen(s, {});
        auto* pad = s.Add<Image>("Joystick", s.canvas, {260, 260}, {300, 300});
        pad->sprite.name = "joystick";
        pad->raycastTarget = false;
        EXPECT_EQ(s.Faults(), "") << "the stick on its picture alone";
        c.build(s);
        const std::string faults = s.Faults();
        EXPECT_NE(faults.find(c.expected), std::string::npos) << faults;
        EXPECT_NE(faults.find("(view) stick"), std::string::npos) << faults;
    }
}

// The canvas keeps its shape: one scale for both axes, the whole of it in the window below
// the helpers' strip, whatever the window's shape; what spans it spans the window.
TEST(CanvasFitTest, OneScaleTheWholeCanvasAndFullSpansReachTheEdges) {
    for (ImVec2 display : {ImVec2{1280, 720}, ImVec2{640, 360}, ImVec2{720, 1280},
                           ImVec2{2560, 720}, ImVec2{64, 64}}) {
        SCOPED_TRACE(std::to_string(display.x) + "x" + std::to_string(display.y));
        const CanvasFit fit = CanvasFit::For(display);
        const PxRect corner = fit.ToPx({0, 0, 10, 10});
        const PxRect far = fit.ToPx({kCanvasWidth - 10, kCanvasHeight - 10, 10, 10});
        EXPECT_NEAR(corner.w(), corner.h(), 1e-3f) << "stretched unevenly";
        EXPECT_GE(corner.x0, -0.01f);
        EXPECT_LE(corner.y1, display.y + 0.01f);
        EXPECT_LE(far.x1, display.x + 0.01f);
        EXPECT_GE(far.y0, fit.helperStrip - 0.01f) << "under the helpers' strip";
        const PxRect all = fit.ToPx({0, 0, kCanvasWidth, kCanvasHeight});
        EXPECT_EQ(all.x0, 0);
        EXPECT_EQ(all.y0, 0);
        EXPECT_EQ(all.x1, display.x);
        EXPECT_EQ(all.y1, display.y);
        // A pointer lands where it was drawn.
        const Vec2 back = fit.CanvasPoint({corner.x0, corner.y1});
        EXPECT_NEAR(back.x, 0, 1e-2f);
        EXPECT_NEAR(back.y, 0, 1e-2f);
    }
}

// The helpers' strip in each style: keys give the thin strip with both hints; a touch screen
// gets one finger-sized "Options" button and no help hint, and the canvas stays below it.
TEST(CanvasFitTest, HelpersSuitTheWayThePlayerReachesThem) {
    struct Restore {
        ~Restore() { SetHelperStyle(HelperStyle::Keys); }
    } restore;
    struct Case {
        HelperStyle style;
        const char* label;
        bool help;
        float minHeight;
    };
    for (const Case& c : {Case{HelperStyle::Keys, "Options (F10)", true, 10},
                          Case{HelperStyle::Touch, "Options", false, kTouchTarget}}) {
        SetHelperStyle(c.style);
        for (ImVec2 display : {ImVec2{844, 390}, ImVec2{390, 844}, ImVec2{1280, 720}}) {
            SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(display.x) + "x" +
                         std::to_string(display.y));
            const CanvasFit fit = CanvasFit::For(display);
            const HelperPlaces h = HelpersFor(fit);
            EXPECT_STREQ(h.optionsLabel, c.label);
            EXPECT_EQ(h.helpShown, c.help);
            EXPECT_GE(h.options.h(), c.minHeight);
            EXPECT_GE(h.options.w(), h.options.h()) << "the label fits beside its height";
            EXPECT_TRUE((PxRect{0, 0, display.x, fit.helperStrip}.Covers(h.options)))
                << "within the strip";
            EXPECT_FALSE(h.options.Overlaps(h.help));
            EXPECT_EQ(h.help.w() > 0, c.help);
            EXPECT_GE(fit.oy, fit.helperStrip - 0.01f) << "the canvas under the strip";
        }
    }
    // The layout check names the launcher as drawn.
    SetHelperStyle(HelperStyle::Touch);
    Screen s;
    s.world.SetTimeScale(0);
    s.Add<Button>("TapAnywhere", s.canvas, {960, 540}, {kCanvasWidth, kCanvasHeight});
    const std::string faults = s.Faults({390, 844});
    EXPECT_NE(faults.find("(view) Options"), std::string::npos) << faults;
    EXPECT_EQ(faults.find("F10"), std::string::npos) << faults;
}

// The keys' hints read as the game's button captions do: as large as they were in a landscape
// window (the strip bounds them), no larger than a caption in a portrait phone's (they were
// twice its size at 390 x 844), and never below the readable least.
TEST(CanvasFitTest, HelperHintsReadAsTheGamesButtons) {
    SetHelperStyle(HelperStyle::Keys);
    struct Case {
        ImVec2 display;
        float fontPx;
    };
    for (const Case& c : {Case{{1280, 720}, 18}, Case{{640, 360}, 10}, Case{{1920, 1080}, 20},
                          Case{{720, 1280}, 12}, Case{{390, 844}, kMinTextPx}}) {
        SCOPED_TRACE(std::to_string(c.display.x) + "x" + std::to_string(c.display.y));
        const CanvasFit fit = CanvasFit::For(c.display);
        const HelperPlaces h = HelpersFor(fit);
        EXPECT_NEAR(h.fontPx, c.fontPx, 0.01f);
        EXPECT_LE(h.fontPx, std::max(kHelperFontUnits * fit.scale, kMinTextPx) + 0.01f)
            << "no larger than a caption";
        EXPECT_LE(h.fontPx, fit.helperStrip - 6 + 0.01f) << "within the strip";
    }
}

// A full-screen advert's texts wrap within the window and its buttons stay inside it, side by
// side where they fit and one above the other where not, at every window shape.
TEST(AdCoverTest, TitleHintAndButtonsStayInsideAnyWindow) {
    ImFontAtlas atlas;
    const FontSet fonts = LoadFontSet(atlas);
    atlas.Build();
    ImFont* font = fonts.regular[0];
    const std::string title = "Rewarded advert from AppLovin";
    const std::string hint = "Watch it to the end for the reward; closing it early gives none.";
    float last_px = 0;
    for (ImVec2 display : {ImVec2{360, 640}, ImVec2{640, 360}, ImVec2{720, 1280},
                           ImVec2{1280, 720}, ImVec2{2560, 1440}}) {
        SCOPED_TRACE(std::to_string(display.x) + "x" + std::to_string(display.y));
        const AdCoverPlaces at = PlaceAdCover(font, display, title, hint);
        const PxRect window{0, 0, display.x, display.y};
        for (const PxRect* r : {&at.title, &at.hint, &at.visit, &at.close})
            EXPECT_TRUE(window.Covers(*r)) << r->x0 << "," << r->y0 << " " << r->w() << "x" << r->h();
        EXPECT_FALSE(at.visit.Overlaps(at.close));
        EXPECT_FALSE(at.hint.Overlaps(at.visit));
        EXPECT_FALSE(at.title.Overlaps(at.hint));
        // The wrapped lines fit their boxes, and the buttons' captions their buttons.
        EXPECT_LE(font->CalcTextSizeA(at.fontPx, FLT_MAX, at.wrap, hint.c_str()).x, at.hint.w() + 0.5f);
        EXPECT_LE(font->CalcTextSizeA(at.fontPx, FLT_MAX, 0, kVisitLabel).x, at.visit.w());
        EXPECT_GE(at.fontPx, last_px) << "the text grows with the window";
        last_px = at.fontPx;
    }
}

// The advert's cover follows the modal panels' rule: the screen under it must not show
// through. The view's own cover passes; a see-through one, one cut by the window and one whose
// buttons overlap are each named.
TEST(AdCoverTest, TheCheckNamesASeeThroughCutOrCrowdedCover) {
    ImFontAtlas atlas;
    const FontSet fonts = LoadFontSet(atlas);
    atlas.Build();
    const WindowSize size{640, 360};
    const AdCoverPlaces drawn = PlaceAdCover(fonts.regular[0], {640, 360}, "Interstitial advert",
                                             "It closes by itself when it has played.");
    EXPECT_EQ(drawn.alpha, 1.f);
    EXPECT_TRUE(AdCoverFaults(drawn, size).empty());
    struct Case {
        const char* name;
        void (*spoil)(AdCoverPlaces&);
        const char* fault;
    };
    const Case cases[] = {
        {"a dark veil", [](AdCoverPlaces& c) { c.alpha = 0.96f; },
         "640x360: see-through full-screen advert: (advert) cover [0,0 640x360] (alpha 0.96)"},
        {"a button off the window", [](AdCoverPlaces& c) { c.close.x1 = 700; },
         "640x360: full-screen advert cut by the window: (advert) Close"},
        {"buttons on each other", [](AdCoverPlaces& c) { c.close = c.visit; },
         "640x360: controls overlap: (advert) Visit the advertiser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdCoverPlaces spoilt = drawn;
        c.spoil(spoilt);
        const std::vector<std::string> faults = AdCoverFaults(spoilt, size);
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << faults[0];
    }
}

// In a window taller or wider than the canvas a widget goes with its anchor to the window's
// edge, at the one scale: the menu's title to the top of a portrait screen, its bottom row to
// the bottom; a panel takes its children along, a full-screen panel lets each keep its own.
TEST(CanvasFitTest, WidgetsKeepToTheEdgeTheyAreAnchoredToWhereThereIsRoomToSpare) {
    Screen s;
    auto add = [&](const char* name, SceneObject* parent, Vec2 anchor, Vec2 at, Vec2 size) {
        auto* w = s.Add<Image>(name, parent, at, size);
        w->anchor = anchor;
        return w;
    };
    Image* top = add("Title", s.canvas, {0.5f, 1}, {0, -60}, {600, 100});
    Image* bottom = add("Row", s.canvas, {0.5f, 0}, {0, 60}, {600, 100});
    Image* middle = add("Panel", s.canvas, {0.5f, 0.5f}, {0, 0}, {600, 400});
    Image* inside = add("Ok", middle->object(), {0.5f, 0}, {0, 60}, {200, 80});
    Image* screen = add("Screen", s.canvas, {0.5f, 0.5f}, {0, 0}, {kCanvasWidth, kCanvasHeight});
    Image* corner = add("Back", screen->object(), {0, 1}, {120, -60}, {200, 100});
    struct Case {
        ImVec2 display;
        const char* what;
    };
    for (const Case& c : {Case{{720, 1280}, "portrait"}, Case{{1280, 720}, "landscape"},
                          Case{{2560, 720}, "wide"}}) {
        SCOPED_TRACE(c.what);
        const CanvasFit fit = CanvasFit::For(c.display);
        const float spare_y = c.display.y - fit.helperStrip - kCanvasHeight * fit.scale;
        const float spare_x = c.display.x - kCanvasWidth * fit.scale;
        // The scale stays one for both axes: a widget keeps its shape.
        const PxRect t = PlaceOf(*top, fit);
        EXPECT_NEAR(t.w() / t.h(), 6, 1e-3f);
        EXPECT_NEAR(t.y0, fit.helperStrip + 10 * fit.scale, 0.5f) << "the title at the top";
        EXPECT_NEAR(PlaceOf(*bottom, fit).y1, c.display.y - 10 * fit.scale, 0.5f)
            << "the row at the bottom";
        const PxRect centred = fit.ToPx(middle->ScreenRect());
        const PxRect m = PlaceOf(*middle, fit);
        // Where the window has room to spare the panel grows (GrowBlocks), about its centre.
        const float grow = m.h() / centred.h();
        EXPECT_NEAR(m.y0 + m.y1, centred.y0 + centred.y1, 0.5f) << "a centred panel stays in the middle";
        const PxRect ok = PlaceOf(*inside, fit);
        EXPECT_NEAR(ok.y0 - m.y0, (fit.ToPx(inside->ScreenRect()).y0 - centred.y0) * grow, 0.5f)
            << "a panel's child moves and grows with it";
        EXPECT_NEAR(ok.w(), fit.ToPx(inside->ScreenRect()).w() * grow, 0.5f);
        const PxRect back = PlaceOf(*corner, fit);
        EXPECT_NEAR(back.x0, 20 * fit.scale, 0.5f) << "the full-screen panel's child to its edge";
        EXPECT_NEAR(back.y0, fit.helperStrip + 10 * fit.scale, 0.5f);
        if (spare_y < 1 && spare_x < 1) continue;
        // The laid-out widgets are those places, and say how far each moved.
        for (const LaidOutWidget& e : LayOutWidgets(s.world, fit)) {
            const PxRect want = PlaceOf(*e.widget, fit);
            EXPECT_NEAR(e.rect.y0, want.y0, 0.5f) << e.widget->object()->Path();
            EXPECT_NEAR((e.rect.y0 - e.shift.y) / e.grow, fit.ToPx(e.widget->ScreenRect()).y0, 0.5f);
        }
    }
}

// Growth in a window with room to spare matches the canvas's shorter side to the room's; a
// window of the canvas's shape has none.
TEST(GrowBlocksTest, MostGrowthMatchesTheShorterSide) {
    struct Case {
        ImVec2 display;
        float most;
    };
    for (const Case& c : {Case{{1280, 720}, 1}, Case{{640, 360}, 1}, Case{{1920, 1080}, 1},
                          Case{{2560, 1080}, 1}, Case{{720, 1280}, 1.778f},
                          Case{{390, 844}, 1.778f}, Case{{1080, 1920}, 1.778f},
                          Case{{1024, 768}, 1.289f}}) {
        SCOPED_TRACE(std::to_string(c.display.x) + "x" + std::to_string(c.display.y));
        EXPECT_NEAR(MaxGrowth(CanvasFit::For(c.display)), c.most, 0.01f);
    }
}

// A phone's screen held upright: each block grows about the point its anchor names, stays in
// the window, and meets nothing it was clear of; a landscape window keeps the canvas's scale.
TEST(GrowBlocksTest, BlocksGrowIntoTheRoomToSpareWithoutMeetingEachOther) {
    Screen s;
    auto add = [&](auto* tag, const char* name, SceneObject* parent, Vec2 anchor, Vec2 at, Vec2 size) {
        using T = std::remove_pointer_t<decltype(tag)>;
        auto* w = s.Add<T>(name, parent, at, size);
        w->anchor = anchor;
        return w;
    };
    Button* button = nullptr;
    Image* image = nullptr;
    Image* panel = add(image, "Panel", s.canvas, {0.5f, 0.5f}, {0, 0}, {400, 300});
    Button* ok = add(button, "Ok", panel->object(), {0.5f, 0}, {0, 60}, {200, 80});
    Button* corner = add(button, "Back", s.canvas, {0, 0}, {120, 200}, {200, 100});
    // Two buttons made one by one, anchored alike and close: they grow as one.
    Button* upper = add(button, "Horror", s.canvas, {1, 0.5f}, {-150, 60}, {200, 100});
    Button* lower = add(button, "Rewards", s.canvas, {1, 0.5f}, {-150, -60}, {200, 100});
    // A strip across the window cannot grow; its child goes with it.
    Image* strip = add(image, "Strip", s.canvas, {0.5f, 0}, {0, 40}, {kCanvasWidth, 80});
    Button* in_strip = add(button, "Go", strip->object(), {0.5f, 0.5f}, {0, 0}, {160, 60});
    // Two blocks anchored apart with little room between them: they share it.
    Button* left = add(button, "Left", s.canvas, {0, 1}, {500, -70}, {300, 100});
    Button* right = add(button, "Right", s.canvas, {0.5f, 1}, {-150, -70}, {300, 100});
    const std::vector<const Widget*> all{panel, ok, corner, upper, lower, strip, in_strip, left, right};
    struct Case {
        ImVec2 display;
        bool grows;
    };
    for (const Case& c : {Case{{1280, 720}, false}, Case{{640, 360}, false},
                          Case{{720, 1280}, true}, Case{{390, 844}, true}}) {
        SCOPED_TRACE(std::to_string(c.display.x) + "x" + std::to_string(c.display.y));
        const CanvasFit fit = CanvasFit::For(c.display);
        const float most = MaxGrowth(fit);
        std::vector<LaidOutWidget> laid = LayOutWidgets(s.world, fit);
        auto at = [&](const Widget* w) {
            for (const LaidOutWidget& e : laid)
                if (e.widget == w) return e;
            ADD_FAILURE() << "not laid out";
            return laid.front();
        };
        auto anchored = [&](const Widget* w) { return AnchoredPlaceOf(*w, fit); };
        if (!c.grows) {
            for (const Widget* w : all) {
                EXPECT_NEAR(at(w).rect.x0, anchored(w).x0, 0.01f) << w->object()->Path();
                EXPECT_NEAR(at(w).rect.y1, anchored(w).y1, 0.01f) << w->object()->Path();
                EXPECT_EQ(at(w).grow, 1.f);
            }
            continue;
        }
        // The lone panel grows all the way about its centre, its button with it.
        const PxRect p = at(panel).rect, p0 = anchored(panel);
        EXPECT_NEAR(p.w() / p0.w(), most, 0.01f);
        EXPECT_NEAR(p.x0 + p.x1, p0.x0 + p0.x1, 0.5f);
        EXPECT_NEAR(p.y0 + p.y1, p0.y0 + p0.y1, 0.5f);
        EXPECT_NEAR(at(ok).rect.y1 - p.y1, (anchored(ok).y1 - p0.y1) * most, 0.5f);
        EXPECT_NEAR(at(ok).scale, fit.scale * most, 1e-4f) << "its texts grow with it";
        // The corner keeps its corner.
        EXPECT_GT(at(corner).grow, 1.2f);
        EXPECT_NEAR(at(corner).rect.x0, anchored(corner).x0, 0.5f);
        EXPECT_NEAR(at(corner).rect.y1, anchored(corner).y1, 0.5f);
        // The pair grows as one, about its right-middle point, and stays apart.
        EXPECT_GT(at(upper).grow, 1.2f);
        EXPECT_EQ(at(upper).grow, at(lower).grow);
        EXPECT_FALSE(at(upper).rect.Overlaps(at(lower).rect));
        EXPECT_NEAR(at(upper).rect.x1, anchored(upper).x1, 0.5f);
        // The strip keeps the canvas's scale.
        EXPECT_EQ(at(strip).grow, 1.f);
        EXPECT_EQ(at(in_strip).grow, 1.f);
        // The two near ones grow less than the room would let them and do not meet.
        EXPECT_LT(at(left).grow, most - 0.05f);
        EXPECT_FALSE(at(left).rect.Overlaps(at(right).rect, -2));
        // Nothing leaves the window or meets another block it was clear of.
        const PxRect window{0, fit.helperStrip, c.display.x, c.display.y};
        for (const Widget* a : all) {
            EXPECT_TRUE(window.Covers(at(a).rect, 0.5f)) << a->object()->Path();
            for (const Widget* b : all) {
                if (a == b || at(a).block == at(b).block || anchored(a).Overlaps(anchored(b)))
                    continue;
                EXPECT_FALSE(at(a).rect.Overlaps(at(b).rect))
                    << a->object()->Path() << " meets " << b->object()->Path();
            }
        }
        // A press lands where the grown button is drawn: its drawn place maps back.
        const LaidOutWidget e = at(ok);
        EXPECT_NEAR((e.rect.x0 - e.shift.x) / e.grow, fit.ToPx(ok->ScreenRect()).x0, 0.5f);
    }
}

// A block that sits against a larger panel belongs to it: in a tall window it stays by the
// panel (a "Continue" under a level panel went to the window's bottom, far below it) and
// grows with it; by a strip across the window it keeps to its own edge; landscape keeps the
// anchored places.
TEST(GrowBlocksTest, ABlockAgainstAPanelStaysWithIt) {
    Screen s;
    auto add = [&](const char* name, Vec2 anchor, Vec2 at, Vec2 size) {
        auto* w = s.Add<Image>(name, s.canvas, at, size);
        w->anchor = anchor;
        return w;
    };
    Image* panel = add("Levelpanel", {0.5f, 0.5f}, {0, 0}, {1000, 760});
    Image* next = add("Next", {0.5f, 0}, {0, 78}, {700, 150});  // 7 units under the panel
    Image* strip = add("Strip", {0.5f, 1}, {0, -150}, {kCanvasWidth, 300});
    Image* hint = add("Hint", {1, 1}, {-190, -340}, {300, 80});  // just under the strip
    for (ImVec2 display : {ImVec2{1280, 720}, ImVec2{640, 360}, ImVec2{720, 1280}, ImVec2{390, 844}}) {
        SCOPED_TRACE(std::to_string(display.x) + "x" + std::to_string(display.y));
        const CanvasFit fit = CanvasFit::For(display);
        const std::vector<LaidOutWidget> laid = LayOutWidgets(s.world, fit);
        auto at = [&](const Widget* w) {
            for (const LaidOutWidget& e : laid)
                if (e.widget == w) return e;
            ADD_FAILURE() << "not laid out";
            return laid.front();
        };
        if (MaxGrowth(fit) <= 1.001f) {
            for (const Widget* w : {static_cast<const Widget*>(panel), static_cast<const Widget*>(next)}) {
                EXPECT_NEAR(at(w).rect.y1, AnchoredPlaceOf(*w, fit).y1, 0.01f);
                EXPECT_NEAR(at(w).rect.x0, AnchoredPlaceOf(*w, fit).x0, 0.01f);
            }
            continue;
        }
        const PxRect p = at(panel).rect, n = at(next).rect;
        EXPECT_GT(n.y0, p.y1 - 0.5f) << "still under the panel";
        EXPECT_LT(n.y0 - p.y1, 48 * at(panel).scale) << "and by it";
        EXPECT_EQ(at(next).block, panel) << "one block with the panel";
        EXPECT_NEAR(at(next).grow, at(panel).grow, 1e-4f);
        EXPECT_GT(at(panel).grow, 1.2f) << "the two grow together";
        // Drawn = centred * grow + shift, so a press maps back to the button.
        EXPECT_NEAR((n.x0 - at(next).shift.x) / at(next).grow, fit.ToPx(next->ScreenRect()).x0, 0.5f);
        EXPECT_NEAR((n.y0 - at(next).shift.y) / at(next).grow, fit.ToPx(next->ScreenRect()).y0, 0.5f);
        // The hint keeps its top-right corner: a strip is no panel.
        EXPECT_EQ(at(hint).block, hint);
        EXPECT_NEAR(at(hint).rect.x1, AnchoredPlaceOf(*hint, fit).x1, 0.5f);
        EXPECT_NEAR(at(hint).rect.y0, AnchoredPlaceOf(*hint, fit).y0, 0.5f);
        (void)strip;
    }
}

// A modal panel over its backdrop grows apart from the screen it dims: it may grow over the
// dimmed buttons, which keep their own growth.
TEST(GrowBlocksTest, APanelOverACoverGrowsApartFromTheScreenUnderIt) {
    Screen s;
    Button* hud = s.Add<Button>("Hud", s.canvas, {960, 800}, {300, 100});
    hud->anchor = {0, 0};
    const CanvasFit fit = CanvasFit::For({720, 1280});
    auto grow_of = [&](const Widget* w) {
        for (const LaidOutWidget& e : LayOutWidgets(s.world, fit))
            if (e.widget == w) return e.grow;
        return 0.f;
    };
    const float alone = grow_of(hud);
    SceneObject* modal = s.Modal("Offer", {960, 600});
    Button* offer = modal->children().back()->GetComponent<Button>();
    offer->size = {600, 300};
    EXPECT_NEAR(grow_of(offer), MaxGrowth(fit), 0.01f);
    EXPECT_EQ(grow_of(hud), alone);
}

// Texts are drawn no smaller than the readable least where their boxes have room, wrapped;
// else a little smaller to show whole, else at the least with what fits, cut with dots; a
// box too low for one line keeps the text as it was.
TEST(MinTextSizeTest, SmallTextsAreRaisedAsFarAsTheirBoxesAllow) {
    ImFontAtlas atlas;
    const FontSet fonts = LoadFontSet(atlas);
    atlas.Build();
    World world;
    auto* t = world.CreateObject("Caption")->AddComponent<Text>();
    struct Case {
        const char* what;
        const char* text;
        int font_size;
        float scale;
        PxRect box;
        float least, most;  // the size of its letters, window pixels
        bool cut;           // its last line ends in dots
    };
    const char* kLong = "A heavy bar of old gold, stamped with a crown.";
    const Case cases[] = {
        {"large enough already", "Play", 30, 0.5f, {0, 0, 200, 40}, 15, 15, false},
        {"raised to the least", "Play", 13, 0.33f, {0, 0, 200, 40}, kMinTextPx, kMinTextPx, false},
        {"raised and wrapped", kLong, 13, 0.33f, {0, 0, 90, 60}, kMinTextPx, kMinTextPx, false},
        {"a little smaller to show whole", "Play now please", 13, 0.5f, {0, 0, 58, 10},
         kMinShrunkTextPx, kMinTextPx - 0.1f, false},
        {"cut with dots", kLong, 13, 0.33f, {0, 0, 90, 14}, kMinTextPx, kMinTextPx, true},
        {"not one line fits", kLong, 13, 0.33f, {0, 0, 40, 5}, 13 * 0.33f, 13 * 0.33f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->text = c.text;
        t->fontSize = c.font_size;
        TextLayout layout;
        LayOutTextIn(fonts, *t, c.box, c.scale, layout);
        ASSERT_FALSE(layout.lines.empty());
        ASSERT_FALSE(layout.lines.front().pieces.empty());
        const float px = layout.lines.front().pieces.front().px;
        EXPECT_GE(px, c.least - 0.01f);
        EXPECT_LE(px, c.most + 0.01f);
        const TextLine& last = layout.lines.back();
        EXPECT_EQ(!last.pieces.empty() && last.pieces.back().text == "...", c.cut);
        if (c.least > c.font_size * c.scale + 0.05f) {
            EXPECT_LE(layout.widest, c.box.w() + 1);
            EXPECT_LE(InkHeight(layout), c.box.h() + 1);
        }
        if (c.cut) {
            // The words kept are the text's first ones.
            std::string shown;
            for (const TextLine& l : layout.lines)
                for (const TextPiece& p : l.pieces) shown += std::string(p.text);
            shown.resize(shown.size() - 3);
            EXPECT_EQ(std::string(c.text).rfind(shown, 0), 0u) << shown;
        }
    }
}

// In a tall window a text may take the growth its block could not (MaxGrowth): drawn as large
// as its box lets it, wrapped, up to that scale; one without room keeps the rules above.
TEST(MinTextSizeTest, TextsTakeTheGrowthTheirBlockCouldNotWhereTheirBoxesHaveRoom) {
    ImFontAtlas atlas;
    const FontSet fonts = LoadFontSet(atlas);
    atlas.Build();
    World world;
    auto* t = world.CreateObject("Caption")->AddComponent<Text>();
    struct Case {
        const char* what;
        const char* text;
        int font_size;
        float scale, most_scale;
        PxRect box;
        float least, most;  // the size of its letters, window pixels
        size_t lines;       // at least
    };
    const char* kLong = "Father: Son... wake up. Can you hear me through the pipes?";
    const Case cases[] = {
        {"all of the growth", "Play", 30, 0.4f, 0.7f, {0, 0, 200, 40}, 21, 21, 1},
        {"as far as the box's height", "Play", 30, 0.4f, 0.7f, {0, 0, 200, 15}, 12.5f, 17.f, 1},
        {"wrapped to grow", kLong, 20, 0.4f, 0.7f, {0, 0, 300, 60}, 9, 14, 2},
        {"small and raised, then grown", "Play", 13, 0.33f, 1.f, {0, 0, 200, 40}, 12, 13, 1},
        {"no room at its scale: the rules above", "Play now please", 13, 0.5f, 0.9f,
         {0, 0, 58, 10}, kMinShrunkTextPx, kMinTextPx - 0.1f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->text = c.text;
        t->fontSize = c.font_size;
        TextLayout layout;
        LayOutTextIn(fonts, *t, c.box, c.scale, layout, c.most_scale);
        ASSERT_FALSE(layout.lines.empty());
        ASSERT_FALSE(layout.lines.front().pieces.empty());
        const float px = layout.lines.front().pieces.front().px;
        EXPECT_GE(px, c.least - 0.01f);
        EXPECT_LE(px, c.most + 0.01f);
        EXPECT_GE(layout.lines.size(), c.lines);
        EXPECT_LE(layout.widest, c.box.w() + 1);
        EXPECT_LE(InkHeight(layout), c.box.h() + 1);
    }
}

// The growth offered to texts: in a tall window every widget of a block is offered the whole
// (a panel as wide as the window grows less, its texts may take the rest); what spans the
// whole canvas, and any widget in a window of the canvas's shape, keeps its own scale.
TEST(GrowBlocksTest, TextsAreOfferedTheWholeGrowthInATallWindowOnly) {
    Screen s;
    auto* wide = s.Add<Image>("Dialog", s.canvas, {0, 210}, {1500, 300});
    wide->anchor = {0.5f, 0};
    Text* line = s.Caption(wide->object(), "Can you hear me?", 38);
    Image* fade = s.FullScreen("Fade", s.canvas, {0, 0, 0, 0.1f});
    Text* on_fade = s.Caption(fade->object(), "Loading", 30);
    for (ImVec2 display : {ImVec2{720, 1280}, ImVec2{390, 844}, ImVec2{1280, 720}}) {
        SCOPED_TRACE(std::to_string(display.x) + "x" + std::to_string(display.y));
        const CanvasFit fit = CanvasFit::For(display);
        const bool tall = display.y > display.x;
        for (const LaidOutWidget& e : LayOutWidgets(s.world, fit)) {
            if (e.widget == line) {
                if (tall) {
                    EXPECT_GT(e.grow, 1.05f);
                    EXPECT_LT(e.grow, MaxGrowth(fit) - 0.1f) << "as wide as the window";
                    EXPECT_NEAR(e.textScale, fit.scale * MaxGrowth(fit), 1e-4f);
                } else {
                    EXPECT_EQ(e.textScale, e.scale);
                }
            }
            if (e.widget == on_fade) {
                EXPECT_EQ(e.textScale, e.scale);
            }
        }
    }
}

// A text whose box is too low for a readable line is named with the size it is drawn at; the
// same text in a box with room passes.
TEST(LayoutCheck, ATextTooSmallToReadIsNamed) {
    Screen s;
    auto* low = s.Add<Image>("Low", s.canvas, {400, 400}, {400, 12});
    s.Caption(low->object(), "Fine print", 10);
    auto* room = s.Add<Image>("Room", s.canvas, {1200, 400}, {400, 60});
    s.Caption(room->object(), "Fine print", 10);
    const std::string faults = s.Faults({640, 360});
    EXPECT_NE(faults.find("640x360: text too small to read: Canvas/Low/Caption \"Fine print\" ["),
              std::string::npos)
        << faults;
    EXPECT_EQ(faults.find("Canvas/Room"), std::string::npos) << faults;
}

// In a window held upright a button must be large enough for a thumb; a mouse's landscape
// window lets the same button pass.
TEST(LayoutCheck, AButtonTooSmallToTouchInAPortraitWindowIsNamed) {
    Screen s;
    s.Add<Button>("Tiny", s.canvas, {300, 540}, {60, 40});
    s.Add<Button>("Big", s.canvas, {1200, 540}, {300, 200});
    const std::string portrait = s.Faults({720, 1280});
    EXPECT_NE(portrait.find("720x1280: control too small to touch: Canvas/Tiny ["), std::string::npos)
        << portrait;
    EXPECT_EQ(portrait.find("Canvas/Big"), std::string::npos) << portrait;
    EXPECT_EQ(s.Faults({1280, 720}), "");
    EXPECT_EQ(MinTouchTarget(CanvasFit::For({1280, 720})), 0.f);
    EXPECT_NEAR(MinTouchTarget(CanvasFit::For({720, 1280})), 720 * kMinTouchShare, 1e-3f);
}

TEST(LayoutSizes, ListsParseAndBadOnesAreRefused) {
    std::vector<WindowSize> sizes;
    ASSERT_TRUE(ParseWindowSizes("1280x720,640x360,720x1280", sizes));
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[2].width, 720);
    EXPECT_EQ(sizes[2].height, 1280);
    for (const char* bad : {"", "1280", "1280x720,", "10x10", "1280x720x", "1280x720,abc"})
        EXPECT_FALSE(ParseWindowSizes(bad, sizes)) << bad;
}

}  // namespace
}  // namespace cb::desktop
