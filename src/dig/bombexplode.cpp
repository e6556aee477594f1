#include "dig/bombexplode.h"

#include "foundation/scene_refs.h"

namespace cb {

void bombexplode::OnEnable() {
    // The bomb sets hang under their chapter's holder; a bomb leaves it so that hiding the
    // holder (or the bomb stage) later cannot take a burning bomb with it.
    if (gameObject().parent()) gameObject().SetParent(nullptr, true);
    Invoke("nowexplode", kFuseSeconds);
}

void bombexplode::nowexplode() {
    Show(bombexplosion, true);
    Show(trainmark, false);
    Show(bombmesh, false);
    Show(rocks, false);
    Invoke("offbomb", kVanishSeconds);
}

void bombexplode::offbomb() { gameObject().SetActive(false); }

}  // namespace cb
