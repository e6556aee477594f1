/*
 * Draws the simulated networks' adverts with ImGui and passes presses on them back to the network
 * concerned. DrawAdverts looks for a network with a full-screen advert and covers the display with
 * it; only when there is none does it draw the smaller views as strips. The cover's geometry is
 * computed apart from the drawing, from font, display size and texts alone, and its wording comes
 * from helpers shared with AdCoverTexts, so both give the same words. Nothing is kept here between
 * frames.
 */
#include "app/desktop/ad_overlay.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <vector>
#include <string>

#include "app/desktop/ui_layout.h"
#include "platform/backends/ad_network.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"

namespace cb::desktop {

namespace {

const char* FullScreenName(AdFormat format) {
    switch (format) {
        case AdFormat::Rewarded: return "Rewarded advert";
        case AdFormat::AppOpen: return "App-open advert";
        default: return "Interstitial advert";
    }
}

std::string TitleOf(SimulatedAdNetwork& network) {
    return std::string(FullScreenName(network.onScreenFormat())) + " from " +
           network.config().servingNetwork;
}

const char* HintOf(SimulatedAdNetwork& network) {
    return network.onScreenFormat() == AdFormat::Rewarded
               ? "Watch it to the end for the reward; closing it early gives none."
               : "It closes by itself when it has played.";
}

// One network's advert on screen: the cover with its two buttons, in front of every window
// of the view (its helpers, stick and touch strip) and nothing of the game showing through.
void Cover(SimulatedAdNetwork& network, const char* id) {
    const ImGuiIO& io = ImGui::GetIO();
    const std::string title = TitleOf(network);
    const std::string hint = HintOf(network);
    ImFont* font = ImGui::GetFont();
    const AdCoverPlaces at = PlaceAdCover(font, io.DisplaySize, title, hint);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(kAdCoverColor[0], kAdCoverColor[1],
                                                    kAdCoverColor[2], at.alpha));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings);
    // Begin has already used the background colour, so it can be popped here; each push needs its
    // pop.
    ImGui::PopStyleColor();
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Same font, size and wrap width as PlaceAdCover measured with, so the lines break where its
    // boxes expect.
    dl->AddText(font, at.fontPx, {at.title.x0, at.title.y0}, ImGui::GetColorU32(ImGuiCol_Text),
                title.c_str(), nullptr, at.wrap);
    dl->AddText(font, at.fontPx, {at.hint.x0, at.hint.y0},
                ImGui::GetColorU32(ImGuiCol_TextDisabled), hint.c_str(), nullptr, at.wrap);
    // Brings the button labels to fontPx, the size their widths were measured at; the texts above
    // pass their size themselves.
    ImGui::SetWindowFontScale(at.fontPx / font->FontSize);
    ImGui::SetCursorScreenPos({at.visit.x0, at.visit.y0});
    if (ImGui::Button(kVisitLabel, {at.visit.w(), at.visit.h()})) network.ClickOnScreen();
    ImGui::SetCursorScreenPos({at.close.x0, at.close.y0});
    if (ImGui::Button(kCloseLabel, {at.close.w(), at.close.h()})) network.CloseOnScreen();
    ImGui::End();
}

// Each view a strip at its place; a press on it clicks it (and no widget beneath hears it).
void Views(World& world, const AdsManager& ads) {
    const ImGuiIO& io = ImGui::GetIO();
    const std::vector<AdViewOnScreen> views = ads.VisibleViews();
    const CanvasFit fit = FitBesideAdverts(io.DisplaySize, views);
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    int n = 0;
    for (const AdViewOnScreen& v : views) {
        const PxRect r = AdViewPlace(fit, static_cast<float>(v.width),
                                     static_cast<float>(v.height), v.anchorX, v.anchorY);
        const float w = r.w(), h = r.h();
        const ImVec2 a{r.x0, r.y0};
        const ImVec2 b{r.x1, r.y1};
        // ImGui tells windows apart by name, so each strip needs its own number.
        const std::string id = "##advert-view-" + std::to_string(n++);
        ImGui::SetNextWindowPos(a);
        ImGui::SetNextWindowSize({w, h});
        ImGui::Begin(id.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetCursorScreenPos(a);
        // The button has no looks of its own; the strip is painted below on the foreground list,
        // which lies over the windows.
        if (ImGui::InvisibleButton("view", {w, h}))
            (v.direct ? world.ads().direct() : world.ads().mediation()).ClickView(v.ad);
        ImGui::End();
        dl->AddRectFilled(a, b, IM_COL32(245, 245, 240, 235), 4);
        dl->AddRect(a, b, IM_COL32(40, 90, 200, 255), 4, 0, 2);
        const std::string label =
            std::string("Ad - ") + v.label + (v.direct ? " (direct)" : " (mediation)");
        // The caption shrinks to stay inside a small strip.
        ImFont* font = ImGui::GetFont();
        float px = ImGui::GetFontSize();
        ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0, label.c_str());
        if (size.x > w - 8 && size.x > 0) {
            // Scales by width: with w = 100 and a caption 184 wide, px is multiplied by 92 / 184 =
            // 0.5. The floor of 1 keeps px positive on strips narrower than 8. The size is then
            // measured again for centring.
            px *= std::max(w - 8, 1.f) / size.x;
            size = font->CalcTextSizeA(px, FLT_MAX, 0, label.c_str());
        }
        dl->AddText(font, px, {(a.x + b.x - size.x) * 0.5f, (a.y + b.y - size.y) * 0.5f},
                    IM_COL32(30, 30, 30, 255), label.c_str());
    }
}

}  // namespace

