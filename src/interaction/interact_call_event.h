#pragma once
// InteractCallEvent: what an object does when the player interacts with it, configured in the
// content (a hiding place's "Interact", a puzzle tile's "PuzzleMoveBlock", a scripted prop's
// calls). It wins over an Item, a Lock or a DoorSiders on the same object.
//
//   auto* use = bed->AddComponent<InteractCallEvent>();
//   use->interactEvent.Bind(bed->GetComponent<HidePlace>(), "Interact");

#include "platform/core/behaviour.h"
#include "platform/ui/widgets.h"

namespace cb {

class InteractCallEvent : public GameBehaviour {
    CB_BEHAVIOUR(InteractCallEvent)
    CB_OPS(InteractCallEvent, InteractCall)

public:
    ClickEvent interactEvent;  // the calls, in the order the content bound them

    void InteractCall();  // invokes interactEvent
};

}  // namespace cb
