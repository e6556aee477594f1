#pragma once
// Sound, held headless: clips with names and lengths, sources on objects, the global listener
// volume and sounds played at a point. Nothing is mixed here; every sound started is recorded
// (tests read the record, the desktop view hears it through the sink).
//
// Sound runs on real time, like the mainstream engines: a click played as the game pauses
// (TimeScale 0) still plays out. A source plays its clip for length / |pitch| real seconds,
// for ever when looping. Unlike a paused game, a source that is disabled, or whose object is
// deactivated or destroyed, stops; Play on such a source does nothing (a warning).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace cb {

class World;

struct AudioClipData {
    std::string name;
    float length = 0;  // seconds [Limit: >= 0]
};

// A shared, immutable clip; cheap to copy. The empty clip (default) stands for "no clip".
class AudioClip {
public:
    AudioClip() = default;
    AudioClip(std::string name, float length_seconds);

    [[nodiscard]] const std::string& name() const;  // empty for no clip
    [[nodiscard]] float length() const { return data_ ? data_->length : 0.f; }
    explicit operator bool() const { return data_ != nullptr; }
    // The same clip (not merely the same name).
    bool operator==(const AudioClip& o) const { return data_ == o.data_; }

private:
    std::shared_ptr<const AudioClipData> data_;
};

enum class AudioRolloffMode { Logarithmic, Linear, Custom };

class AudioSource final : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    // --- what plays ------------------------------------------------------------------------
    AudioClip clip;
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` each time the source becomes live
    bool mute = false;        // plays (and is recorded) silently
    float pitch = 1;          // speed factor; the clip lasts length / |pitch|
    [[nodiscard]] float volume() const { return volume_; }
    void SetVolume(float v);  // clamped to 0..1

    // --- 3D settings (for the desktop view; nothing here depends on them) ------------------
    float spatialBlend = 0;  // 0 flat, 1 fully 3D
    float dopplerLevel = 1;
    float minDistance = 1;
    float maxDistance = 500;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;

    // --- control ---------------------------------------------------------------------------
    // Plays `clip` from its start (a source without a clip plays nothing, quietly).
    void Play();
    // Plays `one_shot` once over whatever plays, at volume x volumeScale; `clip` is untouched.
    void PlayOneShot(const AudioClip& one_shot, float volumeScale = 1);
    // Stops the clip and every one-shot.
    void Stop();
    // The clip or a one-shot is still sounding.
    [[nodiscard]] bool isPlaying() const;
    // `clip` itself is sounding (assigning another clip ends the old one's playback).
    [[nodiscard]] bool isPlayingClip() const;
    // Seconds into `clip` while it plays (wrapped when looping), else 0.
    [[nodiscard]] float time() const;

protected:
    // --- engine side: called through Component and Tickable only ---------------------------------
    void EngineEnable() override;
    void EngineDisable() override;
    void EngineDestroy() override;

private:
    [[nodiscard]] double Now() const;
    [[nodiscard]] float Rate() const;
    bool CanPlay(const char* what);
    float volume_ = 1;
    bool playing_ = false;
    AudioClip playing_clip_;
    double started_ = 0;                 // real time Play was called
    std::vector<double> one_shot_ends_;  // real times the one-shots end
};

// `clip` and `source` view names the audio system keeps (each distinct one once) for as long
// as it lives, so recording a sound allocates nothing for a name heard before.
struct PlayRecord {
    std::string_view clip;
    std::string_view source;  // the source's object path; empty for a sound played at a point
    float volume = 1;    // source volume x one-shot scale (the listener volume not applied)
    float listenerVolume = 1;
    double time = 0;      // scaled world time when it started
    double realTime = 0;  // real world time when it started
    bool loop = false;
    bool oneShot = false;
    bool muted = false;
    Vec3 position{};  // the source's object, or the point

    // Whether anyone could hear it.
    [[nodiscard]] bool audible() const { return !muted && volume > 0 && listenerVolume > 0; }
};

class AudioSystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // --- the listener ----------------------------------------------------------------------
    // Master volume of everything heard, 0..1 (clamped). 0 mutes all output; sounds still
    // start and are recorded.
    void SetListenerVolume(float volume);
    [[nodiscard]] float listenerVolume() const { return listener_volume_; }

    // A temporary sound at a world point (the source object of the mainstream engines is not
    // made: nothing here could hear the difference). An empty clip: a warning, nothing plays.
    void PlayClipAtPoint(const AudioClip& clip, Vec3 position, float volume = 1);

    // --- what played -----------------------------------------------------------------------
    // Every sound started, oldest first. Bounded: the oldest half goes past kMaxRecords, and
    // the room for them all is taken when the system is made, so recording never allocates.
    [[nodiscard]] const std::vector<PlayRecord>& played() const { return played_; }
    [[nodiscard]] std::vector<std::string> PlayedClipNames() const;
    [[nodiscard]] int CountPlayed(std::string_view clip_name) const;
    void ClearPlayed() { played_.clear(); }
    static constexpr size_t kMaxRecords = 4096;

    // Called for every sound started, right after it is recorded (the desktop view).
    void SetSink(std::function<void(const PlayRecord&)> sink) { sink_ = std::move(sink); }

    // Sources whose clip or one-shots are sounding now (appended to `out`, which is cleared
    // first): how the view keeps looping sounds going.
    void CollectPlaying(std::vector<AudioSource*>& out);
    struct PointSound {
        AudioClip clip;
        Vec3 position;
        float volume;
        double endsAt;  // real time
    };
    // Sounds played at a point that are still sounding.
    [[nodiscard]] const std::vector<PointSound>& playingAtPoint();

    // --- internal (AudioSource) ------------------------------------------------------------
    void Started(AudioSource& source, const AudioClip& clip, float volume, bool one_shot);
    [[nodiscard]] World& world() const { return world_; }

private:
    void Record(PlayRecord r);
    World& world_;
    float listener_volume_ = 1;
    std::vector<PlayRecord> played_;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, NameHash, std::equal_to<>> names_;
    std::string path_scratch_;
    std::string_view Intern(std::string_view name);
    std::function<void(const PlayRecord&)> sink_;
    std::vector<Ref<AudioSource>> active_;  // sources that started something, pruned lazily
    size_t prune_at_ = 64;
    std::vector<PointSound> at_point_;
};

}  // namespace cb
