#include "platform/core/routine.h"

#include <exception>

#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/core/world.h"

namespace cb {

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
    internal::SchedulerOf(*s->world).WaitScaled(s->world->time().time + seconds, h, s);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    internal::SchedulerOf(*s->world).WaitReal(s->world->time().unscaledTime + seconds, h, s);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    internal::SchedulerOf(*s->world).WaitFrame(h, s);
}

WaitLoad::WaitLoad(const AsyncOperation& operation) : op(operation.state()) {}

bool WaitLoad::await_ready() const noexcept { return !op || op->done; }

void WaitLoad::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    internal::SchedulerOf(*s->world).WaitLoad(op, h, s);
}

}  // namespace cb
