#include "dig/bombexplode.h"

namespace cb {

namespace {
void SetShown(const Ref<SceneObject>& o, bool shown) {
    if (auto* obj = o.get()) obj->SetActive(shown);
}
}  // namespace

bombexplode::bombexplode() {
    Op("nowexplode", &bombexplode::nowexplode);
    Op("offbomb", &bombexplode::offbomb);
}

void bombexplode::OnEnable() {
    // The bomb sets hang under their chapter's holder; a bomb leaves it so that hiding the
    // holder (or the bomb stage) later cannot take a burning bomb with it.
    if (gameObject().parent()) gameObject().SetParent(nullptr, true);
    Invoke("nowexplode", kFuseSeconds);
}

void bombexplode::nowexplode() {
    SetShown(bombexplosion, true);
    SetShown(trainmark, false);
    SetShown(bombmesh, false);
    SetShown(rocks, false);
    Invoke("offbomb", kVanishSeconds);
}

void bombexplode::offbomb() { gameObject().SetActive(false); }

}  // namespace cb
