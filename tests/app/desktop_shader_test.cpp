// The renderer's shader sources compile and link as GLSL ES 3.00, as the browser build takes
// them: every variant, on an OpenGL ES 3.0 context of Mesa's (under the test X server). The
// desktop dialect is compiled by every screenshot test already.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/desktop/gl.h"
#include "app/desktop/shaders.h"

namespace cb::desktop {
namespace {

// What the browser build puts in front of each source (its prelude, browser_web.cpp).
constexpr const char* kEsPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2DShadow;\n";

// Compiles one stage and returns the driver's log, or "" when it compiled. The shader's name goes
// out through the reference even on failure, so the caller has to delete it either way.
std::string CompileLog(GLenum type, const std::string& text, GLuint& shader) {
    shader = glCreateShader(type);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return "";
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    return log;
}

// "" when the pair links.
std::string Build(const std::string& defines, const char* vs, const char* fs) {
    GLuint v = 0, f = 0;
    // The prelude comes first because GLSL allows only comments and white space before #version.
    // The defines follow it, so they are in force for the whole source.
    std::string error = CompileLog(GL_VERTEX_SHADER, kEsPrelude + defines + vs, v);
    // Runs only if the vertex stage compiled. Otherwise f stays 0, the link is skipped too, and
    // the first error is the one returned.
    if (error.empty()) error = CompileLog(GL_FRAGMENT_SHADER, kEsPrelude + defines + fs, f);
    if (error.empty()) {
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(p, sizeof log, nullptr, log);
            error = std::string("link: ") + log;
        }
        glDeleteProgram(p);
    }
    // A shader still attached to a program is only marked for deletion, so the program goes first
    // and these calls then free both. A name still 0 was never created.
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return error;
}

TEST(DesktopShaders, EveryVariantCompilesAsGlslEs300) {
    const char* dir = std::getenv("CELLBREAK_TEST_XSERVER");
    int number = -1;
    // If the file can't be opened, the read leaves the number at -1, which leads to the skip below
    // just as an unset variable does.
    if (dir && *dir) std::ifstream(std::string(dir) + "/display") >> number;
    if (number < 0) GTEST_SKIP() << "no test X server (run under ctest)";
    // The environment has to be in place before SDL_Init, which picks the video driver and
    // connects to the display. A file holding 99 gives ":99"; the final 1 replaces a value already
    // set.
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    setenv("XAUTHORITY", (std::string(dir) + "/Xauthority").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window =
        SDL_CreateWindow("shaders", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window) << SDL_GetError();
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        SDL_DestroyWindow(window);
        SDL_Quit();
        GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << SDL_GetError();
    }
    SDL_GL_MakeCurrent(window, gl);

    EXPECT_EQ(Build("", shaders::kDepthVertex, shaders::kDepthFragment), "") << "depth";
    // Unlit contributes one variant and lit 2 * 8 * 2 * 3 = 96, so 97 scene pairs are built.
    for (bool lit : {false, true})
        for (bool blend : {false, true})
            for (unsigned mask = 0; mask < 8; ++mask)
                for (int dirs : {0, 2})
                    for (int locals : {0, 1, shaders::kMaxLocalLights}) {
                        // Without lighting only the all-off combination is built; the other 95
                        // unlit ones are passed over.
                        if (!lit && (blend || mask || dirs || locals)) continue;
                        const std::string defines =
                            shaders::SceneDefines(lit, blend, mask, dirs, locals);
                        // Puts the defines into a failure's message, so the broken variant can be
                        // told from the rest while the loop carries on.
                        SCOPED_TRACE(defines);
                        EXPECT_EQ(Build(defines, shaders::kSceneVertex, shaders::kSceneFragment),
                                  "");
                    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
}  // namespace cb::desktop
