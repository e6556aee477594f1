#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/core/error.h"
#include "platform/core/log.h"
#include "platform/core/prefetch.h"
#include "platform/core/world.h"

namespace cb {

Scheduler::Scheduler(World& world) : world_(world) {
    invoke_heap_.reserve(256);
    scaled_heap_.reserve(256);
    real_heap_.reserve(64);
    deferred_.reserve(64);
    frame_waits_.reserve(256);
    frame_waits_running_.reserve(256);
    GrowStates();
    GrowInvokes();
}

Scheduler::~Scheduler() {
    // Frames still alive belong to routines of objects the world has already freed; the
    // world destroys its objects (and so every routine) before the scheduler.
    for (auto& block : state_blocks_)
        for (size_t i = 0; i < kPoolBlock; ++i)
            if (block[i].in_use && block[i].root) block[i].root.destroy();
}

// The pools grow a block at a time, and each free list is given room for every entry there is
// then, so neither starting nor finishing allocates until a block is used up (a keeper whose
// waits pile up at a waypoint takes a block or two once, not an entry each).
void Scheduler::GrowStates() {
    state_blocks_.push_back(std::make_unique<RoutineState[]>(kPoolBlock));
    state_free_.reserve(state_blocks_.size() * kPoolBlock);
    for (size_t i = kPoolBlock; i-- > 0;) state_free_.push_back(&state_blocks_.back()[i]);
}

void Scheduler::GrowInvokes() {
    invoke_blocks_.push_back(std::make_unique<InvokeEntry[]>(kPoolBlock));
    invoke_free_.reserve(invoke_blocks_.size() * kPoolBlock);
    for (size_t i = kPoolBlock; i-- > 0;) invoke_free_.push_back(&invoke_blocks_.back()[i]);
}

void Scheduler::Push(std::vector<TimerEntry>& heap, TimerEntry e) {
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), Later{});
}

// --- delayed calls ------------------------------------------------------------------------

InvokeEntry* Scheduler::NewInvoke() {
    if (invoke_free_.empty()) GrowInvokes();
    InvokeEntry* e = invoke_free_.back();
    invoke_free_.pop_back();
    e->in_use = true;
    return e;
}

// Takes the entry off its owner's list by moving the last element into its slot, then returns it
// to the pool. Its TimerEntry stays in the heap: the raised generation is what makes RunDueInvokes
// skip it, even after the record serves another call.
void Scheduler::FreeInvoke(InvokeEntry* e) {
    if (!e->in_use) return;
    GameBehaviour* owner = e->owner;
    if (owner && e->owner_index >= 0) {
        auto& list = owner->invokes_;
        int i = e->owner_index;
        CB_ASSERT(i < static_cast<int>(list.size()) && list[i] == e);
        list[i] = list.back();
        // If e is itself the last element, this only rewrites its own index, which is set to -1
        // below.
        list[i]->owner_index = i;
        list.pop_back();
    }
    e->in_use = false;
    e->owner = nullptr;
    e->owner_index = -1;
    e->generation++;
    invoke_free_.push_back(e);
}

void Scheduler::AddInvoke(GameBehaviour* owner, std::string_view name, double due, float rate) {
    InvokeEntry* e = NewInvoke();
    e->owner = owner;
    e->name.assign(name);
    e->rate = rate;
    e->owner_index = static_cast<int>(owner->invokes_.size());
    owner->invokes_.push_back(e);
    Push(invoke_heap_, {due, seq_++, e, {}, e->generation});
}

void Scheduler::CancelInvoke(GameBehaviour* owner, std::string_view name) {
    // Backwards, because FreeInvoke moves the last element into slot i. With [A, B, A], cancelling
    // A frees slot 2, passes B, then frees slot 0 and moves B there, which has been checked
    // already.
    for (size_t i = owner->invokes_.size(); i-- > 0;) {
        if (i < owner->invokes_.size() && owner->invokes_[i]->name == name)
            FreeInvoke(owner->invokes_[i]);
    }
}

void Scheduler::CancelAllInvokes(GameBehaviour* owner) {
    while (!owner->invokes_.empty()) FreeInvoke(owner->invokes_.back());
}

