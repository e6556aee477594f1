/*
 * Draws the options window with Dear ImGui, along with the launcher button and the warning notice
 * that stand in for it while it is closed. Controls write straight into the caller's
 * DesktopSettings, and a true result tells the caller that something changed. Rebinding a key
 * spans several calls: a click in the key table starts a capture, and a later KeyPressed stores
 * the key or drops the attempt. Warnings picked out of the log feed both the timed notice and the
 * list at the top of the window.
 */
#include "app/desktop/options_window.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/desktop/ui_layout.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/cover.h"

namespace cb::desktop {

namespace {

struct Size {
    int w, h;
};
// Sizes the resolution list offers, in pixels. The settings may hold another size; it stays in
// force until a row is picked.
constexpr Size kSizes[] = {{800, 600},   {1024, 768},  {1280, 720},
                           {1366, 768},  {1600, 900},  {1920, 1080}};

}  // namespace

bool OptionsWindow::Offered(World& world) {
    // The game's own pause: a full-screen advert holding game time is not one.
    if (world.timeScale() <= 0) return true;
    const Scene* active = world.activeScene();
    // A prefix test, so a scene named "MainMenu2" counts too; with no active scene the cover alone
    // decides.
    if (active && active->name().rfind("MainMenu", 0) == 0) return true;
    // Out of play under a panel: a story level's "Caught" lets time run, and its settings are
    // as much in reach as on a pause.
    return CoverShown(world);
}

// Ends a pending capture with the key just pressed. Returns true only when the bindings were
// written, so false covers both "nothing was being captured" and "cancelled by Escape or a key
// without a name".
bool OptionsWindow::KeyPressed(std::string_view key, DesktopSettings& s) {
    if (capturing_.empty()) return false;
    // Copied before the clear, since the name is still needed below; clearing first means that
    // every way out ends the capture.
    const std::string button = capturing_;
    capturing_.clear();
    if (key == "Escape" || key.empty()) return false;
    // If one button holds "Space" and another captures "Space", the first is left with an empty
    // key, which the table shows as "(none)".
    for (KeyBinding& b : s.bindings)
        if (b.button != button && b.key == key) b.key.clear();  // one key, one button
    for (KeyBinding& b : s.bindings)
        if (b.button == button) b.key = std::string(key);
    return true;
}

// Reads only the lines added since the last call, with log_seen_ as the position reached, and
// keeps those above Info level that start with one of three prefixes about saving.
void OptionsWindow::NoteProgressWarnings(const Log& log) {
    const std::vector<LogLine>& lines = log.Lines();
    if (log_seen_ > lines.size()) log_seen_ = 0;  // the log dropped its oldest lines
    for (; log_seen_ < lines.size(); ++log_seen_) {
        const LogLine& line = lines[log_seen_];
        const std::string_view text = line.text;
        if (line.level == LogLevel::Info ||
            !(text.starts_with("PrefStore: ") || text.starts_with("Progress will not be saved") ||
              text.starts_with("The data folder ")))
            continue;
        // A text already held is skipped. This also keeps a rescan from the start of the log from
        // listing it twice or showing the notice again.
        if (std::find(warnings.begin(), warnings.end(), text) != warnings.end()) continue;
        warnings.emplace_back(text);
        // Each new text restarts the full 12 seconds; several found in one call share a single
        // countdown.
        noticeSeconds = 12;
    }
}

// Draws one frame. The launcher comes before the check of open, so a click on it shows the window
// in the same frame.
bool OptionsWindow::Draw(World& world, DesktopSettings& s) {
    const ImGuiIO& io = ImGui::GetIO();
    const CanvasFit fit = FitFor(io.DisplaySize, world);
    const HelperPlaces places = HelpersFor(fit);
    // The countdown runs only while the window is closed, so opening it pauses the notice.
    if (!warnings.empty() && noticeSeconds > 0 && !open) {
        // In the helpers' strip between the launcher and the help, over none of the game's
        // widgets: the count and the newest, cut to fit; the options window lists them all.
        noticeSeconds -= io.DeltaTime;
        // With two warnings and the help shown this reads "2 warnings (F10 shows them): " and then
        // the latest text.
        const std::string line = std::to_string(warnings.size()) +
                                 (warnings.size() == 1 ? " warning" : " warnings") +
                                 (places.helpShown ? " (F10 shows them): "
                                                   : " (Options shows them): ") +
                                 warnings.back();
        // Left, top, right and bottom edges, 8 pixels clear of the helper on each side; text
        // running past them is cut by the clip passed to AddText.
        const ImVec4 clip{places.options.x1 + 8, 0, places.help.x0 - 8, fit.helperStrip};
        ImGui::GetForegroundDrawList()->AddRectFilled({clip.x, 0}, {clip.z, clip.w},
                                                      IM_COL32(60, 20, 10, 220));
        ImGui::GetForegroundDrawList()->AddText(
            ImGui::GetFont(), places.fontPx, {clip.x + 4, (fit.helperStrip - places.fontPx) * 0.5f},
            IM_COL32(255, 190, 80, 255), line.c_str(), nullptr, 0, &clip);
    }
    if (!open && Offered(world)) {
        // In the helpers' strip above the game's interface, never over it.
        const PxRect& r = places.options;
        ImGui::SetNextWindowPos({r.x0, r.y0});
        ImGui::SetNextWindowSize({r.w(), r.h()});
        // These three pushes are matched by PopStyleVar(3) below; without padding or border the
        // button fills the helper's rectangle exactly.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {2, 0});
        ImGui::Begin("##options-launcher", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing);
        // The scale is relative to the font's base size: 26 pixels wanted from a 13 pixel font
        // gives 2.
        ImGui::SetWindowFontScale(places.fontPx / ImGui::GetFont()->FontSize);
        if (ImGui::Button(places.optionsLabel, {r.w(), r.h()})) open = true;
        ImGui::End();
        ImGui::PopStyleVar(3);
    }
    if (!open) {
        // A capture must not outlive the window, or the next key pressed in play would be taken as
        // a binding.
        capturing_.clear();
        return false;
    }
    bool changed = false;
    // Placed by its middle on every frame, so it stays centred as its contents or the display
    // change size.
    ImGui::SetNextWindowPos({io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f}, ImGuiCond_Always,
                            {0.5f, 0.5f});
    ImGui::SetNextWindowSizeConstraints({0, 0}, {io.DisplaySize.x * 0.95f, io.DisplaySize.y * 0.95f});
    // On a touch screen the window is for fingers: larger, and without what needs keys or is
    // the page's own (its size, its fullscreen button). Its few lines always fit: a scroll
    // bar there would only be the scaled font's first frame.
    const bool keys = places.helpShown;
    // The title bar's close button clears open through this pointer; the rest of the frame is
    // still drawn, since Begin needs its End.
    ImGui::Begin("Options", &open,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                     (keys ? 0 : ImGuiWindowFlags_NoScrollbar));
    if (!keys) {
        ImGui::SetWindowFontScale(1.5f);
        // Each label above its slider, the slider and the warnings the window's width: a
        // narrow (upright) screen cuts nothing off.
        const float wide = std::min(io.DisplaySize.x * 0.8f, 480.f);
        // The wrap position is measured from the window's left edge, not from the cursor, hence
        // the added cursor offset.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wide);
        for (const std::string& w : warnings)
            ImGui::TextColored({1, 0.75f, 0.3f, 1}, "%s", w.c_str());
        ImGui::PopTextWrapPos();
        ImGui::TextUnformatted("Master volume");
        ImGui::SetNextItemWidth(wide);
        changed |= ImGui::SliderFloat("##volume", &s.masterVolume, 0.f, 1.f, "%.2f",
                                      ImGuiSliderFlags_AlwaysClamp);
        ImGui::TextUnformatted("Brightness");
        ImGui::SetNextItemWidth(wide);
        changed |= ImGui::SliderFloat("##brightness", &s.brightness, kMinBrightness,
                                      kMaxBrightness, "%.2f",
                                      ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
        if (ImGui::Button("Close", {wide, kTouchTarget})) open = false;
        ImGui::End();
        return changed;
    }
    for (const std::string& w : warnings)
        ImGui::TextColored({1, 0.75f, 0.3f, 1}, "%s", w.c_str());

    // Two ints of up to 11 characters, the " x " and the terminator need 26 bytes at most.
    char current[32];
    std::snprintf(current, sizeof current, "%d x %d", s.width, s.height);
    if (ImGui::BeginCombo("Resolution", current)) {
        for (const Size& z : kSizes) {
            char label[32];
            std::snprintf(label, sizeof label, "%d x %d", z.w, z.h);
            if (ImGui::Selectable(label, z.w == s.width && z.h == s.height)) {
                s.width = z.w;
                s.height = z.h;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    // The widget call stands on the right of |=, which does not short-circuit, so each control is
    // drawn even after an earlier one has changed.
    changed |= ImGui::Checkbox("Fullscreen (F11)", &s.fullscreen);
    changed |= ImGui::Checkbox("Vsync", &s.vsync);
    // On the logarithmic scale the middle of the track is about 0.71, not 5, which leaves fine
    // control over low values. AlwaysClamp holds typed numbers to the range as well.
    changed |= ImGui::SliderFloat("Mouse sensitivity", &s.mouseSensitivity, 0.05f, 10.f, "%.2f",
                                  ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    changed |= ImGui::Checkbox("Invert mouse", &s.invertMouse);
    changed |= ImGui::SliderFloat("Master volume", &s.masterVolume, 0.f, 1.f, "%.2f",
                                  ImGuiSliderFlags_AlwaysClamp);
    changed |= ImGui::SliderFloat("Brightness", &s.brightness, kMinBrightness, kMaxBrightness,
                                  "%.2f", ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);

    ImGui::Separator();
    ImGui::TextUnformatted("Keys (click, then press the new key; Escape keeps the old one)");
    if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
        for (const KeyBinding& b : s.bindings) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(b.button.c_str());
            ImGui::TableSetColumnIndex(1);
            const bool waiting = capturing_ == b.button;
            // ImGui hides what follows "##" but counts it in the widget's identity, so two buttons
            // that both read "(none)" stay distinct.
            std::string label = (waiting ? std::string("press a key...")
                                         : b.key.empty() ? std::string("(none)") : b.key) +
                                "##" + b.button;
            if (ImGui::Button(label.c_str(), {160, 0})) CaptureKeyFor(b.button);
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Default keys")) {
        // Replaces the whole list, which is safe here because the loop holding references into it
        // has ended.
        s.bindings = DefaultBindings();
        changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Close")) open = false;
    ImGui::End();
    return changed;
}

}  // namespace cb::desktop
