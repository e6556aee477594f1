#pragma once
// CollectableObjects: sits on every buried treasure. It holds the treasure's catalogue data
// and releases the treasure from the ground when the digging disturbs it: by contact with
// anything but the "MyTerrain" ground (the treasure becomes pickable), or by rising above
// the ground surface (released, not pickable). Either release happens at most once.
//
// The treasure's object also carries a box collider (disabled when it is collected), the tag
// "CollectTreasure" and a rigid body that starts held still (kinematic, or frozen, without
// gravity).

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace cb {

class Rigidbody;
class Terrain;

class CollectableObjects : public GameBehaviour {
    CB_BEHAVIOUR(CollectableObjects)
public:
    // --- catalogue (scene content) -----------------------------------------------------------
    int type = 0;      // 0: taken by the collect button; others are never collected
    int ObjectID = 0;  // matches one TableManager::ItemData::itemID
    std::string ObjectName;
    std::string ObjectDetails;
    int ObjectPrice = 0;      // added to "SalePropAmount" when collected
    int ObjectSalePrice = 0;  // only shown
    Sprite visual;            // the inventory slot's picture

    // --- run time: found at start, then the release state -------------------------------------
    Ref<Terrain> terrain;     // of the scene object named "Terrain"
    bool ispickable = false;  // came loose by contact; the collect button may take it
    bool isCollided = false;  // released (at most once)
    Ref<Rigidbody> rb;        // the treasure's own rigid body

    // Upward impulses (N*s) of the two releases.
    static constexpr float kRiseImpulse = 10.f;
    static constexpr float kContactImpulse = 100.f;
    // How far (m) above the ground surface the treasure must be to count as risen.
    static constexpr float kRiseMargin = 0.2f;

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    void Release(float impulse, bool clear_constraints);
};

}  // namespace cb
