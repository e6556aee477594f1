#pragma once
// PlayerTrigger: on the dig-mode player, receiving its collider's trigger contacts. The zone's
// tag decides: the indoor light change, the sale, shop and freezer panels, the bomb start
// button and the intro cutscene ("Demo", once).

#include <vector>

#include "platform/core/behaviour.h"

namespace cb {

class Light;

class PlayerTrigger : public GameBehaviour {
    CB_BEHAVIOUR(PlayerTrigger)

public:
    // --- scene references --------------------------------------------------------------------
    std::vector<Ref<Light>> Indoorlight;   // by chapter; entries 0 and 3 are used
    std::vector<Ref<Light>> outdoorLight;  // by chapter; entries 0 and 3 are used
    Ref<SceneObject> PlayerMesh;           // carries the player's skinned body mesh

    void OnEnable() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    // Sets the indoor and outdoor light of `chapter`; chapters without a light set are skipped.
    void SetLights(int chapter, float indoor, float outdoor);
};

}  // namespace cb
