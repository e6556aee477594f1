// The desktop view's screenshot mode, run for real: the cellbreak executable on an Xvfb
// server with Mesa's software OpenGL renders a scene and writes a PNG, which is read back and
// looked at. Skipped (never failed) where Xvfb is not installed.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/desktop.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/terrain/terrain.h"
#include "app/desktop/screenshot.h"
#include "app/desktop/ui_layout.h"
#include "app/scenario.h"
#include "content/content.h"
#include "dig/collectable_objects.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/renderers.h"
#include "platform/fx/target_indicator.h"
#include "platform/ui/widgets.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// The X server the screenshot tests draw on. Under ctest it is the one the "xserver" fixture
// runs for the whole app label (CELLBREAK_TEST_XSERVER names its folder); a test program
// started by hand starts one of its own when a test first needs it.
class TestXServer {
public:
    // ":N" of a server that takes connections; empty, with the reason, when there is none.
    static std::string Display(std::string& error) {
        if (dir_.empty()) {
            if (const char* dir = std::getenv("CELLBREAK_TEST_XSERVER"); dir && *dir) {
                dir_ = dir;
            } else {
                dir_ = fs::path(::testing::TempDir()) /
                       ("cellbreak-xserver-" + std::to_string(::getpid()));
                own_ = true;
                std::system(Command("start").c_str());  // a failure shows below, and its output
            }
        }
        const std::string where = own_ ? "tests/support/test-xserver start " + dir_.string()
                                       : "the ctest fixture xserver.start";
        int number = -1;
        std::ifstream(dir_ / "display") >> number;
        if (number < 0) {
            error = "the X server did not start: no display in " + (dir_ / "display").string() +
                    " (see the output of " + where + ")";
            return "";
        }
        // Accepting a connection is what the game needs of it.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", number);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        bool up = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (!up) {
            error = "the X server on :" + std::to_string(number) + " does not take connections (" +
                    std::strerror(err) + "; see " + (dir_ / "log").string() + ")";
            return "";
        }
        return ":" + std::to_string(number);
    }
    static fs::path Authority() { return dir_ / "Xauthority"; }
    // Stops a server of this program's own.
    static void Release() {
        if (!own_) return;
        std::system(Command("stop").c_str());
        std::error_code ec;
        fs::remove_all(dir_, ec);
        dir_.clear();
        own_ = false;
    }

private:
    static std::string Command(const char* what) {
        return "'" CELLBREAK_SOURCE_DIR "/tests/support/test-xserver' " + std::string(what) +
               " '" + dir_.string() + "'";
    }
    static inline fs::path dir_;
    static inline bool own_ = false;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    struct Px {
        int r, g, b;
    };
    [[nodiscard]] Px At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

bool Load(const fs::path& path, Picture& out) {
    int comp = 0;
    unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &comp, 3);
    if (!data) return false;
    out.rgb.assign(data, data + static_cast<size_t>(out.width) * out.height * 3);
    stbi_image_free(data);
    return true;
}

// Distinct colours (5 bits a channel, so shading noise does not count) and the share of the
// most common one, over a region.
struct ColourStats {
    size_t distinct = 0;
    double topShare = 0;
};
ColourStats Stats(const Picture& p, int x0, int y0, int x1, int y1) {
    std::map<int, size_t> counts;
    size_t total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Picture::Px c = p.At(x, y);
            ++counts[(c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)];
            ++total;
        }
    size_t top = 0;
    for (const auto& [key, n] : counts) top = std::max(top, n);
    return {counts.size(), total ? static_cast<double>(top) / total : 1.0};
}

// Brightness (0..255, the channels' mean) over a region: its mean, its spread, and how much
// it changes from a pixel to the next but `stride` along the rows (texture rather than a
// smooth ramp).
struct Brightness {
    double mean = 0, spread = 0, step = 0;
    double clear = 0;  // the share of pixels bright enough to make out (40 of 255)
};
// `stride`: the pixels compared for the step, this far apart.
Brightness Measure(const Picture& p, int x0, int y0, int x1, int y1, int stride = 1) {
    auto lum = [&](int x, int y) {
        Picture::Px c = p.At(x, y);
        return (c.r + c.g + c.b) / 3.0;
    };
    double sum = 0, sq = 0, steps = 0, clear = 0;
    size_t n = 0, m = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = lum(x, y);
            sum += v;
            sq += v * v;
            ++n;
            if (v >= 40) clear += 1;
            if (x + stride < x1) {
                steps += std::abs(lum(x + stride, y) - v);
                ++m;
            }
        }
    Brightness b;
    if (!n) return b;
    b.mean = sum / static_cast<double>(n);
    b.spread = std::sqrt(std::max(sq / static_cast<double>(n) - b.mean * b.mean, 0.0));
    b.step = m ? steps / static_cast<double>(m) : 0;
    b.clear = clear / static_cast<double>(n);
    return b;
}

class DesktopScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("cellbreak-shot-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    static void TearDownTestSuite() { TestXServer::Release(); }

    // The test X server for Run(), or a fatal failure that says why there is none: a setup
    // error, not a fault of the game.
    void UseXServer() {
        std::string error;
        display_ = TestXServer::Display(error);
        ASSERT_FALSE(display_.empty()) << "setup error: " << error;
    }

    // Runs cellbreak, on the test X server after UseXServer(), else with no display at all;
    // returns its exit status. Its output is kept in `log_`.
    // `environment` (settings for env; without the X server it may start with `-u NAME`) is
    // added last.
    int Run(const std::string& args, const std::string& environment = "") {
        std::string cmd = "env -u WAYLAND_DISPLAY -u DISPLAY ";
        if (!display_.empty()) {
            // X11 only: SDL must not fall back to drawing without the server. The software
            // GL driver keeps a few allocations to the end of the process; a sanitizer build
            // must not count those as the game's leaks.
            cmd += "DISPLAY=" + display_ + " XAUTHORITY='" + TestXServer::Authority().string() +
                   "' SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 ";
        }
        if (!environment.empty()) cmd += environment + " ";
        cmd += "'" CELLBREAK_BIN_DIR "/cellbreak' " + args + " --mute --fresh --data-dir '" +
               (dir_ / "data").string() + "' > '" + (dir_ / "log.txt").string() + "' 2>&1";
        int status = std::system(cmd.c_str());
        std::ifstream in(dir_ / "log.txt");
        std::stringstream text;
        text << in.rdbuf();
        log_ = text.str();
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (!display_.empty() && code == cb::kDesktopUnavailable)
            ADD_FAILURE() << "setup error: no window on the test X server " << display_ << ":\n"
                          << log_;
        return code;
    }

    std::string Shot(const std::string& scene, const fs::path& file, int frames) {
        return "--screenshot '" + file.string() + "' --frames " + std::to_string(frames) +
               " --scene " + scene;
    }

    fs::path dir_;
    std::string display_;
    std::string log_;
};

