// The kit level's save through its own content: what a player changes in the block (a slid
// puzzle tile, a fired draught, a knocked bottle, a door opened, a key taken and held, which
// comes back lying where a drop would have left it) is what the continued level shows; a solved puzzle shows its key again; a new game ignores the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "content/content.h"
#include "content/horror_build.h"
#include "content/horror_kit_saves.h"
#include "content/horror_scene.h"
#include "foundation/pref_keys.h"
#include "horror/game_controll.h"
#include "horror/interact.h"
#include "horror/puzzle.h"
#include "horror/trigger_events.h"
#include "interaction/door.h"
#include "interaction/inventory.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

class KitSaves : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("cellbreak-kit-saves-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WorldOptions options;
        options.dataDir = dir_.string();
        options.memoryPrefs = true;
        world_ = std::make_unique<World>(options);
        RegisterContent(*world_);
    }
    void TearDown() override {
        world_.reset();
        fs::remove_all(dir_);
    }
    // The kit level as the kit menu starts it: new (`loadGame` 0) or continued (1).
    void Start(int loadGame) {
        world_->prefs().SetInt(keys::LoadGame, loadGame);
        ASSERT_TRUE(world_->LoadSceneNow(kHorrorKitSceneName));
        world_->RunFor(0.2f);
    }
    // Leaves through the pause panel's "Save and leave".
    void SaveAndLeave() {
        world_->FindObjectOfType<GameControll>()->MainMenuExit(1);
        world_->Step();
        ASSERT_TRUE(fs::exists(dir_ / "save.xml"));
    }
    SceneObject* In(const char* path) { return world_->Find("Level")->FindChild(path); }
    // Stands the player beside `item`, looks at it and presses "Interact", as the player
    // would; true when it is in the hand then.
    bool TakeWithInteract(SceneObject& item) {
        SceneObject* body = world_->Find("Player");
        Interact* ray = body->GetComponentInChildren<Interact>();
        for (const Vec3 side : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 0, 1}}) {
            const Vec3 at = item.position() + side * 0.9f;
            body->SetPosition({at.x, body->position().y, at.z});
            ray->gameObject().LookAt(item.position());
            if (ray->RayCastCheck() != &item) continue;
            world_->input().Press("Interact");
            world_->Step();
            return item.parent() && item.parent()->name() == "HandAnchor";
        }
        return false;
    }
    Puzzle& ThePuzzle() { return *In("Puzzle")->GetComponent<Puzzle>(); }
    // The tile next to the empty cell with the lowest index: a legal slide.
    PuzzleBlock* SlidableTile() {
        Puzzle& p = ThePuzzle();
        const Vec3 empty = p.emptyPuzzle->object()->localPosition();
        for (const Ref<PuzzleBlock>& tile : p.blocks)
            if ((tile->object()->localPosition() - empty).SqrMagnitude() < 0.1f) return tile.get();
        return nullptr;
    }

    fs::path dir_;
    std::unique_ptr<World> world_;
};

TEST_F(KitSaves, WhatThePlayerChangedComesBackOnContinue) {
    Start(0);
    PuzzleBlock* tile = SlidableTile();
    ASSERT_NE(tile, nullptr);
    const std::string tileName = tile->object()->name();
    tile->PuzzleMoveBlock();
    const Vec3 tileAt = tile->object()->position();
    const int tileCell = tile->ID;
    In("HallDraft")->GetComponent<TriggerEvents>()->activated = true;
    SceneObject* bottle = In("Bottle1");
    const Vec3 bottleAt = bottle->position() + Vec3{0.4f, 0, -0.2f};
    bottle->SetPosition(bottleAt);
    Door* cell = In("CellDoor")->GetComponent<Door>();
    cell->locked = false;
    cell->state = 1;
    world_->FindObjectOfType<GameControll>()->lifeCount = 1;
    SaveAndLeave();

    Start(1);
    EXPECT_EQ(world_->FindObjectOfType<GameControll>()->lifeCount, 1);
    PuzzleBlock* restored = In(("Puzzle/" + tileName).c_str())->GetComponent<PuzzleBlock>();
    EXPECT_EQ(restored->ID, tileCell);
    EXPECT_LT(Distance(restored->object()->position(), tileAt), 1e-3f);
    EXPECT_FALSE(ThePuzzle().activated);
    EXPECT_TRUE(In("HallDraft")->GetComponent<TriggerEvents>()->activated);
    EXPECT_FALSE(In("Whisper")->GetComponent<TriggerEvents>()->activated);
    EXPECT_LT(Distance(In("Bottle1")->position(), bottleAt), 0.05f);
    const Door* door = In("CellDoor")->GetComponent<Door>();
    EXPECT_FALSE(door->locked);
    EXPECT_EQ(door->state, 1);
    EXPECT_TRUE(In("OfficeDoor")->GetComponent<Door>()->locksCount == 1) << "the padlock still holds the office";
}

