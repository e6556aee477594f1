/*
 * Advances a playback clock over scaled time, fires timed events as the clock passes them and
 * tells listeners when playing starts or stops. Tick moves time_ and hands the stretch it covered
 * to FireBetween, then wrapMode decides what happens at the end. Play and Stop change state_
 * before they call Notify, so listeners see the new state. Enabling starts the ticking and may
 * autoplay once, while disabling ends both. ViewCamera picks the camera of a playing timeline over
 * the main one.
 */
#include "platform/fx/timeline_player.h"

#include <algorithm>

#include "platform/fx/fx_internal.h"

namespace cb {

void TimelinePlayer::SetTime(double t) {
    // A jump fires no events. A negative duration counts as zero.
    time_ = std::clamp(t, 0.0, static_cast<double>(std::max(duration, 0.f)));
}

void TimelinePlayer::Play() {
    if (state_ == PlayState::Playing) return;
    // At or past the end, Play starts over; anywhere else it goes on from where it paused.
    if (time_ >= duration) time_ = 0;
    state_ = PlayState::Playing;
    // The range excludes its lower bound, so -1 is what lets events at exactly 0 fire.
    if (time_ == 0) FireBetween(-1, 0);
    Notify(true);
}

void TimelinePlayer::Pause() { state_ = PlayState::Paused; }

void TimelinePlayer::Stop() {
    bool was_playing = state_ == PlayState::Playing;
    state_ = PlayState::Paused;
    time_ = 0;
    if (was_playing) Notify(false);
}

int TimelinePlayer::AddPlayedListener(Listener fn, const Object* owner) {
    listeners_.push_back(
        {next_id_, true, std::move(fn), owner != nullptr, Ref<Object>(const_cast<Object*>(owner))});
    return next_id_++;
}

int TimelinePlayer::AddStoppedListener(Listener fn, const Object* owner) {
    listeners_.push_back({next_id_, false, std::move(fn), owner != nullptr,
                          Ref<Object>(const_cast<Object*>(owner))});
    return next_id_++;
}

void TimelinePlayer::RemoveListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const Entry& e) { return e.id == id; }),
                     listeners_.end());
}

void TimelinePlayer::AddEventAtTime(float seconds, std::string opName, SceneObject* target) {
    events_.push_back(
        {seconds, std::move(opName), Ref<SceneObject>(target), target == nullptr, {}});
}

void TimelinePlayer::AddEventAtTime(float seconds, std::function<void()> action) {
    events_.push_back({seconds, {}, {}, false, std::move(action)});
}

void TimelinePlayer::Notify(bool played) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [](const Entry& e) { return e.owned && !e.owner; }),
                     listeners_.end());
    // Listeners may add or remove entries while they run, so the loop walks a copy. The Ref
    // notices when a listener destroys this player.
    std::vector<Entry> copy = listeners_;
    Ref<TimelinePlayer> self(this);
    for (const Entry& e : copy) {
        if (!self) return;
        if (e.owned && !e.owner) continue;
        if (e.played == played && e.fn) e.fn(*this);
    }
}

void TimelinePlayer::FireBetween(double from, double to) {
    std::vector<TimedEvent> due;
    // Takes events in (from, to], so ticks that meet at a time fire its event once. The stable
    // sort keeps events with equal times in the order they were added.
    for (const TimedEvent& e : events_)
        if (e.at > from && e.at <= to) due.push_back(e);
    std::stable_sort(due.begin(), due.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.at < b.at; });
    for (const TimedEvent& e : due) {
        if (e.action)
            e.action();
        else
            fx_detail::CallOnBehaviours(e.own_object ? object() : e.target.get(), e.op);
    }
}

void TimelinePlayer::EngineEnable() {
    StartTicking(world(), TickStage::PostRoutines);
    if (playOnAwake && !awake_played_) {
        awake_played_ = true;
        Play();
    }
}

void TimelinePlayer::EngineDisable() {
    StopTicking(world(), TickStage::PostRoutines);
    Stop();
}

void TimelinePlayer::Tick(float dt, float) {
    if (state_ != PlayState::Playing || dt <= 0) return;
    double before = time_;
    time_ += dt;
    double end = std::max(duration, 0.f);
    if (time_ < end) {
        FireBetween(before, time_);
        return;
    }
    FireBetween(before, end);
    // An event at the end may have paused or stopped the player, and then the wrap must not run.
    if (state_ != PlayState::Playing) return;
    switch (wrapMode) {
        case TimelineWrap::None:
            Stop();
            break;
        case TimelineWrap::Hold:
            time_ = end;
            break;
        case TimelineWrap::Loop:
            // Keeps the overshoot: with an end of 5 and a time of 12 it becomes 2, and events from
            // 0 to 2 fire.
            time_ = end > 0 ? time_ - end * static_cast<int>(time_ / end) : 0;
            FireBetween(-1, time_);
            break;
    }
}

Camera* ViewCamera(World& world) {
    for (TimelinePlayer* t : world.FindObjectsOfType<TimelinePlayer>()) {
        if (t->state() != PlayState::Playing) continue;
        if (Camera* cam = t->camera.get(); cam && cam->IsActiveAndEnabled()) return cam;
    }
    return Camera::main(world);
}

}  // namespace cb
