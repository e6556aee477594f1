// The NPC training yard as the content builds it: what the NPCs find at set-up (the player
// through the camera, the registry on "NPC Manager", their own parts), every guard and crawler
// on the navigation mesh with its route on it, and the way in from the main menu.
#include "content/npc_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/content.h"
#include "content/menu_scene.h"
#include "npc/ai.h"
#include "npc/ai_enemy_with_attack.h"
#include "npc/kit/camera_control.h"
#include "npc/kit/character_damage.h"
#include "npc/kit/fps_rigid_body_walker.h"
#include "npc/kit/npc_attack.h"
#include "npc/kit/npc_registry.h"
#include "npc/kit/player_weapons.h"
#include "npc/kit/waypoint_group.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_agent.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// Fixture for tests that look at the yard after its set-up. Each test gets its own World with the
// yard loaded and half a second already simulated, so references the NPCs look up and routines
// they start can be checked directly.
class NpcYardTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterContent(world);
        ASSERT_TRUE(world.LoadSceneNow(kNpcSceneName));
        world.RunFor(0.5f);
    }
    World world;
};

TEST_F(NpcYardTest, EveryNpcFindsThePlayerTheRegistryAndItsOwnParts) {
    CameraControl* cam = CameraControl::OnMainCamera(world);
    ASSERT_NE(cam, nullptr);
    // Both references are asserted together because playerObj is dereferenced just below and is
    // then the yardstick for every NPC.
    ASSERT_TRUE(cam->playerObj && cam->weaponObj);
    EXPECT_EQ(cam->playerObj->tag(), "Player");
    EXPECT_NE(cam->playerObj->GetComponent<FPSRigidBodyWalker>(), nullptr);
    NPCRegistry* registry = world.Find("NPC Manager")->GetComponent<NPCRegistry>();
    ASSERT_NE(registry, nullptr);

    const auto npcs = world.FindObjectsOfType<AI>();
    ASSERT_EQ(npcs.size(), 4u);
    // The registry must list as many NPCs as the world holds, four here. Adding one to the yard
    // means raising the count above.
    EXPECT_EQ(registry->Npcs.size(), npcs.size());
    for (AI* ai : npcs) {
        const std::string name = ai->gameObject().name();
        EXPECT_EQ(ai->playerObj.get(), cam->playerObj.get()) << name;
        EXPECT_TRUE(ai->PlayerWeaponsComponent) << name;
        EXPECT_TRUE(ai->NPCAttackComponent && ai->CharacterDamageComponent) << name;
        ASSERT_TRUE(ai->agent) << name;
        EXPECT_TRUE(ai->agent->isOnNavMesh()) << name;
        EXPECT_NE(ai->objectWithAnims.get(), &ai->gameObject()) << name;  // the model turns
        EXPECT_GT(ai->RunningRoutineCount(), 0) << name;
        // A route is optional, and an NPC without one skips these checks. With one, it needs at
        // least two points, each with navigation mesh within 0.5 of it.
        if (const WaypointGroup* route = ai->waypointGroup.get()) {
            EXPECT_GE(route->count(), 2) << name;
            for (int i = 0; i < route->count(); ++i) {
                NavMeshHit hit;
                EXPECT_TRUE(world.nav().SamplePosition(route->At(i)->position(), 0.5f, hit))
                    << name << " waypoint " << i;
            }
        }
    }
    EXPECT_TRUE(world.Find("Mack")->GetComponent<AI>()->followOnUse);
}

TEST_F(NpcYardTest, CrawlersStandOnTheMeshAndKnowThePlayer) {
    const auto crawlers = world.FindObjectsOfType<AIEnemyWithAttack>();
    ASSERT_EQ(crawlers.size(), 3u);
    for (AIEnemyWithAttack* e : crawlers) {
        ASSERT_TRUE(e->agent);
        EXPECT_TRUE(e->agent->isOnNavMesh()) << e->gameObject().name();
        // The expected player is found by tag here, while the AI test compares with the camera's
        // reference.
        EXPECT_EQ(e->player.get(), world.FindWithTag("Player"));
        EXPECT_TRUE(e->animator);
    }
}

