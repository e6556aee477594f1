// The save reader on arbitrary bytes, for a level with one object of every kind (and a second
// door sharing an id). It must never crash, and a file it accepts must survive a round trip:
// the values it read, written again and read back, are the same values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "horror/save_file.h"

namespace {

using cb::ObjectType;
using cb::SaveEntry;
using cb::SaveValues;

const std::vector<SaveEntry>& Level() {
    static const std::vector<SaveEntry> level = {
        {1, ObjectType::item, {}},   {2, ObjectType::door, {}},         {3, ObjectType::switchable, {}},
        {4, ObjectType::puzzle, {}}, {5, ObjectType::locks, {}},        {6, ObjectType::triggerEvent, {}},
        {2, ObjectType::door, {}},   {-7, ObjectType::item, {}},
    };
    return level;
}

bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0); }
bool Same(cb::Vec3 a, cb::Vec3 b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

bool Same(const SaveValues& a, const SaveValues& b, ObjectType type) {
    switch (type) {
        case ObjectType::item: return Same(a.position, b.position) && Same(a.euler, b.euler);
        case ObjectType::door: return a.locked == b.locked && a.state == b.state && a.locks == b.locks;
        case ObjectType::puzzle: return Same(a.position, b.position) && a.puzzleID == b.puzzleID;
        case ObjectType::locks:
            return Same(a.position, b.position) && Same(a.euler, b.euler) && a.open == b.open;
        case ObjectType::triggerEvent: return a.open == b.open;
        case ObjectType::switchable: return true;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cb::SaveContent first;
    std::string why;
    if (!cb::ReadSaveText(text, Level(), first, why)) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (first.records.size() != Level().size()) __builtin_trap();

    std::vector<SaveEntry> written;
    for (size_t i = 0; i < Level().size(); ++i)
        if (first.records[i]) written.push_back({Level()[i].id, Level()[i].type, *first.records[i]});
    const std::string again = cb::WriteSaveText(written, first.lives);
    cb::SaveContent second;
    if (!cb::ReadSaveText(again, Level(), second, why)) __builtin_trap();
    if (second.lives != first.lives) __builtin_trap();
    for (size_t i = 0; i < Level().size(); ++i) {
        if (first.records[i].has_value() != second.records[i].has_value()) __builtin_trap();
        if (first.records[i] && !Same(*first.records[i], *second.records[i], Level()[i].type))
            __builtin_trap();
    }
    return 0;
}