TEST_F(KitSaves, AKeyInTheHandWhenSavedLiesOnTheFloorBelowTheHandOnContinue) {
    Start(0);
    world_->RunFor(GameControll::kRespawnDelay + 0.2f);  // past the intro: the player is free
    SceneObject* key = In("Key");
    ASSERT_TRUE(TakeWithInteract(*key));
    ASSERT_EQ(key->parent()->name(), "HandAnchor");
    // Out in the cell, over open floor, looking a little down.
    SceneObject* body = world_->Find("Player");
    body->SetPosition({2.5f, body->position().y, 2.5f});
    body->SetRotation(Quat::Euler(0, 30, 0));
    body->GetComponentInChildren<Interact>()->gameObject().SetLocalRotation(Quat::Euler(20, 0, 0));
    const Vec3 inHand = key->position();
    ASSERT_GT(inHand.y, 1);
    SaveAndLeave();

    // The file holds it lying on the floor below the hand (its box's half height above the
    // floor at y 0), upright, facing the way it was held.
    std::ifstream in(dir_ / "save.xml");
    std::string line, record;
    while (std::getline(in, line))
        if (line.find("<instance id=\"" + std::to_string(horror_build::kKitItemIDs) + "\"") != std::string::npos)
            record = line;
    ASSERT_FALSE(record.empty());
    auto value = [&](const char* name) {
        const std::string key_text = std::string(" ") + name + "=\"";
        const size_t at = record.find(key_text);
        return at == std::string::npos ? NAN : std::stof(record.substr(at + key_text.size()));
    };
    EXPECT_NEAR(value("y"), 0.1f, 1e-4f) << record;
    EXPECT_NEAR(value("x"), inHand.x, 1e-4f) << record;
    EXPECT_NEAR(value("z"), inHand.z, 1e-4f) << record;
    EXPECT_NEAR(value("rx"), 0, 1e-4f) << record;
    EXPECT_NEAR(value("ry"), 30, 1e-3f) << record;
    EXPECT_NEAR(value("rz"), 0, 1e-4f) << record;

    Start(1);
    key = In("Key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->parent(), world_->Find("Level")) << "a loose item, not on the hand";
    EXPECT_NEAR(key->position().y, 0.1f, 1e-4f);
    EXPECT_NEAR(key->position().x, inHand.x, 1e-4f);
    const Inventory* hand = world_->Find("Player")->GetComponent<Inventory>();
    EXPECT_EQ(hand->CurrentItem.get(), nullptr);
    EXPECT_EQ(hand->CurrentItemID, -1);
    world_->RunFor(GameControll::kRespawnDelay + 0.2f);
    EXPECT_NEAR(key->position().y, 0.1f, 1e-3f) << "it stays where it lies";
    ASSERT_TRUE(TakeWithInteract(*key)) << "it can be picked up again";
    EXPECT_EQ(key->parent()->name(), "HandAnchor");
    EXPECT_EQ(hand->CurrentItemID, horror_build::kKeyItem);
}

TEST_F(KitSaves, ASolvedPuzzleShowsItsKeyAgainOnContinue) {
    Start(0);
    // Solve it by hand: every tile to its home cell.
    Puzzle& p = ThePuzzle();
    for (size_t i = 0; i < p.blocks.size(); ++i) p.blocks[i]->ID = static_cast<int>(i);
    p.emptyPuzzle->ID = static_cast<int>(p.blocks.size());
    ASSERT_TRUE(p.CheckBlocks());
    SaveAndLeave();
    Start(1);
    EXPECT_TRUE(ThePuzzle().activated);
    ASSERT_NE(In("PadlockKey"), nullptr);
    EXPECT_TRUE(In("PadlockKey")->activeSelf()) << "the key the solved puzzle revealed";
}

TEST_F(KitSaves, AKeyNotYetRevealedStaysInTheContinuedLevelForThePuzzleToReveal) {
    Start(0);
    SaveAndLeave();
    Start(1);
    SceneObject* key = In("PadlockKey");
    ASSERT_NE(key, nullptr) << "a key not yet revealed is not a used one";
    EXPECT_FALSE(key->activeSelf());
    // The puzzle's solved event reveals it.
    Puzzle& p = ThePuzzle();
    p.activated = true;
    p.LoadState();
    EXPECT_TRUE(key->activeSelf());
}

}  // namespace
}  // namespace cb
