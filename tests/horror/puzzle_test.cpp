// The sliding-block puzzle on a 2 x 2 board (three tiles and the empty cell, 0.25 apart):
// adjacency, the solve that fires once, the shuffle, a board that starts solved, a missing
// tile; and the loose props' collision sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "horror/collide_event.h"
#include "horror/puzzle.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

// Cell i's local position; 0 and 1 are neighbours, as are 0 and 2, 1 and 3, 2 and 3.
constexpr std::array<Vec3, 4> kCells = {Vec3{0, 0, 0}, Vec3{0.25f, 0, 0}, Vec3{0, 0.25f, 0},
                                        Vec3{0.25f, 0.25f, 0}};

class PuzzleTest : public ::testing::Test {
protected:
    // Tiles 0..2 and the empty cell placed on the cells `at` (tile i on cell at[i], the empty
    // cell on at[3]); each block's ID is the cell it stands on.
    void Build(std::array<int, 4> at, bool randomize) {
        world.BeginBatch();
        board = world.CreateObject("Puzzle");
        board->SetPosition({1, 1, 1});
        puzzle = board->AddComponent<Puzzle>();
        puzzle->randomize = randomize;
        for (int i = 0; i < 4; ++i) {
            SceneObject* o = world.CreateObject(i < 3 ? "Tile" + std::to_string(i) : "Empty", board);
            o->SetLocalPosition(kCells[at[i]]);
            auto* b = o->AddComponent<PuzzleBlock>();
            b->puzzle = puzzle;
            b->ID = at[i];
            if (i < 3) puzzle->blocks.push_back(b);
            else puzzle->emptyPuzzle = b;
            blocks[i] = b;
        }
        puzzle->SolvedEvent.AddListener([this] { ++solved; });
        world.EndBatch();
    }
    // The cell a block stands on, from its position.
    int CellOf(const PuzzleBlock* b) const {
        for (int c = 0; c < 4; ++c)
            if (b->gameObject().localPosition() == kCells[c]) return c;
        return -1;
    }
    World world;
    SceneObject* board = nullptr;
    Puzzle* puzzle = nullptr;
    std::array<PuzzleBlock*, 4> blocks{};
    int solved = 0;
};

TEST_F(PuzzleTest, ABoardThatStartsSolvedFiresBeforeItsFirstFrameEvenWithRandomize) {
    Build({0, 1, 2, 3}, true);
    world.Step(kFrame);
    EXPECT_EQ(solved, 1);
    EXPECT_TRUE(puzzle->activated);
    EXPECT_TRUE(puzzle->CheckBlocks());
    // Solved: further moves are refused.
    blocks[2]->PuzzleMoveBlock();
    EXPECT_EQ(CellOf(blocks[2]), 2);
    EXPECT_EQ(solved, 1);
}

TEST_F(PuzzleTest, OnlyANeighbourOfTheEmptyCellSlidesAndTheSolveFiresOnce) {
    Build({0, 1, 3, 2}, false);  // tile 2 and the empty cell swapped
    world.Step(kFrame);
    EXPECT_EQ(solved, 0);
    EXPECT_FALSE(puzzle->CheckBlocks());
    blocks[1]->PuzzleMoveBlock();  // cell 1 is diagonal to cell 2
    EXPECT_EQ(CellOf(blocks[1]), 1);
    blocks[2]->PuzzleMoveBlock();  // cell 3 is next to cell 2
    EXPECT_EQ(CellOf(blocks[2]), 2);
    EXPECT_EQ(blocks[2]->ID, 2);
    EXPECT_EQ(CellOf(blocks[3]), 3);
    EXPECT_EQ(blocks[3]->ID, 3);
    EXPECT_EQ(solved, 1);
    EXPECT_TRUE(puzzle->activated);
    blocks[2]->PuzzleMoveBlock();
    EXPECT_EQ(CellOf(blocks[2]), 2);
    EXPECT_EQ(solved, 1);
    // A continued game replays the solve.
    puzzle->LoadState();
    EXPECT_EQ(solved, 2);
}

TEST_F(PuzzleTest, TheShuffleKeepsEveryBlockOnACellWithTheMatchingID) {
    Build({0, 1, 3, 2}, true);
    world.Step(kFrame);
    std::array<int, 4> seen{};
    for (PuzzleBlock* b : blocks) {
        const int cell = CellOf(b);
        ASSERT_GE(cell, 0) << b->gameObject().name();
        EXPECT_EQ(b->ID, cell);
        ++seen[static_cast<size_t>(cell)];
    }
    EXPECT_EQ(seen, (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(solved, puzzle->CheckBlocks() ? 1 : 0);
}

// The shuffle can move every tile: over a few seeds each one ends somewhere other than where
// it was built (a shuffle that never picks one of them leaves it in place for good).
TEST_F(PuzzleTest, TheShuffleMovesEveryTile) {
    std::array<bool, 3> moved{};
    const std::array<int, 4> start = {0, 1, 3, 2};
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        world.random().Seed(seed);
        Build(start, true);
        world.Step(kFrame);
        for (int i = 0; i < 3; ++i)
            if (CellOf(blocks[static_cast<size_t>(i)]) != start[static_cast<size_t>(i)])
                moved[static_cast<size_t>(i)] = true;
    }
    EXPECT_EQ(moved, (std::array<bool, 3>{true, true, true}));
}

TEST_F(PuzzleTest, AMissingTileWarnsAndNothingMovesOrFires) {
    Build({0, 1, 3, 2}, true);
    puzzle->blocks[1] = nullptr;  // the content left the entry unset
    world.Step(kFrame);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "Puzzle \"Puzzle\": tile 1 is missing; it stays as built"));
    blocks[2]->PuzzleMoveBlock();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "Puzzle \"Puzzle\": tile 1 is missing; the tile stays"));
    EXPECT_EQ(CellOf(blocks[2]), 3);
    EXPECT_EQ(solved, 0);
    EXPECT_FALSE(puzzle->CheckBlocks());
}

TEST_F(PuzzleTest, ABoardWithoutAnEmptyCellWarnsAtStart) {
    Build({0, 1, 2, 3}, false);
    puzzle->emptyPuzzle = nullptr;
    world.Step(kFrame);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "Puzzle \"Puzzle\": no empty cell; it stays as built"));
    EXPECT_EQ(solved, 0);
}

// --- loose props ---------------------------------------------------------------------------------

TEST(CollideEventTest, APropSoundsOnlyWhenItHitsFasterThanTwo) {
    struct Case {
        float drop_height;  // of the prop's bottom above the floor, m
        int sounds;
    };
    for (Case c : {Case{2.f, 1}, Case{0.05f, 0}}) {
        SCOPED_TRACE(c.drop_height);
        World world;
        SceneObject* floor = world.CreateObject("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
        SceneObject* bucket = world.CreateObject("Bucket");
        bucket->SetPosition({0, 0.1f + c.drop_height, 0});
        bucket->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        bucket->AddComponent<Rigidbody>();
        bucket->AddComponent<CollideEvent>()->collideSound = AudioClip("Clang", 0.3f);
        world.RunFor(1.5f);
        EXPECT_EQ(world.audio().CountPlayed("Clang"), c.sounds);
    }
}

}  // namespace
}  // namespace cb
