/*
 * Picks targets for NPCs with the help of a grid held in flat arrays. Joining or leaving only
 * marks the grid dirty; the next query goes through EnsureGrid, which calls Refresh when the grid
 * is dirty or dates from another frame. ClosestHostile then walks rings of cells while ScanCell
 * narrows the best distance, and FindClosestTarget weighs that result against the player and
 * writes the winner into the NPC's fields. Grid positions and factions are those of the last
 * rebuild, so later changes go unseen until the next one.
 */
#include "npc/kit/npc_registry.h"

#include <algorithm>
#include <cmath>

#include "npc/ai.h"
#include "npc/kit/fps_rigid_body_walker.h"
#include "platform/core/world.h"

namespace cb {

namespace {
// Beyond this many cells the cells grow instead, so a level spread wide stays cheap to rebuild.
constexpr int kMaxCells = 1 << 16;
}  // namespace

// Symmetric among 1, 2 and 3 but not beyond: 3 fights 0, while 0 fights nobody. The order of the
// arguments therefore matters.
bool NPCRegistry::Hostile(int a, int b) {
    switch (a) {
        case 1: return b == 2 || b == 3;
        case 2: return b == 1 || b == 3;
        case 3: return b != 3;
        default: return false;
    }
}

void NPCRegistry::RegisterNPC(AI* npc) {
    if (!npc) return;
    for (const Ref<AI>& r : Npcs)
        if (r.get() == npc) return;
    Npcs.emplace_back(npc);
    dirty_ = true;
}

void NPCRegistry::UnregisterNPC(AI* npc) {
    // Entries of NPCs already gone go too.
    auto gone = [npc](const Ref<AI>& r) { return !r || r.get() == npc; };
    Npcs.erase(std::remove_if(Npcs.begin(), Npcs.end(), gone), Npcs.end());
    dirty_ = true;
}

// A counting sort by cell: count the NPCs in each cell, sum the counts into start offsets, then
// place the entries.
void NPCRegistry::Refresh() {
    dirty_ = false;
    built_frame_ = time().frameCount;
    entries_.clear();
    scratch_.clear();
    float max_x = 0, max_z = 0;
    for (size_t i = 0; i < Npcs.size(); ++i) {
        AI* npc = Npcs[i].get();
        if (!npc) continue;
        const Vec3 p = npc->gameObject().position();
        // The first live NPC seeds the bounds; starting them from 0 would stretch the grid to the
        // origin.
        if (scratch_.empty()) {
            min_x_ = max_x = p.x;
            min_z_ = max_z = p.z;
        }
        min_x_ = std::min(min_x_, p.x);
        max_x = std::max(max_x, p.x);
        min_z_ = std::min(min_z_, p.z);
        max_z = std::max(max_z, p.z);
        scratch_.push_back({p, npc->factionNum, static_cast<int>(i), npc});
    }
    cell_ = cellSize > 0.01f ? cellSize : 8.f;
    auto dims = [&] {
        cols_ = static_cast<int>((max_x - min_x_) / cell_) + 1;
        rows_ = static_cast<int>((max_z - min_z_) / cell_) + 1;
    };
    dims();
    // Doubling the cell size roughly quarters the count: 300 by 300 cells make 90000, above the
    // limit of 65536, so they become about 150 by 150. The product is taken in 64 bits because it
    // could overflow an int.
    while (static_cast<int64_t>(cols_) * rows_ > kMaxCells) {
        cell_ *= 2;
        dims();
    }
    const int cells = cols_ * rows_;
    cell_start_.assign(static_cast<size_t>(cells) + 1, 0);
    cell_of_.resize(scratch_.size());
    for (size_t i = 0; i < scratch_.size(); ++i) {
        const int cx = std::clamp(static_cast<int>((scratch_[i].position.x - min_x_) / cell_), 0, cols_ - 1);
        const int cz = std::clamp(static_cast<int>((scratch_[i].position.z - min_z_) / cell_), 0, rows_ - 1);
        cell_of_[i] = cz * cols_ + cx;
        // Counted one slot up, so that the running sum yields starts: cells holding 2, 0 and 3
        // NPCs give 0, 2, 2, 5.
        ++cell_start_[static_cast<size_t>(cell_of_[i]) + 1];
    }
    for (int c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
    entries_.resize(scratch_.size());
    // Placed in registration order within each cell.
    std::vector<int>& fill = cell_of_;
    for (size_t i = 0; i < scratch_.size(); ++i) {
        const int c = fill[i];
        entries_[static_cast<size_t>(cell_start_[c]++)] = scratch_[i];
    }
    // cell_start_[c] now holds the end of cell c: shift back to starts.
    for (int c = cells; c > 0; --c) cell_start_[c] = cell_start_[c - 1];
    cell_start_[0] = 0;
}

void NPCRegistry::EnsureGrid() {
    if (dirty_ || built_frame_ != time().frameCount) Refresh();
}

void NPCRegistry::ScanCell(int cell, const AI* npc, Vec3 position, int faction, float& best,
                           int& bestOrder, AI*& found) const {
    for (int k = cell_start_[cell], end = cell_start_[cell + 1]; k < end; ++k) {
        const Entry& e = entries_[static_cast<size_t>(k)];
        if (e.npc == npc || !Hostile(faction, e.faction)) continue;
        const float d = Distance(position, e.position);
        // A tie can only replace an NPC already found. Since best starts at the range, one
        // standing exactly at the range is not taken.
        if (d < best || (d == best && found && e.order < bestOrder)) {
            best = d;
            bestOrder = e.order;
            found = e.npc;
        }
    }
}

AI* NPCRegistry::ClosestHostile(const AI* npc, Vec3 position, float range, int faction) {
    EnsureGrid();
    // Written as a negated test so that a NaN range is turned away too.
    if (entries_.empty() || !(range > 0)) return nullptr;
    float best = range;  // only NPCs nearer than the range count
    int bestOrder = 0;
    AI* found = nullptr;
    // Floor rather than a plain cast, as the position may lie outside the grid: -0.5 must give
    // cell -1, not 0.
    const int cx = static_cast<int>(std::floor((position.x - min_x_) / cell_));
    const int cz = static_cast<int>(std::floor((position.z - min_z_) / cell_));
    // No cell of the grid lies further out than this ring.
    const int far = std::max({std::abs(cx), std::abs(cols_ - 1 - cx), std::abs(cz),
                              std::abs(rows_ - 1 - cz)});
    // One ring more than the range spans, as the position can lie anywhere in its cell: 20 m over
    // 8 m cells gives 3.5, so rings 0 to 3. The cap is applied before the cast, which keeps a huge
    // range from overflowing the int.
    const int reach = static_cast<int>(std::min(range / cell_ + 1.f, static_cast<float>(far)));
    // With 8 m cells and a best of 5 m, ring 1 is still searched (its bound is 0) but ring 2 is
    // not (its bound is 8).
    for (int r = 0; r <= reach; ++r) {
        // Every point of ring r is at least (r - 1) cells away from the position.
        if (r > 0 && static_cast<float>(r - 1) * cell_ >= best) break;
        const int z0 = cz - r, z1 = cz + r;
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, cols_ - 1); ++x) {
            if (z0 >= 0 && z0 < rows_) ScanCell(z0 * cols_ + x, npc, position, faction, best, bestOrder, found);
            if (r > 0 && z1 >= 0 && z1 < rows_)
                ScanCell(z1 * cols_ + x, npc, position, faction, best, bestOrder, found);
        }
        // Ring 0 is one cell, done above. For the others the loop below takes the side columns
        // without their corners, which the rows have covered, so no cell is scanned twice.
        if (r == 0) continue;
        for (int z = std::max(z0 + 1, 0); z <= std::min(z1 - 1, rows_ - 1); ++z) {
            if (cx - r >= 0 && cx - r < cols_)
                ScanCell(z * cols_ + cx - r, npc, position, faction, best, bestOrder, found);
            if (cx + r >= 0 && cx + r < cols_)
                ScanCell(z * cols_ + cx + r, npc, position, faction, best, bestOrder, found);
        }
    }
    return found;
}

