#include "platform/core/routine.h"

#include <exception>

#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/core/world.h"

namespace cb {

namespace {

// Free routine frames by size class (64-byte steps up to 2 KiB; larger ones go to the heap).
// Frames are only ever reused, never returned, so the lists hold at most the peak number of
// frames alive at once. Per thread: routines run on the main loop, and tests with worlds on
// other threads keep their own lists. Sanitizer builds use the heap to keep checking frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 32;

struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* t_free_frames[kFrameClasses] = {};

std::size_t FrameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep - 1; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = FrameClass(size);
    if (!kPoolFrames || c >= kFrameClasses) return ::operator new(size);
    if (FreeFrame* f = t_free_frames[c]) {
        t_free_frames[c] = f->next;
        return f;
    }
    return ::operator new((c + 1) * kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = FrameClass(size);
    if (!kPoolFrames || c >= kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = t_free_frames[c];
    t_free_frames[c] = f;
}

void Routine::promise_type::unhandled_exception() {
    // The game does not throw between behaviours; an escaping exception is a programming error.
    std::terminate();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle outer) noexcept {
    handle_.promise().state = outer.promise().state;
    handle_.promise().continuation = outer;
    return handle_;
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    s->scheduler->WaitScaled(s->world->time().time + seconds, h, s);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    s->scheduler->WaitReal(s->world->time().unscaledTime + seconds, h, s);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    s->scheduler->WaitFrame(h, s);
}

WaitLoad::WaitLoad(const AsyncOperation& operation) : op(operation.state()) {}

bool WaitLoad::await_ready() const noexcept { return !op || op->done; }

void WaitLoad::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    s->scheduler->WaitLoad(op, h, s);
}

}  // namespace cb
