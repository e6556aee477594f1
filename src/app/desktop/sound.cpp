#include "app/desktop/sound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "app/desktop/synth.h"
#include "platform/audio/audio.h"
#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb::desktop {

namespace {
constexpr int kMaxVoices = 48;
constexpr int kSampleRate = 48000;
}  // namespace

struct SoundOutput::Impl {
    World* world = nullptr;
    SDL_AudioDeviceID device = 0;
    int rate = kSampleRate;
    bool subsystem = false;
    // Touched by the audio thread under SDL_LockAudioDevice.
    std::vector<Voice> voices;
    std::vector<float> mix;
    std::atomic<float> master{1.f};
    float volume = 1;  // the player's, over the listener's
    uint32_t seed = 1;
    // Main thread only: the looping sources sounding this frame.
    std::vector<AudioSource*> playing;

    static void Callback(void* self, Uint8* stream, int bytes) {
        static_cast<Impl*>(self)->Fill(reinterpret_cast<float*>(stream),
                                       bytes / static_cast<int>(sizeof(float)));
    }

    void Fill(float* out, int samples) {
        // Mono voices into an interleaved stereo stream.
        int frames = samples / 2;
        if (static_cast<int>(mix.size()) < frames) frames = static_cast<int>(mix.size());
        std::fill(mix.begin(), mix.begin() + frames, 0.f);
        for (Voice& v : voices) v.Render(mix.data(), frames);
        voices.erase(std::remove_if(voices.begin(), voices.end(),
                                    [](const Voice& v) { return v.finished(); }),
                     voices.end());
        float m = master.load(std::memory_order_relaxed);
        for (int i = 0; i < frames; ++i) {
            // Soft limit: many voices at once bend instead of clipping hard.
            float s = std::tanh(mix[i] * m);
            out[2 * i] = s;
            out[2 * i + 1] = s;
        }
        std::fill(out + 2 * frames, out + samples, 0.f);
    }

    void Start(const ToneShape& shape, float gain, bool loop, const void* owner) {
        SDL_LockAudioDevice(device);
        if (static_cast<int>(voices.size()) >= kMaxVoices) {
            // The oldest one-shot makes room; loops keep going.
            auto it = std::find_if(voices.begin(), voices.end(),
                                   [](const Voice& v) { return !v.loop(); });
            voices.erase(it == voices.end() ? voices.begin() : it);
        }
        seed = seed * 1664525u + 1013904223u;
        voices.emplace_back(shape, gain, loop, rate, seed);
        voices.back().owner = owner;
        SDL_UnlockAudioDevice(device);
    }

    void Heard(const PlayRecord& r) {
        // Looping clips are followed frame by frame in Update (they must stop with their
        // source); everything else is a tone that plays out.
        if (r.loop && !r.oneShot && !r.source.empty()) return;
        if (r.muted || r.volume <= 0) return;
        // The record names the clip but not its length: the name alone shapes the tone.
        Start(ShapeForClip(r.clip, 0.f), std::clamp(r.volume, 0.f, 1.f), false, nullptr);
    }
};

SoundOutput::SoundOutput() : impl_(std::make_unique<Impl>()) {}
SoundOutput::~SoundOutput() { Close(); }

bool SoundOutput::Open(World& world) {
    Close();
    CB_FAIL_COND_V_MSG(SDL_InitSubSystem(SDL_INIT_AUDIO) != 0, false, world.log(),
                       "Desktop view: no sound (", SDL_GetError(), ")");
    impl_->subsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Impl::Callback;
    want.userdata = impl_.get();
    impl_->mix.assign(8192, 0.f);
    impl_->voices.reserve(kMaxVoices + 1);
    impl_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (impl_->device == 0) {
        Warn(world.log(), "Desktop view: no sound device (", SDL_GetError(), ")");
        Close();
        return false;
    }
    impl_->rate = have.freq;
    impl_->mix.assign(std::max<size_t>(8192, have.samples), 0.f);  // device is still paused
    impl_->world = &world;
    world.audio().SetSink([impl = impl_.get()](const PlayRecord& r) { impl->Heard(r); });
    SDL_PauseAudioDevice(impl_->device, 0);
    return true;
}

void SoundOutput::Close() {
    if (!impl_) return;
    if (impl_->world) impl_->world->audio().SetSink(nullptr);
    impl_->world = nullptr;
    if (impl_->device) SDL_CloseAudioDevice(impl_->device);
    impl_->device = 0;
    impl_->voices.clear();
    if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    impl_->subsystem = false;
}

bool SoundOutput::open() const { return impl_->device != 0; }

void SoundOutput::SetVolume(float volume) { impl_->volume = std::clamp(volume, 0.f, 1.f); }

int SoundOutput::voiceCount() const {
    if (!impl_->device) return 0;
    SDL_LockAudioDevice(impl_->device);
    int n = static_cast<int>(impl_->voices.size());
    SDL_UnlockAudioDevice(impl_->device);
    return n;
}

void SoundOutput::Update(World& world) {
    Impl& s = *impl_;
    if (!s.device) return;
    AudioSystem& audio = world.audio();
    s.master.store(audio.listenerVolume() * s.volume, std::memory_order_relaxed);

    // Loops: a voice per looping source that plays its clip now, its gain following the
    // source's volume; a source that stopped, went quiet or was disabled lets its voice go.
    audio.CollectPlaying(s.playing);
    SDL_LockAudioDevice(s.device);
    for (Voice& v : s.voices) {
        if (!v.loop() || !v.owner) continue;
        auto it = std::find_if(s.playing.begin(), s.playing.end(), [&](AudioSource* src) {
            return src == v.owner && src->loop && src->isPlayingClip();
        });
        if (it == s.playing.end())
            v.Release();
        else
            v.SetGain((*it)->mute ? 0.f : (*it)->volume());
    }
    SDL_UnlockAudioDevice(s.device);
    for (AudioSource* src : s.playing) {
        if (!src->loop || !src->isPlayingClip() || !src->clip) continue;
        bool has_voice = false;
        SDL_LockAudioDevice(s.device);
        for (const Voice& v : s.voices)
            if (v.owner == src && v.loop() && !v.finished()) has_voice = true;
        SDL_UnlockAudioDevice(s.device);
        if (!has_voice)
            s.Start(ShapeForClip(src->clip.name(), src->clip.length()),
                    src->mute ? 0.f : src->volume(), true, src);
    }
}

}  // namespace cb::desktop
