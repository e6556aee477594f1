#pragma once
// Routines: resumable procedures of a behaviour, written as C++20 coroutines.
//
//   Routine Patrol() {
//       co_await WaitSeconds(5);         // scaled time; stands still while paused
//       co_await WaitRealSeconds(1);     // real time; goes on while paused
//       co_await NextFrame();            // one frame
//       co_await WaitLoad(op);           // until an asynchronous scene load is done
//       co_await Attack();               // a nested routine, resumed here when it ends
//   }
//   StartRoutine(Patrol(), "Patrol");
//
// A routine runs at once up to its first wait when it is started. Sleeping routines cost
// nothing per frame: they wait in timer heaps keyed by due time. Stopping a routine (by name,
// all of a behaviour's, or by deactivating its object) destroys its frame and every nested
// routine it was awaiting.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cb {

class World;
class GameBehaviour;
struct RoutineState;
class Scheduler;
struct AsyncOperationState;
class AsyncOperation;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;       // the top-level routine this frame runs under
        std::coroutine_handle<> continuation;  // the awaiting outer routine, if nested

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto cont = h.promise().continuation;
                return cont ? cont : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from per-size free lists, so a routine started again and again (a
        // patrol, a station stop) allocates nothing once its first frame has been freed.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    [[nodiscard]] bool valid() const { return static_cast<bool>(handle_); }
    // Hands the frame over to the scheduler (internal).
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // Awaiting a routine runs it nested inside the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept;
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Waits `seconds` of scaled time (stands still while TimeScale is 0). A wait of 0 or less
// still yields until the next routine pass.
// (The constructors let `WaitSeconds(1)` build with compilers that lack C++20's parenthesised
// aggregate initialisation, such as the clang of the fuzz build.)
struct WaitSeconds {
    constexpr WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits `seconds` of real (unscaled) time; goes on while paused.
struct WaitRealSeconds {
    constexpr WaitRealSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits one frame (also while paused).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until an asynchronous scene load is done.
struct WaitLoad {
    std::shared_ptr<AsyncOperationState> op;
    explicit WaitLoad(const AsyncOperation& operation);
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Book-keeping of one started top-level routine (internal, pooled by the World).
struct RoutineState {
    Routine::Handle root;
    GameBehaviour* owner = nullptr;
    World* world = nullptr;
    // The world's scheduler, kept here so a suspending routine reaches it in one load.
    Scheduler* scheduler = nullptr;
    std::string name;
    uint32_t generation = 0;
    int owner_index = -1;     // position in the owner's list
    bool running = false;     // inside a resume right now
    bool stop_requested = false;
    bool in_use = false;
};

// Identifies a started routine; stale once it has ended or been stopped.
struct RoutineId {
    RoutineState* state = nullptr;
    uint32_t generation = 0;
    [[nodiscard]] bool alive() const {
        return state && state->in_use && state->generation == generation;
    }
};

}  // namespace cb