bool DrawAdverts(World& world) {
    bool covered = false;
    int i = 0;
    world.ads().ForEach([&](SimulatedAdNetwork& network) {
        // Counted before the early return, so a network's window name depends on its place in the
        // walk, not on what is showing.
        ++i;
        if (covered || network.onScreen() == 0) return;
        Cover(network, i == 1 ? "##advert-mediation" : "##advert-direct");
        // Set even if Close was pressed during this very call, so the strips come back on a later
        // frame at the earliest.
        covered = true;
    });
    // A full-screen advert hides the strips with the rest of the game.
    if (const AdsManager* ads = AdsManager::instance.get();
        !covered && ads && &ads->world() == &world)
        Views(world, *ads);
    return covered;
}

bool AdCoverTexts(World& world, std::string& title, std::string& hint) {
    bool found = false;
    world.ads().ForEach([&](SimulatedAdNetwork& network) {
        // The first network showing wins, as in DrawAdverts; with none, title and hint are left
        // untouched.
        if (found || network.onScreen() == 0) return;
        title = TitleOf(network);
        hint = HintOf(network);
        found = true;
    });
    return found;
}

AdCoverPlaces PlaceAdCover(ImFont* font, ImVec2 display, const std::string& title,
                           const std::string& hint) {
    AdCoverPlaces at;
    at.alpha = kAdCoverAlpha;
    // At least one pixel each way, so an empty window still gives usable sizes.
    const float w = std::max(display.x, 1.f), h = std::max(display.y, 1.f);
    // The text grows with the window's shorter side, as the game's canvas does.
    at.fontPx = std::max(16.f, std::min(w, h) / 30.f);
    // For a 1280x720 window the font is 720 / 30 = 24, the margin 76.8 and the wrap width 1126.4.
    const float margin = std::max(12.f, w * 0.06f);
    at.wrap = std::max(w - 2 * margin, 1.f);
    auto box = [&](const std::string& text, float y) {
        const ImVec2 size = font->CalcTextSizeA(at.fontPx, FLT_MAX, at.wrap, text.c_str());
        // Centred, but never starting left of the margin.
        const float x = std::max(margin, (w - size.x) * 0.5f);
        return PxRect{x, y, x + size.x, y + size.y};
    };
    at.title = box(title, h * 0.32f);
    at.hint = box(hint, at.title.y1 + at.fontPx);
    const float pad = at.fontPx;
    // Both buttons take the visit label's width, which keeps them equal.
    const float bw = font->CalcTextSizeA(at.fontPx, FLT_MAX, 0, kVisitLabel).x + 2 * pad;
    const float bh = at.fontPx * 2;
    const float gap = pad;
    // Buttons start at 60% of the height, or lower when wrapped texts reach down that far.
    const float top = std::max(at.hint.y1 + 2 * at.fontPx, h * 0.6f);
    // Side by side around the middle: with w = 1280, gap 24 and bw 250, the pair needs 524, and
    // visit spans 378 to 628, close 652 to 902.
    if (2 * bw + gap <= at.wrap) {
        at.visit = {w * 0.5f - gap * 0.5f - bw, top, w * 0.5f - gap * 0.5f, top + bh};
        at.close = {w * 0.5f + gap * 0.5f, top, w * 0.5f + gap * 0.5f + bw, top + bh};
    } else {
        const float bx = std::max(margin, (w - bw) * 0.5f);
        at.visit = {bx, top, bx + bw, top + bh};
        at.close = {bx, top + bh + gap, bx + bw, top + 2 * bh + gap};
    }
    return at;
}

}  // namespace cb::desktop