TEST_F(DesktopScreenshot, DigSceneIsDrawnNotBlank) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const fs::path file = dir_ / "dig.png";
    ASSERT_EQ(Run(Shot("GamePlayPrionDig", file, 30)), 0) << log_;
    Picture p;
    ASSERT_TRUE(Load(file, p)) << "not a readable PNG";
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);

    ColourStats all = Stats(p, 0, 0, p.width, p.height);
    EXPECT_GE(all.distinct, 40u) << "too few colours for a lit scene with its interface";
    EXPECT_LT(all.topShare, 0.5) << "one colour covers half the picture";
    // The middle of the picture, away from the interface: the cell itself, shaded walls
    // and floor, not a cleared background.
    ColourStats middle = Stats(p, p.width / 3, p.height / 3, 2 * p.width / 3, 2 * p.height / 3);
    EXPECT_GE(middle.distinct, 10u);
    EXPECT_LT(middle.topShare, 0.9);
}

// Where a widget of a scene is, as shares of the window (x right, y down): the reference
// canvas is stretched to the window, so the shares are the same at every size.
struct Spot {
    bool found = false;
    struct At {
        int w, h;
        cb::desktop::PxRect rect;
    };
    std::vector<At> places;  // where the view draws it, in each window asked for
    [[nodiscard]] cb::desktop::PxRect In(int w, int h) const {
        for (const At& a : places)
            if (a.w == w && a.h == h) return a.rect;
        ADD_FAILURE() << "no place at " << w << "x" << h;
        return {};
    }
};
// After the script has played (in this process: the widget's place, not its picture), laid
// out with the screen around it (its block grows where the window has room) at each size.
Spot WidgetRect(const std::string& script, const std::string& name,
                std::initializer_list<std::pair<int, int>> sizes) {
    cb::World world;
    cb::RegisterContent(world);
    std::ostringstream out;
    cb::ScenarioRunner runner(world, out);
    if (runner.RunScript(script).exitCode != 0) return {};
    // The shown widget of that name (a behaviour's object may share it).
    const cb::Widget* w = nullptr;
    for (cb::SceneObject* o : world.objects())
        if (o && !w && o->name() == name && o->activeInHierarchy()) w = o->GetComponent<cb::Widget>();
    if (!w) return {};
    Spot spot{true, {}};
    for (auto [width, height] : sizes)
        spot.places.push_back(
            {width, height,
             cb::desktop::PlaceOf(*w, cb::desktop::CanvasFit::For({static_cast<float>(width),
                                                                   static_cast<float>(height)}))});
    return spot;
}

TEST_F(DesktopScreenshot, TheInterfaceScalesWithTheWindow) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    // A widget of each scene whose face the picture must show at its place, after a script.
    struct Case {
        const char* what;
        std::string script;
        const char* widget;
        bool (*looks_right)(Picture::Px);
    };
    std::string kit_lives;
    {
        std::ifstream in(CELLBREAK_SOURCE_DIR "/tests/scenarios/horror-kit-lives.scn");
        std::ostringstream text;
        text << in.rdbuf();
        kit_lives = text.str();
        ASSERT_FALSE(kit_lives.empty());
    }
    const Case cases[] = {
        // The bag icon: its brown body.
        {"dig", "load GamePlayPrionDig\nwait 0.2\n", "BagIcon",
         [](Picture::Px c) { return c.r > c.b + 40 && c.r > 100; }},
        // The green play button.
        {"menu", "load MainMenu\nwait 0.2\n", "Playbtn",
         [](Picture::Px c) { return c.g > c.r + 40 && c.g > c.b + 40; }},
        // A horror level's glimpse in the corner: a pale face out of the dark.
        {"horror", "pref Currentlevel int 5\nload GamePlay_Horror\nwait 2\n", "HorrorImage",
         [](Picture::Px c) { return c.r + c.g + c.b > 90; }},
        // The block's game over, after its fade to black: its grey "Menu" button shows.
        {"kit-game-over", kit_lives, "Exit",
         [](Picture::Px c) { return c.r > 60 && c.r < 120 && c.b > c.r + 6; }},
        // A story level's opening dialogue: its green OK, not the touch strip or the stick.
        {"horror-dialogue", "load GamePlay_Horror\nwait 6\nexpect active Dialog/okBt true\n",
         "okBt", [](Picture::Px c) { return c.g > c.r + 40 && c.g > c.b + 40; }},
    };
    struct Size {
        int w, h;
    };
    for (const Case& c : cases) {
        const Spot spot = WidgetRect(c.script, c.widget, {{1280, 720}, {800, 600}, {720, 1280}});
        ASSERT_TRUE(spot.found) << c.what << " has no widget " << c.widget;
        const fs::path script = dir_ / (std::string(c.what) + ".scn");
        std::ofstream(script) << c.script;
        for (Size size : {Size{1280, 720}, Size{800, 600}, Size{720, 1280}}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size.w) + "x" +
                         std::to_string(size.h));
            const fs::path file = dir_ / (std::string(c.what) + std::to_string(size.w) + ".png");
            // A few frames: the view's own windows take their size in the first.
            ASSERT_EQ(Run("--headless --script '" + script.string() + "' --screenshot '" +
                          file.string() + "' --frames 3 --size " + std::to_string(size.w) + "x" +
                          std::to_string(size.h)),
                      0)
                << log_;
            Picture p;
            ASSERT_TRUE(Load(file, p));
            EXPECT_EQ(p.width, size.w);
            EXPECT_EQ(p.height, size.h);
            EXPECT_GE(Stats(p, 0, 0, p.width, p.height).distinct, 20u) << "a blank picture";
            // A grid over the middle of the widget's place (a caption or an icon's detail
            // may cover some of it): most of it shows the widget's face.
            int right = 0, total = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j) {
                    const float u = 0.3f + 0.1f * i, v = 0.3f + 0.1f * j;
                    const cb::desktop::PxRect r = spot.In(p.width, p.height);
                    const int x = static_cast<int>(r.x0 + r.w() * u);
                    const int y = static_cast<int>(r.y0 + r.h() * v);
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < p.width && y < p.height);
                    ++total;
                    if (c.looks_right(p.At(x, y))) ++right;
                }
            EXPECT_GE(right * 2, total) << c.widget << ": " << right << " of " << total
                                        << " points show it";
        }
    }
}

