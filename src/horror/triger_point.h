#pragma once
// Triger_Point: one step of a level's story. The player walks into it (a step tagged "Dest")
// or uses it with "Interact" (any other tag; the interaction kit finds it by type name and
// calls "Response_Call"), and it answers with its response: a dialogue, a cut-scene, a box
// that opens, a doll taken, the player moved to a story location, or the end of the level.
// Then it arms the next step (`NextTarget`). Only active steps answer; a chain of steps, each
// arming the next, carries a level from its first step to the one marked `last`, whose end
// is the level's Success_Call.
//
// For the level builder: on an object with a trigger volume (a "Dest" step) or a box collider
// with the interaction tag (an interactive step, which may also carry a TargetIndicator and an
// Outline that BoxAnim switches off). `Dialog` is a panel with an AutoType, `Demo` a cut-scene
// object; `NextTarget` starts inactive. BoxAnim plays "Open" on the legacy animation of the
// step's first child.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

enum class ResponseType {
    Conversation = 0,
    Demo = 1,
    BoxAnim = 2,
    DollGet = 3,
    Complete = 4,
    GotToGround = 5,
    GotTorcherRoom = 6,
    nothing = 7,
};

class Triger_Point : public GameBehaviour {
    CB_BEHAVIOUR(Triger_Point)
    CB_OPS(Triger_Point, Response_Call, _Response_End)

public:
    // The step activated most recently; null while none is.
    static Ref<Triger_Point> instance;

    static constexpr float kBoxOpenSeconds = 1.f;  // BoxAnim ends this long after the box opens
    static constexpr float kHideWaitSeconds = 0.9f;  // DollGet's wait before the next step

    // --- the step ------------------------------------------------------------------------------
    ResponseType GetResponse = ResponseType::Conversation;
    Ref<SceneObject> NextTarget;  // activated when this step ends; may be unset
    Ref<SceneObject> Dialog;      // shown by Conversation
    Ref<SceneObject> Demo;        // shown by Demo
    bool last = false;            // ending this step completes the level
    bool offme = false;           // deactivate this step when it ends (Conversation: at once)
    bool IsHidePlayer = false;    // DollGet hides the player before the next step

    // --- operations ----------------------------------------------------------------------------
    // The response; run by walking into a "Dest" step and by the interaction.
    void Response_Call();
    // Ends the step: the level's Success_Call when `last`, else the next step.
    void _Response_End();

    void OnEnable() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Routine GoHidePlayer();
};

}  // namespace cb
