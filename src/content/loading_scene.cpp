// The loading screen "LoadScene": a full-screen bar that serves two loaders. The dig mode loads
// "LoadScene" with no request: its Loading behaviour, in scene mode, loads the dig scene in the
// background and lets it in once the load is nearly done and the bar is full (about 8.3 s at
// the default speed, however fast the dig scene loads). The horror kit names the scene it wants
// in "SceneName" first: then the kit's SceneLoader reads that request (the key keeps it) and
// loads the named scene, and the dig loader is not built at all, so neither acts on the
// other's load. The dig menu's Play marks its load (DigLoadRequest), so a kit request still
// stored is no stand-in for the cell.

#include <string>
#include <utility>

#include "content/dig_scene.h"
#include "content/kit.h"
#include "content/menu_scene.h"
#include "foundation/loading_bar.h"
#include "foundation/pref_keys.h"
#include "horror/scene_loader.h"
#include "menus/loading.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using namespace kit::anchors;
using namespace kit::palette;

// Shown under the bar while the cell is made ready.
constexpr const char kTip[] =
    "Tip: put the tool back under the bed and cover the hole before the guard looks in.";

void BuildLoadScene(World& w, Scene& /*scene*/) {
    SceneObject* cam = kit::Empty(w, "Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = Color{0.03f, 0.03f, 0.05f, 1};

    SceneObject* layer = kit::UiLayer(w, "LoadingCanvas");
    Image* screen = kit::Panel(w, "Background", layer,
                               {.anchor = kCentre,
                                .size = {kCanvasWidth, kCanvasHeight},
                                .color = Color{0.05f, 0.05f, 0.08f, 1}});
    SceneObject* o = screen->object();
    kit::Label(w, "Title", o,
               {.text = "CELLBREAK",
                .anchor = kCentre,
                .position = {0, 380},
                .size = {1000, 120},
                .fontSize = 84,
                .color = kGold});
    const kit::LoadingBarParts parts = kit::LoadingBar(w, o,
                                                       {.position = {0, 220},
                                                        .size = {1190, 36},
                                                        .label = PercentText(0, Loading::kPercentTextSize)});
    Image* bar = parts.bar;
    Text* percent = parts.label;
    kit::Label(
        w, "Tip", o,
        {.text = kTip, .anchor = kBottom, .position = {0, 70}, .size = {1600, 50}, .fontSize = 28});

    const bool dig_asked = std::exchange(w.Context<DigLoadRequest>().pending, false);
    if (!dig_asked && !w.prefs().GetString(keys::SceneName, "").empty()) {
        // The horror kit's request: its loader fills the bar with the load's progress.
        percent->text.clear();
        auto* kitLoader = o->AddComponent<SceneLoader>();
        kitLoader->mainMenuSceneName = kMenuSceneName;
        kitLoader->loadingBar = bar;
        return;
    }
    auto* loading = o->AddComponent<Loading>();
    loading->SliderBar = bar;
    loading->loadingText = percent;
    loading->loading = o;
    loading->GameScene = kDigSceneName;
    loading->isScene = true;
}

}  // namespace

void RegisterLoadingScene(World& world) {
    world.RegisterScene(
        kLoadSceneName, [](World& w, Scene& s) { BuildLoadScene(w, s); }, 0.2f);
}

}  // namespace cb
