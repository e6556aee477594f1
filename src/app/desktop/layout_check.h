#pragma once
// The layout check: what the desktop view would show of the world now, at a window size,
// computed without a window (the view's own layout code and font metrics), and what a player
// would see as broken in it:
//   - two visible controls overlapping where neither is under a cover (the view's options
//     launcher, its stick and touch strip, and the advert strips count as controls), or one
//     of the view's own over a text of the scene;
//   - a visible text that does not fit its rectangle in the font the view draws it with, or
//     that it draws too small to read (its box too low for a readable line);
//   - a control (or part of one) or a text outside the window;
//   - in a portrait window, a button too small for a thumb (MinTouchTarget);
//   - a widget of a scene that is not the active one showing above the active scene's
//     full-screen panel;
//   - an advert strip over a text or a control of the game's;
//   - two modal panels at once (one open over another shows it through its dimming);
//   - a full-screen advert that can be seen through, or whose title, hint or buttons are cut
//     by the window;
//   - pictures of two panels over each other, or a text under an opaque picture of another
//     panel drawn after it (a panel's own layering, and decorations that take no presses, are
//     its design).
//
//   LayoutCheck check({{1280, 720}, {720, 1280}});
//   runner.onStep = [&](std::string_view where) { check.Check(world, where); };
//   ... play ...
//   for (const std::string& f : check.faults()) std::cerr << f << "\n";

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cb {
class World;
struct AdViewOnScreen;
}

namespace cb::desktop {

struct ViewControlState;

struct WindowSize {
    int width = 1280;
    int height = 720;
};

class LayoutCheck {
public:
    explicit LayoutCheck(std::vector<WindowSize> sizes);
    ~LayoutCheck();
    LayoutCheck(const LayoutCheck&) = delete;
    LayoutCheck& operator=(const LayoutCheck&) = delete;

    // Checks the screen the world shows now at every size; `where` names the state in the
    // faults found (each distinct fault is kept once, with the first state it was seen in).
    void Check(World& world, std::string_view where);
    // The faults of one screen at one size, each naming its widgets, their paths and their
    // rectangles in window pixels.
    [[nodiscard]] std::vector<std::string> FaultsAt(World& world, WindowSize size);
    // The same with these advert strips on screen in place of the advertising manager's.
    [[nodiscard]] std::vector<std::string> FaultsAt(World& world, WindowSize size,
                                                    const std::vector<AdViewOnScreen>& views);

    [[nodiscard]] const std::vector<std::string>& faults() const { return faults_; }
    [[nodiscard]] int statesChecked() const { return states_; }

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
    std::unique_ptr<ViewControlState> controls_;  // as the view follows scenes
    std::vector<WindowSize> sizes_;
    std::vector<std::string> faults_;
    std::vector<std::string> seen_;  // the faults without their state, to keep each once
    int states_ = 0;
};

// The faults of a full-screen advert's cover laid out in a window of `size`: see-through,
// parts cut by the window, its buttons overlapping.
struct AdCoverPlaces;
[[nodiscard]] std::vector<std::string> AdCoverFaults(const AdCoverPlaces& cover, WindowSize size);

// "1280x720" or a comma-separated list of them, each side from 64 to 8192. False when not.
bool ParseWindowSizes(std::string_view text, std::vector<WindowSize>& out);

}  // namespace cb::desktop
