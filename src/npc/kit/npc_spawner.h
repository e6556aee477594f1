#pragma once
// NPCSpawner: makes NPCs from a template at run time. Each spawn copies `npcTemplate` at the
// spawner (or at the next of `spawnPoints`), marks its AI `spawned` and hands it the route
// before its hooks run, then starts it with SpawnNPC. With `spawnOnStart` it spawns
// `maxSpawned` at once; otherwise Spawn is called by the level or by scripts.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"

namespace cb {

class AI;
class WaypointGroup;

class NPCSpawner : public GameBehaviour {
    CB_BEHAVIOUR(NPCSpawner)
public:
    // --- scene references ----------------------------------------------------------------
    Prefab npcTemplate;  // an object with an AI
    std::vector<Ref<SceneObject>> spawnPoints;  // empty: the spawner's own position
    Ref<WaypointGroup> waypointGroup;           // given to every NPC spawned, when set

    // --- tuning --------------------------------------------------------------------------
    int maxSpawned = 1;  // live NPCs this spawner keeps at most [Limit: >= 0]
    bool spawnOnStart = false;
    bool walkOnPatrol = false;  // what the spawned NPCs start with (they walk once there)

    // --- state ---------------------------------------------------------------------------
    std::vector<Ref<AI>> spawnedNpcs;  // those still alive

    void Start() override;
    // One NPC, unless `maxSpawned` are alive or the template makes no AI (a warning).
    AI* Spawn();
    [[nodiscard]] int aliveCount();

private:
    size_t next_point_ = 0;
};

}  // namespace cb
