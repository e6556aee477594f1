/*
 * Converts the desktop settings to and from "key = value" text and moves that text to and from
 * disk. Loading passes the file's whole text to the parser, which starts from a default
 * DesktopSettings and overwrites one value per accepted line, so a bad line costs a warning and
 * nothing else. Saving formats the settings and hands the text to an atomic write. The parser and
 * the formatter share key names only by spelling them alike, so a key renamed in one must be
 * renamed in the other.
 */
#include "app/desktop/desktop_settings.h"

#include "platform/device/files.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cb::desktop {

namespace {

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    // Text of blanks alone ends here; substr would throw if given npos as its start.
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Matching is case-sensitive, so "True" is refused. On refusal out keeps its value.
bool ParseBool(const std::string& v, bool& out) {
    if (v == "true" || v == "1" || v == "yes" || v == "on") {
        out = true;
        return true;
    }
    if (v == "false" || v == "0" || v == "no" || v == "off") {
        out = false;
        return true;
    }
    return false;
}

bool ParseInt(const std::string& v, int lo, int hi, int& out) {
    if (v.empty()) return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    // The end check refuses trailing text such as "1280px". The range is tested on the long,
    // before the cast could narrow it, and out is written only once all tests pass.
    if (errno != 0 || *end != '\0' || n < lo || n > hi) return false;
    out = static_cast<int>(n);
    return true;
}

bool ParseFloat(const std::string& v, float lo, float hi, float& out) {
    if (v.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float f = std::strtof(v.c_str(), &end);
    // "nan" needs the isfinite test: both range comparisons are false for it, so it would pass
    // them.
    if (errno != 0 || *end != '\0' || !std::isfinite(f) || f < lo || f > hi) return false;
    out = f;
    return true;
}

std::string Number(float f) {
    char buf[32];
    // %g keeps six significant digits, so 0.1f is written as 0.1 and not 0.100000001.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}

}  // namespace

DesktopSettings ParseDesktopSettings(const std::string& text, const std::string& source,
                                     std::vector<std::string>& warnings) {
    DesktopSettings s;
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    auto warn = [&](const std::string& what) {
        warnings.push_back(source + ":" + std::to_string(line_no) + ": " + what);
    };
    while (std::getline(in, raw)) {
        ++line_no;
        // A UTF-8 byte order mark would otherwise become part of the first key, which would then
        // match nothing.
        if (line_no == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        // A # starts a comment anywhere in the line, so no value can contain one.
        const std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            warn("not a setting (key = value): \"" + line + "\"; ignored");
            continue;
        }
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "width")
            ok = ParseInt(value, 64, 8192, s.width);
        else if (key == "height")
            ok = ParseInt(value, 64, 8192, s.height);
        else if (key == "fullscreen")
            ok = ParseBool(value, s.fullscreen);
        else if (key == "vsync")
            ok = ParseBool(value, s.vsync);
        else if (key == "mouse_sensitivity")
            ok = ParseFloat(value, 0.05f, 10.f, s.mouseSensitivity);
        else if (key == "invert_mouse")
            ok = ParseBool(value, s.invertMouse);
        else if (key == "master_volume")
            ok = ParseFloat(value, 0.f, 1.f, s.masterVolume);
        else if (key == "brightness")
            ok = ParseFloat(value, kMinBrightness, kMaxBrightness, s.brightness);
        else if (key.rfind("bind.", 0) == 0) {
            const std::string button = key.substr(5);
            KeyBinding* target = nullptr;
            // Only buttons already in the default bindings can be bound; the file cannot add one.
            for (KeyBinding& b : s.bindings)
                if (b.button == button) target = &b;
            if (!target) {
                warn("no button named \"" + button + "\" to bind; ignored");
                continue;
            }
            if (value.size() > 32) {
                warn("the key for " + button + " is too long; " + button + " keeps " +
                     (target->key.empty() ? "no key" : target->key));
                continue;
            }
            // One key, one button: the key leaves the button that had it.
            for (KeyBinding& b : s.bindings)
                if (&b != target && !value.empty() && b.key == value) {
                    // Lines apply in order. With defaults A = x and B = y, a file that swaps them
                    // first gives y to A and clears B with this warning, then gives x to B, which
                    // nobody holds any more.
                    warn("the key " + value + " was " + b.button + "'s; " + b.button +
                         " now has no key");
                    b.key.clear();
                }
            // An empty value gets here too and leaves the button without a key; several buttons
            // may be unbound at once.
            target->key = value;
            continue;
        } else {
            warn("unknown setting \"" + key + "\"; ignored");
            continue;
        }
        if (!ok) warn("cannot use \"" + value + "\" for " + key + "; the default stays");
    }
    return s;
}

std::string FormatDesktopSettings(const DesktopSettings& s) {
    std::ostringstream out;
    out << "# Cellbreak desktop settings (the window, the mouse, the sound, the keys)\n";
    out << "width = " << s.width << "\n";
    out << "height = " << s.height << "\n";
    out << "fullscreen = " << (s.fullscreen ? "true" : "false") << "\n";
    out << "vsync = " << (s.vsync ? "true" : "false") << "\n";
    out << "mouse_sensitivity = " << Number(s.mouseSensitivity) << "\n";
    out << "invert_mouse = " << (s.invertMouse ? "true" : "false") << "\n";
    out << "master_volume = " << Number(s.masterVolume) << "\n";
    out << "brightness = " << Number(s.brightness) << "\n";
    // A button without a key is still written, as an empty value, so that loading does not bring
    // its default key back.
    for (const KeyBinding& b : s.bindings) out << "bind." << b.button << " = " << b.key << "\n";
    return out.str();
}

DesktopSettings LoadDesktopSettings(const std::string& path, std::vector<std::string>& warnings) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing file is normal and gives the defaults without a warning. The error_code overload
    // reports failure as false instead of throwing.
    if (!fs::exists(path, ec)) return {};
    if (fs::is_directory(path, ec)) {
        warnings.push_back(path + " is a folder, not a settings file; the defaults hold");
        return {};
    }
    // Binary mode leaves any carriage returns in the text; Trim removes them at line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        warnings.push_back("cannot read " + path + "; the defaults hold");
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseDesktopSettings(text.str(), path, warnings);
}

bool SaveDesktopSettings(const std::string& path, const DesktopSettings& settings,
                         std::string& error, FileWriteStep fail_at) {
    if (WriteFileAtomically(path, FormatDesktopSettings(settings), error, fail_at)) return true;
    error = "cannot write " + path + ": " + error;
    return false;
}

}  // namespace cb::desktop