bool Scheduler::IsInvoking(const GameBehaviour* owner, std::string_view name) const {
    for (const InvokeEntry* e : owner->invokes_)
        if (e->name == name) return true;
    return false;
}

void Scheduler::RunDueInvokes(double now) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Routines);
    const uint64_t limit = seq_;  // calls scheduled during this pass wait for the next one
    deferred_.clear();
    while (!invoke_heap_.empty() && invoke_heap_.front().due <= now) {
        std::pop_heap(invoke_heap_.begin(), invoke_heap_.end(), Later{});
        TimerEntry t = invoke_heap_.back();
        invoke_heap_.pop_back();
        auto* e = static_cast<InvokeEntry*>(t.target);
        if (!e->in_use || e->generation != t.generation) continue;
        if (t.seq >= limit) {
            // Set aside rather than pushed back now: a due entry would return to the top of the
            // heap and be popped again without end.
            deferred_.push_back(t);
            continue;
        }
        GameBehaviour* owner = e->owner;
        const uint32_t gen = e->generation;
        const bool repeating = e->rate >= 0.f;
        if (repeating) {
            // Re-arm before the call so the call itself may cancel it.
            double next = t.due + std::max(e->rate, 0.f);
            // Counting from t.due rather than now keeps the rhythm. Due at 1.0 with a rate of 0.5
            // and now at 3.0, the next time is 1.5, already past, so it goes to deferred_; missed
            // calls are caught up one per pass.
            TimerEntry again{next, seq_++, e, {}, gen};
            if (next <= now) deferred_.push_back(again);
            else Push(invoke_heap_, again);
        }
        // Copy the name: the call may cancel (and recycle) the entry.
        std::string name = e->name;
        // A one-shot is freed before its call, so the call can schedule the same name again
        // without finding the old entry in the owner's list.
        if (!repeating) FreeInvoke(e);
        owner->CallOp(name);
    }
    for (const TimerEntry& t : deferred_) Push(invoke_heap_, t);
    deferred_.clear();
}

// --- routines -------------------------------------------------------------------------------

RoutineState* Scheduler::NewState() {
    if (state_free_.empty()) GrowStates();
    RoutineState* s = state_free_.back();
    state_free_.pop_back();
    s->in_use = true;
    s->world = &world_;
    s->scheduler = this;
    s->running = false;
    s->stop_requested = false;
    return s;
}

RoutineId Scheduler::Start(GameBehaviour* owner, Routine routine, std::string name) {
    if (!routine.valid()) return {};
    RoutineState* s = NewState();
    s->owner = owner;
    s->name = std::move(name);
    s->root = routine.Release();
    s->root.promise().state = s;
    s->owner_index = static_cast<int>(owner->routines_.size());
    owner->routines_.push_back(s);
    // Made before Resume, because a routine that ends without waiting is finished and its
    // generation raised by the time Resume returns; the caller then gets an id that is already
    // stale.
    RoutineId id{s, s->generation};
    Resume(s, s->generation, s->root);
    return id;
}

// A second call does nothing, as in_use is off by then. The generation rises before the record
// reaches the free list, so waits and ids of the ended routine cannot match the next one that uses
// it.
void Scheduler::Finish(RoutineState* s) {
    if (!s->in_use) return;
    if (s->root) s->root.destroy();
    s->root = {};
    GameBehaviour* owner = s->owner;
    if (owner && s->owner_index >= 0) {
        auto& list = owner->routines_;
        int i = s->owner_index;
        CB_ASSERT(i < static_cast<int>(list.size()) && list[i] == s);
        list[i] = list.back();
        list[i]->owner_index = i;
        list.pop_back();
    }
    s->owner = nullptr;
    s->owner_index = -1;
    s->in_use = false;
    s->name.clear();
    s->generation++;
    state_free_.push_back(s);
}

void Scheduler::Stop(RoutineState* s) {
    if (!s || !s->in_use) return;
    if (s->running) {
        // Destroying a frame from inside itself is not allowed: finish after it suspends.
        s->stop_requested = true;
        return;
    }
    Finish(s);
}

