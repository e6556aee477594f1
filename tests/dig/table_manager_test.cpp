// The treasure table: bookkeeping of collected entries, and the placing and selling flights
// timed frame by frame at the default speed (a flight of 0.5 s, a pause of 0.5 s).
#include "dig/table_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

// The table and the sale point lie 10 units apart on z and the places lie along x, so a copy's
// position tells which of them it has reached.
const Vec3 kTablePos{0, 1, 0};
const Vec3 kSalePos{0, 1, 10};

// Place i sits at x = 1 + i with a y turn of 30 * (i + 1): place 0 is (1, 1.5, 0) turned 30, place
// 2 is (3, 1.5, 0) turned 90. No two places share a position or a turn, so a copy sent to the
// wrong one fails both checks.
Vec3 SlotPos(int i) { return {1.f + static_cast<float>(i), 1.5f, 0}; }
Quat SlotRot(int i) { return Quat::Euler({0, 30.f * static_cast<float>(i + 1), 0}); }

bool Near(Vec3 a, Vec3 b, float tolerance = 1e-4f) { return (a - b).Magnitude() <= tolerance; }

class TableManagerTest : public ::testing::Test {
protected:
    // A table with `slots` places and one entry per id in `ids`.
    void Build(const std::vector<int>& ids, int slots = 3) {
        // Places, sale point and entries are all filled in before the batch ends, so the table's
        // first frame already sees the full setup.
        world.BeginBatch();
        SceneObject* table = world.CreateObject("PlaceTable");
        table->SetPosition(kTablePos);
        tm = table->AddComponent<TableManager>();
        for (int i = 0; i < slots; ++i) {
            SceneObject* slot = world.CreateObject("Slot" + std::to_string(i));
            slot->SetPositionAndRotation(SlotPos(i), SlotRot(i));
            tm->tableSlots.push_back(slot);
        }
        SceneObject* sale = world.CreateObject("SalePoint");
        sale->SetPosition(kSalePos);
        tm->salePoint = sale;
        for (int id : ids) {
            TableManager::ItemData item;
            item.itemID = id;
            const std::string name = "Copy" + std::to_string(id);
            // The factory runs long after this loop pass has ended, so it holds its own copy of
            // the name. The count goes through the fixture and shows how many copies a run really
            // created.
            item.itemTemplate = Prefab{name, [this, name](World& w) {
                                           ++copies_made;
                                           return w.CreateObject(name);
                                       }};
            tm->allItems.push_back(item);
        }
        world.EndBatch();
        world.Step(kFrame);
    }
    // Marks by id, so it reaches every entry only when the ids are distinct; with a repeated id
    // the later entry would stay uncollected.
    void CollectAll() {
        for (auto& item : tm->allItems) tm->MarkCollected(item.itemID);
    }
    // Takes an index into allItems, not an item id: after Build({1, 2, 3}), Copy(0) belongs to id
    // 1. The result is null before the entry is placed and again after it is sold.
    SceneObject* Copy(int entry) {
        return tm->allItems[static_cast<size_t>(entry)].placedInstance.get();
    }
    // Frames until `done` holds; returns the seconds that took (limit: 10 s).
    float SecondsUntil(const std::function<bool()>& done) {
        // The condition is tested before the first step, so one that already holds gives 0.
        // Running into the limit does not fail by itself; it returns about 10, which the callers'
        // time checks then reject.
        float t = 0;
        while (!done() && t < 10.f) {
            world.Step(kFrame);
            t += kFrame;
        }
        return t;
    }

    World world;
    TableManager* tm = nullptr;
    int copies_made = 0;
};

TEST_F(TableManagerTest, MarkCollectedMarksTheFirstMatchingEntryOnly) {
    Build({4, 5, 5});
    EXPECT_EQ(TableManager::instance.get(), tm);

    tm->MarkCollected(5);
    tm->MarkCollected(5);  // a second treasure with the same id lands on the same entry
    EXPECT_FALSE(tm->allItems[0].collected);
    EXPECT_TRUE(tm->allItems[1].collected);
    EXPECT_FALSE(tm->allItems[2].collected);
    // The second call is logged as well, although it changes no entry.
    EXPECT_EQ(world.log().Count("Item 5 collected"), 2);

    tm->MarkCollected(9);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "No item with ID 9 found!"));
    EXPECT_FALSE(tm->allItems[0].collected);
    EXPECT_FALSE(tm->allItems[2].collected);
}

TEST_F(TableManagerTest, PlacingFliesEachCopyForHalfASecondThenPauses) {
    Build({1, 2, 3});
    CollectAll();
    tm->PlaceCollectedItems();
    // No frame has been stepped since the call, so the first copy must be created inside
    // PlaceCollectedItems itself.
    EXPECT_TRUE(tm->placing);
    ASSERT_NE(Copy(0), nullptr);
    EXPECT_EQ(Copy(1), nullptr) << "one item at a time";

    tm->PlaceCollectedItems();  // ignored while a run is under way
    double started = world.time().time;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float flight =
            SecondsUntil([&] { return Copy(i) && Near(Copy(i)->position(), SlotPos(i)); });
        // A flight of 0.5 s is 30 frames, so 2.5 frames of slack is about 0.04 s. It absorbs the
        // step taken inside the starting call and the rounding of the summed frame times.
        EXPECT_NEAR(flight, 0.5f, 2.5f * kFrame);
        EXPECT_TRUE(Near(Copy(i)->position(), SlotPos(i)));
        EXPECT_LT(Angle(Copy(i)->rotation(), SlotRot(i)), 0.01f);
        if (i < 2) {
            // The end of the pause is seen only by the next copy appearing. The longest flight, to
            // place 2, covers about 3.04 units in 30 steps, roughly 0.1 per step, so 0.2 leaves
            // room for one step but not for two.
            const float pause = SecondsUntil([&] { return Copy(i + 1) != nullptr; });
            EXPECT_NEAR(pause, 0.5f, 2.5f * kFrame);
            // A fresh copy starts at the table (one step of its flight already taken).
            EXPECT_LT((Copy(i + 1)->position() - kTablePos).Magnitude(), 0.2f);
        }
    }
    // A pause follows the last flight too, so the whole run takes 3 * (0.5 + 0.5) = 3 s.
    const float rest = SecondsUntil([&] { return !tm->placing; });
    EXPECT_NEAR(world.time().time - started, 3.0, 6 * kFrame);
    EXPECT_NEAR(rest, 0.5f, 2.5f * kFrame);
    EXPECT_EQ(copies_made, 3);
}

