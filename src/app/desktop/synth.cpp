/*
 * Turns a clip name into tone parameters and renders that tone sample by sample. ShapeForClip
 * draws the fields one after another from the name's hash; a Voice clamps its copy of the shape,
 * and Render asks Sample for each value and adds it to the caller's buffer, so voices mix. Nothing
 * here locks: callers sharing a voice between threads must serialize their calls.
 */
#include "app/desktop/synth.h"

#include <algorithm>
#include <cmath>

namespace cb::desktop {

namespace {
constexpr double kTau = 6.283185307179586;
constexpr float kReleaseSeconds = 0.015f;

// Notes of two octaves of a pentatonic scale from A3: any two of them sound well together,
// which matters when many clips play at once.
constexpr float kScaleHz[] = {220.0f, 246.9f, 277.2f, 329.6f, 370.0f, 440.0f,
                              493.9f, 554.4f, 659.3f, 740.0f, 880.0f, 987.8f};
constexpr float kIntervals[] = {1.0f, 1.0f, 1.25f, 1.5f, 2.0f, 0.75f, 0.5f, 1.3348f};
}  // namespace

uint32_t HashName(std::string_view name) {
    uint32_t h = 2166136261u;
    // Unsigned bytes make names with bytes above 127 hash alike whether or not plain char is
    // signed.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

ToneShape ShapeForClip(std::string_view clip_name, float clip_length) {
    uint32_t h = HashName(clip_name);
    // Each call uses up part of the hash, so adding, removing or reordering calls, or resizing a
    // table, changes how existing clips sound.
    auto take = [&h](uint32_t n) {
        uint32_t v = h % n;
        h = h / n ^ (h * 2654435761u);  // stir so later fields do not repeat earlier ones
        return v;
    };
    ToneShape s;
    s.waveform = static_cast<Waveform>(take(5));
    s.startHz = kScaleHz[take(std::size(kScaleHz))];
    // Sweeps: none, up or down by up to an octave.
    static constexpr float kSweeps[] = {1.f, 1.f, 0.5f, 0.75f, 1.5f, 2.f};
    s.endHz = s.startHz * kSweeps[take(std::size(kSweeps))];
    s.secondNote = kIntervals[take(std::size(kIntervals))];
    s.noteSwitch = 0.35f + 0.1f * static_cast<float>(take(4));
    s.attack = 0.002f + 0.004f * static_cast<float>(take(6));
    // The finite check comes first because std::max and std::clamp would let a NaN through.
    float length = std::isfinite(clip_length) ? std::max(clip_length, 0.f) : 0.f;
    s.duration =
        std::clamp(0.12f + 0.04f * static_cast<float>(take(6)) + 0.1f * length, 0.05f, 1.5f);
    // A 10 s clip repeats every 2 s; a zero length repeats 0.1 s after its tone ends. The lower
    // bound reaches at most 1.6, so it stays below the upper one as clamp requires.
    s.period = std::clamp(length, s.duration + 0.1f, 2.f);
    // Harsh waveforms are louder to the ear; keep them quieter.
    switch (s.waveform) {
        case Waveform::Sine:
            s.level = 0.55f;
            break;
        case Waveform::Triangle:
            s.level = 0.5f;
            break;
        case Waveform::Square:
            s.level = 0.22f;
            break;
        case Waveform::Saw:
            s.level = 0.25f;
            break;
        case Waveform::Noise:
            s.level = 0.25f;
            break;
    }
    return s;
}

// The rate floor avoids a division by zero, and the forced low bit keeps the noise state nonzero:
// xorshift would stay at zero forever.
Voice::Voice(const ToneShape& shape, float gain, bool loop, int sample_rate, uint32_t seed)
    : shape_(shape),
      gain_(gain),
      target_gain_(gain),
      loop_(loop),
      finished_(false),
      dt_(1.0 / std::max(sample_rate, 1000)),
      noise_(seed | 1u) {
    shape_.duration = std::clamp(shape_.duration, 0.05f, 1.5f);
    shape_.period = std::max(shape_.period, shape_.duration);
    shape_.attack = std::clamp(shape_.attack, 0.001f, shape_.duration * 0.5f);
}

// Only marks the fade; Render carries it out and then sets finished_. A repeated call returns
// early, or the fade would start over.
void Voice::Release() {
    if (finished_ || releasing_) return;
    releasing_ = true;
    release_level_ = 1;
}

float Voice::Sample(double t) {
    const ToneShape& s = shape_;
    double u = t / s.duration;  // 0..1 through the tone
    if (u >= 1) return 0;
    float hz = static_cast<float>(s.startHz + (s.endHz - s.startHz) * u);
    if (u >= s.noteSwitch) hz *= s.secondNote;
    // Phase is accumulated because the pitch changes within the tone; deriving it from t would
    // jump at the second note. Sample must therefore run once per output sample.
    phase_ += hz * dt_;
    phase_ -= std::floor(phase_);
    float w = 0;
    switch (s.waveform) {
        case Waveform::Sine:
            w = static_cast<float>(std::sin(kTau * phase_));
            break;
        case Waveform::Square:
            w = phase_ < 0.5 ? 1.f : -1.f;
            break;
        case Waveform::Triangle:
            w = static_cast<float>(4 * std::fabs(phase_ - 0.5) - 1);
            break;
        case Waveform::Saw:
            w = static_cast<float>(2 * phase_ - 1);
            break;
        case Waveform::Noise:
            // xorshift: cheap, deterministic per voice.
            noise_ ^= noise_ << 13;
            noise_ ^= noise_ >> 17;
            noise_ ^= noise_ << 5;
            w = static_cast<float>(noise_) / 2147483648.f - 1.f;
            break;
    }
    // Linear attack, then an exponential-looking decay that reaches zero at the end.
    float env =
        t < s.attack ? static_cast<float>(t / s.attack) : static_cast<float>((1 - u) * (1 - u));
    return w * env * s.level;
}

bool Voice::Render(float* out, int frames) {
    if (finished_) return false;
    // At 48000 Hz this is 1/720, so a release lasts about 720 samples.
    const float release_step = static_cast<float>(dt_ / kReleaseSeconds);
    for (int i = 0; i < frames; ++i) {
        // A loop's time wraps at the period; from duration to period Sample returns 0, which makes
        // the pause between repeats.
        double t_in_tone = loop_ ? std::fmod(t_, shape_.period) : t_;
        if (!loop_ && t_in_tone >= shape_.duration) {
            finished_ = true;
            return false;
        }
        // Follow volume changes smoothly: a jump would click.
        gain_ += (target_gain_ - gain_) * 0.002f;
        float v = Sample(t_in_tone) * gain_;
        if (releasing_) {
            release_level_ -= release_step;
            if (release_level_ <= 0) {
                finished_ = true;
                return false;
            }
            v *= release_level_;
        }
        out[i] += v;
        t_ += dt_;
    }
    return true;
}

}  // namespace cb::desktop
