#pragma once
// TimelinePlayer: plays a cut-scene of `duration` seconds in scaled time (engine tick after
// routines). Play() starts from the beginning (or goes on when paused) and notifies the
// played listeners; reaching the end (wrap None), Stop(), or the object going inactive stops
// it and notifies the stopped listeners. Events at times call named operations, as the
// path mover's do. A cut-scene seen through its own camera names it in `camera`: while it
// plays, the window draws from that camera (ViewCamera).

#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"

namespace cb {

enum class PlayState { Paused, Playing };
enum class TimelineWrap { None, Hold, Loop };

class TimelinePlayer : public Component, public Tickable {
public:
    using Listener = std::function<void(TimelinePlayer&)>;

    float duration = 1;  // seconds [Limit: >= 0]
    bool playOnAwake = false;
    TimelineWrap wrapMode = TimelineWrap::None;
    Ref<Camera> camera;  // the cut-scene's view while it plays; may be unset

    [[nodiscard]] PlayState state() const { return state_; }
    [[nodiscard]] double time() const { return time_; }
    void SetTime(double t);

    void Play();
    void Pause();
    void Stop();

    // Returns an id for RemoveListener. Listeners added or removed while notifying take effect
    // from the next notification. With an `owner` (the subscribing behaviour), the listener
    // is dropped once the owner is destroyed, so a forgotten unsubscribe cannot call into a
    // dead object.
    int AddPlayedListener(Listener fn, const Object* owner = nullptr);
    int AddStoppedListener(Listener fn, const Object* owner = nullptr);
    void RemoveListener(int id);

    void AddEventAtTime(float seconds, std::string opName, SceneObject* target = nullptr);
    void AddEventAtTime(float seconds, std::function<void()> action);

protected:
    // --- engine side: called through Component and Tickable only ---------------------------------
    void EngineEnable() override;
    void EngineDisable() override;
    void Tick(float scaled_dt, float real_dt) override;

private:
    struct Entry {
        int id;
        bool played;
        Listener fn;
        bool owned;
        Ref<Object> owner;
    };
    struct TimedEvent {
        float at;
        std::string op;
        Ref<SceneObject> target;
        bool own_object;
        std::function<void()> action;
    };
    void Notify(bool played);
    void FireBetween(double from, double to);
    PlayState state_ = PlayState::Paused;
    double time_ = 0;
    bool awake_played_ = false;
    int next_id_ = 1;
    std::vector<Entry> listeners_;
    std::vector<TimedEvent> events_;
};

// The camera the window draws from: the camera of a cut-scene that plays now (its object
// active, the camera enabled), else Camera::main. Null when there is neither.
[[nodiscard]] Camera* ViewCamera(World& world);

}  // namespace cb