TEST_F(TableManagerTest, HalfwayThroughAFlightTheCopyIsHalfwayThere) {
    Build({1});
    CollectAll();
    tm->PlaceCollectedItems();
    // The routine took its first step when it started; 14 more frames make 15 of 30.
    for (int i = 0; i < 14; ++i) world.Step(kFrame);
    // Halfway is (0.5, 1.25, 0). One frame moves the copy about 0.037 units, so a tolerance of
    // 0.02 catches a flight that is a single frame off.
    const Vec3 halfway = kTablePos + (SlotPos(0) - kTablePos) * 0.5f;
    EXPECT_TRUE(Near(Copy(0)->position(), halfway, 0.02f));
}

TEST_F(TableManagerTest, PlacingAgainSkipsPlacedEntriesButStillPauses) {
    Build({1, 2, 3});
    CollectAll();
    tm->PlaceCollectedItems();
    SecondsUntil([&] { return !tm->placing; });
    SceneObject* first = Copy(0);

    tm->PlaceCollectedItems();
    EXPECT_TRUE(tm->placing);
    const float run = SecondsUntil([&] { return !tm->placing; });
    // Three pauses of 0.5 s and no flights make 1.5 s.
    EXPECT_NEAR(run, 1.5f, 3 * kFrame);
    EXPECT_EQ(copies_made, 3);
    EXPECT_EQ(Copy(0), first);
}

TEST_F(TableManagerTest, FourCollectedAndThreePlaces) {
    Build({1, 2, 3, 4});
    CollectAll();
    tm->PlaceCollectedItems();
    SecondsUntil([&] { return !tm->placing; });
    for (int i = 0; i < 3; ++i) EXPECT_NE(Copy(i), nullptr);
    EXPECT_EQ(Copy(3), nullptr);
    EXPECT_TRUE(tm->allItems[3].collected);

    // The sale takes the three copies, one after another, half a second each.
    std::vector<Ref<SceneObject>> copies{Copy(0), Copy(1), Copy(2)};
    // Each Ref reads as null once its object is destroyed, which is how the end of a sale flight
    // is noticed below.
    tm->StartRoutine(tm->SellRoutine(), "SellRoutine");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i + 1 < 3) {
            EXPECT_TRUE(Near(copies[static_cast<size_t>(i + 1)]->position(), SlotPos(i + 1)))
                << "the next copy waits on its place";
        }
        // Unlike placing, selling has no pause between items: the next flight starts as soon as
        // the copy before it is gone.
        const float flight = SecondsUntil([&] { return !copies[static_cast<size_t>(i)]; });
        EXPECT_NEAR(flight, 0.5f, 2.5f * kFrame);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(tm->allItems[static_cast<size_t>(i)].collected);
        EXPECT_EQ(Copy(i), nullptr);
    }
    EXPECT_TRUE(tm->allItems[3].collected) << "not on the table, so not sold";

    // The next run puts the fourth on the first place.
    tm->PlaceCollectedItems();
    // Entry 3 lands on place 0, so an entry's index does not fix its place.
    SecondsUntil([&] { return !tm->placing; });
    ASSERT_NE(Copy(3), nullptr);
    EXPECT_TRUE(Near(Copy(3)->position(), SlotPos(0)));
}

TEST_F(TableManagerTest, SoldCopiesFlyToTheSalePointWithoutTurning) {
    Build({1, 2});
    CollectAll();
    tm->PlaceCollectedItems();
    SecondsUntil([&] { return !tm->placing; });
    Ref<SceneObject> copy = Copy(0);
    const Quat rotation = copy->rotation();

    tm->SellItems();
    for (int i = 0; i < 14; ++i) world.Step(kFrame);
    // As in placing, the first step is taken inside the starting call, so 14 more frames reach the
    // middle.
    const Vec3 halfway = SlotPos(0) + (kSalePos - SlotPos(0)) * 0.5f;
    EXPECT_TRUE(Near(copy->position(), halfway, 0.02f));
    EXPECT_LT(Angle(copy->rotation(), rotation), 0.01f);
    const float total =
        SecondsUntil([&] { return !Copy(0) && !Copy(1) && !tm->allItems[1].collected; });
    // The first copy has 0.25 s left to fly and the second needs its full 0.5 s, which makes 0.75
    // s.
    EXPECT_NEAR(total, 0.75f, 3 * kFrame);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(TableManagerTest, MissingTemplateIsReportedAndTheRunGoesOn) {
    Build({1, 2});
    tm->allItems[0].itemTemplate = Prefab{};
    CollectAll();
    tm->PlaceCollectedItems();
    SecondsUntil([&] { return !tm->placing; });
    EXPECT_EQ(Copy(0), nullptr);
    ASSERT_NE(Copy(1), nullptr);
    // The entry without a template still uses up place 0, so the next one goes to place 1 and not
    // to the free first place.
    EXPECT_TRUE(Near(Copy(1)->position(), SlotPos(1)));
}

}  // namespace
}  // namespace cb
