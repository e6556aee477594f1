#pragma once
// ShovelDigEvent: sits on the animated tool and relays its dig animation's events to the
// digging hand - "EventDig" carves once, "EventDigOff" ends the stroke's animation.

#include "platform/core/behaviour.h"

namespace cb {

class ShovelDigEvent : public GameBehaviour {
    CB_BEHAVIOUR(ShovelDigEvent)
    // Called by name from the events of the tool's dig animation.
    CB_OPS(ShovelDigEvent, EventDig, EventDigOff)
public:
    // DiggingManagement::instance->Digterrain(); nothing when there is no digging hand.
    void EventDig();
    // DiggingManagement::instance->_DigActionoff(); nothing when there is no digging hand.
    void EventDigOff();
};

}  // namespace cb
