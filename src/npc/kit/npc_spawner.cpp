/*
 * Copies the template into the scene, sets up the copy's AI and lists it among the live ones.
 * Start calls Spawn up to the limit, and Spawn asks aliveCount first. That call also drops
 * references to NPCs that are gone, so each destroyed NPC frees a place.
 */
#include "npc/kit/npc_spawner.h"

#include <algorithm>

#include "npc/ai.h"
#include "npc/kit/waypoint_group.h"
#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb {

void NPCSpawner::Start() {
    if (!spawnOnStart) return;
    for (int i = 0; i < maxSpawned; ++i) Spawn();
}

int NPCSpawner::aliveCount() {
    spawnedNpcs.erase(std::remove_if(spawnedNpcs.begin(), spawnedNpcs.end(),
                                     [](const Ref<AI>& r) { return !r; }),
                      spawnedNpcs.end());
    return static_cast<int>(spawnedNpcs.size());
}

AI* NPCSpawner::Spawn() {
    CB_FAIL_COND_V_MSG(!npcTemplate, nullptr, log(), "NPCSpawner: \"", gameObject().name(),
                       "\" has no template");
    if (aliveCount() >= maxSpawned) return nullptr;
    Vec3 at = gameObject().position();
    Quat facing = gameObject().rotation();
    if (!spawnPoints.empty()) {
        // The index keeps counting and wraps by the remainder: with three points, the fourth spawn
        // uses the first again. An empty reference falls back to the spawner's own place but still
        // uses up its turn.
        const SceneObject* p = spawnPoints[next_point_++ % spawnPoints.size()].get();
        if (p) {
            at = p->position();
            facing = p->rotation();
        }
    }
    // The copy's hooks wait for the outer batch, so the AI learns it was spawned before its
    // activation would start it on its own.
    World& w = world();
    w.BeginBatch();
    SceneObject* o = w.Instantiate(npcTemplate, at, facing);
    AI* ai = o ? o->GetComponent<AI>() : nullptr;
    if (ai) {
        ai->spawned = true;
        ai->walkOnPatrol = walkOnPatrol;
        if (waypointGroup) ai->waypointGroup = waypointGroup;
    }
    w.EndBatch();
    if (!ai) {
        Warn(log(), "NPCSpawner: the template \"", npcTemplate.name, "\" makes no AI");
        if (o) w.Destroy(o);
        return nullptr;
    }
    spawnedNpcs.emplace_back(ai);
    ai->SpawnNPC();
    return ai;
}

}  // namespace cb
