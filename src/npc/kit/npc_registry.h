#pragma once
// NPCRegistry: the live NPCs of a level, on the object "NPC Manager". Each AI registers
// itself before its first frame and leaves when it is destroyed (or loses its spawn roll).
//
// FindClosestTarget chooses an NPC's target: the nearest hostile NPC within range, or the
// player when he is nearer and within his detection range (smaller while he crouches or lies
// prone, unless the NPC heard him). The nearest hostile NPC comes from a uniform grid over the
// ground plane (x, z), rebuilt from the NPCs' positions at the first query of each frame, or
// after an NPC joined or left: a query visits the cells ring by ring outward from its own and
// stops once no nearer NPC can lie further out. The grid's buffers are kept between frames, so
// a rebuild allocates nothing once they have grown to the NPC count.

#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace cb {

class AI;
class FPSRigidBodyWalker;

class NPCRegistry : public GameBehaviour {
    CB_BEHAVIOUR(NPCRegistry)
public:
    // --- tuning --------------------------------------------------------------------------
    float cellSize = 8;  // metres a grid cell spans [Limit: > 0]

    // --- state ---------------------------------------------------------------------------
    std::vector<Ref<AI>> Npcs;  // registered NPCs in registration order

    void RegisterNPC(AI* npc);  // a second registration of the same NPC is ignored
    void UnregisterNPC(AI* npc);

    // Sets `npc`'s target fields as the faction rules say (see the file comment); leaves them
    // as they are when neither the player nor a hostile NPC qualifies.
    void FindClosestTarget(SceneObject* npcObj, AI* npc, Vec3 position, float range, int faction);

    // The nearest registered NPC other than `npc`, hostile to `faction`, closer than `range`
    // to `position` (ties: the one registered first); null when there is none.
    [[nodiscard]] AI* ClosestHostile(const AI* npc, Vec3 position, float range, int faction);
    // Whether faction `a` fights faction `b`: 1 fights 2 and 3; 2 fights 1 and 3; 3 fights all
    // but 3; any other number fights nobody.
    [[nodiscard]] static bool Hostile(int a, int b);
    // Rebuilds the grid now (the next query would otherwise do it once per frame).
    void Refresh();

private:
    struct Entry {
        Vec3 position;
        int faction;
        int order;  // index in Npcs: ties go to the earlier registration
        AI* npc;    // valid until the next rebuild
    };
    void EnsureGrid();
    void ScanCell(int cell, const AI* npc, Vec3 position, int faction, float& best, int& bestOrder,
                  AI*& found) const;

    bool dirty_ = true;
    int64_t built_frame_ = -1;
    float cell_ = 8;
    float min_x_ = 0, min_z_ = 0;
    int cols_ = 0, rows_ = 0;
    std::vector<int> cell_start_;  // cols_ x rows_ + 1 offsets into entries_
    std::vector<Entry> entries_;   // grouped by cell
    std::vector<Entry> scratch_;
    std::vector<int> cell_of_;
};

}  // namespace cb
