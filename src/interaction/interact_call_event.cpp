/*
 * Passes itself to the bound event, so the calls run in binding order.
 */
#include "interaction/interact_call_event.h"

namespace cb {

void InteractCallEvent::InteractCall() { interactEvent.Invoke(*this); }

}  // namespace cb
