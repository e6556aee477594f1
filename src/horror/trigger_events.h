#pragma once
// TriggerEvents: a zone that fires its event once, the first time the player walks in; each
// firing also changes the horror level manager's random picture. A save file restores a fired
// zone through LoadState, which replays `OnSaveEvent` (not `interactEvent`).
//
// For the level builder: on an object with a trigger collider (isTrigger) that the player's
// capsule can enter; bind `interactEvent` to what the zone sets off and, for a zone whose
// effect must be redone on a continued game, `OnSaveEvent`.

#include "platform/core/behaviour.h"
#include "platform/ui/widgets.h"

namespace cb {

class TriggerEvents : public GameBehaviour {
    CB_BEHAVIOUR(TriggerEvents)
    CB_OPS(TriggerEvents, LoadState)

public:
    ClickEvent interactEvent;  // fired once, when the player enters
    bool activated = false;    // fired (saved); a zone fires once per level load
    ClickEvent OnSaveEvent;    // replayed when a save file restores a fired zone

    // After a save file set `activated`: a fired zone replays OnSaveEvent.
    void LoadState();

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace cb
