#pragma once
// Timer heaps for delayed calls and sleeping routines (engine internal). Nothing here costs
// anything per frame while it waits: each pass looks only at the top of each heap.

#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/routine.h"

namespace cb {

class GameBehaviour;
class World;

struct InvokeEntry {
    GameBehaviour* owner = nullptr;
    std::string name;
    float rate = -1.f;  // below 0: once
    uint32_t generation = 0;
    bool in_use = false;
    int owner_index = -1;
};

class Scheduler {
public:
    explicit Scheduler(World& world);
    ~Scheduler();

    // --- delayed calls -------------------------------------------------------------------------
    void AddInvoke(GameBehaviour* owner, std::string_view name, double due, float rate);
    void CancelInvoke(GameBehaviour* owner, std::string_view name);
    void CancelAllInvokes(GameBehaviour* owner);
    [[nodiscard]] bool IsInvoking(const GameBehaviour* owner, std::string_view name) const;
    void RunDueInvokes(double scaled_now);

    // --- routines ------------------------------------------------------------------------------
    RoutineId Start(GameBehaviour* owner, Routine routine, std::string name);
    void Stop(RoutineState* state);
    void WaitScaled(double due, std::coroutine_handle<> h, RoutineState* state);
    void WaitReal(double due, std::coroutine_handle<> h, RoutineState* state);
    // Every routine's per-frame wait goes through here: inline, one push.
    void WaitFrame(std::coroutine_handle<> h, RoutineState* state) {
        frame_waits_.push_back({state, h, state->generation});
    }
    void WaitLoad(std::shared_ptr<AsyncOperationState> op, std::coroutine_handle<> h,
                  RoutineState* state);
    void RunDueRoutines(double scaled_now, double real_now);

    [[nodiscard]] size_t sleepingCount() const;

private:
    struct TimerEntry {
        double due;
        uint64_t seq;
        void* target;  // InvokeEntry* or RoutineState*
        std::coroutine_handle<> handle;
        uint32_t generation;
    };
    struct Later {
        bool operator()(const TimerEntry& a, const TimerEntry& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };
    // A one-frame wait needs no due time or order: the waits run in the order they came.
    struct FrameWait {
        RoutineState* state;
        std::coroutine_handle<> handle;
        uint32_t generation;
    };
    struct LoadWait {
        std::shared_ptr<AsyncOperationState> op;
        std::coroutine_handle<> handle;
        RoutineState* state;
        uint32_t generation;
    };
    void Push(std::vector<TimerEntry>& heap, TimerEntry e);
    void RunTimerHeap(std::vector<TimerEntry>& heap, double now);
    void Resume(RoutineState* state, uint32_t generation, std::coroutine_handle<> h);
    void Finish(RoutineState* state);
    InvokeEntry* NewInvoke();
    void FreeInvoke(InvokeEntry* e);
    RoutineState* NewState();
    void GrowStates();
    void GrowInvokes();
    static constexpr size_t kPoolBlock = 64;

    World& world_;
    uint64_t seq_ = 0;
    std::vector<TimerEntry> invoke_heap_;
    std::vector<TimerEntry> scaled_heap_;
    std::vector<TimerEntry> real_heap_;
    std::vector<TimerEntry> deferred_;
    std::vector<FrameWait> frame_waits_;
    std::vector<FrameWait> frame_waits_running_;
    std::vector<LoadWait> load_waits_;
    std::vector<LoadWait> load_waits_running_;
    std::vector<std::unique_ptr<InvokeEntry[]>> invoke_blocks_;
    std::vector<InvokeEntry*> invoke_free_;  // room for every entry of every block
    std::vector<std::unique_ptr<RoutineState[]>> state_blocks_;
    std::vector<RoutineState*> state_free_;  // room for every state of every block
};

}  // namespace cb
