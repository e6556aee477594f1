// The layout check on small hand-made screens: each kind of fault it must find, and the
// screens it must pass (a control under a cover, a caption inside its button, a text that
// fits). Also the view's canvas fit it shares with the drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <string>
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
        EXPECT_NEAR(m.y0, centred.y0, 0.5f) << "a centred panel stays in the middle";
        const PxRect ok = PlaceOf(*inside, fit);
        EXPECT_NEAR(ok.y0 - m.y0, fit.ToPx(inside->ScreenRect()).y0 - centred.y0, 0.5f)
            << "a panel's child moves with it";
        const PxRect back = PlaceOf(*corner, fit);
        EXPECT_NEAR(back.x0, 20 * fit.scale, 0.5f) << "the full-screen panel's child to its edge";
        EXPECT_NEAR(back.y0, fit.helperStrip + 10 * fit.scale, 0.5f);
        if (spare_y < 1 && spare_x < 1) continue;
        // The laid-out widgets are those places, and say how far each moved.
        for (const LaidOutWidget& e : LayOutWidgets(s.world, fit)) {
            const PxRect want = PlaceOf(*e.widget, fit);
            EXPECT_NEAR(e.rect.y0, want.y0, 0.5f) << e.widget->object()->Path();
            EXPECT_NEAR(e.rect.y0 - e.shift.y, fit.ToPx(e.widget->ScreenRect()).y0, 0.5f);
        }
    }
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
