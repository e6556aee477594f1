// Trigger zones: the player walking in fires the zone's event once and changes the level
// manager's picture; anything else passes; a restored zone replays its save event.
#include <gtest/gtest.h>

#include "horror/horror_game_manager.h"
#include "horror/trigger_events.h"
#include "horror_fixture.h"

namespace cb {
namespace {

using namespace horror_test;

class TriggerEventsTest : public HorrorRoom {
protected:
    void SetUp() override {
        BuildRoom();
        ASSERT_TRUE(Land());
    }
    void Furnish() override {
        // The level manager, switched off so that its level start stays out of this test; it
        // still publishes itself when created.
        SceneObject* host = world.CreateObject("HorrorGameManager");
        manager = host->AddComponent<HorrorGameManager>();
        manager->SetEnabled(false);
        picture = world.CreateObject("HorrorImage")->AddComponent<Image>();
        manager->HorrorImage = picture;
        manager->HorrorSprite = {Sprite{"Face0"}, Sprite{"Face1"}, Sprite{"Face2"}};

        SceneObject* zone = world.CreateObject("Zone");
        zone->SetPosition({0, 1, 3});
        auto* box = zone->AddComponent<BoxCollider>();
        box->size = {2, 2, 1};
        box->isTrigger = true;
        events = zone->AddComponent<TriggerEvents>();
        events->interactEvent.AddListener([this] { ++fired; });
        events->OnSaveEvent.AddListener([this] { ++replayed; });
    }
    // Walks the player along z for `seconds` at `speed` (negative: back).
    void Walk(float speed, float seconds) {
        world.input().SetAxis("Vertical", speed);
        world.RunFor(seconds);
        world.input().SetAxis("Vertical", 0);
    }
    HorrorGameManager* manager = nullptr;
    Image* picture = nullptr;
    TriggerEvents* events = nullptr;
    int fired = 0;
    int replayed = 0;
};

TEST_F(TriggerEventsTest, ThePlayerWalkingInFiresOnceAndChangesThePicture) {
    ASSERT_EQ(HorrorGameManager::Instance.get(), manager);
    Walk(1, 1.2f);  // 3.6 m: into the zone
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(events->activated);
    EXPECT_TRUE(picture->sprite == Sprite{"Face0"} || picture->sprite == Sprite{"Face1"});
    Walk(-1, 1.2f);  // out
    Walk(1, 1.2f);   // and in again
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(replayed, 0);
}

TEST_F(TriggerEventsTest, AnythingButThePlayerPasses) {
    SceneObject* crate = world.CreateObject("Crate");
    crate->SetPosition({0, 3, 3});
    crate->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    crate->AddComponent<Rigidbody>();
    world.RunFor(1);
    EXPECT_LT(crate->position().y, 0.5f);  // it fell through the zone
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(events->activated);
    EXPECT_FALSE(picture->sprite);
}

TEST_F(TriggerEventsTest, ARestoredZoneReplaysItsSaveEventOnly) {
    events->LoadState();
    EXPECT_EQ(replayed, 0);
    events->activated = true;
    events->LoadState();
    EXPECT_EQ(replayed, 1);
    EXPECT_EQ(fired, 0);
    Walk(1, 1.2f);  // restored as fired: walking in does nothing more
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace cb