// On a phone held upright the main menu's button column grows into the tall window: the
// Play button's green face, measured in the picture, is drawn where its widget is laid out,
// well larger than the canvas's scale alone would make it and large enough for a thumb.
TEST_F(DesktopScreenshot, APortraitMenuDrawsThumbSizedButtons) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const std::string text = "load MainMenu\nwait 0.2\n";
    constexpr int kW = 720, kH = 1280;
    const Spot spot = WidgetRect(text, "Playbtn", {{kW, kH}});
    ASSERT_TRUE(spot.found);
    const fs::path script = dir_ / "portrait-menu.scn";
    std::ofstream(script) << text;
    const fs::path file = dir_ / "portrait-menu.png";
    ASSERT_EQ(Run("--headless --script '" + script.string() + "' --screenshot '" + file.string() +
                  "' --frames 3 --size 720x1280"),
              0)
        << log_;
    Picture p;
    ASSERT_TRUE(Load(file, p));
    auto green = [&](int x, int y) {
        const Picture::Px c = p.At(x, y);
        return c.g > c.r + 40 && c.g > c.b + 40;
    };
    // A column and a row through the face, clear of its caption.
    const cb::desktop::PxRect r = spot.In(kW, kH);
    const int x = static_cast<int>(r.x0 + r.w() * 0.12f);
    const int y = static_cast<int>(r.y0 + r.h() * 0.2f);
    ASSERT_TRUE(green(x, y)) << "no green face at " << x << "," << y;
    int top = y, bottom = y, left = x, right = x;
    while (top > 0 && green(x, top - 1)) --top;
    while (bottom + 1 < p.height && green(x, bottom + 1)) ++bottom;
    while (left > 0 && green(left - 1, y)) --left;
    while (right + 1 < p.width && green(right + 1, y)) ++right;
    const float tall = static_cast<float>(bottom - top + 1);
    const float wide = static_cast<float>(right - left + 1);
    EXPECT_NEAR(tall, r.h(), 3) << "drawn where it is laid out";
    EXPECT_NEAR(wide, r.w(), 3);
    const cb::desktop::CanvasFit fit = cb::desktop::CanvasFit::For({kW, kH});
    EXPECT_GE(tall, 110 * fit.scale * 1.5f) << "it did not grow into the room";
    EXPECT_GE(tall, cb::desktop::MinTouchTarget(fit));
}

// The horror loading bar shows how far the load has come: early on, its start is filled and
// most of it is not (a picture over the bar once made it read full from the first frame).
TEST_F(DesktopScreenshot, TheHorrorLoadingBarShowsItsProgress) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const std::string text = "load MainMenu_Horror\nwait 1\nclick Play\nwait 0.2\n";
    const Spot spot = WidgetRect(text, "loadingSlider", {{1280, 720}});
    ASSERT_TRUE(spot.found);
    const fs::path script = dir_ / "hloading.scn";
    std::ofstream(script) << text;
    const fs::path file = dir_ / "hloading.png";
    ASSERT_EQ(Run("--headless --script '" + script.string() + "' --screenshot '" + file.string() +
                  "' --frames 1 --size 1280x720"),
              0)
        << log_;
    Picture p;
    ASSERT_TRUE(Load(file, p));
    const cb::desktop::PxRect r = spot.In(p.width, p.height);
    const int y = static_cast<int>((r.y0 + r.y1) * 0.5f);
    const Picture::Px filled = p.At(static_cast<int>(r.x0 + r.w() * 0.06f), y);
    const Picture::Px rest = p.At(static_cast<int>(r.x0 + r.w() * 0.8f), y);
    const auto sum = [](Picture::Px c) { return c.r + c.g + c.b; };
    EXPECT_GT(sum(filled), sum(rest) + 60) << "the bar reads the same at its start and near its end";
}

TEST_F(DesktopScreenshot, PreviewShapesAppearWhereTheSceneHasThem) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const fs::path file = dir_ / "preview.png";
    ASSERT_EQ(Run(Shot("DesktopPreview", file, 5)), 0) << log_;
    Picture p;
    ASSERT_TRUE(Load(file, p));
    ASSERT_EQ(p.width, 1280);
    // The camera looks at the red box: red just below the middle, sky above the horizon,
    // the green terrain below on the right, where no interface is.
    Picture::Px box = p.At(620, 410);
    EXPECT_GT(box.r, 140);
    EXPECT_LT(box.g, 90);
    EXPECT_LT(box.b, 90);
    Picture::Px sky = p.At(640, 200);
    EXPECT_GT(sky.b, sky.r + 40);
    Picture::Px ground = p.At(900, 560);
    EXPECT_GT(ground.g, ground.b);
    EXPECT_GT(ground.g, ground.r);
    // The interface over it: the panel's fill bar at the top left is drawn.
    ColourStats panel = Stats(p, 20, 20, 390, 170);
    EXPECT_GE(panel.distinct, 4u);
}

TEST_F(DesktopScreenshot, AfterAScriptThePictureIsOfTheStateItLeft) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const fs::path script = dir_ / "pause.scn";
    std::ofstream(script) << "load GamePlayPrionDig\nwait 0.5\nclick Playercontrol/PauseButton\n"
                             "expect active GameCanvas/PausePanel true\n";
    const fs::path file = dir_ / "paused.png";
    ASSERT_EQ(Run("--headless --script '" + script.string() + "' --screenshot '" + file.string() +
                  "'"),
              0)
        << log_;
    EXPECT_NE(log_.find("pause.scn: passed, 1 expectation met"), std::string::npos) << log_;
    EXPECT_NE(log_.find(", 1 frame)"), std::string::npos) << log_;  // the state left, not more play
    Picture p;
    ASSERT_TRUE(Load(file, p)) << "not a readable PNG";
    EXPECT_EQ(p.width, 1280);
    EXPECT_GE(Stats(p, 0, 0, p.width, p.height).distinct, 20u) << "a blank picture";
}

