#pragma once
// Puzzle: a sliding-block puzzle. Tiles next to the empty cell slide into it when used; the
// puzzle is solved when every tile is back in its home cell, which fires `SolvedEvent` once
// and refuses further moves. A puzzle can shuffle itself before its first frame; one that
// starts solved fires at once.
//
// For the level builder: one parent object holding the tiles and the empty cell, each with a
// PuzzleBlock naming the Puzzle and `ID` = the index of the cell it starts in. `blocks` lists
// the tiles in home order (the tile at index i belongs in cell i); `emptyPuzzle` is the empty
// cell's block. Space the cells so that neighbours are closer than sqrt(0.1) = 0.316 m
// (local units) and diagonal ones farther (cells 0.25 m apart serve). Each tile needs a
// collider the interaction ray hits, the interaction tag, and an InteractCallEvent calling
// its "PuzzleMoveBlock".

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/widgets.h"

namespace cb {

class PuzzleBlock;

class Puzzle : public GameBehaviour {
    CB_BEHAVIOUR(Puzzle)
    CB_OPS(Puzzle, LoadState)

public:
    // --- scene references --------------------------------------------------------------------
    Ref<PuzzleBlock> emptyPuzzle;        // the empty cell
    std::vector<Ref<PuzzleBlock>> blocks;  // the tiles in home order

    // --- tuning ------------------------------------------------------------------------------
    ClickEvent SolvedEvent;  // fired once, when solved
    bool randomize = false;  // shuffle before the first frame (500 tries)

    // --- state -------------------------------------------------------------------------------
    bool activated = false;  // solved; further moves are refused

    // --- operations --------------------------------------------------------------------------
    // Slides `block` into the empty cell when it is next to it and the puzzle is unsolved,
    // then fires SolvedEvent if that solved it. A puzzle with a missing tile or empty cell
    // refuses with a warning.
    void MovePuzzle(PuzzleBlock& block);
    // Every tile at index i has ID i (also with no tiles). A missing tile: false.
    [[nodiscard]] bool CheckBlocks() const;
    // After a save file: a solved puzzle fires SolvedEvent again.
    void LoadState();

    void Start() override;

private:
    [[nodiscard]] bool IsComplete(const char* when) const;
    [[nodiscard]] bool Adjacent(const PuzzleBlock& block) const;
    void Move(PuzzleBlock& block);
    void Solve();
};

class PuzzleBlock : public GameBehaviour {
    CB_BEHAVIOUR(PuzzleBlock)
    CB_OPS(PuzzleBlock, PuzzleMoveBlock)

public:
    Ref<Puzzle> puzzle;  // the puzzle this tile belongs to
    int ID = 0;          // the index of the cell the tile occupies now

    // Slides this tile (reached through the tile's interaction event).
    void PuzzleMoveBlock();
};

}  // namespace cb
