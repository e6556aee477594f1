/*
 * Hands out, resolves and takes back the handles that Refs hold, over one shared slot table.
 * Released slots are chained by index and reused last freed first under a new generation, so
 * handles to an earlier occupant stop matching.
 */
#include "platform/core/ref.h"

#include <cstddef>
#include <vector>

namespace cb::detail {
namespace {

struct Slot {
    Object* target = nullptr;
    uint32_t generation = 1;
    uint32_t next_free = 0;
};

struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays null
    uint32_t free_head = 0;
    uint64_t version = 0;
};

Table& table() {
    // Never destroyed: objects released during static destruction still find it.
    static Table* t = new Table();
    return *t;
}

}  // namespace

HandleId AllocateHandle(Object* target) {
    Table& t = table();
    uint32_t index;
    if (t.free_head != 0) {
        index = t.free_head;
        t.free_head = t.slots[index].next_free;
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    // Bound only after push_back, which may move the slots.
    Slot& s = t.slots[index];
    s.target = target;
    ++t.version;
    return {index, s.generation};
}

void ReleaseHandle(HandleId id) {
    Table& t = table();
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    // A repeated release stops here, so a slot can't enter the free list twice.
    if (s.generation != id.generation) return;
    s.target = nullptr;
    ++t.version;
    // Wraps from 0xFFFFFFFF to 1, keeping generation 0 for the null handle.
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    s.next_free = t.free_head;
    t.free_head = id.index;
}

Object* ResolveHandle(HandleId id) {
    if (id.index == 0) return nullptr;
    Table& t = table();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    // Once slot 5 is released at generation 1 it holds 2, so {5, 1} gives null.
    return s.generation == id.generation ? s.target : nullptr;
}

uint64_t LiveObjectsVersion() { return table().version; }

namespace {
uint64_t g_object_states = 0;
}
uint64_t ObjectStatesVersion() { return g_object_states; }
void NoteObjectStateChange() { ++g_object_states; }

// An object created by a visit is visited too if its slot lies ahead, but missed if it reuses one
// already passed.
void ForEachLiveObject(void (*visit)(Object*, void*), void* context) {
    Table& t = table();
    // By index: a visit may create or free objects, which may grow the table.
    for (std::size_t i = 1; i < t.slots.size(); ++i)
        if (Object* target = t.slots[i].target) visit(target, context);
}

}  // namespace cb::detail
