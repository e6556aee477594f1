#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "app/desktop/browser.h"
#include "app/desktop/desktop.h"
#include "app/desktop/options_window.h"
#include "app/desktop/ui_layout.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/remote_config_client.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

// The page's side (web/shell.html, web/storage.js) keeps the data folder in IndexedDB and
// notes every write to it; these calls reach it.

namespace cb::desktop::browser {
namespace {

EM_JS(void, cellbreak_after_frame_sync, (), {
    if (Module.cellbreakStorage && Module.cellbreakStorage.syncIfWritten)
        Module.cellbreakStorage.syncIfWritten();
});

EM_JS(void, cellbreak_after_frame, (), {
    if (!Module.cellbreakFrames) Module.cellbreakFirstFrame = performance.now();
    Module.cellbreakFrames = (Module.cellbreakFrames || 0) + 1;
    if (Module.cellbreakStorage && Module.cellbreakStorage.syncIfWritten)
        Module.cellbreakStorage.syncIfWritten();
});

// A coarse pointer and no fine one: a finger is all the player has.
EM_JS(int, cellbreak_touch_first, (), {
    if (!window.matchMedia) return 0;
    return matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches
               ? 1 : 0;
});

// The world the page plays, for the page's own questions below (its tests ask them).
World* g_world = nullptr;
std::string g_answer;

// One remote-configuration fetch the page's test asks for, through the page's transport.
struct FetchProbe {
    std::unique_ptr<RemoteConfigClient> client;
    std::string outcome;
};
FetchProbe g_fetch;
bool g_options_open = false;

}  // namespace

extern "C" {

// The active scene's name ("" before the first frame).
EMSCRIPTEN_KEEPALIVE const char* cellbreak_active_scene() {
    g_answer.clear();
    if (g_world && g_world->activeScene()) g_answer = g_world->activeScene()->name();
    return g_answer.c_str();
}

// The page is being hidden or left (another tab, the phone's home button, a reload): what the
// game holds goes to the store and the store to the browser's storage now, as a desktop
// window losing focus flushes, since a hidden page may draw no further frame.
EMSCRIPTEN_KEEPALIVE void cellbreak_page_hidden() {
    if (g_world) g_world->prefs().Flush();
    cellbreak_after_frame_sync();
}

// A stored value as text ("" when the key is absent).
EMSCRIPTEN_KEEPALIVE const char* cellbreak_pref(const char* key) {
    g_answer.clear();
    if (!g_world || !key) return g_answer.c_str();
    PrefStore& prefs = g_world->prefs();
    switch (prefs.TypeOf(key)) {
        case PrefStore::ValueType::Int:
            g_answer = std::to_string(prefs.GetInt(key));
            break;
        case PrefStore::ValueType::Float:
            g_answer = std::to_string(prefs.GetFloat(key));
            break;
        case PrefStore::ValueType::String:
            g_answer = prefs.GetString(key);
            break;
        case PrefStore::ValueType::None:
            break;
    }
    return g_answer.c_str();
}

// Where the widget at `path` (as a script's click names it, or a bare object name) is drawn
// now, as "x y width height" in the page's CSS pixels; "" when it is not drawn or a cover
// lies over it.
EMSCRIPTEN_KEEPALIVE const char* cellbreak_widget_rect(const char* path) {
    g_answer.clear();
    if (!g_world || !path || !ImGui::GetCurrentContext()) return g_answer.c_str();
    SceneObject* target = g_world->FindPath(path);
    if (!target) target = g_world->Find(path);  // a bare name
    if (!target) return g_answer.c_str();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const CanvasFit fit = FitFor(display, *g_world);  // beside the advert strips, as drawn
    const std::vector<LaidOutWidget> widgets = LayOutWidgets(*g_world, fit);
    const int cover = TopCover(widgets, fit);
    for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
        const LaidOutWidget& w = widgets[static_cast<size_t>(i)];
        if (w.widget->object() != target || !w.widget->visible()) continue;
        if (i < cover) break;  // under a cover (a countdown, a fade): it takes no touch now
        char text[128];
        std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", w.rect.x0, w.rect.y0, w.rect.w(),
                      w.rect.h());
        g_answer = text;
        break;
    }
    return g_answer.c_str();
}

