#include "app/desktop/ad_overlay.h"

#include <imgui.h>

#include <algorithm>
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

// One network's advert on screen: the cover with its two buttons.
void Cover(SimulatedAdNetwork& network, const char* id) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::SetNextWindowBgAlpha(0.96f);
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
    const AdFormat format = network.onScreenFormat();
    const std::string title = std::string(FullScreenName(format)) + " from " +
                              network.config().servingNetwork;
    const char* hint = format == AdFormat::Rewarded
                           ? "Watch it to the end for the reward; closing it early gives none."
                           : "It closes by itself when it has played.";
    const float w = io.DisplaySize.x, h = io.DisplaySize.y;
    ImGui::SetWindowFontScale(std::max(1.f, h / 540.f));
    ImGui::SetCursorPos({(w - ImGui::CalcTextSize(title.c_str()).x) * 0.5f, h * 0.35f});
    ImGui::TextUnformatted(title.c_str());
    ImGui::SetCursorPos({(w - ImGui::CalcTextSize(hint).x) * 0.5f, h * 0.35f + ImGui::GetTextLineHeight() * 2});
    ImGui::TextDisabled("%s", hint);
    const ImVec2 button{ImGui::CalcTextSize("Visit the advertiser").x + 40, ImGui::GetTextLineHeight() * 2};
    ImGui::SetCursorPos({w * 0.5f - button.x - 10, h * 0.6f});
    if (ImGui::Button("Visit the advertiser", button)) network.ClickOnScreen();
    ImGui::SameLine(0, 20);
    if (ImGui::Button("Close", button)) network.CloseOnScreen();
    ImGui::End();
}

// Each view a strip at its place; a press on it clicks it (and no widget beneath hears it).
void Views(World& world, const AdsManager& ads, bool covered) {
    const ImGuiIO& io = ImGui::GetIO();
    const CanvasFit fit = CanvasFit::For(io.DisplaySize);
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    int n = 0;
    for (const AdViewOnScreen& v : ads.VisibleViews()) {
        const PxRect r = AdViewPlace(fit, static_cast<float>(v.width),
                                     static_cast<float>(v.height), v.anchorX, v.anchorY);
        const float w = r.w(), h = r.h();
        const ImVec2 a{r.x0, r.y0};
        const ImVec2 b{r.x1, r.y1};
        if (!covered) {
            const std::string id = "##advert-view-" + std::to_string(n++);
            ImGui::SetNextWindowPos(a);
            ImGui::SetNextWindowSize({w, h});
            ImGui::Begin(id.c_str(), nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
            ImGui::SetCursorScreenPos(a);
            if (ImGui::InvisibleButton("view", {w, h}))
                (v.direct ? world.ads().direct() : world.ads().mediation()).ClickView(v.ad);
            ImGui::End();
        }
        dl->AddRectFilled(a, b, IM_COL32(245, 245, 240, 235), 4);
        dl->AddRect(a, b, IM_COL32(40, 90, 200, 255), 4, 0, 2);
        const std::string label =
            std::string("Ad - ") + v.label + (v.direct ? " (direct)" : " (mediation)");
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        dl->AddText({(a.x + b.x - size.x) * 0.5f, (a.y + b.y - size.y) * 0.5f}, IM_COL32(30, 30, 30, 255),
                    label.c_str());
    }
}

}  // namespace

bool DrawAdverts(World& world) {
    bool covered = false;
    int i = 0;
    world.ads().ForEach([&](SimulatedAdNetwork& network) {
        ++i;
        if (covered || network.onScreen() == 0) return;
        Cover(network, i == 1 ? "##advert-mediation" : "##advert-direct");
        covered = true;
    });
    if (const AdsManager* ads = AdsManager::instance.get(); ads && &ads->world() == &world)
        Views(world, *ads, covered);
    return covered;
}

}  // namespace cb::desktop
