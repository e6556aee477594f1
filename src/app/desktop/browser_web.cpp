#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <string>

#include "app/desktop/browser.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

// The page's side (web/shell.html, web/storage.js) keeps the data folder in IndexedDB and
// notes every write to it; these calls reach it.

namespace cb::desktop::browser {
namespace {

// Resolves at the next animation frame; a hidden page draws none, so there the loop goes on
// at a slow timer's pace instead, enough to hear of leaving the page and flush the progress.
EM_ASYNC_JS(void, cellbreak_wait_frame, (), {
    await new Promise(function(resume) {
        if (typeof document === 'undefined' || document.hidden) setTimeout(resume, 100);
        else requestAnimationFrame(function() { resume(); });
    });
});

EM_JS(void, cellbreak_after_frame, (), {
    if (!Module.cellbreakFrames) Module.cellbreakFirstFrame = performance.now();
    Module.cellbreakFrames = (Module.cellbreakFrames || 0) + 1;
    if (Module.cellbreakStorage && Module.cellbreakStorage.syncIfWritten)
        Module.cellbreakStorage.syncIfWritten();
});

// The world the page plays, for the page's own questions below (its tests ask them).
World* g_world = nullptr;
std::string g_answer;

}  // namespace

extern "C" {

// The active scene's name ("" before the first frame).
EMSCRIPTEN_KEEPALIVE const char* cellbreak_active_scene() {
    g_answer.clear();
    if (g_world && g_world->activeScene()) g_answer = g_world->activeScene()->name();
    return g_answer.c_str();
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
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2DShadow;\n";
}

void WaitForNextFrame() { cellbreak_wait_frame(); }

void AfterFrame(World& world) {
    g_world = &world;
    cellbreak_after_frame();
}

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