// The view's options launcher as "open O launcher x y width height" in CSS pixels (the
// launcher's rectangle absent while it is not offered or the window is open).
EMSCRIPTEN_KEEPALIVE const char* cellbreak_options() {
    g_answer = std::string("open ") + (g_options_open ? "1" : "0") + " launcher";
    // Under a full-screen advert the options wait with the rest of the view.
    if (!g_world || !ImGui::GetCurrentContext() || g_options_open ||
        !OptionsWindow::Offered(*g_world) || FullScreenAdvertUp(*g_world))
        return g_answer.c_str();
    const PxRect r = HelpersFor(FitFor(ImGui::GetIO().DisplaySize, *g_world)).options;
    char text[96];
    std::snprintf(text, sizeof text, " %.1f %.1f %.1f %.1f", r.x0, r.y0, r.w(), r.h());
    g_answer += text;
    return g_answer.c_str();
}

// "1" while a full-screen advert of either simulated network covers the page, else "0".
EMSCRIPTEN_KEEPALIVE const char* cellbreak_advert_shown() {
    int on_screen = 0;
    if (g_world) g_world->ads().ForEach([&](SimulatedAdNetwork& n) { on_screen += n.onScreen() != 0; });
    g_answer = on_screen > 0 ? "1" : "0";
    return g_answer.c_str();
}

// Starts one remote-configuration fetch of `url` (no cache, no bundled defaults, nothing
// logged), for the page's test of the browser's transport.
EMSCRIPTEN_KEEPALIVE void cellbreak_fetch_probe(const char* url) {
    RemoteConfigOptions options;
    options.url = url ? url : "";
    options.timeoutMs = 3000;
    g_fetch.outcome.clear();
    g_fetch.client = std::make_unique<RemoteConfigClient>(options, nullptr);
    g_fetch.client->SetFetchHandler([](const RemoteConfigResponse& r) {
        g_fetch.outcome = "origin " + std::to_string(r.requestOrigin) + " failure " +
                          std::to_string(static_cast<int>(r.failure)) + " keys " +
                          std::to_string(r.KeyCount());
    });
    g_fetch.client->Fetch();
}

// The probe's outcome, "origin O failure F keys N" once it has come, else "".
EMSCRIPTEN_KEEPALIVE const char* cellbreak_fetch_outcome() {
    if (g_fetch.client) g_fetch.client->Poll();
    return g_fetch.outcome.c_str();
}

// The player's position as "x y z" ("" without a player in the loaded scenes).
EMSCRIPTEN_KEEPALIVE const char* cellbreak_player_position() {
    g_answer.clear();
    if (!g_world) return g_answer.c_str();
    if (SceneObject* player = g_world->FindWithTag("Player")) {
        const Vec3 p = player->position();
        char text[96];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f", p.x, p.y, p.z);
        g_answer = text;
    }
    return g_answer.c_str();
}

}  // extern "C"

std::string_view ShaderPrelude() {
    // GLSL ES gives these sampler types no default precision.
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler3D;\n"
           "precision highp sampler2DShadow;\n"
           "precision highp sampler2DArray;\n"
           "precision highp sampler2DArrayShadow;\n"
           "precision highp samplerCubeShadow;\n";
}

int RunInPage(World& world, const DesktopOptions& options) {
    g_world = &world;
    // The session lives as long as the page.
    auto* session = new DesktopSession(world, options);
    if (const int status = session->Open(); status != 0) {
        delete session;
        // Said on the page; and no headless run in its place (the page would show nothing).
        std::cerr << "cellbreak: error: the game stopped: it could not start in this page "
                     "(WebGL 2 is needed)\n";
        return status == kDesktopUnavailable ? 1 : status;
    }
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* s = static_cast<DesktopSession*>(arg);
            // Nothing above the loop would catch: what escapes a frame is said, and the page
            // stops instead of going on from a broken state.
            try {
                if (!s->Frame()) return;
            } catch (const std::exception& e) {
                std::cerr << "cellbreak: error: the game stopped: " << e.what() << "\n";
            }
            s->Close();
            emscripten_cancel_main_loop();
        },
        session, 0, /*simulate_infinite_loop=*/1);
    return 0;  // not reached: the call above leaves main, whose frame the loop keeps
}

void AfterFrame(World& world) {
    g_world = &world;
    cellbreak_after_frame();
}

bool TouchFirst() { return cellbreak_touch_first() != 0; }

void NoteOptionsOpen(bool open) { g_options_open = open; }

bool PageSize(int& width, int& height) {
    double w = 0, h = 0;
    if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w < 1 ||
        h < 1)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace cb::desktop::browser