void NPCRegistry::FindClosestTarget(SceneObject* npcObj, AI* npc, Vec3 position, float range,
                                    int faction) {
    if (!npc) return;
    AI* hostile = ClosestHostile(npc, position, range, faction);
    const float hostileDistance =
        hostile ? Distance(position, hostile->gameObject().position()) : range;

    SceneObject* player = npc->playerTransform.get();
    const FPSRigidBodyWalker* walker = npc->FPSWalker.get();
    if (player) {
        const float d = Distance(position, player->position());
        float detect = range;
        // With a range of 40 and a sneakRangeMod of 0.5, a crouching player is noticed within 20
        // and a prone one within 15.
        if (!npc->heardPlayer && walker) {
            if (walker->crouched) detect = npc->sneakRangeMod * range;
            else if (walker->prone) detect = npc->sneakRangeMod * 0.75f * range;
        }
        // huntPlayer overrides faction and both distances; without it, faction 1 does not pick the
        // player here.
        if ((faction != 1 && d < detect && d < hostileDistance) || npc->huntPlayer) {
            npc->target = player;
            npc->targetEyeHeight = npc->PlayerCapsuleHeight() * 0.25f;
            npc->TargetAIComponent.reset();
            return;
        }
    }
    if (hostile) {
        npc->TargetAIComponent = hostile;
        npc->targetEyeHeight = hostile->eyeHeight;
        npc->target = hostile->myTransform;
        npc->lastVisibleTargetPosition = hostile->EyePoint();
    }
    (void)npcObj;
}

}  // namespace cb