TEST_F(NpcYardTest, NobodySeesThePlayerAtTheGate) {
    // Adds to the half second from set-up, so the player has stood at the gate for about 3.5 s.
    world.RunFor(3);
    CharacterDamage* hp = world.Find("Player")->GetComponent<CharacterDamage>();
    EXPECT_FLOAT_EQ(hp->hitPoints, hp->maxHitPoints);
    // An NPC may well see some other target. Only the pair of a visible target that is also the
    // player fails.
    for (AI* ai : world.FindObjectsOfType<AI>())
        EXPECT_FALSE(ai->targetVisible && ai->target.get() == world.Find("Player"))
            << ai->gameObject().name();
}

// What the player sees at the gate, in a landscape and a portrait window: Mack wholly in
// view near the middle, the pistol low on the right (not over him), and each bar over a
// head turned flat to the viewer.
TEST_F(NpcYardTest, AtTheGateMackStandsInViewAndThePistolSitsLowOnTheRight) {
    SceneObject* cam = world.FindWithTag("MainCamera");
    ASSERT_TRUE(cam);
    Camera* lens = cam->GetComponent<Camera>();
    const SceneObject* mack = world.Find("Mack");
    const SceneObject* pistol = world.Find("Pistol");
    ASSERT_TRUE(mack && pistol);
    for (float aspect : {16.f / 9.f, 9.f / 16.f}) {
        SCOPED_TRACE(aspect);
        lens->aspect = aspect;
        world.RunFor(0.1f);
        // The view's field of view for the window: what the renderer draws with.
        const float fov = lens->VerticalFovFor(aspect);
        auto at = [&](Vec3 p) {
            const Vec3 local = cam->InverseTransformPoint(p);
            const float up = std::tan(fov * 0.5f * kDeg2Rad);
            return Vec2{0.5f + 0.5f * local.x / (local.z * up * aspect), 0.5f + 0.5f * local.y / (local.z * up)};
        };
        const Vec2 gun = at(pistol->position());
        EXPECT_GT(gun.x, 0.6f);
        EXPECT_LT(gun.y, 0.3f);
        for (float h : {0.f, 2.0f}) {
            const Vec2 m = at(mack->position() + Vec3{0, h, 0});
            EXPECT_GT(m.x, 0.1f) << "Mack at the left edge";
            EXPECT_LT(m.x, gun.x - 0.05f) << "Mack behind the pistol";
            EXPECT_GT(m.y, 0.05f);
            EXPECT_LT(m.y, 0.95f);
        }
    }
    int bars = 0;
    for (const SceneObject* holder : world.objects()) {
        if (holder->destroyed() || holder->name() != "HealthBarHolder") continue;
        ++bars;
        const Quat a = holder->rotation(), b = cam->rotation();
        EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.f, 1e-3f) << holder->parent()->name();
    }
    EXPECT_GT(bars, 1);
}

// Uses plain TEST with its own World, because the fixture would load the yard itself and prove
// nothing about the button.
TEST(NpcYardFromMenu, TheMainMenuButtonOpensTheYard) {
    World world;
    RegisterContent(world);
    ASSERT_TRUE(world.LoadSceneNow(kMenuSceneName));
    world.Step();
    SceneObject* o = world.FindPath("MenuCanvas/MainMenupanel/NPCbtn");
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->GetComponent<Button>()->Click());
    // The scene is checked one step after the press, so the change must be complete by then.
    world.Step();
    ASSERT_NE(world.activeScene(), nullptr);
    EXPECT_EQ(world.activeScene()->name(), kNpcSceneName);
}

}  // namespace
}  // namespace cb
