#pragma once
// RedFaceDemo: the callbacks of a cut-scene, called by its animation or timeline events. When
// the cut-scene starts in level 6 the player faces about. `DropEvent` (the keeper drops what
// he carries) hides the prop, arms the next step and gives control back, with the screen
// fading in 2 s later (`AgainGame`); `PunishFinished` (the end of the father's punishment)
// gives control back and wins the level.
//
// For the level builder: on the cut-scene object; bind its timeline's or animation's events
// to "DropEvent" and "PunishFinished".

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class RedFaceDemo : public GameBehaviour {
    CB_BEHAVIOUR(RedFaceDemo)
    CB_OPS(RedFaceDemo, DropEvent, PunishFinished, AgainGame)

public:
    static constexpr int kTurnLevel = 6;       // the level whose cut-scene turns the player
    static constexpr float kAgainSeconds = 2;  // scaled, from DropEvent to AgainGame

    Ref<SceneObject> Nexttarget;  // the step after the cut-scene
    Ref<SceneObject> HandBox;     // the prop hidden when dropped

    void DropEvent();
    void PunishFinished();
    void AgainGame();

    void OnEnable() override;
};

}  // namespace cb
