/*
 * Turns the saved values of level objects into XML text and back, with no access to the scene.
 * Writing walks the entries in order, and each kind picks its attributes. Reading parses the text,
 * checks the root and the lives, indexes the records by id, then fills one slot per wanted object
 * and finally compares puzzle tiles with each other. The number and boolean parsers at namespace
 * level serve both directions, since float formatting checks its own result by parsing it back.
 * Failure has two grades: a reason in `why` ends the reading, while a refusal costs only the
 * record concerned.
 */
#include "horror/save_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>

#include <pugixml.hpp>

namespace cb {

namespace {

constexpr const char kRoot[] = "gen";
constexpr const char kInstance[] = "instance";
constexpr const char kLives[] = "lifes";

// Text with 7 (or 9) significant digits in the general form, exponent as E-05 / E+07.
std::string General(float value, int digits) {
    char buf[48];
    // The general form with a precision drops trailing zeros and ignores the locale, so the
    // decimal mark is a point on every machine.
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    if (ec != std::errc()) return "0";
    std::string text(buf, end);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

// The result is a view into the caller's characters, so it lives no longer than they do.
std::string_view Trim(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

void Add(pugi::xml_node node, const char* name, int value) {
    node.append_attribute(name).set_value(std::to_string(value).c_str());
}
// Without a bool overload a flag would promote to int and be written as 1 or 0, which
// ParseSaveBool does not accept.
void Add(pugi::xml_node node, const char* name, bool value) {
    node.append_attribute(name).set_value(value ? "true" : "false");
}
// The text goes in ready-made, because pugixml's own float overload would choose the digits
// itself.
void Add(pugi::xml_node node, const char* name, float value) {
    node.append_attribute(name).set_value(FormatSaveFloat(value).c_str());
}
void AddVec(pugi::xml_node node, const char* x, const char* y, const char* z, Vec3 v) {
    Add(node, x, v.x);
    Add(node, y, v.y);
    Add(node, z, v.z);
}

// The record of one object, read attribute by attribute. A value that does not read makes the
// file unusable (`why`); one that reads but is out of range refuses this record (`refusal`).
// The first failure names itself.
class RecordReader {
public:
    // The limits and both messages are held by reference and must outlive the reader. The caller
    // passes an empty `refusal`, since it later tells the two kinds of failure apart by whether
    // that string was filled.
    RecordReader(pugi::xml_node node, int id, const SaveLimits& limits, std::string& why,
                 std::string& refusal)
        : node_(node), id_(id), limits_(limits), why_(why), refusal_(refusal) {}

    // Both bounds are allowed values, and `out` changes only on success. With the range 0 to 2,
    // "2" is stored, "3" refuses the record and "x" makes the file unusable.
    bool Int(const char* name, int& out, int min, int max) {
        const auto text = Text(name);
        if (!text) return false;
        const auto v = ParseSaveInt(*text);
        if (!v) return Bad(name, *text);
        if (*v < min || *v > max)
            return Refuse(name, *text, "outside " + std::to_string(min) + " to " + std::to_string(max));
        out = *v;
        return true;
    }
    bool Bool(const char* name, bool& out) {
        const auto text = Text(name);
        if (!text) return false;
        const auto v = ParseSaveBool(*text);
        if (!v) return Bad(name, *text);
        out = *v;
        return true;
    }
    // Parses by itself instead of calling ParseSaveFloat, which gives the same empty result for
    // both grades of failure. Here "abc" is Bad, while "1E+99" is a well-formed number that a
    // float cannot hold and goes to Refuse.
    bool Float(const char* name, float& out, float reach) {
        const auto text = Text(name);
        if (!text) return false;
        const std::string_view t = Trim(*text);
        float v = 0;
        const char* end = t.data() + t.size();
        const auto [p, ec] = std::from_chars(t.data(), end, v, std::chars_format::general);
        if (t.empty() || p != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return Bad(name, *text);
        // from_chars leaves `v` at 0 when the number is out of range, so the finite test alone
        // would let it through as 0. That test is still needed because from_chars also accepts
        // "inf" and "nan".
        if (ec == std::errc::result_out_of_range || !std::isfinite(v))
            return Refuse(name, *text, "not a finite number");
        if (std::fabs(v) > reach) return Refuse(name, *text, "outside the level");
        out = v;
        return true;
    }
    // The chain stops at the first axis that fails, so the message names that one and `out` may be
    // half filled.
    bool Position(Vec3& out) {
        return Float("x", out.x, limits_.reach) && Float("y", out.y, limits_.reach) &&
               Float("z", out.z, limits_.reach);
    }
    bool Euler(Vec3& out) {
        // No finite float exceeds this reach, so angles are checked only for being finite: 720 is
        // accepted.
        constexpr float kAny = std::numeric_limits<float>::max();
        return Float("rx", out.x, kAny) && Float("ry", out.y, kAny) && Float("rz", out.z, kAny);
    }

private:
    // Tells an absent attribute from an empty one: the empty one passes here and fails later in
    // its parser. The view points into the document's memory and is valid while the document
    // lives.
    std::optional<std::string_view> Text(const char* name) {
        const pugi::xml_attribute a = node_.attribute(name);
        if (!a) {
            why_ = "the record of id " + std::to_string(id_) + " has no \"" + name + "\"";
            return std::nullopt;
        }
        return std::string_view(a.value());
    }
    bool Bad(const char* name, std::string_view text) {
        why_ = "the record of id " + std::to_string(id_) + " has \"" + name + "\" = \"" +
               std::string(text.substr(0, 40)) + "\", which does not read";
        return false;
    }
    bool Refuse(const char* name, std::string_view text, const std::string& what) {
        refusal_ = "the record of id " + std::to_string(id_) + " has \"" + name + "\" = \"" +
                   std::string(Trim(text).substr(0, 40)) + "\", " + what;
        return false;
    }

    pugi::xml_node node_;
    int id_;
    const SaveLimits& limits_;
    std::string& why_;
    std::string& refusal_;
};

constexpr int kIntMax = 2147483647;

// Asks only for the attributes of the object's own kind, as the level states it; others in the
// record are ignored. After false, `v` may be partly filled and must be dropped.
bool ReadRecord(pugi::xml_node node, const SaveEntry& object, const SaveLimits& limits,
                SaveValues& v, std::string& why, std::string& refusal) {
    RecordReader r(node, object.id, limits, why, refusal);
    switch (object.type) {
        case ObjectType::item: return r.Position(v.position) && r.Euler(v.euler);
        case ObjectType::door:
            return r.Bool("locked", v.locked) && r.Int("state", v.state, 0, 2) &&
                   r.Int("locks", v.locks, 0, kIntMax);
        case ObjectType::puzzle:
            return r.Position(v.position) && r.Int("puzzleID", v.puzzleID, 0, kIntMax);
        case ObjectType::locks:
            return r.Position(v.position) && r.Euler(v.euler) && r.Bool("lockState", v.open);
        case ObjectType::triggerEvent: return r.Bool("state", v.open);
        case ObjectType::switchable: return true;
    }
    return true;  // a kind the scene made up: it exists, nothing more
}

}  // namespace

std::string FormatSaveFloat(float value) {
    std::string text = General(value, 7);
    // Nine significant digits are enough for any finite float to read back exactly, seven are not.
    // For example, 16777215 gives 1.677722E+07 at seven, which reads back as 16777220, so it is
    // written as 16777215.
    if (const auto back = ParseSaveFloat(text); !back || *back != value)
        text = General(value, 9);
    return text;
}

std::optional<float> ParseSaveFloat(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    float v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    // The whole trimmed text must be consumed, so "1.5m" and "1,5" are rejected and not cut to a
    // leading number.
    if (ec != std::errc() || p != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A number beyond int, such as "2147483648", counts as unreadable here, not as out of range, so in
// a record it refuses the whole file. A leading plus sign is not accepted either.
std::optional<int> ParseSaveInt(std::string_view text) {
    text = Trim(text);
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

std::optional<bool> ParseSaveBool(std::string_view text) {
    text = Trim(text);
    auto is = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        // Only the text is lowered, so the words passed in must be lower case. The cast is needed
        // because tolower is undefined for negative char values.
        for (size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
        return true;
    };
    if (is("true")) return true;
    if (is("false")) return false;
    return std::nullopt;
}

std::string WriteSaveText(std::span<const SaveEntry> entries, int lives) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kRoot);
    for (const SaveEntry& e : entries) {
        const SaveValues& v = e.values;
        pugi::xml_node node;
        // Called inside each case and not before the switch, so that a type without a case leaves
        // no empty element behind. It also makes "id" the first attribute.
        auto instance = [&] {
            node = root.append_child(kInstance);
            Add(node, "id", e.id);
        };
        switch (e.type) {
            case ObjectType::item:
                instance();
                AddVec(node, "x", "y", "z", v.position);
                AddVec(node, "rx", "ry", "rz", v.euler);
                break;
            case ObjectType::door:
                instance();
                Add(node, "locked", v.locked);
                Add(node, "state", v.state);
                Add(node, "locks", v.locks);
                break;
            case ObjectType::switchable: instance(); break;
            case ObjectType::puzzle:
                instance();
                AddVec(node, "x", "y", "z", v.position);
                Add(node, "puzzleID", v.puzzleID);
                break;
            case ObjectType::locks:
                instance();
                AddVec(node, "x", "y", "z", v.position);
                AddVec(node, "rx", "ry", "rz", v.euler);
                Add(node, "lockState", v.open);
                break;
            case ObjectType::triggerEvent:
                instance();
                Add(node, "state", v.open);
                break;
        }
    }
    root.append_child(kLives).text().set(std::to_string(lives).c_str());
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(out).str();
}

// Works on a local `content` and assigns `out` only at the end, so a refused file leaves the
// caller's object untouched.
bool ReadSaveText(std::string_view text, std::span<const SaveEntry> wanted, SaveContent& out,
                  std::string& why, const SaveLimits& limits) {
    pugi::xml_document doc;
    // load_buffer parses a private copy, so `text` is not modified. The nodes kept below are
    // handles into `doc` and depend on it staying alive.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        why = std::string("it does not parse (") + parsed.description() + " at byte " +
              std::to_string(parsed.offset) + ")";
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    // A null node has an empty name, so a document without a root element also fails this test.
    if (std::string_view(root.name()) != kRoot) {
        why = "its root element is not \"gen\"";
        return false;
    }
    const pugi::xml_node lives_node = root.child(kLives);
    if (!lives_node) {
        why = "it has no \"lifes\"";
        return false;
    }
    const auto lives = ParseSaveInt(lives_node.text().get());
    if (!lives) {
        why = "its \"lifes\" does not read as a number";
        return false;
    }

    // Every record needs its id, also those no object asks for; the first of an id counts.
    std::unordered_map<int, pugi::xml_node> by_id;
    // Counts from 1, for the message only, as a record without an id has no other name.
    int index = 0;
    for (pugi::xml_node node = root.child(kInstance); node; node = node.next_sibling(kInstance)) {
        ++index;
        const pugi::xml_attribute id_attr = node.attribute("id");
        const auto id = id_attr ? ParseSaveInt(id_attr.value()) : std::nullopt;
        if (!id) {
            why = "its instance " + std::to_string(index) +
                  (id_attr ? " has an \"id\" that does not read" : " has no \"id\"");
            return false;
        }
        by_id.try_emplace(*id, node);
    }

    SaveContent content;
    content.lives = *lives;
    // Lives out of range do not end the reading. With a limit of 3, a stored 5 sets the flag and a
    // warning, and the objects are still read.
    if (*lives < 0 || *lives > limits.maxLives) {
        content.lives = 0;
        content.livesRefused = true;
        content.warnings.push_back("the \"lifes\" record holds " + std::to_string(*lives) +
                                   ", outside 0 to " + std::to_string(limits.maxLives) +
                                   "; the level keeps its own lives");
    }
    content.records.reserve(wanted.size());
    content.refused.reserve(wanted.size());
    for (const SaveEntry& object : wanted) {
        const auto found = by_id.find(object.id);
        // Every pass adds one element to `refused` and, unless the file is given up, one to
        // `records`, so index i means the same object in both and in `wanted`.
        content.refused.push_back(false);
        if (found == by_id.end()) {
            content.records.emplace_back();
            continue;
        }
        SaveValues values;
        std::string refusal;
        if (!ReadRecord(found->second, object, limits, values, why, refusal)) {
            // Bad and a missing attribute fill only `why`, so an empty `refusal` means the reason
            // is already there for the caller.
            if (refusal.empty()) return false;  // a value that does not read: the whole file
            content.records.emplace_back();
            content.refused.back() = true;
            content.warnings.push_back(refusal + "; that object stays as the level built it");
            continue;
        }
        content.records.emplace_back(values);
    }

    // Two tiles of one puzzle on one cell: it could never be solved again. Which of them the
    // file has wrong is unknown, so the whole puzzle stays as built.
    std::unordered_map<uintptr_t, std::unordered_map<int, int>> cells;  // group -> cell -> id
    // Holds one message per puzzle, however many of its tiles collide, and the ordered map fixes
    // the order of the warnings by group.
    std::map<uintptr_t, std::string> clashes;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i].type != ObjectType::puzzle || !content.records[i]) continue;
        // If tiles 11 and 12 of one group both hold cell 3, the second insertion fails and `it`
        // still points at 3 -> 11, which supplies the cell and the first id for the message.
        auto [it, added] = cells[wanted[i].group].try_emplace(content.records[i]->puzzleID, wanted[i].id);
        if (!added && !clashes.contains(wanted[i].group))
            clashes[wanted[i].group] = "the records of ids " + std::to_string(it->second) +
                                       " and " + std::to_string(wanted[i].id) +
                                       " put two tiles of one puzzle on cell " +
                                       std::to_string(it->first) +
                                       "; that puzzle's tiles stay as the level built them";
    }
    // Runs after all tiles were compared, because tiles listed before the clash must be withdrawn
    // too.
    for (auto& [group, warning] : clashes) {
        for (size_t i = 0; i < wanted.size(); ++i)
            if (wanted[i].type == ObjectType::puzzle && wanted[i].group == group &&
                content.records[i]) {
                content.records[i].reset();
                // The flag must go with the emptied record: an empty record without it means the
                // object is gone, and SaveGameManager::Restore would destroy the tile.
                content.refused[i] = true;
            }
        content.warnings.push_back(std::move(warning));
    }
    out = std::move(content);
    return true;
}

}  // namespace cb
