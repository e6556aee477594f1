#pragma once
// Legacy clip player: named clips with lengths, one playing at a time, in scaled time (the
// post-routine engine stage). What a fade screen, a door leaf or a camera bob uses.
//
//   auto* fade = screen->AddComponent<Animation>();
//   fade->AddClip("FadeIn", 1.5f);
//   fade->Play("FadeIn");   // IsPlaying("FadeIn") for 1.5 scaled seconds
//
// Play of the clip already playing keeps its place (as the mainstream engines do; a camera
// bob played every frame does not restart); Rewind restarts it. A clip that plays Once stops
// at its end; Loop never ends; ClampForever holds its last pose and counts as playing.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/anim_event.h"
#include "platform/anim/clip_cursor.h"
#include "platform/anim/name_history.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace cb {

enum class WrapMode { Once, Loop, ClampForever };

struct AnimationClipDef {
    std::string name;
    float length = 1;  // seconds [Limit: >= 0]
    WrapMode wrapMode = WrapMode::Once;
    float speed = 1;  // playback speed [Limit: >= 0]
    std::vector<AnimEvent> events;
};

class Animation final : public Component, public Tickable, private anim_internal::EventSink {
public:
    Animation() = default;
    ~Animation() override;

    // --- clips -----------------------------------------------------------------------------
    // Adds or replaces a clip by name. The first clip added becomes `clip` when none is set.
    void AddClip(AnimationClipDef clip);
    void AddClip(std::string name, float length, WrapMode wrap = WrapMode::Once,
                 std::vector<AnimEvent> events = {});
    [[nodiscard]] bool HasClip(std::string_view name) const { return Find(name) != nullptr; }
    // Seconds; 0 with a warning for an unknown clip.
    [[nodiscard]] float ClipLength(std::string_view name) const;
    [[nodiscard]] int clipCount() const { return static_cast<int>(clips_.size()); }
    // The clip added `index`-th [Limit: 0 <= index < clipCount()]; transient, do not store.
    [[nodiscard]] const AnimationClipDef& clipAt(int index) const {
        return clips_[static_cast<size_t>(index)]->def;
    }

    std::string clip;               // the default clip (Play() without a name)
    bool playAutomatically = true;  // play `clip` each time the component becomes live

    // --- playing ---------------------------------------------------------------------------
    // False (and a warning) for an unknown clip, or for Play() without a default clip.
    bool Play();
    bool Play(std::string_view name);
    bool CrossFade(std::string_view name, float /*fade_seconds*/ = 0.3f) { return Play(name); }
    void Stop();                       // every clip, back to its start
    void Stop(std::string_view name);  // that clip only, when it is the one playing
    void Rewind(std::string_view name);
    [[nodiscard]] bool IsPlaying(std::string_view name) const;
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] const std::string& playingClip() const;  // empty when none plays

    // Per-clip playback speed and time (seconds into the clip). Unknown names: a warning.
    void SetSpeed(std::string_view name, float speed);
    [[nodiscard]] float Speed(std::string_view name) const;
    [[nodiscard]] float Time(std::string_view name) const;
    void SetTime(std::string_view name, float seconds);

    // The last clips started by Play (restarts included, continuations not), oldest first;
    // as many as the animator's history keeps.
    [[nodiscard]] std::vector<std::string> playHistory() const { return history_.Names(); }
    void ClearPlayHistory() { history_.Clear(); }

protected:
    // --- engine side: called through Component and Tickable only ---------------------------------
    void Tick(float scaled_dt, float real_dt) override;
    void EngineEnable() override;
    void EngineDisable() override;
    void EngineDestroy() override;

private:
    struct Clip {
        AnimationClipDef def;
        anim_internal::ClipCursor cursor;
        bool playing = false;
    };
    Clip* Find(std::string_view name) const;
    Clip* FindOrWarn(std::string_view name) const;
    void Start(Clip& c);
    bool Fire(const AnimEvent& e) override;

    // Stable addresses: handlers may add clips while another clip's events are being walked.
    std::vector<std::unique_ptr<Clip>> clips_;
    Clip* playing_ = nullptr;
    uint64_t serial_ = 0;
    anim_internal::NameHistory history_;
};

}  // namespace cb