TEST_F(DesktopScreenshot, UnwritablePathFailsAndLeavesNoFile) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    // A folder that is there but takes no new file, whoever runs the test.
    const fs::path file = "/proc/cellbreak-shot.png";
    const int status = Run(Shot("DesktopPreview", file, 1));
    // Failed for the reason under test, not for want of a display.
    ASSERT_NE(log_.find("cannot write " + file.string()), std::string::npos) << log_;
    EXPECT_EQ(status, 1) << log_;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
}

// A session without a runtime folder (a Wayland name inherited, no XDG_RUNTIME_DIR, no X
// display): the picture is drawn in memory without a stray error from a Wayland that cannot
// connect.
TEST_F(DesktopScreenshot, NoRuntimeFolderLeavesNoStrayErrors) {
    const fs::path file = dir_ / "shot.png";
    const int status = Run(Shot("MainMenu", file, 1), "-u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-0");
    if (status == cb::kDesktopUnavailable) GTEST_SKIP() << "no offscreen GL here:\n" << log_;
    ASSERT_EQ(status, 0) << log_;
    EXPECT_EQ(log_.find("XDG_RUNTIME_DIR"), std::string::npos) << log_;
    EXPECT_TRUE(fs::exists(file));
}

// A folder that is not there is refused before any frame is rendered (no display needed).
TEST_F(DesktopScreenshot, MissingFolderIsRefusedBeforeRendering) {
    const fs::path file = dir_ / "missing-folder" / "shot.png";
    const int status = Run(Shot("DesktopPreview", file, 1000));
    EXPECT_EQ(status, 2) << log_;
    EXPECT_NE(log_.find("there is no folder " + (dir_ / "missing-folder").string()),
              std::string::npos)
        << log_;
    EXPECT_FALSE(fs::exists(dir_ / "missing-folder"));
}

TEST_F(DesktopScreenshot, UnknownSceneIsRefusedBeforeAnyWindow) {
    // Needs no display: the scene is checked first.
    const int status = Run(Shot("NoSuchScene", dir_ / "x.png", 1));
    ASSERT_NE(log_.find("no scene named NoSuchScene"), std::string::npos) << log_;
    EXPECT_EQ(status, 2) << log_;
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

// --- the lit view ---------------------------------------------------------------------------

TEST_F(DesktopScreenshot, EveryHorrorLevelShowsItsRoomNotBlack) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    // Each story level as a player enters it (the flashlight on), and the kit's block.
    std::vector<std::pair<std::string, std::string>> cases;
    for (int level = 0; level <= 10; ++level)
        cases.emplace_back("level " + std::to_string(level),
                           "pref Currentlevel int " + std::to_string(level) +
                               "\nload GamePlay_Horror\nwait " + (level == 3 ? "9" : "2") + "\n");
    cases.emplace_back("the block", "load GamePlay_HorrorKit\nwait 5\n");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        const fs::path script = dir_ / ("horror" + std::to_string(i) + ".scn");
        std::ofstream(script) << cases[i].second;
        const fs::path file = dir_ / ("horror" + std::to_string(i) + ".png");
        ASSERT_EQ(Run("--headless --script '" + script.string() + "' --screenshot '" +
                      file.string() + "' --size 480x270"),
                  0)
            << log_;
        Picture p;
        ASSERT_TRUE(Load(file, p));
        // The view at eye height, where the walls are: above the story's captions, below the
        // ceiling (or the night sky), between the corner buttons.
        const Brightness b =
            Measure(p, p.width / 4, p.height / 5, 3 * p.width / 4, 16 * p.height / 25);
        // Night may be black, but not all of it: walls, doors and the keeper in the
        // flashlight stand out of it.
        EXPECT_GE(b.mean, 8) << "too dark to play";
        EXPECT_GE(b.clear, 0.05) << "too little of the room can be made out";
        EXPECT_LE(b.mean, 200) << "washed out";
        EXPECT_GE(b.spread, 6) << "one flat shade: no room to be seen";
    }
}

TEST_F(DesktopScreenshot, ALitWallShowsItsTexture) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const fs::path file = dir_ / "wall.png";
    ASSERT_EQ(Run(Shot("GamePlayPrionDig", file, 10)), 0) << log_;
    Picture p;
    ASSERT_TRUE(Load(file, p));
    ASSERT_EQ(p.width, 1280);
    // The cell's back wall, left of the barred window: one flat box, lit by the lamp. Lit
    // evenly it would change by a fraction of a level over eight pixels; textured (a texel
    // covers about three pixels here) it changes by more.
    const Brightness wall = Measure(p, 400, 180, 530, 300, 8);
    EXPECT_GE(wall.mean, 40) << "the wall is not lit";
    EXPECT_GE(wall.step, 1.0) << "a flat colour, not a texture";
}