// The generation is tested before h is touched, since the frames of a stopped routine are
// destroyed and its queued handles dangle. h may belong to a nested routine; only the outermost
// frame, s->root, being done ends the whole routine.
void Scheduler::Resume(RoutineState* s, uint32_t generation, std::coroutine_handle<> h) {
    if (!s->in_use || s->generation != generation || s->stop_requested) return;
    s->running = true;
    h.resume();
    s->running = false;
    if (s->stop_requested || s->root.done()) Finish(s);
}

void Scheduler::WaitScaled(double due, std::coroutine_handle<> h, RoutineState* s) {
    Push(scaled_heap_, {due, seq_++, s, h, s->generation});
}

void Scheduler::WaitReal(double due, std::coroutine_handle<> h, RoutineState* s) {
    Push(real_heap_, {due, seq_++, s, h, s->generation});
}

void Scheduler::WaitLoad(std::shared_ptr<AsyncOperationState> op, std::coroutine_handle<> h,
                         RoutineState* s) {
    load_waits_.push_back({std::move(op), h, s, s->generation});
}

void Scheduler::RunTimerHeap(std::vector<TimerEntry>& heap, double now) {
    // A wait queued by a routine resumed in this loop gets a seq at or above limit, so even one
    // that is already due stays for the next pass.
    const uint64_t limit = seq_;
    deferred_.clear();
    while (!heap.empty() && heap.front().due <= now) {
        std::pop_heap(heap.begin(), heap.end(), Later{});
        TimerEntry t = heap.back();
        heap.pop_back();
        auto* s = static_cast<RoutineState*>(t.target);
        if (!s->in_use || s->generation != t.generation) continue;
        if (t.seq >= limit) {
            deferred_.push_back(t);
            continue;
        }
        Resume(s, t.generation, t.handle);
    }
    for (const TimerEntry& t : deferred_) Push(heap, t);
    deferred_.clear();
}

void Scheduler::RunDueRoutines(double scaled_now, double real_now) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Routines);
    // One-frame waits queued before this pass.
    frame_waits_running_.swap(frame_waits_);
    frame_waits_.clear();
    // Each resume reads a frame, its state, its behaviour and the behaviour's object, all
    // scattered on the heap: the frame and state are asked for a few places ahead, the
    // behaviour (found through the state, by then in cache) half as far, its object (found
    // through the behaviour) a quarter.
    const size_t n = frame_waits_running_.size();
    constexpr size_t kAhead = kTickPrefetchAhead, kOwnerAhead = kTickPrefetchAhead / 2,
                     kObjectAhead = kTickPrefetchAhead / 4;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const FrameWait& a = frame_waits_running_[i + kAhead];
            __builtin_prefetch(a.handle.address());
            __builtin_prefetch(a.state);
        }
        if (i + kOwnerAhead < n) {
            const RoutineState* s = frame_waits_running_[i + kOwnerAhead].state;
            if (s->in_use) PrefetchAround(s->owner);
        }
        if (i + kObjectAhead < n) {  // and the behaviour's object (its transform), found through it
            const RoutineState* s = frame_waits_running_[i + kObjectAhead].state;
            if (s->in_use && s->owner) PrefetchAround(s->owner->object());
        }
        const FrameWait& w = frame_waits_running_[i];
        Resume(w.state, w.generation, w.handle);
    }
    frame_waits_running_.clear();

    RunTimerHeap(scaled_heap_, scaled_now);
    RunTimerHeap(real_heap_, real_now);

    if (!load_waits_.empty()) {
        load_waits_running_.swap(load_waits_);
        load_waits_.clear();
        for (auto& w : load_waits_running_) {
            if (!w.state->in_use || w.state->generation != w.generation) continue;
            if (w.op && !w.op->done) {
                load_waits_.push_back(std::move(w));
                continue;
            }
            Resume(w.state, w.generation, w.handle);
        }
        load_waits_running_.clear();
    }
}

size_t Scheduler::sleepingCount() const {
    return scaled_heap_.size() + real_heap_.size() + frame_waits_.size() + load_waits_.size();
}

}  // namespace cb
