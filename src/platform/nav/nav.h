#pragma once
// Navigation on Recast/Detour. (Being written; the World relies only on the constructor.)

namespace cb {
class World;

class NavWorld {
public:
    explicit NavWorld(World& world);
    ~NavWorld();

private:
    World& world_;
};
}  // namespace cb