TEST_F(DesktopScreenshot, AShadowFallsWhereTheSunAndTheShapeSay) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const int frames = 5;
    const fs::path file = dir_ / "shadow.png";
    ASSERT_EQ(Run(Shot("DesktopPreview", file, frames)), 0) << log_;
    Picture p;
    ASSERT_TRUE(Load(file, p));

    // The same scene in this process, played as far: where the capsule's shadow falls on the
    // ground, and a point beside it towards the camera, in the sun.
    cb::World world;
    cb::RegisterPreviewScene(world);
    ASSERT_TRUE(world.LoadSceneNow("DesktopPreview"));
    for (int i = 0; i < frames; ++i) world.Step(1.f / 60);
    cb::SceneObject* sun = world.Find("Sun");
    cb::SceneObject* capsule = world.Find("YellowCapsule");
    cb::SceneObject* ground = world.Find("Terrain");
    cb::Camera* cam = cb::Camera::main(world);
    ASSERT_TRUE(sun && capsule && ground && cam);
    cam->aspect = static_cast<float>(p.width) / static_cast<float>(p.height);
    auto* terrain = ground->GetComponent<cb::Terrain>();
    ASSERT_TRUE(terrain);
    auto ground_y = [&](cb::Vec3 at) { return terrain->SampleHeight(at) + ground->position().y; };
    const cb::Vec3 d = sun->forward();
    ASSERT_LT(d.y, -0.3f);
    cb::Vec3 shade = capsule->position();
    while (shade.y > ground_y(shade)) shade = shade + d * 0.01f;
    cb::Vec3 lit = shade + cb::Vec3{0, 0, -1.6f};
    lit.y = ground_y(lit);
    auto pixel = [&](cb::Vec3 at) {
        const cb::Vec3 v = cam->WorldToViewportPoint(at);
        return std::pair<int, int>{static_cast<int>(v.x * p.width),
                                   static_cast<int>((1 - v.y) * p.height)};
    };
    const auto [sx, sy] = pixel(shade);
    const auto [lx, ly] = pixel(lit);
    ASSERT_TRUE(sx > 8 && sy > 8 && sx < p.width - 8 && sy < p.height - 8);
    ASSERT_TRUE(lx > 8 && ly > 8 && lx < p.width - 8 && ly < p.height - 8);
    const Brightness in_shadow = Measure(p, sx - 6, sy - 6, sx + 6, sy + 6);
    const Brightness in_sun = Measure(p, lx - 6, ly - 6, lx + 6, ly + 6);
    // Ground, not the yellow capsule in front of it.
    const Picture::Px c = p.At(sx, sy);
    EXPECT_FALSE(c.r > 150 && c.g > 130 && c.b < 100) << "the capsule hides its shadow";
    EXPECT_LT(in_shadow.mean, in_sun.mean * 0.8)
        << "no darker patch where the capsule keeps the sun off the ground (" << in_shadow.mean
        << " there, " << in_sun.mean << " beside it)";
}

// A shadow map is kept while what it shows stands still; a caster that moves takes its
// shadow along on the next frame, none left where it was.
TEST_F(DesktopScreenshot, AShadowFollowsItsCasterWhenItMoves) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("XAUTHORITY", TestXServer::Authority().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    cb::World world;
    cb::DesktopOptions options;
    options.screenshotPath = (dir_ / "moved.png").string();
    options.frames = 4;
    options.startScene = std::string(cb::kPreviewSceneName);
    options.mute = true;
    cb::DesktopSession session(world, options);
    ASSERT_EQ(session.Open(), 0);
    // Two frames drawn with the capsule where it stands: its shadow map is made and kept.
    EXPECT_FALSE(session.Frame().has_value());
    EXPECT_FALSE(session.Frame().has_value());
    cb::SceneObject* sun = world.Find("Sun");
    cb::SceneObject* capsule = world.Find("YellowCapsule");
    cb::SceneObject* ground = world.Find("Terrain");
    ASSERT_TRUE(sun && capsule && ground);
    auto* terrain = ground->GetComponent<cb::Terrain>();
    ASSERT_TRUE(terrain);
    auto ground_y = [&](cb::Vec3 at) { return terrain->SampleHeight(at) + ground->position().y; };
    auto shadow_of = [&](cb::Vec3 at) {
        while (at.y > ground_y(at)) at = at + sun->forward() * 0.01f;
        return at;
    };
    const cb::Vec3 old_shade = shadow_of(capsule->position());
    capsule->SetPosition(capsule->position() + cb::Vec3{-1.2f, 0, 0});
    const cb::Vec3 new_shade = shadow_of(capsule->position());
    EXPECT_FALSE(session.Frame().has_value());
    ASSERT_EQ(session.Frame(), std::optional<int>(0));
    session.Close();

    Picture p;
    ASSERT_TRUE(Load(options.screenshotPath, p));
    cb::Camera* cam = cb::Camera::main(world);
    ASSERT_TRUE(cam);
    cam->aspect = static_cast<float>(p.width) / static_cast<float>(p.height);
    auto around = [&](cb::Vec3 at) {
        const cb::Vec3 v = cam->WorldToViewportPoint(at);
        const int x = static_cast<int>(v.x * p.width), y = static_cast<int>((1 - v.y) * p.height);
        EXPECT_TRUE(x > 8 && y > 8 && x < p.width - 8 && y < p.height - 8);
        return Measure(p, x - 6, y - 6, x + 6, y + 6);
    };
    const Brightness now_shaded = around(new_shade);
    const Brightness was_shaded = around(old_shade);
    EXPECT_LT(now_shaded.mean, was_shaded.mean * 0.8)
        << "the shadow stayed where the capsule was (" << now_shaded.mean << " under it now, "
        << was_shaded.mean << " where it stood)";
}

// The session's steps in this process, as a host with its own main loop drives them: each
// Frame is one World::Step and returns, the last of a screenshot's frames writes it.
TEST_F(DesktopScreenshot, SessionStepsOneFrameAtATime) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("XAUTHORITY", TestXServer::Authority().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    cb::World world;
    cb::DesktopOptions options;
    options.screenshotPath = (dir_ / "steps.png").string();
    options.frames = 3;
    options.startScene = std::string(cb::kPreviewSceneName);
    options.mute = true;
    cb::DesktopSession session(world, options);
    ASSERT_EQ(session.Open(), 0);
    const int64_t before = world.time().frameCount;
    EXPECT_FALSE(session.Frame().has_value());
    EXPECT_EQ(world.time().frameCount, before + 1) << "a frame is one step, no loop inside";
    EXPECT_FALSE(session.Frame().has_value());
    EXPECT_FALSE(fs::exists(options.screenshotPath)) << "written before its last frame";
    EXPECT_EQ(session.Frame(), std::optional<int>(0));
    EXPECT_TRUE(fs::exists(options.screenshotPath));
    // Ended: a further frame steps nothing.
    EXPECT_EQ(session.Frame(), std::optional<int>(0));
    EXPECT_EQ(world.time().frameCount, before + 3);
    session.Close();
}

TEST_F(DesktopScreenshot, SessionThatDidNotOpenEndsAtOnce) {
    cb::World world;
    cb::DesktopOptions options;
    options.startScene = "NoSuchScene";
    cb::DesktopSession session(world, options);
    EXPECT_EQ(session.Open(), 2);
    EXPECT_EQ(session.Frame(), std::optional<int>(0));
    EXPECT_EQ(world.time().frameCount, 0);
    session.Close();  // nothing to release, nothing flushed
}

