/*
 * Keeps track of sound playback by clock arithmetic: a source stores when its clip started and
 * when its one-shots end, and whether it still sounds is worked out on demand against unscaled
 * time. Play and PlayOneShot report to the world's AudioSystem through Started, which lists the
 * source as active and logs a PlayRecord, handed on to the sink if one is set. Sounds at a point
 * bypass the sources and are held by the system itself. CollectPlaying and playingAtPoint drop
 * finished entries as they are read.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/error.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace cb {

namespace {
// name() returns a reference, so a clip without data needs a string that outlives the call.
const std::string kNoName;
// A pitch this close to 0 stalls the clip: it sounds (silently) until stopped.
constexpr float kStalledRate = 1e-4f;
}  // namespace

// --- AudioClip ---------------------------------------------------------------------------------

AudioClip::AudioClip(std::string name, float length_seconds)
    : data_(std::make_shared<const AudioClipData>(
          AudioClipData{std::move(name), length_seconds >= 0 ? length_seconds : 0.f})) {}

const std::string& AudioClip::name() const { return data_ ? data_->name : kNoName; }

// --- AudioSource -------------------------------------------------------------------------------

AudioSource::~AudioSource() = default;

// Written as `v > 0` so that NaN also ends up as 0.
void AudioSource::SetVolume(float v) { volume_ = v > 0 ? std::min(v, 1.f) : 0.f; }

double AudioSource::Now() const { return object() ? world().time().unscaledTime : 0.0; }

// The sign is dropped: pitch -2 plays a 6 s clip in 3 s, just as 2 does.
float AudioSource::Rate() const { return std::fabs(pitch); }

bool AudioSource::CanPlay(const char* what) {
    if (IsActiveAndEnabled()) return true;
    if (object())
        Warn(world().log(), what, " on '", object()->Path(),
             "': can not play a disabled audio source");
    return false;
}

void AudioSource::Play() {
    if (!CanPlay("AudioSource.Play")) return;
    if (!clip) {
        playing_ = false;
        return;
    }
    playing_ = true;
    playing_clip_ = clip;
    started_ = Now();
    // Called after the state is set, so a sink that queries the source already finds it playing.
    world().audio().Started(*this, clip, volume_, false);
}

void AudioSource::PlayOneShot(const AudioClip& one_shot, float volumeScale) {
    if (!one_shot) {
        if (object())
            Warn(world().log(), "AudioSource.PlayOneShot on '", object()->Path(),
                 "': no clip given");
        return;
    }
    if (!CanPlay("AudioSource.PlayOneShot")) return;
    float rate = Rate();
    // The end is fixed here: a 3 s clip at pitch 1.5 started at 10 ends at 12, whatever the pitch
    // does later. A stalled one-shot never expires and stays listed until Stop.
    double ends = rate < kStalledRate ? INFINITY : Now() + one_shot.length() / rate;
    // Drop finished ones so a source clicking for hours keeps a short list.
    double now = Now();
    std::erase_if(one_shot_ends_, [now](double e) { return e <= now; });
    one_shot_ends_.push_back(ends);
    world().audio().Started(*this, one_shot, volume_ * std::max(volumeScale, 0.f), true);
}

void AudioSource::Stop() {
    playing_ = false;
    playing_clip_ = {};
    one_shot_ends_.clear();
}

bool AudioSource::isPlayingClip() const {
    // Assigning another clip while one plays makes this false without a Stop.
    if (!playing_ || !(playing_clip_ == clip) || !clip) return false;
    if (loop) return true;
    float rate = Rate();
    if (rate < kStalledRate) return true;
    // Uses the present pitch for the whole clip: 6 s started at 10 ends at 16, but raising the
    // pitch to 2 at 14 moves the end to 13, so it is over at once.
    return Now() < started_ + clip.length() / rate;
}

bool AudioSource::isPlaying() const {
    if (isPlayingClip()) return true;
    double now = Now();
    for (double e : one_shot_ends_)
        if (now < e) return true;
    return false;
}

float AudioSource::time() const {
    if (!isPlayingClip()) return 0;
    double t = (Now() - started_) * Rate();
    double len = clip.length();
    // A looping clip of length 0 still counts as playing and gets here; fmod by 0 would give NaN.
    if (len <= 0) return 0;
    return static_cast<float>(loop ? std::fmod(t, len) : std::min(t, len));
}

void AudioSource::EngineEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::EngineDisable() { Stop(); }

void AudioSource::EngineDestroy() { Stop(); }

// --- AudioSystem -------------------------------------------------------------------------------

AudioSystem::AudioSystem(World& world) : world_(world) { played_.reserve(kMaxRecords); }
AudioSystem::~AudioSystem() = default;

void AudioSystem::SetListenerVolume(float volume) {
    listener_volume_ = volume > 0 ? std::min(volume, 1.f) : 0.f;
}

void AudioSystem::Record(PlayRecord r) {
    // Dropping the oldest half at once spares shifting the whole list on every further record.
    if (played_.size() >= kMaxRecords)
        played_.erase(played_.begin(), played_.begin() + kMaxRecords / 2);
    played_.push_back(std::move(r));
    // The sink gets a reference into played_, which a later Record may overwrite or drop.
    if (sink_) sink_(played_.back());
}

// The view points into names_, so an entry has to stay in place while any record uses it.
std::string_view AudioSystem::Intern(std::string_view name) {
    if (name.empty()) return {};
    auto it = names_.find(name);
    if (it == names_.end()) it = names_.emplace(name).first;
    return *it;
}

// Dereferences the source's object unchecked; both callers pass CanPlay first.
void AudioSystem::Started(AudioSource& source, const AudioClip& clip, float volume, bool one_shot) {
    PlayRecord r;
    r.clip = Intern(clip.name());
    path_scratch_.clear();
    source.object()->AppendPath(path_scratch_);
    r.source = Intern(path_scratch_);
    r.volume = volume;
    r.listenerVolume = listener_volume_;
    r.time = world_.time().time;
    r.realTime = world_.time().unscaledTime;
    r.loop = !one_shot && source.loop;
    r.oneShot = one_shot;
    r.muted = source.mute;
    r.position = source.object()->position();
    bool known = false;
    for (const Ref<AudioSource>& a : active_) known = known || a.get() == &source;
    if (!known) {
        // Headless nobody collects: forget silent and destroyed sources now and then.
        if (active_.size() >= prune_at_) {
            std::erase_if(active_, [](const Ref<AudioSource>& a) { return !a || !a->isPlaying(); });
            // With 50 left the next pruning waits for 100, with 10 left for 64, so the scan stays
            // rare as the list grows.
            prune_at_ = std::max<size_t>(64, active_.size() * 2);
        }
        active_.emplace_back(&source);
    }
    Record(std::move(r));
}

void AudioSystem::PlayClipAtPoint(const AudioClip& clip, Vec3 position, float volume) {
    CB_FAIL_COND_MSG(!clip, world_.log(), "AudioSystem.PlayClipAtPoint: no clip given");
    volume = volume > 0 ? std::min(volume, 1.f) : 0.f;
    double now = world_.time().unscaledTime;
    std::erase_if(at_point_, [now](const PointSound& p) { return p.endsAt <= now; });
    // No pitch applies here, so the sound lasts exactly the clip's length.
    at_point_.push_back({clip, position, volume, now + clip.length()});
    PlayRecord r;
    r.clip = Intern(clip.name());
    r.volume = volume;
    r.listenerVolume = listener_volume_;
    r.time = world_.time().time;
    r.realTime = now;
    r.oneShot = true;
    r.position = position;
    Record(std::move(r));
}

std::vector<std::string> AudioSystem::PlayedClipNames() const {
    std::vector<std::string> out;
    out.reserve(played_.size());
    for (const PlayRecord& r : played_) out.emplace_back(r.clip);
    return out;
}

int AudioSystem::CountPlayed(std::string_view clip_name) const {
    return static_cast<int>(std::count_if(
        played_.begin(), played_.end(), [&](const PlayRecord& r) { return r.clip == clip_name; }));
}

void AudioSystem::CollectPlaying(std::vector<AudioSource*>& out) {
    out.clear();
    size_t w = 0;
    for (size_t r = 0; r < active_.size(); ++r) {
        AudioSource* s = active_[r].get();
        if (!s || !s->isPlaying()) continue;  // finished or gone: forgotten until it plays again
        // Compacts in place, keeping the order; w never passes r, so no unread entry is
        // overwritten.
        active_[w++] = active_[r];
        out.push_back(s);
    }
    active_.resize(w);
}

const std::vector<AudioSystem::PointSound>& AudioSystem::playingAtPoint() {
    double now = world_.time().unscaledTime;
    std::erase_if(at_point_, [now](const PointSound& p) { return p.endsAt <= now; });
    return at_point_;
}

}  // namespace cb
