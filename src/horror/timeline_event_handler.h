#pragma once
// TimelineEventHandler: turns a cut-scene's start and end into the scene content's events.
// It starts its timeline before its first frame, and while active it hears the timeline's
// start (TimeLineStarted) and stop (TimeLineCompleted).
//
// For the level builder: on the cut-scene object, beside (or above) its TimelinePlayer;
// bind the two events to what the cut-scene's start and end set off.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace cb {

class TimelinePlayer;

class TimelineEventHandler : public GameBehaviour {
    CB_BEHAVIOUR(TimelineEventHandler)

public:
    Ref<TimelinePlayer> playableDirector;  // the cut-scene's timeline; may be unset
    ClickEvent TimeLineStarted;            // the timeline started playing
    ClickEvent TimeLineCompleted;          // the timeline stopped (its end, or stopped early)

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnTimelineStarted();
    void OnTimelineStopped();
    Ref<TimelinePlayer> subscribed_;  // the timeline the listeners below are on
    int started_listener_ = 0;
    int stopped_listener_ = 0;
};

}  // namespace cb