// --- the PNG writer on its own -------------------------------------------------------------

TEST_F(DesktopScreenshot, PngRowsComeOutTopDown) {
    // 2 x 2, rows bottom-up as OpenGL reads them: red, green on the bottom row; blue, white
    // on the top row.
    std::vector<uint8_t> rgba = {255, 0, 0,   255, 0,   255, 0,   255,
                                 0,   0, 255, 255, 255, 255, 255, 255};
    std::string error;
    const fs::path file = dir_ / "tiny.png";
    ASSERT_TRUE(cb::desktop::WritePng(file.string(), 2, 2, rgba, error)) << error;
    Picture p;
    ASSERT_TRUE(Load(file, p));
    EXPECT_EQ(p.At(0, 0).b, 255);  // top left: blue
    EXPECT_EQ(p.At(1, 0).g, 255);  // top right: white
    EXPECT_EQ(p.At(0, 1).r, 255);  // bottom left: red
    EXPECT_EQ(p.At(0, 1).g, 0);
    EXPECT_EQ(p.At(1, 1).g, 255);  // bottom right: green
    EXPECT_EQ(p.At(1, 1).r, 0);
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
}

TEST_F(DesktopScreenshot, PngWriterRefusesBadInput) {
    std::string error;
    struct Case {
        const char* what;
        std::string path;
        int w, h;
        size_t bytes;
    };
    const Case cases[] = {
        {"pixels do not match the size", (dir_ / "a.png").string(), 3, 2, 16},
        {"no size", (dir_ / "b.png").string(), 0, 0, 0},
        {"no file name", "", 2, 2, 16},
        {"folder missing", (dir_ / "nope" / "c.png").string(), 2, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pixels(c.bytes, 128);
        error.clear();
        EXPECT_FALSE(cb::desktop::WritePng(c.path, c.w, c.h, pixels, error));
        EXPECT_FALSE(error.empty());
        if (!c.path.empty()) {
            EXPECT_FALSE(fs::exists(c.path));
        }
    }
}

}  // namespace

namespace {

// Where a character's body is on the picture after a script: the box (pixels, y down) round
// its capsule as the main camera sees it, in a window `w` x `h`.
struct BodySpot {
    bool found = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<cb::desktop::PxRect> interface;  // where the shown widgets draw over the view
};
BodySpot BodyOnScreen(const std::string& script, const std::string& name, int w, int h) {
    cb::World world;
    cb::RegisterContent(world);
    std::ostringstream out;
    cb::ScenarioRunner runner(world, out);
    if (runner.RunScript(script).exitCode != 0) return {};
    // The interface is collected whether or not the body is in view: a screen he has left
    // still covers parts of the picture.
    BodySpot spot{false, w, h, 0, 0};
    const auto fit = cb::desktop::CanvasFit::For({static_cast<float>(w), static_cast<float>(h)});
    for (cb::SceneObject* widget : world.objects()) {
        if (!widget || !widget->activeInHierarchy()) continue;
        const auto* image = widget->GetComponent<cb::Image>();
        const auto* text = widget->GetComponent<cb::Text>();
        if ((image && image->color.a > 0.02f) || (text && !text->text.empty()))
            spot.interface.push_back(cb::desktop::PlaceOf(*widget->GetComponent<cb::Widget>(), fit));
    }
    cb::SceneObject* who = world.Find(name);
    cb::Camera* camera = cb::Camera::main(world);
    if (!who || !who->activeInHierarchy() || !camera) return spot;
    const cb::SkinnedMeshRenderer* body = who->GetComponentInChildren<cb::SkinnedMeshRenderer>();
    if (!body) return spot;
    const cb::SceneObject& o = *body->object();
    BodySpot at = spot;
    at.found = true;
    for (int i = 0; i < 8; ++i) {
        const cb::Vec3 corner{(i % 2 ? 0.5f : -0.5f) * body->size.x,
                              (i / 2 % 2 ? 0.5f : -0.5f) * body->size.y,
                              (i / 4 ? 0.5f : -0.5f) * body->size.z};
        const cb::Vec3 v = camera->WorldToViewportPoint(o.TransformPoint(body->center + corner));
        if (v.z <= 0) return spot;
        const int x = static_cast<int>(v.x * static_cast<float>(w));
        const int y = static_cast<int>((1 - v.y) * static_cast<float>(h));
        at.x0 = std::min(at.x0, x), at.x1 = std::max(at.x1, x);
        at.y0 = std::min(at.y0, y), at.y1 = std::max(at.y1, y);
    }
    at.x0 = std::max(at.x0, 0), at.y0 = std::max(at.y0, 0);
    at.x1 = std::min(at.x1, w), at.y1 = std::min(at.y1, h);
    return at;
}

// The share of pixels of a region that differ plainly between two pictures of one size, and
// how many were looked at: those under no widget of `interface`.
struct Change {
    double share = 0;
    size_t seen = 0;
};
Change Changed(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1,
               const std::vector<cb::desktop::PxRect>& interface) {
    size_t changed = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const ImVec2 at{static_cast<float>(x), static_cast<float>(y)};
            if (std::any_of(interface.begin(), interface.end(),
                            [&](const cb::desktop::PxRect& r) { return r.Contains(at); }))
                continue;
            const Picture::Px p = a.At(x, y), q = b.At(x, y);
            ++total;
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++changed;
        }
    return {total ? static_cast<double>(changed) / static_cast<double>(total) : 0, total};
}

}  // namespace

