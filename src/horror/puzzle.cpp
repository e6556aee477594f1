/*
 * Slides tiles by trading places with the empty cell's block, so the IDs alone tell whether the
 * layout is solved. Start shuffles with legal moves; later a tile's PuzzleMoveBlock leads through
 * MovePuzzle to Adjacent, Move and CheckBlocks. Start and MovePuzzle call IsComplete first,
 * because Adjacent and Move dereference the empty cell unchecked.
 */
#include "horror/puzzle.h"

#include <utility>

#include "platform/core/error.h"
#include "platform/core/random.h"
#include "platform/core/world.h"

namespace cb {

namespace {
constexpr int kShuffleTries = 500;
constexpr float kNeighbourSqrDistance = 0.1f;  // local units squared
}  // namespace

bool Puzzle::IsComplete(const char* when) const {
    CB_FAIL_COND_V_MSG(!emptyPuzzle, false, log(), "Puzzle \"", gameObject().name(),
                       "\": no empty cell; ", when);
    for (size_t i = 0; i < blocks.size(); ++i)
        CB_FAIL_COND_V_MSG(!blocks[i], false, log(), "Puzzle \"", gameObject().name(),
                           "\": tile ", static_cast<int>(i), " is missing; ", when);
    return true;
}

bool Puzzle::Adjacent(const PuzzleBlock& block) const {
    const Vec3 d = block.gameObject().localPosition() - emptyPuzzle->gameObject().localPosition();
    // With cells 0.25 apart, a neighbour gives 0.0625 and passes, while a diagonal gives 0.125 and
    // is refused.
    return d.SqrMagnitude() < kNeighbourSqrDistance;
}

void Puzzle::Move(PuzzleBlock& block) {
    SceneObject& tile = block.gameObject();
    SceneObject& empty = emptyPuzzle->gameObject();
    const Vec3 at = tile.position();
    tile.SetPosition(empty.position());
    empty.SetPosition(at);
    // IDs must change along with positions: a tile with ID 5 beside an empty cell with ID 8 ends
    // as 8 and 5.
    std::swap(block.ID, emptyPuzzle->ID);
}

void Puzzle::Solve() {
    SolvedEvent.Invoke(*this);
    activated = true;
}

void Puzzle::Start() {
    if (!IsComplete("it stays as built")) return;
    if (randomize && !CheckBlocks()) {
        Random& random = world().random();
        const int count = static_cast<int>(blocks.size());
        // Picks away from the empty cell are wasted tries. Shuffling by legal slides alone keeps
        // the puzzle solvable.
        for (int i = 0; i < kShuffleTries && count > 0; ++i) {
            PuzzleBlock& tile = *blocks[static_cast<size_t>(random.Range(0, count))];
            if (Adjacent(tile)) Move(tile);
        }
    }
    if (CheckBlocks()) Solve();
}

void Puzzle::MovePuzzle(PuzzleBlock& block) {
    if (!IsComplete("the tile stays")) return;
    if (Adjacent(block) && !activated) Move(block);
    if (CheckBlocks() && !activated) Solve();
}

bool Puzzle::CheckBlocks() const {
    for (size_t i = 0; i < blocks.size(); ++i) {
        const PuzzleBlock* tile = blocks[i].get();
        if (!tile || tile->ID != static_cast<int>(i)) return false;
    }
    return true;
}

void Puzzle::LoadState() {
    if (activated) SolvedEvent.Invoke(*this);
}

void PuzzleBlock::PuzzleMoveBlock() {
    Puzzle* p = puzzle.get();
    CB_FAIL_COND_MSG(!p, log(), "PuzzleBlock \"", gameObject().name(), "\": no puzzle");
    p->MovePuzzle(*this);
}

}  // namespace cb
