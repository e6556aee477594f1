// The application's first scene "Splash", built in code: it makes the long-lived services,
// then shows the consent screen (first start) or the splash (consent stored). The splash's
// loading bar opens "MainMenu" once it is full; the consent controller asks for the app-open
// advert a second after the splash appears.

#include "content/first_scene.h"

#include "content/content.h"
#include "content/kit.h"
#include "content/menu_scene.h"
#include "foundation/loading_bar.h"
#include "menus/loading.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/ui/widgets.h"
#include "services/ads_consent_first_controller.h"

namespace cb {

namespace {

using namespace kit::anchors;
using namespace kit::palette;

constexpr const char kConsentText[] =
    "Cellbreak shows adverts to stay free. We and our advertising partners use your device's "
    "advertising identifier to choose and measure them.";
// The splash's bar: full in 2 s (0.1 x 5 per second), the app-open request comes at 1 s.
constexpr float kSplashSpeed = 5.f;

// One variant of the consent panel: the text, the tick box and the privacy link.
SceneObject* ConsentPanel(World& w, const char* name, SceneObject* canvas, bool ticked,
                          AdsConsentFirstController* consent) {
    SceneObject* panel = kit::Panel(w, name, canvas,
                                    {.anchor = kCentre,
                                     .size = {1200, 760},
                                     .color = kPanel,
                                     .shown = !ticked})
                             ->object();
    kit::Label(w, "Title", panel,
               {.text = "Your privacy",
                .anchor = kTop,
                .position = {0, -80},
                .size = {1000, 90},
                .fontSize = 60,
                .color = kGold});
    kit::Label(w, "Text", panel,
               {.text = kConsentText, .position = {0, 120}, .size = {1080, 160}, .fontSize = 30});
    Button* box = kit::UiButton(w, "TickBox", panel,
                                {.caption = ticked ? "[X] I agree" : "[  ] I agree",
                                 .position = {0, -40},
                                 .size = {420, 90},
                                 .face = kButtonGrey});
    box->onClick.Bind(consent, ticked ? "On_Untickbutton" : "On_tickbutton");
    Button* privacy = kit::UiButton(w, "PrivacyButton", panel,
                                    {.caption = "Privacy policy",
                                     .anchor = kBottom,
                                     .position = {-260, 90},
                                     .size = {380, 80}});
    privacy->onClick.Bind(consent, "PrivacyOpen");
    if (ticked) {
        Button* agree = kit::UiButton(w, "AgreeButton", panel,
                                      {.caption = "Agree",
                                       .anchor = kBottom,
                                       .position = {260, 90},
                                       .size = {380, 80},
                                       .face = kButtonGreen});
        agree->onClick.Bind(consent, "Okbutton");
    } else {
        kit::Label(w, "Hint", panel,
                   {.text = "Tick the box to go on",
                    .anchor = kBottom,
                    .position = {260, 90},
                    .size = {380, 80},
                    .fontSize = 28});
    }
    return panel;
}

// The splash: the title and a loading bar that opens the main menu when full.
SceneObject* Splash(World& w, SceneObject* canvas, AdsConsentFirstController* consent) {
    Image* screen = kit::Panel(w, "UserSplash", canvas,
                               {.anchor = kCentre,
                                .size = {kCanvasWidth, kCanvasHeight},
                                .color = Color{0.05f, 0.05f, 0.08f, 1},
                                .shown = false});
    SceneObject* o = screen->object();
    kit::Label(w, "Title", o,
               {.text = "CELLBREAK",
                .position = {0, 120},
                .size = {1200, 160},
                .fontSize = 110,
                .color = kGold});
    const kit::LoadingBarParts parts = kit::LoadingBar(w, o,
                                                       {.position = {0, 220},
                                                        .label = PercentText(0, Loading::kPercentTextSize),
                                                        .labelSize = {400, 60},
                                                        .fontSize = 36});
    auto* loading = o->AddComponent<Loading>();
    loading->SliderBar = parts.bar;
    loading->loadingText = parts.label;
    loading->GameScene = kMenuSceneName;
    loading->Loading_Time = kSplashSpeed;
    Button* withdraw = kit::UiButton(w, "WithdrawButton", o,
                                     {.caption = "Withdraw advertising consent",
                                      .anchor = kBottomRight,
                                      .position = {-300, 60},
                                      .size = {540, 70},
                                      .face = kButtonGrey});
    withdraw->onClick.Bind(consent, "On_withdraw");
    return o;
}

void BuildFirstScene(World& w, Scene& /*scene*/) {
    // The application opens this scene first, so the long-lived services are made here; a
    // later visit finds them and makes no copies.
    EnsureServicesObject(w);

    SceneObject* cam = kit::Empty(w, "Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = Color{0.03f, 0.03f, 0.05f, 1};

    SceneObject* canvas = kit::UiLayer(w, "ConsentCanvas");
    auto* consent =
        kit::Empty(w, "AdsConsentFirstController", canvas)->AddComponent<AdsConsentFirstController>();
    consent->consentad_untickpanel = ConsentPanel(w, "ConsentUntick", canvas, false, consent);
    consent->consenttad_tickpanel = ConsentPanel(w, "ConsentTick", canvas, true, consent);
    consent->UserSplash = Splash(w, canvas, consent);
}

}  // namespace

void RegisterFirstScene(World& world) { world.RegisterScene(kFirstSceneName, BuildFirstScene, 0.1f); }

}  // namespace cb