// The main menu's prisoner, drawn as his figure where his body stands: from head to feet the
// picture there differs from the same view once he has stepped away to the selection's spot,
// while the wall beside him does not.
TEST_F(DesktopScreenshot, AFigureIsDrawnWhereItsBodyIs) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const std::string shown = "load MainMenu\nwait 1\nframes 2\n";
    const std::string gone =
        "load MainMenu\nwait 1\ncall Main_Menu.Functions PlaybtnSelection\nframes 2\n";
    constexpr int kW = 1280, kH = 720;
    const BodySpot spot = BodyOnScreen(shown, "MenuPlayer", kW, kH);
    ASSERT_TRUE(spot.found) << "the menu's prisoner is not in view";
    const std::string where = "his body at x " + std::to_string(spot.x0) + ".." +
                              std::to_string(spot.x1) + ", y " + std::to_string(spot.y0) + ".." +
                              std::to_string(spot.y1);
    SCOPED_TRACE(where);
    ASSERT_GT(spot.y1 - spot.y0, kH / 4) << "too small to judge";
    // On the selection screen he has left his place: stepped aside, or off the stage.
    const BodySpot moved = BodyOnScreen(gone, "MenuPlayer", kW, kH);
    ASSERT_TRUE(!moved.found || moved.x1 < spot.x0 || moved.x0 > spot.x1)
        << "he did not step out of his place";

    Picture pictures[2];
    const std::string scripts[2] = {shown, gone};
    for (int i = 0; i < 2; ++i) {
        const fs::path script = dir_ / ("figure" + std::to_string(i) + ".scn");
        const fs::path file = dir_ / ("figure" + std::to_string(i) + ".png");
        std::ofstream(script) << scripts[i];
        ASSERT_EQ(Run("--headless --script '" + script.string() + "' --screenshot '" +
                      file.string() + "' --frames 1 --size 1280x720"),
                  0)
            << log_;
        ASSERT_TRUE(Load(file, pictures[i]));
        ASSERT_EQ(pictures[i].width, kW);
    }
    // Band by band from his head to his feet, where neither screen's interface covers it.
    std::vector<cb::desktop::PxRect> interface = spot.interface;
    interface.insert(interface.end(), moved.interface.begin(), moved.interface.end());
    constexpr int kBands = 5;
    int judged = 0, drawn = 0;
    std::string shares;
    const int band = (spot.y1 - spot.y0) / kBands;
    for (int i = 0; i < kBands; ++i) {
        const Change c = Changed(pictures[0], pictures[1], spot.x0, spot.y0 + i * band, spot.x1,
                                 spot.y0 + (i + 1) * band, interface);
        shares += " " + std::to_string(c.share) + " of " + std::to_string(c.seen);
        if (c.seen * 4 < static_cast<size_t>((spot.x1 - spot.x0) * band)) continue;
        ++judged;
        if (c.share > 0.2) ++drawn;
    }
    ASSERT_GE(judged, 2) << "the interface covers his place";
    EXPECT_EQ(drawn, judged) << "his body's place is not drawn differently from head to feet;"
                             << " changed shares by band:" << shares;
    // The wall and bars just to his left stay as they were (the floor below them takes the
    // shadows of the next screen's stage): the difference is his.
    const int width = spot.x1 - spot.x0, height = spot.y1 - spot.y0;
    const Change beside = Changed(pictures[0], pictures[1], std::max(spot.x0 - width - 10, 0),
                                  spot.y0, spot.x0 - 10, spot.y0 + height * 3 / 5, interface);
    EXPECT_GT(beside.seen, 0u);
    EXPECT_LT(beside.share, 0.05);
}

// A dug-up gold bar in the lamp-lit cell shows its gold, not a black box inside its outline:
// a metal must keep colour where no highlight falls on it.
TEST_F(DesktopScreenshot, ADugUpTreasureShowsItsColour) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const std::string script_text =
        "pref ConsentAd int 1\nload GamePlayPrionDig\nwait 0.5\nlook Prison_Bed\n"
        "press Interact\nframes 2\nlook Carpet\npress Interact\nframes 2\nwait 2.5\n"
        "look Treasure0\nclick Playercontrol/Digging\nwait 1.5\n";
    constexpr int kW = 1280, kH = 720;
    cb::World world;
    cb::RegisterContent(world);
    std::ostringstream out;
    cb::ScenarioRunner runner(world, out);
    ASSERT_EQ(runner.RunScript(script_text).exitCode, 0) << out.str();
    cb::SceneObject* treasure = world.Find("Treasure0");
    cb::Camera* cam = cb::Camera::main(world);
    ASSERT_TRUE(treasure && cam);
    const auto* spec = treasure->GetComponent<cb::CollectableObjects>();
    ASSERT_TRUE(spec && spec->ObjectName == "Gold Bar") << "the first treasure is another kind";
    cam->aspect = static_cast<float>(kW) / static_cast<float>(kH);
    const cb::Vec3 v = cam->WorldToViewportPoint(treasure->position());
    ASSERT_GT(v.z, 0.f);
    const int x = static_cast<int>(v.x * kW), y = static_cast<int>((1 - v.y) * kH);
    ASSERT_TRUE(x > 10 && y > 10 && x < kW - 10 && y < kH - 10) << "not in view";

    const fs::path script = dir_ / "dug.scn";
    const fs::path file = dir_ / "dug.png";
    std::ofstream(script) << script_text;
    ASSERT_EQ(Run("--headless --script '" + script.string() + "' --screenshot '" + file.string() +
                  "' --frames 1 --size 1280x720"),
              0)
        << log_;
    Picture p;
    ASSERT_TRUE(Load(file, p));
    ASSERT_EQ(p.width, kW);
    const Brightness b = Measure(p, x - 6, y - 6, x + 6, y + 6);
    EXPECT_GE(b.mean, 45) << "the bar is a dark hole at " << x << "," << y;
    const Picture::Px c = p.At(x + 3, y + 3);
    EXPECT_GT(c.r, c.b + 30) << "not gold at " << x << "," << y;
}

