/*
 * OnEnable subscribes to the timeline, OnDisable undoes that, and the two handlers pass each
 * notice on to the scene's events.
 */
#include "horror/timeline_event_handler.h"

#include "platform/fx/timeline_player.h"

namespace cb {

void TimelineEventHandler::Start() {
    if (TimelinePlayer* director = playableDirector.get()) director->Play();
}

void TimelineEventHandler::OnEnable() {
    TimelinePlayer* director = playableDirector.get();
    if (!director) return;
    // OnDisable unsubscribes from this timeline, even if playableDirector has been pointed at
    // another one meanwhile.
    subscribed_ = director;
    started_listener_ = director->AddPlayedListener([this](TimelinePlayer&) { OnTimelineStarted(); }, this);
    stopped_listener_ = director->AddStoppedListener([this](TimelinePlayer&) { OnTimelineStopped(); }, this);
}

void TimelineEventHandler::OnDisable() {
    if (TimelinePlayer* director = subscribed_.get()) {
        director->RemoveListener(started_listener_);
        director->RemoveListener(stopped_listener_);
    }
    // Cleared so that a later OnDisable without a new subscription does not remove stale listener
    // ids.
    subscribed_ = nullptr;
}

void TimelineEventHandler::OnTimelineStarted() { TimeLineStarted.Invoke(*this); }

void TimelineEventHandler::OnTimelineStopped() { TimeLineCompleted.Invoke(*this); }

}  // namespace cb
