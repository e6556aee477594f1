#include "dig/shovel_dig_event.h"

#include "dig/digging_management.h"

namespace cb {

ShovelDigEvent::ShovelDigEvent() {
    // Called by name from the events of the tool's dig animation.
    Op("EventDig", &ShovelDigEvent::EventDig);
    Op("EventDigOff", &ShovelDigEvent::EventDigOff);
}

void ShovelDigEvent::EventDig() {
    if (auto* digger = DiggingManagement::instance.get()) digger->Digterrain();
}

void ShovelDigEvent::EventDigOff() {
    if (auto* digger = DiggingManagement::instance.get()) digger->_DigActionoff();
}

}  // namespace cb
