/*
 * Keeps a list of named clips and plays at most one of them, held in `playing_`, moving its cursor
 * on each tick and sending the events it crosses to the object's behaviours. Handlers may call
 * back into this component while the events are being walked. Calls that add or start a clip, stop
 * playback or move a cursor therefore raise `serial_`, and Tick and Fire compare it around those
 * calls to see whether to go on.
 */
#include "platform/anim/animation.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/core/log.h"

namespace cb {

namespace {
const std::string kNone;
}  // namespace

Animation::~Animation() = default;

Animation::Clip* Animation::Find(std::string_view name) const {
    for (const auto& c : clips_)
        if (c->def.name == name) return c.get();
    return nullptr;
}

Animation::Clip* Animation::FindOrWarn(std::string_view name) const {
    Clip* c = Find(name);
    if (!c && object())
        Warn(world().log(), "Animation '", object()->Path(), "': clip \"", name, "\" not found");
    return c;
}

void Animation::AddClip(AnimationClipDef def) {
    // The negated tests also catch NaN, which becomes 0. The length must be settled first, because
    // events are checked against it: with length 1.5 an event at 1.5 stays and one at 1.6 is
    // dropped.
    if (!(def.length >= 0)) def.length = 0;
    if (!(def.speed >= 0)) def.speed = 0;
    std::erase_if(def.events, [&](const AnimEvent& e) {
        return e.op.empty() || !(e.time >= 0) || e.time > def.length;
    });
    // Stable, so events at the same time keep the order they were given in.
    std::stable_sort(def.events.begin(), def.events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    if (clip.empty()) clip = def.name;
    ++serial_;
    // Replacing a clip writes into the existing entry, so `playing_` stays valid and the clip
    // keeps its cursor and playing flag.
    if (Clip* existing = Find(def.name)) {
        existing->def = std::move(def);
        return;
    }
    auto c = std::make_unique<Clip>();
    c->def = std::move(def);
    clips_.push_back(std::move(c));
}

void Animation::AddClip(std::string name, float length, WrapMode wrap,
                        std::vector<AnimEvent> events) {
    AnimationClipDef def;
    def.name = std::move(name);
    def.length = length;
    def.wrapMode = wrap;
    def.events = std::move(events);
    AddClip(std::move(def));
}

float Animation::ClipLength(std::string_view name) const {
    Clip* c = FindOrWarn(name);
    return c ? c->def.length : 0.f;
}

void Animation::Start(Clip& c) {
    if (playing_ && playing_ != &c) {
        playing_->playing = false;
        playing_->cursor = {};
    }
    c.playing = true;
    c.cursor = {};
    playing_ = &c;
    ++serial_;
    history_.Add(c.def.name);
}

bool Animation::Play() {
    if (clip.empty()) {
        if (object()) Warn(world().log(), "Animation '", object()->Path(), "': no default clip");
        return false;
    }
    return Play(clip);
}

bool Animation::Play(std::string_view name) {
    Clip* c = FindOrWarn(name);
    if (!c) return false;
    // A ClampForever clip holding its last pose still has `playing` set, so playing it again
    // changes nothing until it is stopped or rewound.
    if (c == playing_ && c->playing) return true;  // keeps its place
    Start(*c);
    return true;
}

void Animation::Stop() {
    for (auto& c : clips_) {
        c->playing = false;
        c->cursor = {};
    }
    playing_ = nullptr;
    ++serial_;
}

void Animation::Stop(std::string_view name) {
    Clip* c = Find(name);
    if (!c || c != playing_) return;
    Stop();
}

void Animation::Rewind(std::string_view name) {
    if (Clip* c = FindOrWarn(name)) {
        // Only the position changes: a clip that is not playing does not start.
        c->cursor = {};
        ++serial_;
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    return playing_ && playing_->playing && playing_->def.name == name;
}

bool Animation::isPlaying() const { return playing_ && playing_->playing; }

const std::string& Animation::playingClip() const {
    return isPlaying() ? playing_->def.name : kNone;
}

void Animation::SetSpeed(std::string_view name, float speed) {
    if (Clip* c = FindOrWarn(name)) c->def.speed = speed >= 0 ? speed : 0.f;
}

float Animation::Speed(std::string_view name) const {
    Clip* c = FindOrWarn(name);
    return c ? c->def.speed : 0.f;
}

float Animation::Time(std::string_view name) const {
    Clip* c = FindOrWarn(name);
    return c ? c->cursor.pos : 0.f;
}

void Animation::SetTime(std::string_view name, float seconds) {
    if (Clip* c = FindOrWarn(name)) {
        // SetTime(name, 5) on a 1.5 second clip lands on 1.5. Start resets the cursor, so a time
        // set before the clip is started is lost.
        c->cursor.pos = std::clamp(seconds, 0.f, c->def.length);
        c->cursor.total = c->cursor.pos;
        ++serial_;
    }
}

void Animation::Tick(float scaled_dt, float /*real_dt*/) {
    if (!playing_ || !playing_->playing) return;
    Clip& c = *playing_;
    const bool loop = c.def.wrapMode == WrapMode::Loop;
    float d = scaled_dt * c.def.speed;
    // Handlers run inside Advance and may destroy this component or change what plays. `self` must
    // be tested before any member is read again.
    Ref<Animation> self(this);
    uint64_t serial = serial_;
    if (!anim_internal::Advance(c.cursor, c.def.length, loop, c.def.events, d, *this)) return;
    if (!self || serial_ != serial) return;
    // A Once clip ends once its last pose has been reached.
    if (c.def.wrapMode == WrapMode::Once && c.cursor.pos >= c.def.length) {
        // The cursor returns to its start, so Time no longer reports the length afterwards.
        c.playing = false;
        c.cursor = {};
        playing_ = nullptr;
    }
}

bool Animation::Fire(const AnimEvent& e) {
    Ref<Animation> self(this);
    uint64_t serial = serial_;
    anim_internal::DispatchToObject(*object(), e);
    Animation* me = self.get();
    // False tells the caller that playback was changed or ended by the handler.
    return me && me->live() && me->serial_ == serial;
}

void Animation::EngineEnable() {
    StartTicking(world(), TickStage::PostRoutines);
    // Find comes first so that an unknown default clip gives no warning here. Disabling leaves
    // `playing_` alone, so a default clip that was interrupted resumes at its place, while another
    // clip gives way to the default.
    if (playAutomatically && !clip.empty() && Find(clip)) Play(clip);
}

void Animation::EngineDisable() { StopTicking(world(), TickStage::PostRoutines); }

void Animation::EngineDestroy() { StopTicking(world(), TickStage::PostRoutines); }

}  // namespace cb
