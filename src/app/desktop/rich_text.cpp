/*
 * Scans the markup from left to right while keeping a stack of complete styles, with the caller's
 * base style at the bottom. Each accepted tag first flushes the text gathered since the previous
 * accepted tag, using the style on top of the stack, and only then changes the stack. A rejected
 * tag leaves the start of the pending text where it was, so its characters come out with the next
 * flush. Stripping runs the same parser and joins the pieces, so drawn and stripped text agree on
 * what counts as a tag.
 */
#include "app/desktop/rich_text.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace cb::desktop {

namespace {

// Names are compared exactly, so "Red" is not found. The value is packed as 0xRRGGBB: orange,
// 0xffa500, unpacks to 255, 165, 0.
struct NamedColor {
    std::string_view name;
    uint32_t rgb;
};
// The names the mainstream engines' rich text knows.
constexpr std::array<NamedColor, 22> kNamedColors = {{
    {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},    {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff},
    {"maroon", 0x800000}, {"navy", 0x000080},      {"olive", 0x808000},   {"orange", 0xffa500},
    {"purple", 0x800080}, {"red", 0xff0000},       {"silver", 0xc0c0c0},  {"teal", 0x008080},
    {"white", 0xffffff},  {"yellow", 0xffff00},
}};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\''))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\''))
        s.remove_suffix(1);
    return s;
}

enum class Tag { Size, Color, Bold, Italic, Material, Quad };

// A full style rather than a change to the one below it, so closing a tag only needs to shorten
// the stack.
struct Style {
    Tag tag;  // the tag that opened this style
    float size;
    Color color;
    bool bold;
    bool italic;
};

// Reads "<...>" at `pos`; on success moves `pos` past it and reports what it is.
struct ParsedTag {
    bool closing = false;
    Tag tag = Tag::Bold;
    // Points into the parsed text, so it is valid only as long as that text is.
    std::string_view value;
};
// On failure `pos` stays put, but `out` may already have been overwritten. Names must match
// exactly, in lower case.
bool ReadTag(std::string_view text, size_t& pos, ParsedTag& out) {
    size_t end = text.find('>', pos + 1);
    if (end == std::string_view::npos) return false;
    std::string_view body = text.substr(pos + 1, end - pos - 1);
    out = {};
    if (!body.empty() && body.front() == '/') {
        out.closing = true;
        body.remove_prefix(1);
    }
    std::string_view name = body, value;
    if (size_t eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        value = Trim(body.substr(eq + 1));
    } else if (size_t sp = body.find(' '); sp != std::string_view::npos) {
        name = body.substr(0, sp);  // "<quad material=1 ...>"
    }
    if (name == "size")
        out.tag = Tag::Size;
    else if (name == "color")
        out.tag = Tag::Color;
    else if (name == "b")
        out.tag = Tag::Bold;
    else if (name == "i")
        out.tag = Tag::Italic;
    else if (name == "material")
        out.tag = Tag::Material;
    else if (name == "quad")
        out.tag = Tag::Quad;
    else
        return false;
    // A closing tag takes no value, so "</size=3>" stays visible.
    if (out.closing && !value.empty()) return false;
    out.value = value;
    pos = end + 1;
    return true;
}

void Append(std::vector<TextRun>& runs, std::string_view piece, const Style& s) {
    // Keeps empty runs out and lets neighbours merge: in "a<b></b>c" the bold piece is empty, so
    // "c" joins "a" as the single run "ac".
    if (piece.empty()) return;
    if (!runs.empty()) {
        TextRun& last = runs.back();
        if (last.size == s.size && last.color == s.color && last.bold == s.bold &&
            last.italic == s.italic) {
            last.text.append(piece);
            return;
        }
    }
    runs.push_back({std::string(piece), s.size, s.color, s.bold, s.italic});
}

}  // namespace

