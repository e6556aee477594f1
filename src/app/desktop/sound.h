#pragma once
// What the desktop view hears: every sound the game starts (AudioSystem's sink) becomes a
// synthesized voice mixed into one SDL audio device. Per frame, Update follows the looping
// sources (their volume, whether they still play) and the global listener volume.
//
// No audio device (a server without sound, xvfb) is not an error: a warning, then silence.

#include <cstdint>
#include <memory>
#include <string>

namespace cb {
class World;
}

namespace cb::desktop {

class SoundOutput {
public:
    SoundOutput();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the device and hears `world`'s sounds from now on. False (after a warning in the
    // world's log) when there is no device; the view then runs silent.
    bool Open(World& world);
    // Stops hearing and closes the device. Safe to call twice.
    void Close();
    // Once per frame, after World::Step.
    void Update(World& world);

    // The player's master volume (0..1), over the game's own listener volume.
    void SetVolume(float volume);

    [[nodiscard]] bool open() const;
    [[nodiscard]] int voiceCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cb::desktop
