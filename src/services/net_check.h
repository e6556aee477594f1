#pragma once
// NetCheck: looks at the device's internet reachability every 3 s (scaled) and, while the
// device is offline, keeps exactly one copy of the no-internet panel on screen. The copy is
// made at the first check that finds the device offline and destroyed at the first one that
// finds it online again; it survives scene loads, and only the NetCheck that made it removes
// it. It lives on a long-lived object of its own, so one check serves the whole run.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace cb {

class NetCheck : public GameBehaviour {
    CB_BEHAVIOUR(NetCheck)
    CB_OPS(NetCheck, ShowNoInternetPanel, HideNoInternetPanel)

public:
    // --- scene references ----------------------------------------------------------------------
    // Builds the panel shown while offline; unset: the state is tracked and nothing is shown.
    Prefab noInternetPanelTemplate;

    // --- state ---------------------------------------------------------------------------------
    Ref<SceneObject> currentPanel;     // the copy on screen, or none
    bool isInternetAvailable = true;   // the state the last check saw

    static constexpr float kInterval = 3.f;  // scaled seconds between checks

    void Awake() override;

    // --- operations ----------------------------------------------------------------------------
    void ShowNoInternetPanel();
    void HideNoInternetPanel();

private:
    Routine Poll();
};

}  // namespace cb
