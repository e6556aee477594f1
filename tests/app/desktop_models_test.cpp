// The desktop view's models: which pose a character takes for the state its animator plays,
// and which props become composite models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/desktop/models.h"
#include "dig/collectable_objects.h"
#include "platform/core/world.h"

namespace cb::desktop {
namespace {

// The largest swing of the legs and the arms over one pass of the clip, and the arms' mean
// angle (forward is positive).
struct Motion {
    float legs = 0, arms = 0, armsMean = 0, rightArmStart = 0;
};
Motion Over(std::string_view state, float speed = -1) {
    Motion m;
    constexpr int kSteps = 16;
    for (int i = 0; i < kSteps; ++i) {
        const Pose p = PoseFor(state, static_cast<float>(i) / kSteps, speed);
        m.legs = std::max({m.legs, std::fabs(p.leftLeg - p.rightLeg) * 0.5f});
        m.arms = std::max({m.arms, std::fabs(p.leftArm - p.rightArm) * 0.5f});
        m.armsMean += (p.leftArm + p.rightArm) * 0.5f / kSteps;
        if (i == 0) m.rightArmStart = p.rightArm;
    }
    return m;
}

TEST(DesktopModels, ThePoseFollowsTheAnimationState) {
    const Motion idle = Over("Idle"), walk = Over("Walk"), run = Over("Run");
    EXPECT_EQ(idle.legs, 0) << "standing still";
    EXPECT_GT(walk.legs, 0.3f);
    EXPECT_GT(run.legs, walk.legs) << "a run strides further than a walk";
    EXPECT_GT(run.arms, walk.arms);
    // The stalker's names walk and run like the others.
    EXPECT_EQ(Over("Patrol").legs, walk.legs);
    EXPECT_EQ(Over("Chase").legs, run.legs);
    // Holding something, or a weapon: arms to the front.
    EXPECT_GT(Over("Carry").armsMean, 1.f);
    EXPECT_GT(Over("Carry").legs, 0.f) << "carrying walks";
    EXPECT_NEAR(Over("Shoot").armsMean, kPi / 2, 0.15f);
    EXPECT_NEAR(Over("Aim").armsMean, kPi / 2, 0.01f);
    // A blow starts with the arm raised over the head.
    EXPECT_GT(Over("Attack").rightArmStart, kPi / 2);
    EXPECT_GT(Over("Catch").rightArmStart, kPi / 2);
}

TEST(DesktopModels, AStateTheNameSaysNothingOfGoesBySpeed) {
    EXPECT_EQ(Over("Locomotion", 0).legs, 0);
    EXPECT_EQ(Over("Locomotion", 1).legs, Over("Walk").legs);
    EXPECT_EQ(Over("Locomotion", 4).legs, Over("Run").legs);
    EXPECT_EQ(Over("Locomotion").legs, 0) << "no speed known: standing";
    EXPECT_EQ(Over("Idle", 4).legs, 0) << "the state's own name wins";
    EXPECT_EQ(Over("").legs, 0);
}

TEST(DesktopModels, TreasuresAndFurnitureBecomeModelsOtherBoxesStayBoxes) {
    World world;
    auto box = [&](const char* name) {
        SceneObject* o = world.CreateObject(name);
        auto* r = o->AddComponent<MeshRenderer>();
        r->primitive = Primitive::Box;
        return r;
    };
    std::vector<ModelPart> parts;
    // A buried treasure is told by its catalogue picture, not its object name.
    Renderer* buried = box("Treasure3");
    buried->object()->AddComponent<CollectableObjects>()->visual.name = "treasure_watch";
    ASSERT_TRUE(PropParts(*buried, parts));
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(),
                            [](const ModelPart& p) { return p.primitive == Primitive::Cylinder; }))
        << "a watch is round";
    for (const char* name : {"Gold Bar", "PlaceTable", "Prison_Bed", "knock_Door", "Handle"}) {
        parts.clear();
        EXPECT_TRUE(PropParts(*box(name), parts)) << name;
        EXPECT_GE(parts.size(), 2u) << name << " is more than its box";
    }
    for (const char* name : {"WallLeft", "Treasure9", "Freezer"}) {
        parts.clear();
        EXPECT_FALSE(PropParts(*box(name), parts)) << name;
        EXPECT_TRUE(parts.empty());
    }
    // A sphere named like a prop is not one.
    Renderer* ball = box("PlaceTable");
    ball->primitive = Primitive::Sphere;
    EXPECT_FALSE(PropParts(*ball, parts));
}

TEST(DesktopModels, OnlyASkinnedCapsuleIsABodyAndItsHeadGoesWithIt) {
    World world;
    SceneObject* o = world.CreateObject("Guard");
    auto* skinned = o->AddComponent<SkinnedMeshRenderer>();
    skinned->primitive = Primitive::Capsule;
    skinned->size = {0.7f, 1.8f, 0.7f};
    SceneObject* head = world.CreateObject("Head", o);
    auto* head_r = head->AddComponent<MeshRenderer>();
    head_r->primitive = Primitive::Sphere;
    SceneObject* rifle = world.CreateObject("Rifle", o);
    auto* rifle_r = rifle->AddComponent<MeshRenderer>();
    EXPECT_TRUE(IsCharacterBody(*skinned));
    EXPECT_TRUE(IsReplacedByFigure(*head_r));
    EXPECT_FALSE(IsReplacedByFigure(*rifle_r)) << "what the body carries stays drawn";

    // A head beside the body under the character's root goes too.
    SceneObject* root = world.CreateObject("Prisoner");
    auto* torso = world.CreateObject("Body", root)->AddComponent<SkinnedMeshRenderer>();
    torso->primitive = Primitive::Capsule;
    auto* beside = world.CreateObject("Head", root)->AddComponent<MeshRenderer>();
    EXPECT_TRUE(IsReplacedByFigure(*beside));

    SceneObject* pillar = world.CreateObject("Pillar");
    auto* plain = pillar->AddComponent<MeshRenderer>();
    plain->primitive = Primitive::Capsule;
    EXPECT_FALSE(IsCharacterBody(*plain));

    // Without an animator the figure stands; it fits the capsule.
    std::vector<ModelPart> parts;
    CharacterParts(*skinned, parts);
    ASSERT_GE(parts.size(), 6u) << "head, body, two arms, two legs";
    for (const ModelPart& p : parts) {
        const float y = p.local.at(1, 3);
        EXPECT_GE(y, -0.9f);
        EXPECT_LE(y, 0.9f);
    }
}

}  // namespace
}  // namespace cb::desktop
