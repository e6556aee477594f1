/*
 * Looks the digging hand up anew at each animation event, so the tool keeps no handle of its own.
 */
#include "dig/shovel_dig_event.h"

#include "dig/digging_management.h"

namespace cb {

void ShovelDigEvent::EventDig() {
    if (auto* digger = DiggingManagement::instance.get()) digger->Digterrain();
}

void ShovelDigEvent::EventDigOff() {
    if (auto* digger = DiggingManagement::instance.get()) digger->_DigActionoff();
}

}  // namespace cb