// `out` is written only on success. Surrounding spaces and quotes are ignored.
bool ParseColor(std::string_view value, Color& out) {
    value = Trim(value);
    if (value.empty()) return false;
    if (value.front() != '#') {
        for (const auto& named : kNamedColors) {
            if (named.name == value) {
                out = {((named.rgb >> 16) & 0xff) / 255.f, ((named.rgb >> 8) & 0xff) / 255.f,
                       (named.rgb & 0xff) / 255.f, 1};
                return true;
            }
        }
        return false;
    }
    value.remove_prefix(1);
    int digits[8];
    // Must come before the loop, which would otherwise write past the eight digits.
    if (value.size() != 3 && value.size() != 6 && value.size() != 8) return false;
    for (size_t i = 0; i < value.size(); ++i)
        if ((digits[i] = HexDigit(value[i])) < 0) return false;
    if (value.size() == 3) {
        // Times 17 doubles the digit: 8 becomes 136, which is 0x88, and f becomes 255.
        out = {digits[0] * 17 / 255.f, digits[1] * 17 / 255.f, digits[2] * 17 / 255.f, 1};
        return true;
    }
    // Joins two digits into one channel: "80" gives 8 * 16 + 0 = 128, about 0.5 after the
    // division.
    auto byte = [&](int i) { return (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.f; };
    out = {byte(0), byte(1), byte(2), value.size() == 8 ? byte(3) : 1.f};
    return true;
}

std::vector<TextRun> ParseRichText(std::string_view text, float base_size, Color base_color,
                                   bool rich) {
    std::vector<TextRun> runs;
    // The tag here is only a filler: the search for a matching opener stops above the bottom
    // entry, so the base is never closed and the stack never becomes empty.
    Style base{Tag::Bold, base_size, base_color, false, false};
    if (!rich) {
        Append(runs, text, base);
        return runs;
    }
    std::vector<Style> stack{base};
    size_t pos = 0, plain_from = 0;
    while (pos < text.size()) {
        if (text[pos] != '<') {
            ++pos;
            continue;
        }
        size_t tag_at = pos;
        ParsedTag tag;
        // Stepping one character past a rejected '<' lets a real tag further on be found: in "a <
        // b <b>x" the first '<' reads up to the '>' and fails, then "<b>" is read by itself.
        if (!ReadTag(text, pos, tag)) {
            ++pos;  // shown as written
            continue;
        }
        Style next = stack.back();
        bool understood = true;
        if (tag.closing) {
            // Closes the innermost open tag of that kind; with none open it is plain text.
            size_t i = stack.size();
            while (i > 1 && stack[i - 1].tag != tag.tag) --i;
            understood = i > 1;
            if (understood) {
                Append(runs, text.substr(plain_from, tag_at - plain_from), stack.back());
                // Also drops styles opened inside the closed one: after "<b><i>x</b>" both bold
                // and italic are gone, and a later "</i>" shows as text.
                stack.resize(i - 1);
            }
        } else {
            next.tag = tag.tag;
            switch (tag.tag) {
                case Tag::Size: {
                    float v = 0;
                    auto [p, ec] =
                        std::from_chars(tag.value.data(), tag.value.data() + tag.value.size(), v);
                    // The range applies to the number as written, before any percentage. It also
                    // turns away "inf" and "nan", which from_chars accepts.
                    understood = ec == std::errc() && v > 0 && v < 10000;
                    if (understood && p != tag.value.data() + tag.value.size()) {
                        std::string_view unit(p, tag.value.data() + tag.value.size() - p);
                        // Relative to the enclosing size, not the base: 50% inside size 40 gives
                        // 20.
                        if (unit == "%")
                            v = stack.back().size * v / 100.f;
                        else
                            understood = unit == "px";
                    }
                    next.size = v;
                    break;
                }
                case Tag::Color:
                    understood = ParseColor(tag.value, next.color);
                    break;
                case Tag::Bold:
                    next.bold = true;
                    break;
                case Tag::Italic:
                    next.italic = true;
                    break;
                // Still pushed, so that its closing tag finds a match and is hidden too.
                case Tag::Material:
                    break;  // nothing to draw differently
                case Tag::Quad:
                    break;  // an inline picture: left out, nothing to open
            }
            if (understood) {
                // Uses the old top of the stack, since this text stands before the tag; pushing
                // first would style it wrongly.
                Append(runs, text.substr(plain_from, tag_at - plain_from), stack.back());
                if (tag.tag != Tag::Quad) stack.push_back(next);
            }
        }
        // ReadTag has already moved `pos` past a tag whose value was refused, so it goes back to
        // just after the '<'. In "<color=<b>" the colour fails, and "<b>" is then still seen.
        if (understood)
            plain_from = pos;
        else
            pos = tag_at + 1;
    }
    // Flushes the tail. Tags left open simply last to the end of the text.
    Append(runs, text.substr(plain_from), stack.back());
    return runs;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    // Size and colour are placeholders, as only the text is used. Tags that were not understood
    // remain in the result.
    for (const TextRun& run : ParseRichText(text, 14, Color::White())) out += run.text;
    return out;
}

}  // namespace cb::desktop
