#include "dig/auto_off.h"

namespace cb {

void AutoOff::OnEnable() {
    // Re-armed: a call still pending from an earlier activation would hide the object early.
    CancelInvoke("OffMe");
    Invoke("OffMe", time);
}

void AutoOff::OffMe() { gameObject().SetActive(false); }

}  // namespace cb
