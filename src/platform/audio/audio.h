#pragma once
// Audio (being written): clips, sources, the global listener volume, play-at-point.

namespace cb {
class World;

class AudioSystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem();

private:
    World& world_;
};
}  // namespace cb