// A guidance marker in view is a diamond in the world: in full where nothing stands in front
// of its point, only a trace of it where something does (the preview's cylinder stands before
// one), never painted over what hides it.
TEST_F(DesktopScreenshot, AMarkerShowsOnlyATraceThroughWhatStandsBeforeIt) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const int frames = 5;
    const fs::path file = dir_ / "markers.png";
    ASSERT_EQ(Run(Shot("DesktopPreview", file, frames)), 0) << log_;
    Picture p;
    ASSERT_TRUE(Load(file, p));

    cb::World world;
    cb::RegisterPreviewScene(world);
    ASSERT_TRUE(world.LoadSceneNow("DesktopPreview"));
    for (int i = 0; i < frames; ++i) world.Step(1.f / 60);
    cb::Camera* cam = cb::Camera::main(world);
    ASSERT_TRUE(cam);
    cam->aspect = static_cast<float>(p.width) / static_cast<float>(p.height);
    auto pixel = [&](const char* name) {
        cb::SceneObject* o = world.Find(name);
        const auto* t = o ? o->GetComponent<cb::TargetIndicator>() : nullptr;
        if (!t) return std::pair<int, int>{-1, -1};
        const cb::Vec3 v = cam->WorldToViewportPoint(o->position() + cb::Vec3{0, t->offset, 0});
        return std::pair<int, int>{static_cast<int>(v.x * p.width),
                                   static_cast<int>((1 - v.y) * p.height)};
    };
    auto yellowness = [](const Picture::Px& c) { return (c.r + c.g) / 2 - c.b; };
    const auto [vx, vy] = pixel("BlueSphere");
    const auto [hx, hy] = pixel("HiddenMarker");
    ASSERT_TRUE(vx > 20 && vy > 20 && vx < p.width - 20 && vy < p.height - 20);
    ASSERT_TRUE(hx > 20 && hy > 20 && hx < p.width - 20 && hy < p.height - 20);
    // In the open: the marker's own yellow.
    const Picture::Px shown = p.At(vx, vy);
    EXPECT_GT(shown.r, 200);
    EXPECT_GT(shown.g, 170);
    EXPECT_LT(shown.b, 80);
    // Behind the cylinder: the cylinder's purple with a yellow trace, yellower than the
    // cylinder just beside the diamond but far from the marker's full colour.
    const int beside = std::max(10, p.height * 22 / 1000) + 6;
    const Picture::Px through = p.At(hx, hy);
    const Picture::Px cylinder = p.At(hx, hy + beside);
    EXPECT_LT(yellowness(through), yellowness(shown) / 2)
        << "the marker is painted over the cylinder in front of it";
    EXPECT_GT(cylinder.b, cylinder.g) << "not the cylinder beside it";
    EXPECT_GT(yellowness(through), yellowness(cylinder) + 8) << "no trace of the marker shows";
}

// Iron bars seen from a step away are dark iron, not black holes: the cell's window bars in
// the lamp's light, and in level 0 the cell door's bars in the flashlight turned on them.
struct BarsCase {
    const char* what;
    std::string script;
    const char* door;  // the barred door's name; none: the cell window's bar "WindowBar1"
};
TEST_F(DesktopScreenshot, BarsUpCloseReadAsIronNotBlack) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(UseXServer());
    const BarsCase cases[] = {
        {"the cell window",
         "pref ConsentAd int 1\nload GamePlayPrionDig\nwait 1\ngoto Healthtrigger\nframes 2\n"
         "look WindowBar1\nframes 2\n",
         nullptr},
        {"level 0's cell door",
         "pref ConsentAd int 1\npref Currentlevel int 0\nload GamePlay_Horror\nwait 5\n"
         "click Level0/StoryCanvas/Dialog/okBt\nwait 4\nclick Level0/StoryCanvas/Dialog/okBt\n"
         "wait 4.5\nclick Level0/StoryCanvas/Dialog/okBt\nwait 4.5\n"
         "click Level0/StoryCanvas/Dialog/okBt\nwait 2\nlook CellDoor\nframes 2\n",
         "CellDoor"},
    };
    constexpr int kW = 1280, kH = 720;
    for (const BarsCase& c : cases) {
        SCOPED_TRACE(c.what);
        cb::World world;
        cb::RegisterContent(world);
        std::ostringstream out;
        cb::ScenarioRunner runner(world, out);
        ASSERT_EQ(runner.RunScript(c.script).exitCode, 0) << out.str();
        cb::Camera* cam = cb::Camera::main(world);
        ASSERT_TRUE(cam);
        cam->aspect = static_cast<float>(kW) / static_cast<float>(kH);
        // The middle of a bar's face toward the player.
        cb::Vec3 bar;
        if (!c.door) {
            cb::SceneObject* o = world.Find("WindowBar1");
            ASSERT_TRUE(o);
            bar = o->position() + cb::Vec3{0, 0, 0.021f};
        } else {
            cb::SceneObject* door = world.Find(c.door);
            cb::SceneObject* leaf = nullptr;
            for (cb::SceneObject* o : world.objects())
                if (o && o->name() == "Leaf" && o->parent() == door) leaf = o;
            ASSERT_TRUE(leaf) << "no door leaf";
            const cb::Renderer* r = leaf->GetComponent<cb::Renderer>();
            ASSERT_TRUE(r);
            // Of its upright bars, the point seen nearest the middle of the flashlight's beam,
            // clear of the cross bars and the frame.
            float best = 1e9f;
            for (int i = 1; i < 7; ++i)
                for (float t : {-0.4f, -0.35f, -0.1f, -0.05f, 0.0f, 0.25f, 0.3f, 0.35f}) {
                    cb::Vec3 at = leaf->TransformPoint(
                        r->center + cb::Vec3{(-0.5f + static_cast<float>(i) / 7) * r->size.x,
                                             t * r->size.y, 0});
                    at = at + (cam->object()->position() - at).Normalized() * 0.02f;
                    const cb::Vec3 v = cam->WorldToViewportPoint(at);
                    const float dx = v.x - 0.5f, dy = v.y - 0.5f;
                    if (v.z > 0 && dx * dx + dy * dy < best) best = dx * dx + dy * dy, bar = at;
                }
        }
        const cb::Vec3 v = cam->WorldToViewportPoint(bar);
        ASSERT_GT(v.z, 0.f);
        const int bx = static_cast<int>(v.x * kW), by = static_cast<int>((1 - v.y) * kH);
        ASSERT_TRUE(bx > 20 && by > 40 && bx < kW - 20 && by < kH - 40) << "the bar is not in view";

        const fs::path script = dir_ / "bars.scn";
        const fs::path file = dir_ / "bars.png";
        std::ofstream(script) << c.script;
        ASSERT_EQ(Run("--headless --script '" + script.string() + "' --screenshot '" +
                      file.string() + "' --frames 1 --size 1280x720"),
                  0)
            << log_;
        Picture p;
        ASSERT_TRUE(Load(file, p));
        ASSERT_EQ(p.width, kW);
        // A narrow strip down the middle of the bar (some 10 pixels wide from here).
        const Brightness iron = Measure(p, bx - 1, by - 15, bx + 2, by + 15);
        EXPECT_GE(iron.mean, 40) << "the bar is black at " << bx << "," << by;
    }
}
