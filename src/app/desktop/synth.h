#pragma once
// Synthesized stand-ins for the game's audio clips. The content names its clips but ships no
// recordings, so every clip plays as a short tone whose character comes from a hash of its
// name: the same clip always sounds the same, different clips sound different (waveform,
// pitch, sweep, envelope, a second note). A looping clip repeats its tone for as long as its
// source plays.

#include <cstdint>
#include <string_view>

namespace cb::desktop {

enum class Waveform : uint8_t { Sine, Square, Triangle, Saw, Noise };

struct ToneShape {
    Waveform waveform = Waveform::Sine;
    float startHz = 440;    // pitch at the start of the tone
    float endHz = 440;      // pitch at its end (a sweep when different)
    float secondNote = 1;   // frequency factor of the note after `noteSwitch` (1: one note)
    float noteSwitch = 1;   // 0..1 of the tone where the second note starts
    float attack = 0.01f;   // seconds
    float duration = 0.3f;  // seconds of sound, attack included [Limit: 0.05..1.5]
    float period = 0.3f;    // seconds between repeats when looping [Limit: >= duration]
    float level = 0.5f;     // loudness of the waveform, before the source volume (0..1)
};

// The tone that stands for a clip. `clip_length` (seconds) lengthens the tone a little and
// sets the repeat period of a loop; the name decides everything else.
[[nodiscard]] ToneShape ShapeForClip(std::string_view clip_name, float clip_length);

// One sounding tone. Render adds its samples to a mono buffer; no allocation.
class Voice {
public:
    Voice() = default;
    Voice(const ToneShape& shape, float gain, bool loop, int sample_rate, uint32_t seed);

    // Adds `frames` samples (gain applied) to `out`. Returns false once the tone is over.
    bool Render(float* out, int frames);
    [[nodiscard]] bool finished() const { return finished_; }
    [[nodiscard]] bool loop() const { return loop_; }
    void SetGain(float gain) { target_gain_ = gain; }
    // Fades out over a few milliseconds (no click) and ends; a loop stops repeating.
    void Release();

    // Who started it: a looping source's identity, so the view can follow and stop it.
    const void* owner = nullptr;

private:
    float Sample(double t_in_tone);
    ToneShape shape_;
    float gain_ = 0, target_gain_ = 0;
    bool loop_ = false;
    bool finished_ = true;
    bool releasing_ = false;
    float release_level_ = 1;
    double t_ = 0;      // seconds since the voice started
    double phase_ = 0;  // 0..1 of the waveform cycle
    double dt_ = 1.0 / 48000;
    uint32_t noise_ = 1;
};

// FNV-1a: stable across runs and platforms, so a clip's tone never changes.
[[nodiscard]] uint32_t HashName(std::string_view name);

}  // namespace cb::desktop
