// The desktop view's models: which pose a character takes for the state its animator plays,
// how poses blend, how a jointed figure is put together and dressed, and which props become
// composite models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "app/desktop/models.h"
#include "content/content.h"
#include "content/dig_scene.h"
#include "content/horror_scene.h"
#include "content/menu_scene.h"
#include "dig/collectable_objects.h"
#include "menus/material.h"
#include "npc/ai.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/fx/light.h"

namespace cb::desktop {
namespace {

// The largest swing of the legs and the arms over one pass of the clip, and the arms' mean
// angle (forward is positive).
struct Motion {
    // legs and arms hold half the gap between the left and the right limb, so two limbs turned by
    // the same angle count as no swing. rightArmStart is the right arm at phase 0 alone, the
    // moment a blow begins.
    float legs = 0, arms = 0, armsMean = 0, rightArmStart = 0;
};
// Samples PoseFor at phases 0, 1/16 and so on up to 15/16. Phase 1 is left out because a looping
// clip would count its first pose twice. The default speed of -1 stands for "no speed known",
// which the tests below tell apart from a speed of 0.
Motion Over(std::string_view state, float speed = -1) {
    Motion m;
    constexpr int kSteps = 16;
    for (int i = 0; i < kSteps; ++i) {
        const Pose p = PoseFor(state, static_cast<float>(i) / kSteps, speed);
        // Legs swing against each other, so half their gap is the amplitude: with the left leg at
        // 0.4 and the right at -0.4 the gap is 0.8 and the swing 0.4.
        m.legs = std::max({m.legs, std::fabs(p.leftLeg - p.rightLeg) * 0.5f});
        m.arms = std::max({m.arms, std::fabs(p.leftArm - p.rightArm) * 0.5f});
        // Each sample adds its own sixteenth, so after the loop the sum is already the mean over
        // both arms and needs no division.
        m.armsMean += (p.leftArm + p.rightArm) * 0.5f / kSteps;
        if (i == 0) m.rightArmStart = p.rightArm;
    }
    return m;
}

// Compares the motions by size, not by exact angles, so the poses can be retuned as long as their
// order holds. The checks with EXPECT_EQ are stricter: both names are sampled at the same phases,
// so they agree to the bit only if both lead to the same motion.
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
    // Arm angles are measured from hanging straight down, so a quarter turn, kPi / 2, points the
    // arms level to the front. Aiming must keep that mean within 0.01, while shooting has 0.15 of
    // room for the arms to move during the clip.
    EXPECT_NEAR(Over("Shoot").armsMean, kPi / 2, 0.15f);
    EXPECT_NEAR(Over("Aim").armsMean, kPi / 2, 0.01f);
    // A blow starts with the arm raised over the head.
    EXPECT_GT(Over("Attack").rightArmStart, kPi / 2);
    EXPECT_GT(Over("Catch").rightArmStart, kPi / 2);
}

// Speed is the fallback for a state name PoseFor does not recognise: 0 stands, 1 walks and 4 runs,
// so the change from walk to run lies somewhere between 1 and 4. A recognised name comes first,
// which is why Idle stands still even at speed 4.
TEST(DesktopModels, AStateTheNameSaysNothingOfGoesBySpeed) {
    EXPECT_EQ(Over("Locomotion", 0).legs, 0);
    EXPECT_EQ(Over("Locomotion", 1).legs, Over("Walk").legs);
    EXPECT_EQ(Over("Locomotion", 4).legs, Over("Run").legs);
    EXPECT_EQ(Over("Locomotion").legs, 0) << "no speed known: standing";
    EXPECT_EQ(Over("Idle", 4).legs, 0) << "the state's own name wins";
    EXPECT_EQ(Over("").legs, 0);
}

TEST(DesktopModels, KneesAndElbowsBendAsTheStateAsks) {
    // The pointer to member lets one helper scan whichever joint a check asks for. The maximum
    // starts from 0, so only bends in the positive direction show: a joint that bent the other way
    // would report 0 and fail the greater-than checks.
    auto most = [](std::string_view state, float Pose::*joint) {
        float m = 0;
        for (int i = 0; i < 16; ++i) m = std::max(m, PoseFor(state, i / 16.f).*joint);
        return m;
    };
    EXPECT_GT(most("Walk", &Pose::leftKnee), 0.4f) << "the swinging leg clears the ground";
    EXPECT_GT(most("Run", &Pose::rightKnee), most("Walk", &Pose::rightKnee));
    EXPECT_GT(most("Run", &Pose::leftElbow), 1.f) << "running arms are bent";
    EXPECT_LT(most("Walk", &Pose::leftElbow), 0.5f);
    EXPECT_GT(most("Crouch", &Pose::leftKnee), 1.5f);
    EXPECT_GT(most("Carry", &Pose::rightElbow), 0.3f) << "arms round the load";
    // Searching turns the head from side to side.
    float left = 0, right = 0;
    // Both extremes start from 0, so a head turned to one side only would leave the other at 0 and
    // fail one of the two checks. They need more than half a radian each way.
    for (int i = 0; i < 16; ++i) {
        left = std::min(left, PoseFor("Search", i / 16.f).headYaw);
        right = std::max(right, PoseFor("Search", i / 16.f).headYaw);
    }
    EXPECT_LT(left, -0.5f);
    EXPECT_GT(right, 0.5f);
    // A clip that has ended holds its last frame instead of starting over.
    EXPECT_NEAR(PoseFor("Attack", 1).rightArm, PoseFor("Attack", 0.999f).rightArm, 0.01f);
    // The arm comes down by more than 1.5 radians between the start and the end of the blow. If
    // phase 1 wrapped round to phase 0 the difference would be 0, so this also proves that the end
    // is a pose of its own.
    EXPECT_GT(PoseFor("Attack", 0).rightArm - PoseFor("Attack", 1).rightArm, 1.5f);
}

// Every joint of a pose, for comparing them one by one.
std::vector<float> Values(const Pose& p) {
    // The comparisons of whole poses below go through this list, so a joint added to Pose must be
    // added here too, or blends and fades would no longer be checked for it. The order matters
    // only for reading a failure: the number printed after # is the index here, from 0 for leftLeg
    // to 13 for bob.
    return {p.leftLeg,   p.rightLeg,  p.leftArm,    p.rightArm,   p.leftKnee,
            p.rightKnee, p.leftElbow, p.rightElbow, p.leftArmOut, p.rightArmOut,
            p.lean,      p.headPitch, p.headYaw,    p.bob};
}

// The pairs mix looping and one-off states, and the two phases differ, so the blend has to cope
// with poses that have little in common. The ends are compared exactly, since a fade that is over
// must give the target pose itself, and the middle only to within rounding.
TEST(DesktopModels, ABlendLiesBetweenItsPoses) {
    const std::pair<const char*, const char*> pairs[] = {{"Idle", "Walk"},   {"Walk", "Run"},
                                                         {"Run", "Attack"},  {"Idle", "Shoot"},
                                                         {"Walk", "Crouch"}, {"Search", "Hit1"}};
    for (auto [from, to] : pairs) {
        const Pose a = PoseFor(from, 0.3f), b = PoseFor(to, 0.6f);
        const std::vector<float> va = Values(a), vb = Values(b);
        EXPECT_EQ(Values(Blend(a, b, 0)), va) << from;
        EXPECT_EQ(Values(Blend(a, b, 1)), vb) << to;
        EXPECT_EQ(Values(Blend(a, b, 2)), vb) << "past the end: the end";
        const std::vector<float> half = Values(Blend(a, b, 0.5f));
        for (size_t i = 0; i < half.size(); ++i) {
            EXPECT_NEAR(half[i], (va[i] + vb[i]) * 0.5f, 1e-5f)
                << from << " to " << to << " #" << i;
        }
    }
}

// A character's animator: Idle, Walk (looping), Attack (once), switched by hand.
class PoseFadeTest : public ::testing::Test {
protected:
    World world;
    Animator* anim = nullptr;
    void SetUp() override {
        // The state added first, Idle, is the one the animator starts in. Attack is added without
        // the loop flag, so its clip of 1.2 seconds stops at its end. The definition is moved into
        // the controller and must not be used after that.
        AnimatorControllerDef def;
        def.AddState("Idle", 2, true);
        def.AddState("Walk", 1, true);
        def.AddState("Attack", 1.2f);
        anim = world.CreateObject("Officer")->AddComponent<Animator>(
            AnimatorController::Create(std::move(def), &world.log()));
    }
    // The largest change of any joint between two poses.
    static float Jump(const Pose& a, const Pose& b) {
        // Taking the largest single change, not a sum, keeps one joint that snaps from being
        // hidden among thirteen that hold still.
        float most = 0;
        const std::vector<float> va = Values(a), vb = Values(b);
        for (size_t i = 0; i < va.size(); ++i) most = std::max(most, std::fabs(va[i] - vb[i]));
        return most;
    }
};

// Follows the pose frame by frame through a change from Walk to Attack. The order matters: the
// pose is read before Play, then the world takes one step, so the first comparison spans exactly
// one frame of 1/60 second.
TEST_F(PoseFadeTest, AChangeOfStateCrossFadesWithoutAJump) {
    constexpr float kFrame = 1 / 60.f;
    world.RunFor(0.5f);
    anim->Play("Walk");
    world.RunFor(0.4f);  // well into the walk
    Pose before = PoseOf(*anim);
    anim->Play("Attack");
    world.Step(kFrame);
    // The first frames after the change are still nearly the walk, and no frame of the fade
    // jumps: a blow that starts with the arm overhead is reached step by step.
    EXPECT_LT(Jump(before, PoseOf(*anim)), 0.12f);
    // Guards the test itself. Were the two poses close together, the small steps checked here
    // would prove nothing, since a hard cut would pass as well. With more than 1.5 radians between
    // them, a cut would break the limit of 0.25 at once.
    ASSERT_GT(Jump(PoseFor("Walk", 0.4f), PoseFor("Attack", 0)), 1.5f) << "the poses differ";
    // t starts at one frame because the world has already been stepped once since Play. The extra
    // 0.1 second carries the loop past the end of the fade, so the last comparisons also cover the
    // handover from the blended pose to the plain one.
    for (float t = kFrame; t < kPoseFade + 0.1f; t += kFrame) {
        const Pose now = PoseOf(*anim);
        EXPECT_LT(Jump(before, now), 0.25f) << "at " << t << " s";
        before = now;
        world.Step(kFrame);
    }
    // Once the fade is over, the state's own pose.
    EXPECT_EQ(Values(PoseOf(*anim)), Values(PoseFor("Attack", anim->normalizedTime())));
    // The blow does not loop: it holds its end.
    world.RunFor(3);
    // Three seconds are well beyond the clip's 1.2, so an animator that started over would be
    // somewhere in the middle of the blow here. The exact match with phase 1 shows that it holds.
    EXPECT_EQ(Values(PoseOf(*anim)), Values(PoseFor("Attack", 1)));
}

TEST_F(PoseFadeTest, WithoutAChangeThePoseIsTheStates) {
    world.RunFor(0.7f);
    EXPECT_EQ(Values(PoseOf(*anim)), Values(PoseFor("Idle", anim->normalizedTime())));
    // This animator belongs to no object and was given no controller, so PoseOf has no state to
    // ask for. It must then return the default Pose, which is the standing one, and not fail.
    Animator bare;
    EXPECT_EQ(Values(PoseOf(bare)), Values(Pose{})) << "no controller: standing";
}

// --- figures -------------------------------------------------------------------------------------

constexpr float kTall = 1.8f;

struct NamedPose {
    const char* name;
    Pose pose;
};
// Eight states at three phases give 24 poses. The figure tests run over all of them, so a state
// added to this list is checked there for joint order, limb lengths, floor contact and materials
// without further work.
std::vector<NamedPose> SamplePoses() {
    std::vector<NamedPose> out;
    for (const char* state :
         {"Idle", "Walk", "Run", "Attack", "Shoot", "Carry", "Crouch", "Search"})
        for (float phase : {0.f, 0.3f, 0.75f}) out.push_back({state, PoseFor(state, phase)});
    return out;
}

// Checks what must hold for a body in whatever pose, then a few poses on their own. The floor lies
// at -0.9 because the figure is described about its body's middle, and half of 1.8 metres is 0.9.
TEST(DesktopModels, AFiguresJointsStandInABodysOrder) {
    const float floor = -0.9f;
    for (const auto& [state, pose] : SamplePoses()) {
        const Joints j = JointsOf(pose, kTall, 1, floor);
        SCOPED_TRACE(state);
        // Head over neck over chest over pelvis.
        EXPECT_GT(j.head.y, j.neck.y);
        EXPECT_GT(j.neck.y, j.chest.y);
        EXPECT_GT(j.chest.y, j.pelvis.y + 0.3f);
        // The lowest sole (or knee) is on the floor, none below it.
        float lowest = 1e9f;
        // The knee counts with 0.02 of the height taken off, 0.036 metres here, for the thickness
        // of the leg round the joint. This lets a pose that rests on a knee pass as standing on
        // the floor. The pose's bob then lifts the whole figure, so the lowest point is expected
        // that much above the floor.
        for (int s = 0; s < 2; ++s)
            lowest = std::min({lowest, j.toe[s].y, j.heel[s].y, j.knee[s].y - 0.02f * kTall});
        EXPECT_NEAR(lowest, floor + pose.bob * kTall, 1e-4f);
        // In the paired joints index 0 is the left side and 1 the right, with left at negative x.
        for (int s = 0; s < 2; ++s) {
            // Left is left and right is right, hips below the shoulders.
            EXPECT_LT(j.shoulder[0].x, 0);
            EXPECT_GT(j.shoulder[1].x, 0);
            // The hips are compared with each other and not with 0, unlike the shoulders, so this
            // check leaves them free to shift sideways together.
            EXPECT_LT(j.hip[0].x, j.hip[1].x);
            EXPECT_GT(j.shoulder[s].y, j.hip[s].y);
            // Limbs keep their lengths whatever the pose.
            EXPECT_NEAR(Distance(j.hip[s], j.knee[s]), 0.245f * kTall, 1e-3f);
            // The lengths are shares of the height: at 1.8 metres the thigh is 0.441, the shin
            // 0.423, the upper arm 0.306 and the forearm 0.27. The figure test below takes the
            // same joints for the ends of its limbs, so a limb stretched here would be drawn
            // stretched.
            EXPECT_NEAR(Distance(j.knee[s], j.ankle[s]), 0.235f * kTall, 1e-3f);
            EXPECT_NEAR(Distance(j.shoulder[s], j.elbow[s]), 0.17f * kTall, 1e-3f);
            EXPECT_NEAR(Distance(j.elbow[s], j.wrist[s]), 0.15f * kTall, 1e-3f);
        }
    }
    // Standing, the figure is as tall as asked and its hands hang at its sides by the thighs.
    const Joints idle = JointsOf(Pose{}, kTall, 1, floor);
    // The head joint is the middle of the head, so 0.0675 of the height, about 0.12 metres, is
    // added to reach the crown. That has to come to -0.9 + 1.8 = 0.9, give or take two
    // centimetres.
    EXPECT_NEAR(idle.head.y + 0.0675f * kTall, floor + kTall, 0.02f);
    for (int s = 0; s < 2; ++s) {
        EXPECT_LT(idle.hand[s].y, idle.pelvis.y);
        EXPECT_GT(idle.hand[s].y, idle.knee[s].y);
        EXPECT_NEAR(idle.hand[s].z, 0, 1e-4f);
    }
    // Crouching lowers the hips; a raised arm's hand goes over the head.
    EXPECT_LT(JointsOf(PoseFor("Crouch", 0), kTall, 1, floor).pelvis.y, idle.pelvis.y - 0.3f);
    // Index 1 is the right hand, the one that strikes. It is compared with the head of the
    // standing figure, a fixed height, and not with the head of the attacking pose, which may
    // lean.
    EXPECT_GT(JointsOf(PoseFor("Attack", 0), kTall, 1, floor).hand[1].y, idle.head.y);
    // A walking stride: one foot ahead of the other.
    const Joints stride = JointsOf(PoseFor("Walk", 0.25f), kTall, 1, floor);
    EXPECT_GT(std::fabs(stride.ankle[0].z - stride.ankle[1].z), 0.3f);
}

// The map points into the vector it was given, so that vector must outlive it and must not be
// cleared or grown while the map is in use. Of several parts with one name only the first is kept,
// so repeated parts such as chain links have to be counted on the list itself.
std::map<std::string, const ModelPart*> ByName(const std::vector<ModelPart>& parts) {
    std::map<std::string, const ModelPart*> out;
    for (const ModelPart& p : parts) out.emplace(std::string(p.name), &p);
    return out;
}

// A part's shape is built about its own origin, so the origin sent through the part's matrix is
// where its middle ends up.
Vec3 CentreOf(const ModelPart& p) { return render_kit::Apply(p.local, {}); }

// This list is kept by hand. A figure added to the enumeration but not here would be skipped by
// the tests that loop over it, without a failure to show for it.
const Figure kEveryFigure[] = {Figure::Person, Figure::Prisoner, Figure::Officer, Figure::Guard,
                               Figure::Mack,   Figure::Crawler,  Figure::Keeper,  Figure::Father};

TEST(DesktopModels, EveryFigureHasAFaceLimbsAndKnownMaterials) {
    const Color clothes{0.5f, 0.4f, 0.3f, 1}, skin{0.9f, 0.75f, 0.6f, 1};
    // These nineteen names are what the other tests and lookups rely on, so a figure has to
    // provide all of them. With the limit of 24 parts below, that leaves five for what sets a
    // character apart, such as a hat or a lantern.
    const char* const named[] = {
        "head",          "left_eye",   "right_eye",      "mouth",           "neck",
        "torso",         "hips",       "left_upper_arm", "right_upper_arm", "left_forearm",
        "right_forearm", "left_hand",  "right_hand",     "left_thigh",      "right_thigh",
        "left_shin",     "right_shin", "left_foot",      "right_foot"};
    for (Figure who : kEveryFigure) {
        SCOPED_TRACE(static_cast<int>(who));
        for (const auto& [state, pose] : SamplePoses()) {
            std::vector<ModelPart> parts;
            FigureParts(who, pose, kTall, -0.9f, clothes, skin, parts);
            EXPECT_LE(parts.size(), 24u) << "drawn every frame";
            const auto by = ByName(parts);
            for (const char* n : named) EXPECT_TRUE(by.count(n)) << n << " in " << state;
            for (const ModelPart& p : parts) {
                EXPECT_TRUE(IsKnownMaterial(p.material)) << p.name << ": " << p.material;
                // Only the middle of each part is tested, so the edge of a sole may touch or cross
                // the floor, but a part that has sunk by more than half its thickness fails.
                EXPECT_GT(CentreOf(p).y, -0.9f) << p.name << " under the floor in " << state;
            }
            EXPECT_EQ(by.at("head")->material, "skin");
            EXPECT_EQ(by.at("left_eye")->material, "eye");
        }
        // Standing, the face looks forward: eyes on the front of the head, above the mouth.
        std::vector<ModelPart> parts;
        FigureParts(who, Pose{}, kTall, -0.9f, clothes, skin, parts);
        const auto by = ByName(parts);
        const Vec3 head = CentreOf(*by.at("head")), eye = CentreOf(*by.at("left_eye")),
                   mouth = CentreOf(*by.at("mouth"));
        // The crawler goes on all fours even in the default pose, so its head is not above its
        // shins the way a standing body's is, and the checks of an upright face do not apply to
        // it.
        if (who != Figure::Crawler) {
            EXPECT_GT(eye.z, head.z + 0.05f);
            EXPECT_GT(eye.y, mouth.y);
            EXPECT_LT(eye.x, 0) << "the left eye on the left";
            EXPECT_GT(head.y, CentreOf(*by.at("torso")).y);
            EXPECT_GT(CentreOf(*by.at("torso")).y, CentreOf(*by.at("left_shin")).y);
        }
    }
}

// Builds the joints and the parts from the same pose, height and floor, so the two can be compared
// directly. A different value in either call would make the limbs seem to miss their joints. The
// cases take two limbs from each side, upper and lower.
TEST(DesktopModels, ALimbSpansItsJoints) {
    // The renderer's cylinder runs along its y: its two ends are the joints the limb joins.
    const Pose pose = PoseFor("Run", 0.3f);
    const Joints j = JointsOf(pose, kTall, 1, -0.9f);
    std::vector<ModelPart> parts;
    FigureParts(Figure::Prisoner, pose, kTall, -0.9f, {1, 0.5f, 0, 1}, {1, 0.8f, 0.7f, 1}, parts);
    const auto by = ByName(parts);
    struct Case {
        const char* part;
        Vec3 from, to;
    } cases[] = {{"left_shin", j.knee[0], j.ankle[0]},
                 {"right_thigh", j.hip[1], j.knee[1]},
                 {"left_forearm", j.elbow[0], j.wrist[0]},
                 {"right_upper_arm", j.shoulder[1], j.elbow[1]}};
    for (const Case& c : cases) {
        const render_kit::Mat4& m = by.at(c.part)->local;
        const Vec3 a = render_kit::Apply(m, {0, -0.5f, 0}), b = render_kit::Apply(m, {0, 0.5f, 0});
        const Vec3 dir = (c.to - c.from).Normalized();
        // The absolute value accepts a cylinder drawn from either end, since both look the same. A
        // cosine of 0.999 allows about two and a half degrees of tilt, and the check of the middle
        // after it catches a limb that is parallel to its bone but shifted.
        EXPECT_GT(std::fabs(Dot((b - a).Normalized(), dir)), 0.999f)
            << c.part << " lies along its bone";
        EXPECT_LT(Distance((a + b) * 0.5f, (c.from + c.to) * 0.5f), 1e-3f) << c.part;
    }
}

TEST(DesktopModels, EachCharacterDressesInItsOwnColours) {
    // Given the same clothes and skin, no two figures look alike.
    const Color clothes{0.5f, 0.4f, 0.3f, 1}, skin{0.9f, 0.75f, 0.6f, 1};
    std::map<std::vector<float>, Figure> seen;
    for (Figure who : kEveryFigure) {
        std::vector<ModelPart> parts;
        FigureParts(who, Pose{}, kTall, 0, clothes, skin, parts);
        std::vector<float> look;
        for (const ModelPart& p : parts) look.insert(look.end(), {p.color.r, p.color.g, p.color.b});
        // Sorting drops the order of the parts, so two figures are not called different merely
        // because one lists its hat first. What remains is the set of colour values and their
        // number, and emplace keeps the earlier figure so that the message can name the pair.
        std::sort(look.begin(), look.end());
        auto [it, fresh] = seen.emplace(look, who);
        EXPECT_TRUE(fresh) << static_cast<int>(who) << " dressed like "
                           << static_cast<int>(it->second);
    }
    // The keeper is told from afar: taller than anyone, a wide hat, a lantern.
    for (Figure who : kEveryFigure) {
        if (who != Figure::Keeper) {
            EXPECT_GT(FigureHeight(Figure::Keeper), FigureHeight(who) + 0.2f);
        }
    }
    std::vector<ModelPart> keeper;
    FigureParts(Figure::Keeper, PoseFor("Walk", 0.2f), FigureHeight(Figure::Keeper), 0, clothes,
                skin, keeper);
    const auto by = ByName(keeper);
    // This stops the test before the calls to at() below, which would throw if a part were absent.
    ASSERT_TRUE(by.count("hat_brim") && by.count("lantern") && by.count("coat_skirt"));
    EXPECT_EQ(by.at("lantern")->material, "lamp");
    // The first column of a part's matrix shows how far it stretches the shape along x, so its
    // length is the brim's width in metres.
    EXPECT_GT(render_kit::ColumnLength(by.at("hat_brim")->local, 0), 0.4f) << "a wide brim";
    // The content's own colour dresses the body: a prisoner's suit is the colour he was given.
    std::vector<ModelPart> prisoner;
    FigureParts(Figure::Prisoner, Pose{}, kTall, 0, {1, 0.5f, 0, 1}, skin, prisoner);
    // Green is the channel to compare: at 0.5 it sits between the suit's red of 1 and blue of 0,
    // so a body that ignored the given colour or swapped its channels would show. The head has to
    // keep the skin colour passed beside it.
    EXPECT_EQ(ByName(prisoner).at("torso")->color.g, 0.5f);
    EXPECT_EQ(ByName(prisoner).at("torso")->material, "uniform");
    EXPECT_EQ(ByName(prisoner).at("head")->color.r, skin.r);
}

TEST(DesktopModels, TheNamesTellWhoAFigureIs) {
    World world;
    const std::pair<const char*, Figure> cases[] = {
        {"Police", Figure::Officer},        {"Stalker", Figure::Keeper},
        {"Father", Figure::Father},         {"Fatherpunished", Figure::Father},
        {"Crawler2", Figure::Crawler},      {"Mack", Figure::Mack},
        {"GuardPatrolEast", Figure::Guard}, {"MenuPlayer", Figure::Prisoner},
        {"DollModel", Figure::Prisoner},    {"Visitor", Figure::Person}};
    // The body sits two levels below the object whose name counts, under a plain "Model", so
    // FigureOf has to climb the parents to find out who it is. The cases include names with a
    // number or a longer ending, such as Crawler2 and GuardPatrolEast, and one unknown name that
    // falls back to Person.
    for (auto [root, who] : cases) {
        SceneObject* r = world.CreateObject(root);
        SceneObject* body = world.CreateObject("Body", world.CreateObject("Model", r));
        EXPECT_EQ(FigureOf(*body), who) << root;
    }
}

// A character as the content builds one: a root on the floor, a capsule body under it.
struct Character {
    // The members are set up in the order they are declared, and holder is created under root, so
    // root has to stay above it. The world is held by reference and must outlive the character.
    World& world;
    SceneObject* root;
    SceneObject* holder;
    SkinnedMeshRenderer* body;
    Character(World& w, const char* name, Vec3 at, Vec3 centre, float height)
        : world(w), root(w.CreateObject(name)), holder(w.CreateObject("Model", root)) {
        root->SetLocalPosition(at);
        SceneObject* o = w.CreateObject("Body", holder);
        o->SetLocalPosition(centre);
        body = o->AddComponent<SkinnedMeshRenderer>();
        body->primitive = Primitive::Capsule;
        body->size = {0.7f, height, 0.7f};
        body->color = {0.5f, 0.2f, 0.2f, 1};
    }
    // The figure's parts where the renderer puts them: in the world, metres.
    std::vector<Vec3> WorldCentres(std::map<std::string, Vec3>* named = nullptr) {
        std::vector<ModelPart> parts;
        CharacterParts(*body, parts);
        // Read from right to left: a part is placed in the figure, moved by the renderer's centre
        // and then carried into the world by the object's own matrix. Swapping the two factors
        // would apply the centre in world axes, which goes wrong as soon as the object is turned
        // or scaled.
        const render_kit::Mat4 frame =
            render_kit::WorldMatrix(*body->object()) * render_kit::Translation(body->center);
        std::vector<Vec3> out;
        for (const ModelPart& p : parts) {
            const Vec3 c = render_kit::Apply(frame * p.local, {});
            out.push_back(c);
            // Writing through the index replaces an earlier entry. A map can therefore be passed
            // in again after the scene has changed, and of several parts with one name the last
            // one stays, unlike in ByName.
            if (named) (*named)[std::string(p.name)] = c;
        }
        return out;
    }
};

TEST(DesktopModels, EachPrisonerHasHisOwnLook) {
    // The four prisoners in the same suit still differ (hair, build).
    const Color suit{1, 0.5f, 0, 1}, skin{0.9f, 0.75f, 0.6f, 1};
    std::set<std::vector<float>> looks;
    for (int variant = 0; variant < menu_catalogue::kPrisonerCount; ++variant) {
        std::vector<ModelPart> parts;
        FigureParts(Figure::Prisoner, Pose{}, kTall, 0, suit, skin, parts, {}, variant);
        std::vector<float> look;
        for (const ModelPart& p : parts) {
            // The width of each part goes in with its colour, so two prisoners with the same hair
            // but a different build count as different. The values are not sorted here: it is the
            // same figure each time, so the parts can be compared in the order they come.
            look.insert(look.end(),
                        {p.color.r, p.color.g, p.color.b, render_kit::ColumnLength(p.local, 0)});
        }
        EXPECT_TRUE(looks.insert(look).second) << "prisoner " << variant << " looks like another";
    }
    // The menu's prisoner wears the suit of the texture the selection gave his body.
    World world;
    Character doll(world, "DollModel", {0, 0, 0}, {0, 0.8f, 0}, 1.5f);
    auto material = std::make_shared<Material>();
    doll.body->object()->AddComponent<MaterialSlot>()->material = material;
    // The colour is returned by value because the parts, and the map pointing into them, are gone
    // when the lambda ends. Calling it again rebuilds the figure, so each check sees the material
    // as it is at that moment.
    auto torso = [&] {
        std::vector<ModelPart> parts;
        CharacterParts(*doll.body, parts);
        return ByName(parts).at("torso")->color;
    };
    EXPECT_EQ(torso().g, doll.body->color.g) << "no texture yet: the body's colour";
    // The number at the end of the texture's name picks the suit, so a name ending in 2 gives
    // kPrisonerSuits[2]. The 9 used further down matches no suit in the catalogue, and the figure
    // must then fall back to the body's own colour and not read past the list.
    material->mainTexture = std::string(menu_catalogue::kPrisonerBodyTexture) + "2";
    EXPECT_EQ(torso().g, menu_catalogue::kPrisonerSuits[2].g);
    material->mainTexture = std::string(menu_catalogue::kPrisonerBodyTexture) + "9";
    EXPECT_EQ(torso().g, doll.body->color.g) << "a prisoner the catalogue has not";
}

TEST(DesktopModels, AFigureStandsOnTheFloorItsCharacterStandsOn) {
    World world;
    // The floor is not simply the root's height or the capsule's lower end. In the second case the
    // capsule ends at 2 + 0.9 - 0.75 = 2.15, yet the feet belong at the root's 2. In the third the
    // root is at 1 and the capsule reaches down to 0, so the floor is 0.
    struct Case {
        const char* what;
        Vec3 at, centre;
        float height, floor;
    } cases[] = {
        {"a capsule from the floor up", {3, 0, 1}, {0, 0.9f, 0}, 1.8f, 0},
        {"a capsule floating a little over it", {0, 2, 0}, {0, 0.9f, 0}, 1.5f, 2},
        {"a pivot a metre up, the capsule about it", {0, 1, 0}, {0, 0, 0}, 2, 0},
    };
    for (const Case& c : cases) {
        Character ch(world, "Guard", c.at, c.centre, c.height);
        std::map<std::string, Vec3> named;
        ch.WorldCentres(&named);
        SCOPED_TRACE(c.what);
        const float sole = std::min(named.at("left_foot").y, named.at("right_foot").y);
        // The foot's middle is half its thickness above the ground: 0.03 of 1.8 metres is 0.054,
        // and half of that 0.027. The head is expected at 1.8 metres less half a head in all three
        // cases, so the figure keeps its own height whether the capsule measures 1.5, 1.8 or 2.
        EXPECT_NEAR(sole, c.floor + 0.03f * 1.8f * 0.5f, 0.02f);
        EXPECT_NEAR(named.at("head").y, c.floor + 1.8f - 0.0675f * 1.8f, 0.05f);
        EXPECT_NEAR(named.at("head").x, c.at.x, 1e-3f);
    }
    // Hung up (the capsule well above the floor): the arms go up over the head.
    Character hung(world, "Father", {0, 0, 0}, {0, 1.4f, 0}, 1.7f);
    std::map<std::string, Vec3> named;
    hung.WorldCentres(&named);
    EXPECT_GT(named.at("left_hand").y, named.at("head").y);
    // With its middle at 1.4 and a height of 1.7 the capsule ends 0.55 metres above the root. That
    // gap is too wide for a body on its feet, so the figure hangs there and is not pulled down to
    // the floor.
    EXPECT_NEAR(std::min(named.at("left_foot").y, named.at("right_foot").y), 1.4f - 0.85f, 0.05f);
}

TEST(DesktopModels, AScaledModelKeepsTheFiguresProportions) {
    // The content squashes a crawler's model; the figure stays in proportion (it crawls
    // instead), and low: on all fours.
    World world;
    Character crawler(world, "Crawler1", {0, 0, 0}, {0, 0.9f, 0}, 1.5f);
    // Flattens the model to 0.55 of its height and widens it by a fifth. The eyes should stay
    // 0.042 x 1.7 = 0.071 metres apart; if the widening reached the face they would be 0.086
    // apart, well outside the tolerance of 0.005.
    crawler.holder->SetLocalScale({1.2f, 0.55f, 1.2f});
    std::map<std::string, Vec3> named;
    crawler.WorldCentres(&named);
    EXPECT_NEAR(Distance(named.at("left_eye"), named.at("right_eye")), 0.042f * 1.7f, 0.005f)
        << "eyes as far apart as on an unscaled face";
    EXPECT_LT(named.at("head").y, 1.0f) << "on all fours";
    EXPECT_NEAR(named.at("left_hand").y, 0.03f, 0.02f) << "hands on the ground";
    EXPECT_LT(named.at("left_shin").y, 0.08f) << "knees and shins on the ground";
    EXPECT_GT(named.at("head").z, named.at("hips").z + 0.3f) << "head first";
}

TEST(DesktopModels, AnAnimatorOnTheCharacterPosesItsFigure) {
    World world;
    Character guard(world, "Guard", {0, 0, 0}, {0, 0.9f, 0}, 1.8f);
    AnimatorControllerDef def;
    def.AddState("Idle", 1, true);
    def.AddState("Run", 0.6f, true);
    // The animator sits on the holder, not on the body being drawn, so the figure has to look for
    // it among the body's parents.
    auto* anim = guard.holder->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
    std::map<std::string, Vec3> idle, run;
    guard.WorldCentres(&idle);
    anim->Play("Run");
    // Adding kPoseFade to the wait means that the feet are measured in the running pose alone.
    // Read earlier, the pose would still be mixed with Idle and the stride shorter than the check
    // asks for.
    world.RunFor(0.15f + kPoseFade);  // a quarter into the stride, past the fade
    guard.WorldCentres(&run);
    EXPECT_NEAR(idle.at("left_foot").z, idle.at("right_foot").z, 1e-3f);
    EXPECT_GT(std::fabs(run.at("left_foot").z - run.at("right_foot").z), 0.4f);

    // A rifle on the body: both hands on it, whatever the legs do.
    SceneObject* rifle = world.CreateObject("Rifle", guard.body->object());
    rifle->SetLocalPosition({0.2f, 0.35f, 0.55f});
    rifle->AddComponent<MeshRenderer>()->primitive = Primitive::Box;
    std::map<std::string, Vec3> armed;
    rifle->SetActive(false);
    guard.WorldCentres(&armed);
    // The body stands at a height of 0.9 and the rifle 0.35 above it, which gives 1.25 in the
    // world. The right hand belongs 0.26 behind the rifle's middle and the left 0.1 behind it,
    // both slightly below, so the right ends up near (0.2, 1.22, 0.29).
    const Vec3 gun{0.2f, 1.25f, 0.55f};
    EXPECT_GT(Distance(armed.at("right_hand"), gun + Vec3{0, -0.03f, -0.26f}), 0.1f)
        << "a hidden rifle is not held";
    rifle->SetActive(true);
    guard.WorldCentres(&armed);
    EXPECT_LT(Distance(armed.at("right_hand"), gun + Vec3{0, -0.03f, -0.26f}), 0.03f);
    EXPECT_LT(Distance(armed.at("left_hand"), gun + Vec3{-0.03f, -0.03f, -0.1f}), 0.03f);
}

// What is held are siblings of the body mesh under the officer, not its children, so the figure
// has to search the character for them. The steps build on each other: clipboard only, then a blow
// with the same hand, then loot in both hands.
TEST(DesktopModels, HandsHoldWhatTheCharacterCarries) {
    // The officer as the content builds him: loot hidden beside his body until he carries it
    // away, a clipboard at his right.
    World world;
    SceneObject* officer = world.CreateObject("Police");
    SceneObject* mesh = world.CreateObject("PoliceMesh", officer);
    mesh->SetLocalPosition({0, 0.9f, 0});
    auto* body = mesh->AddComponent<SkinnedMeshRenderer>();
    body->primitive = Primitive::Capsule;
    body->size = {0.6f, 1.8f, 0.6f};
    auto piece = [&](const char* name, Vec3 at) {
        SceneObject* o = world.CreateObject(name, officer);
        o->SetLocalPosition(at);
        o->AddComponent<MeshRenderer>()->primitive = Primitive::Box;
        return o;
    };
    SceneObject* loot[] = {piece("Loot0", {-0.35f, 1.0f, 0.25f}),
                           piece("Loot1", {0.35f, 1.0f, 0.25f})};
    for (SceneObject* l : loot) l->SetActive(false);
    piece("Plane", {0.38f, 1.05f, 0.32f});
    // Rebuilds the figure and returns the left and the right hand in world space, so each call
    // reflects what is active and how far the animator has got. The renderer's centre is left out
    // of the frame, as this test does not set one.
    auto hands = [&] {
        std::vector<ModelPart> parts;
        CharacterParts(*body, parts);
        const auto by = ByName(parts);
        const render_kit::Mat4 frame = render_kit::WorldMatrix(*mesh);
        return std::pair{render_kit::Apply(frame * by.at("left_hand")->local, {}),
                         render_kit::Apply(frame * by.at("right_hand")->local, {})};
    };
    auto [left, right] = hands();
    EXPECT_LT(Distance(right, {0.38f, 0.95f, 0.32f}), 0.03f) << "the clipboard in his right hand";
    EXPECT_LT(left.y, 0.9f) << "the other hangs";
    // A blow takes the hand off it: the arm goes up from the clipboard, comes back to it.
    AnimatorControllerDef def;
    // Attack is the only state, so the animator is in it from the start and the hand is already up
    // before the world has been stepped.
    def.AddState("Attack", 1.2f);
    auto* anim = officer->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
    EXPECT_GT(hands().second.y, 1.9f) << "raised over his head";
    float last = hands().second.y;
    // Three seconds cover the blow of 1.2 seconds and the way back to the clipboard. The limit of
    // 0.08 metres a frame holds for both, so neither letting go nor taking hold again may happen
    // in a single frame.
    for (int i = 0; i < 60 * 3; ++i) {
        world.Step(1 / 60.f);
        const float y = hands().second.y;
        EXPECT_LT(std::fabs(y - last), 0.08f) << "no jump at frame " << i;
        last = y;
    }
    EXPECT_LT(Distance(hands().second, {0.38f, 0.95f, 0.32f}), 0.03f) << "back on the clipboard";
    // Without the animator the figure stands as it did at first, so the last checks depend on the
    // loot alone. The pointer must not be used after this.
    officer->RemoveComponent(anim);
    for (SceneObject* l : loot) l->SetActive(true);
    std::tie(left, right) = hands();
    EXPECT_LT(Distance(left, {-0.35f, 0.94f, 0.25f}), 0.03f) << "loot in each hand";
    // The clipboard is still there and active, so this also shows that loot comes before it. The
    // two places for the right hand lie about 0.08 metres apart, more than the tolerance of 0.03,
    // so the check can tell them apart.
    EXPECT_LT(Distance(right, {0.35f, 0.94f, 0.25f}), 0.03f);
}

// A guard as the yard builds him: the root with his AI, the model with his animator, the body
// and the rifle on it.
struct GuardRig {
    // The objects are made by member initialisers, which run in the order of declaration. The
    // world has to come first, and each parent before its child, or an initialiser would use a
    // pointer that is not set yet.
    World world;
    SceneObject* root = world.CreateObject("Guard1");
    SceneObject* model = world.CreateObject("Model", root);
    SceneObject* body = world.CreateObject("Body", model);
    SceneObject* rifle = world.CreateObject("Rifle", body);
    SkinnedMeshRenderer* skin = body->AddComponent<SkinnedMeshRenderer>();
    MeshRenderer* gun = rifle->AddComponent<MeshRenderer>();
    GuardRig() {
        body->SetLocalPosition({0, 0.9f, 0});
        skin->primitive = Primitive::Capsule;
        skin->size = {0.7f, 1.5f, 0.7f};
        rifle->SetLocalPosition({0.2f, 0.35f, 0.55f});
        gun->primitive = Primitive::Box;
        gun->size = {0.06f, 0.08f, 0.6f};
    }
    // The barrel's direction and the right hand, in the body's space.
    std::pair<Vec3, Vec3> Held() {
        // Builds the rifle and the figure separately and brings both into the body's space. The
        // rifle's parts are described in a box of unit size, so they are scaled by the renderer's
        // size and moved to the rifle's place. The barrel runs along its own y, with the muzzle at
        // the upper end.
        std::vector<ModelPart> rifle_parts, figure;
        EXPECT_TRUE(PropParts(*gun, rifle_parts));
        const render_kit::Mat4 frame =
            render_kit::Translation(rifle->localPosition()) * render_kit::Scaling(gun->size);
        const ModelPart* barrel = ByName(rifle_parts).at("barrel");
        const Vec3 a = render_kit::Apply(frame * barrel->local, {0, -0.5f, 0});
        const Vec3 b = render_kit::Apply(frame * barrel->local, {0, 0.5f, 0});
        CharacterParts(*skin, figure);
        const Vec3 hand = render_kit::Apply(ByName(figure).at("right_hand")->local, {});
        return {(b - a).Normalized(), hand};
    }
};

TEST(DesktopModels, TheRifleTurnsToTheGuardsAimAndHisHandsGoWithIt) {
    struct Case {
        const char* what;
        Vec3 target;      // in the body's space (the guard faces +z)
        bool visible;
        // Turns are limited to 35 degrees to the side and 45 upwards, and the last three cases
        // reach a limit. The fourth target is almost directly to the right at the height of the
        // grip, so the sideways turn stops at 35 and the pitch stays near 0.
        float yaw, pitch;  // the barrel's expected turn, degrees (+: right, down)
    } cases[] = {
        {"no target in sight: straight ahead", {3, -1, 6}, false, 0, 0},
        {"a target ahead and below", {0.2f, -1.2f, 4.55f}, true, 0, 20.4f},
        {"a target up to the right", {2.2f, 2.35f, 2.55f}, true, 35, -35.3f},
        {"far to the side: as far as the arms turn", {8, 0.32f, 0.6f}, true, 35, 0},
        {"straight above: at most a steep aim", {0.2f, 9, 0.56f}, true, 0, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardRig g;
        SceneObject* target = g.world.CreateObject("Target");
        // The target is given in the body's space and converted here, because objects are placed
        // in world coordinates.
        target->SetPosition(g.body->TransformPoint(c.target));
        AI* ai = g.root->AddComponent<AI>();
        ai->target = target;
        // The fields are set by hand and the world is not stepped in this test, so the AI gets no
        // turn to change them before they are read. The eye height of 0 makes the aim point the
        // target's own position.
        ai->targetVisible = c.visible;
        ai->targetEyeHeight = 0;
        const auto [dir, hand] = g.Held();
        const float yaw = std::atan2(dir.x, dir.z) * kRad2Deg;
        // The minus sign makes downward positive, to match the table: a direction of about (0,
        // -0.35, 0.94) gives a pitch of 20.4 degrees. Dividing by the horizontal length, not by z,
        // keeps the pitch right when the rifle is also turned sideways.
        const float pitch = std::atan2(-dir.y, std::sqrt(dir.x * dir.x + dir.z * dir.z)) * kRad2Deg;
        EXPECT_NEAR(yaw, c.yaw, 1.5f);
        EXPECT_NEAR(pitch, c.pitch, 1.5f);
        // The trigger hand stays on the grip, wherever the rifle points.
        const RifleHold hold = RifleHoldOf(*g.rifle);
        const Vec3 grip = g.rifle->localPosition() + RifleGrip();
        // The grip is passed for both arguments, so a turn about the grip leaves it where it is
        // and the hand should hardly move. The figure's parts are measured from the renderer's
        // centre, which is why that is taken off before comparing.
        EXPECT_LT(Distance(hand, hold.Apply(grip, grip) - g.skin->center), 0.04f);
        // At a limit the barrel no longer points at the target, so those cases are left out by
        // staying a degree inside each limit. Of the cases above, only the target ahead and below
        // gets this stricter check.
        if (c.visible && std::fabs(c.yaw) < 34 && std::fabs(c.pitch) < 44) {
            // Within reach of the turn: the barrel runs along the line from the grip to him.
            EXPECT_GT(Dot(dir, (c.target - grip).Normalized()), 0.9995f);
        }
    }
}

TEST(DesktopModels, AShotKicksTheRifleAndTheHandsHoldingIt) {
    GuardRig g;
    AnimatorControllerDef def;
    def.AddState("Idle", 1, true);
    def.AddState("Shoot", 1, true);
    def.AddTrigger("Fire");
    def.AddAnyStateTransition("Shoot").When("Fire", AnimCondition::If);
    auto* anim = g.model->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
    // One step settles the animator in Idle, so that the resting hand and barrel are measured
    // before the trigger is set. The largest changes below are all taken against these two values.
    g.world.Step(1 / 60.f);
    const auto [rest_dir, rest_hand] = g.Held();
    EXPECT_EQ(RifleHoldOf(*g.rifle).recoil, 0) << "no kick at rest";
    anim->SetTrigger("Fire");
    float most = 0, back = 0, up = 0, last_z = rest_hand.z;
    bool smooth = true;
    for (int i = 0; i < 60; ++i) {
        g.world.Step(1 / 60.f);
        const auto [dir, hand] = g.Held();
        most = std::max(most, RifleHoldOf(*g.rifle).recoil);
        // The guard faces +z, so a hand pushed back has a smaller z than at rest. The kick must be
        // seen in three places: in the recoil value, in the hand's way back and in the rise of the
        // muzzle.
        back = std::max(back, rest_hand.z - hand.z);
        up = std::max(up, dir.y - rest_dir.y);
        smooth = smooth && std::fabs(hand.z - last_z) < 0.03f;
        last_z = hand.z;
    }
    EXPECT_GT(most, 0.9f) << "each shot kicks";
    EXPECT_GT(back, 0.03f) << "the hand goes back with the rifle";
    EXPECT_GT(up, 0.08f) << "the muzzle lifts";
    EXPECT_TRUE(smooth);
    // The loop ran 60 frames of 1/60 second, the whole length of the Shoot clip, so this reads the
    // recoil near the end of its first pass. The clip loops, so a longer run would measure the
    // next pass and not the end of this one.
    EXPECT_LT(RifleHoldOf(*g.rifle).recoil, 0.05f) << "settled by the clip's end";
    // Only a rifle on a character's body is held so; a rifle lying about is the content's box.
    World world;
    auto* loose = world.CreateObject("Rifle")->AddComponent<MeshRenderer>();
    loose->primitive = Primitive::Box;
    std::vector<ModelPart> parts;
    EXPECT_FALSE(PropParts(*loose, parts));
}

TEST(DesktopModels, TheHungFatherHangsByChainsFromHisWrists) {
    World world;
    SceneObject* place = world.CreateObject("Fatherpunished");
    SceneObject* father = world.CreateObject("Father", place);
    father->SetLocalPosition({0, 1.4f, 0});
    auto* body = father->AddComponent<SkinnedMeshRenderer>();
    body->primitive = Primitive::Capsule;
    body->size = {0.6f, 1.7f, 0.6f};
    std::vector<ModelPart> parts;
    CharacterParts(*body, parts);
    const auto names = [&] {
        std::multiset<std::string> n;
        for (const ModelPart& p : parts) n.emplace(p.name);
        return n;
    }();
    EXPECT_EQ(names.count("cuff"), 2u);
    EXPECT_EQ(names.count("beam"), 1u);
    // Asserted, not just expected, because the loop below skips all other parts: with no links in
    // the list it would check nothing and still pass.
    ASSERT_GE(names.count("chain"), 10u);
    // Every link over a hand, between it and the beam.
    const auto by = ByName(parts);
    const Vec3 hands[] = {render_kit::Apply(by.at("left_hand")->local, {}),
                          render_kit::Apply(by.at("right_hand")->local, {})};
    const float beam = render_kit::Apply(by.at("beam")->local, {}).y;
    for (const ModelPart& p : parts) {
        if (p.name != "chain") continue;
        EXPECT_TRUE(IsKnownMaterial(p.material));
        const Vec3 at = render_kit::Apply(p.local, {});
        // The distance is taken level, leaving height out, and to the nearer hand. Each link must
        // hang within a centimetre of the vertical line over one of the two wrists, whichever side
        // it belongs to.
        const float off = std::min(std::hypot(at.x - hands[0].x, at.z - hands[0].z),
                                   std::hypot(at.x - hands[1].x, at.z - hands[1].z));
        EXPECT_LT(off, 0.01f);
        EXPECT_GT(at.y, std::min(hands[0].y, hands[1].y));
        EXPECT_LT(at.y, beam);
    }
    // Standing on his feet, he has none.
    father->SetLocalPosition({0, 0.85f, 0});
    // The list still holds the hung figure, and its chains must not be taken for those of the
    // standing one. After this the pointers in by are no longer valid. At 0.85, half the capsule's
    // height, the capsule ends on the floor, so the same figure now stands.
    parts.clear();
    CharacterParts(*body, parts);
    for (const ModelPart& p : parts) EXPECT_NE(p.name, "chain");
}

// --- props ---------------------------------------------------------------------------------------

class PropTest : public ::testing::Test {
protected:
    World world;
    // Makes a new object on each call, even for a name used before, so a test can set up several
    // shapes of one kind. Without further arguments it is a box of one metre with no parent, which
    // is how the tests check a name on its own.
    Renderer* Shape(const char* name, Primitive primitive = Primitive::Box,
                    SceneObject* parent = nullptr, Vec3 size = {1, 1, 1}) {
        SceneObject* o = world.CreateObject(name, parent);
        auto* r = o->AddComponent<MeshRenderer>();
        r->primitive = primitive;
        r->size = size;
        r->color = {0.4f, 0.3f, 0.2f, 1};
        return r;
    }
    // A multiset and not a set, since some checks ask how many parts of a name there are and not
    // just whether there is one.
    static std::multiset<std::string> Names(const std::vector<ModelPart>& parts) {
        std::multiset<std::string> out;
        for (const ModelPart& p : parts) out.emplace(p.name);
        return out;
    }
    static void ExpectKnownMaterials(const std::vector<ModelPart>& parts, const std::string& what) {
        for (const ModelPart& p : parts)
            EXPECT_TRUE(p.material.empty() || IsKnownMaterial(p.material))
                << what << ": " << p.material;
    }
};

TEST_F(PropTest, FurnitureReadsAsWhatItIs) {
    SceneObject* cell = world.CreateObject("Cell");
    SceneObject* hideBed = world.CreateObject("Bed");
    SceneObject* cellDoor = world.CreateObject("CellDoor");
    SceneObject* storeDoor = world.CreateObject("StoreDoor");
    // This pillow makes the difference between the two mattresses below. The cell already has one,
    // so its mattress comes without, while the one under "Bed" has none beside it and must bring
    // its own.
    Shape("Pillow", Primitive::Box, cell);
    struct Case {
        Renderer* shape;
        std::vector<std::string> has;     // part names it shows
        std::vector<std::string> hasNot;  // and some it must not
        std::string material;             // of its first part
    } cases[] = {
        {Shape("Prison_Bed", Primitive::Box, cell, {0.9f, 0.5f, 2}),
         {"post", "rail", "springs", "bar"},
         {"mattress"},
         "painted_metal"},
        {Shape("Mattress", Primitive::Box, cell, {0.85f, 0.1f, 1.9f}),
         {"mattress"},
         {"pillow"},
         "mattress"},
        {Shape("Mattress", Primitive::Box, hideBed, {0.95f, 0.12f, 1.95f}),
         {"mattress", "pillow"},
         {},
         "mattress"},
        {Shape("Pillow"), {"pillow"}, {}, "cloth"},
        {Shape("Toilet", Primitive::Box, nullptr, {0.5f, 0.5f, 0.5f}),
         {"bowl", "seat", "cistern", "pedestal"},
         {},
         "porcelain"},
        {Shape("Sink"), {"basin", "tap"}, {}, "porcelain"},
        {Shape("PlaceTable", Primitive::Box, cell, {0.9f, 0.8f, 1.6f}),
         {"top", "leg"},
         {"drawers"},
         "wood"},
        {Shape("Desk", Primitive::Box, nullptr, {1, 0.8f, 0.6f}),
         {"top", "leg", "drawers"},
         {},
         "wood"},
        {Shape("knock_Door", Primitive::Box, cell, {1.6f, 2.3f, 0.1f}),
         {"slab", "bar", "lock"},
         {"window"},
         "painted_metal"},
        {Shape("Leaf", Primitive::Box, cellDoor, {1, 2.1f, 0.06f}),
         {"bar", "frame", "lock"},
         {"panel"},
         "bars"},
        {Shape("Leaf", Primitive::Box, storeDoor, {1, 2.1f, 0.06f}),
         {"panel", "knob"},
         {"bar"},
         "wood"},
        {Shape("Barrel1"), {"drum", "hoop"}, {}, "rusty_metal"},
        {Shape("Bombstart", Primitive::Box, nullptr, {0.1f, 0.06f, 0.14f}),
         {"case", "button", "aerial"},
         {},
         "plastic"},
        {Shape("Freezer", Primitive::Box, cell, {0.8f, 1.2f, 0.8f}),
         {"cabinet", "door", "handle", "seal"},
         {},
         "painted_metal"},
        {Shape("Body", Primitive::Box, world.CreateObject("Chest"), {1.4f, 0.9f, 0.8f}),
         {"chest", "band", "lock"},
         {},
         "planks"},
    };
    for (const Case& c : cases) {
        const std::string what =
            c.shape->object()->name() + " under " +
            (c.shape->object()->parent() ? c.shape->object()->parent()->name() : "-");
        std::vector<ModelPart> parts;
        // Asserted because front() is called on the list further down, and on an empty vector that
        // is undefined. The first part is the one whose material is compared, so the order in
        // which a model adds its parts matters here.
        ASSERT_TRUE(PropParts(*c.shape, parts)) << what;
        const auto names = Names(parts);
        for (const std::string& n : c.has) EXPECT_TRUE(names.count(n)) << what << " has a " << n;
        for (const std::string& n : c.hasNot)
            EXPECT_FALSE(names.count(n)) << what << " has no " << n;
        EXPECT_EQ(parts.front().material, c.material) << what;
        ExpectKnownMaterials(parts, what);
    }
    // The cell's bed has four posts on the floor, the head end's a metre tall, the foot end's
    // lower but over the mattress; the same whether the box is sized by its renderer or by
    // its object's scale.
    Renderer* scaled = Shape("Prison_Bed", Primitive::Box, cell);
    scaled->object()->SetLocalScale({0.9f, 0.5f, 2});
    for (Renderer* frame : {Shape("Prison_Bed", Primitive::Box, cell, {0.9f, 0.5f, 2}), scaled}) {
        std::vector<ModelPart> bed;
        PropParts(*frame, bed);
        // Both posts at one end write to the same variable, so the height compared is that of the
        // last one in the list. The box is 0.5 metres high: a head post whose top is at 1.5 in box
        // units stands (1.5 + 0.5) x 0.5 = 1 metre above the floor.
        float head = 0, foot = 0;
        int posts = 0;
        for (const ModelPart& p : bed) {
            if (p.name != "post") continue;
            ++posts;
            // In metres above the floor: the unit box spans the bed's 0.5 m height.
            const float top = (render_kit::Apply(p.local, {0, 0.5f, 0}).y + 0.5f) * 0.5f;
            EXPECT_NEAR(render_kit::Apply(p.local, {0, -0.5f, 0}).y, -0.5f, 1e-3f)
                << "on the floor";
            (render_kit::Apply(p.local, {}).z > 0 ? head : foot) = top;
        }
        EXPECT_EQ(posts, 4);
        EXPECT_NEAR(head, 1, 1e-3f);
        EXPECT_NEAR(foot, 0.75f, 1e-3f);
    }
}

TEST_F(PropTest, TheRoomsFurnitureReadsAsWhatItIs) {
    // Some names are only understood together with their parent. A Rack is a shelf on its own but
    // a bench with rollers under "TorcherRoom", and Bars, Shovel and Bag become models only under
    // the parents given here, as the end of the test shows.
    SceneObject* torture = world.CreateObject("TorcherRoom");
    SceneObject* grate = world.CreateObject("Grate");
    SceneObject* items = world.CreateObject("ItemParent");
    SceneObject* yard = world.CreateObject("Yard");
    Renderer* scaledCrate = Shape("Crate3", Primitive::Box, yard);
    scaledCrate->object()->SetLocalScale({2.2f, 1.2f, 1.6f});
    struct Case {
        Renderer* shape;
        std::vector<std::string> has;
        std::vector<std::string> hasNot;
        std::string material;  // of its first part
    } cases[] = {
        {Shape("Counter", Primitive::Box, nullptr, {7, 0.9f, 0.8f}),
         {"worktop", "cupboards", "door", "handle", "plinth"},
         {},
         "chrome"},
        {Shape("Cabinet", Primitive::Box, nullptr, {0.6f, 1.8f, 1.2f}),
         {"cabinet", "door", "handle"},
         {},
         "painted_metal"},
        {Shape("Washer1", Primitive::Box, nullptr, {1, 1, 0.9f}),
         {"washer", "door", "door_ring", "knob"},
         {},
         "painted_metal"},
        {Shape("Pew3", Primitive::Box, nullptr, {2.2f, 0.6f, 0.5f}),
         {"seat", "back", "end"},
         {},
         "wood"},
        {Shape("Altar", Primitive::Box, nullptr, {2.4f, 1, 1}),
         {"altar", "cloth", "candle", "flame"},
         {},
         "concrete"},
        {Shape("Rack", Primitive::Box, nullptr, {0.5f, 2, 1.4f}),
         {"post", "shelf", "stock"},
         {"roller"},
         "painted_metal"},
        {Shape("Rack", Primitive::Box, torture, {2, 1, 0.8f}),
         {"leg", "roller", "rope"},
         {"shelf"},
         "wood"},
        {Shape("Bench", Primitive::Box, nullptr, {2.5f, 0.5f, 0.5f}), {"seat", "leg"}, {}, "planks"},
        {Shape("CratesNorth", Primitive::Box, nullptr, {1.6f, 1.3f, 0.8f}),
         {"crate", "batten", "band"},
         {},
         "planks"},
        {scaledCrate, {"crate", "batten"}, {}, "planks"},
        {Shape("Screen", Primitive::Box, nullptr, {2.2f, 2, 0.1f}),
         {"post", "foot", "panel"},
         {},
         "chrome"},
        {Shape("Stack2", Primitive::Box, nullptr, {10, 2.2f, 0.6f}),
         {"upright", "shelf", "books"},
         {},
         "wood"},
        {Shape("WaterTank", Primitive::Box, nullptr, {2, 2, 2}),
         {"tank", "rib", "leg", "pipe"},
         {},
         "rusty_metal"},
        {Shape("Chimney", Primitive::Box, nullptr, {1, 1.3f, 2.2f}), {"stack", "cap", "pot"}, {}, "brick"},
        {Shape("Vent", Primitive::Box, nullptr, {2.2f, 1.3f, 0.6f}),
         {"housing", "hood", "louvre"},
         {},
         "painted_metal"},
        {Shape("Cart", Primitive::Box, nullptr, {2, 1, 1}),
         {"bed", "wheel", "shaft", "load"},
         {},
         "planks"},
        {Shape("Podium", Primitive::Box, nullptr, {1.2f, 0.2f, 1.2f}), {"podium", "rim"}, {}, "plastic"},
        {Shape("Bars", Primitive::Box, grate, {0.1f, 1.2f, 2}), {"bar", "frame"}, {}, "bars"},
        {Shape("Shovel", Primitive::Box, items, {0.05f, 1.1f, 0.05f}), {"shaft", "grip"}, {}, "wood"},
        {Shape("Bag", Primitive::Box, items, {0.35f, 0.4f, 0.25f}), {"bag", "flap", "strap"}, {}, "cloth"},
        {Shape("ToolRack", Primitive::Box, nullptr, {0.1f, 0.08f, 1.2f}), {"rail", "peg"}, {}, "wood"},
        {Shape("Pistol", Primitive::Box, nullptr, {0.045f, 0.07f, 0.2f}),
         {"slide", "muzzle", "frame", "grip"},
         {},
         "painted_metal"},
    };
    for (const Case& c : cases) {
        const std::string what = c.shape->object()->name();
        std::vector<ModelPart> parts;
        ASSERT_TRUE(PropParts(*c.shape, parts)) << what;
        const auto names = Names(parts);
        for (const std::string& n : c.has) EXPECT_TRUE(names.count(n)) << what << " has a " << n;
        for (const std::string& n : c.hasNot)
            EXPECT_FALSE(names.count(n)) << what << " has no " << n;
        EXPECT_EQ(parts.front().material, c.material) << what;
        ExpectKnownMaterials(parts, what);
        // Drawn about its box (a candle's flame or a grip may stand a little out),
        // in a sensible number of parts for a software rasteriser.
        EXPECT_LE(parts.size(), 120u) << what;
        // A box may get its measure from the renderer's size or from its object's scale, so the
        // two are multiplied. The parents made here are not scaled and need no part in it.
        const Vec3 scale = c.shape->object()->localScale();
        const Vec3 size{c.shape->size.x * scale.x, c.shape->size.y * scale.y,
                        c.shape->size.z * scale.z};
        for (const ModelPart& p : parts) {
            const Vec3 at = render_kit::Apply(p.local, {});
            // Inside the box this is negative. A part whose middle is at x = 0.6 in a box 2 metres
            // wide is (0.6 - 0.5) x 2 = 0.2 metres out, just within the limit. Multiplying by the
            // size is what makes the limit mean the same for a pistol and a bookcase.
            const float out = std::max({(std::fabs(at.x) - 0.5f) * size.x,
                                        (std::fabs(at.y) - 0.5f) * size.y,
                                        (std::fabs(at.z) - 0.5f) * size.z});
            EXPECT_LE(out, 0.25f) << what << ": " << p.name << " is out of its box (metres)";
        }
    }
    // The stack's books follow its length: more bays for a longer one.
    std::vector<ModelPart> longer, shorter;
    PropParts(*Shape("Stack0", Primitive::Box, nullptr, {10, 2.2f, 0.6f}), longer);
    PropParts(*Shape("Stack1", Primitive::Box, nullptr, {2.4f, 2.2f, 0.6f}), shorter);
    EXPECT_GT(Names(longer).count("books"), 2 * Names(shorter).count("books"));
    // Names that only look alike stay the content's boxes.
    for (auto [name, parent] : {std::pair{"Bars", "Set"}, {"Shovel", "Tools"}, {"Bag", "Shop"}}) {
        std::vector<ModelPart> parts;
        EXPECT_FALSE(PropParts(*Shape(name, Primitive::Box, world.CreateObject(parent)), parts))
            << name << " under " << parent;
    }
}

// Where a model's front is: the side of the box its "door" (or the like) is on.
std::string FrontOf(const std::vector<ModelPart>& parts, std::string_view part) {
    // Averages the middles of the matching parts, so a pair of doors side by side counts as one:
    // at x = -0.25 and 0.25 with z = 0.5 the sideways shares cancel and the result is "+z". The
    // answer is in the box's own axes, and "none" means there was no such part.
    Vec3 sum{};
    int n = 0;
    for (const ModelPart& p : parts)
        if (p.name == part) {
            sum = sum + render_kit::Apply(p.local, {});
            ++n;
        }
    if (!n) return "none";
    sum = sum * (1.f / static_cast<float>(n));
    if (std::fabs(sum.x) > std::fabs(sum.z)) return sum.x > 0 ? "+x" : "-x";
    return sum.z > 0 ? "+z" : "-z";
}

TEST(DesktopModels, FurnitureFacesIntoItsRoom) {
    // The levels as the game builds them: each piece's back to the wall it stands against.
    World world;
    RegisterContent(world);
    ASSERT_TRUE(world.LoadSceneNow(kHorrorGameSceneName));
    struct Case {
        const char* name;
        // The place is needed because a name alone is not unique: two cabinets are listed, one
        // facing +x and the other -z. Moving a piece in its level means changing its row here.
        Vec3 at;  // its place in its level
        const char* part;
        const char* front;
    } cases[] = {
        {"Counter", {4.5f, 0.45f, 0.5f}, "door", "+z"},    // the kitchen's south wall
        {"Washer0", {1, 0.5f, 7.4f}, "door", "-z"},        // the laundry's north wall
        {"Cabinet", {0.4f, 0.9f, 2}, "door", "+x"},        // the workshop's west wall
        {"Cabinet", {5.5f, 0.9f, 9.6f}, "door", "-z"},     // the infirmary office's north corner
        {"Altar", {4, 0.5f, 12.8f}, "frontal", "-z"},      // the chapel's far end, to the nave
    };
    for (const Case& c : cases) {
        const Renderer* found = nullptr;
        for (SceneObject* o : world.objects())
            if (o && o->name() == c.name && Distance(o->localPosition(), c.at) < 0.01f)
                found = o->GetComponent<Renderer>();
        ASSERT_NE(found, nullptr) << c.name;
        std::vector<ModelPart> parts;
        ASSERT_TRUE(PropParts(*found, parts)) << c.name;
        EXPECT_EQ(FrontOf(parts, c.part), c.front) << c.name << " at " << c.at.x << ", " << c.at.z;
    }
    // Away from any floor (a bare object): facing +z.
    World bare;
    // With no floor or walls round it there is nothing to turn away from, so the front must come
    // out as the default side and not depend on what was built before. A world of its own keeps
    // the loaded levels out of it.
    SceneObject* lone = bare.CreateObject("Cabinet");
    auto* r = lone->AddComponent<MeshRenderer>();
    r->primitive = Primitive::Box;
    r->size = {0.6f, 1.8f, 1.2f};
    std::vector<ModelPart> parts;
    ASSERT_TRUE(PropParts(*r, parts));
    EXPECT_EQ(FrontOf(parts, "door"), "+z");
}

// The cell as the game builds it: the freezer in the corner shows its doors to the cell, not
// to a wall, and the slabs under the treasures are the pits' dug soil, not grey stone.
TEST(DesktopModels, TheCellsFreezerAndPitsReadAsWhatTheyAre) {
    World world;
    RegisterContent(world);
    ASSERT_TRUE(world.LoadSceneNow(kDigSceneName));
    SceneObject* freezer = world.Find("Freezer");
    ASSERT_TRUE(freezer);
    std::vector<ModelPart> parts;
    ASSERT_TRUE(PropParts(*freezer->GetComponent<Renderer>(), parts));
    // It stands in the corner of the right (+x) and back (-z) walls.
    const std::string front = FrontOf(parts, "door");
    // The walls are on the +x and -z sides, so either of the other two directions shows the doors
    // to the cell, and the model is free to choose between them.
    EXPECT_TRUE(front == "-x" || front == "+z") << "its doors face the wall (" << front << ")";
    int slabs = 0;
    for (SceneObject* o : world.objects()) {
        // Looking for the prefix at position 0 only is a test for "starts with", so the slabs are
        // found whatever follows in their names.
        if (!o || o->name().rfind("TreasureSlab", 0) != 0) continue;
        ++slabs;
        EXPECT_EQ(o->GetComponent<Renderer>()->effectiveMaterial(), MaterialId::DugSoil) << o->name();
    }
    // Without the count the loop would pass even if no object had the name. It also ties the test
    // to six pits, so adding one to the scene means changing the number here.
    EXPECT_EQ(slabs, 6);
}

TEST_F(PropTest, LampsGlowAndOnlyALampsGlassIsOne) {
    // The light is on the parent and the glass is its child, so the glass has to look one level up
    // to know that it belongs to a lamp. The signal lamp further down has the light on the same
    // object, and both ways must work.
    SceneObject* bulb = world.CreateObject("Bulb0");
    bulb->AddComponent<Light>();
    std::vector<ModelPart> parts;
    ASSERT_TRUE(PropParts(*Shape("Glass", Primitive::Sphere, bulb), parts));
    EXPECT_EQ(parts.front().material, "lamp");
    EXPECT_EQ(parts.front().name, "bulb");
    parts.clear();
    EXPECT_FALSE(PropParts(*Shape("Glass", Primitive::Sphere, world.CreateObject("Window")), parts))
        << "glass without a light is glass";
    Renderer* signal = Shape("SignalLamp", Primitive::Sphere);
    signal->object()->AddComponent<Light>();
    EXPECT_TRUE(PropParts(*signal, parts));
    EXPECT_FALSE(PropParts(*Shape("Ball", Primitive::Sphere), parts));
}

TEST_F(PropTest, TreasuresByKind) {
    struct Case {
        const char* visual;
        const char* part;      // what tells it
        const char* material;  // of that part
        int count;             // how many of them
    } cases[] = {
        {"treasure_goldbar", "bar", "gold", 1},        {"treasure_watch", "dial", "porcelain", 1},
        {"treasure_ring", "ring", "gold", 1},          {"treasure_coins", "coin", "gold", 2},
        {"treasure_pearls", "pearl", "porcelain", 10}, {"treasure_jade", "coil", "porcelain", 1},
    };
    for (const Case& c : cases) {
        // The object has the same name in all the cases, so the model can only come from the
        // picture set on its CollectableObjects component.
        Renderer* buried = Shape("Treasure3");
        buried->object()->AddComponent<CollectableObjects>()->visual.name = c.visual;
        std::vector<ModelPart> parts;
        ASSERT_TRUE(PropParts(*buried, parts)) << c.visual;
        int n = 0;
        for (const ModelPart& p : parts)
            if (p.name == c.part) {
                ++n;
                EXPECT_EQ(p.material, c.material) << c.visual;
            }
        EXPECT_EQ(n, c.count) << c.visual;
        ExpectKnownMaterials(parts, c.visual);
    }
    // The table's copies are told by their names.
    std::vector<ModelPart> parts;
    EXPECT_TRUE(PropParts(*Shape("Gold Bar (table)"), parts));
    // These names come close to something the models know but lack what would decide it: Treasure9
    // has no component with a picture, and Leaf and Body have no parent to say which door or chest
    // they belong to. They must be refused and leave the list empty.
    for (const char* name : {"WallLeft", "Treasure9", "ShopBoard", "Leaf", "Body"}) {
        parts.clear();
        EXPECT_FALSE(PropParts(*Shape(name), parts)) << name;
        EXPECT_TRUE(parts.empty());
    }
    // A sphere named like a box prop is not one.
    EXPECT_FALSE(PropParts(*Shape("PlaceTable", Primitive::Sphere), parts));
}

TEST(DesktopModels, TheMaterialListIsTheAgreedOne) {
    for (const char* name : {"skin", "uniform", "cloth", "hair", "eye", "wood", "mattress",
                             "porcelain", "bars", "lamp", "gold", "plastic", "dug_soil"})
        EXPECT_TRUE(IsKnownMaterial(name)) << name;
    // Names are matched whole and with case, so a capital letter or a trailing space makes a
    // material unknown. The empty name is unknown here too, which is why ExpectKnownMaterials lets
    // it through separately.
    for (const char* name : {"", "Skin", "velvet", "lamp "})
        EXPECT_FALSE(IsKnownMaterial(name)) << name;
}

// Covers which renderers give way to a figure. The body must be both skinned and a capsule, and a
// head goes whether it hangs under the body or beside it. If a head were missed, the character
// would be drawn with two.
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

    // The same capsule on a plain mesh renderer is scenery, so the shape alone must not turn a
    // pillar into a person.
    SceneObject* pillar = world.CreateObject("Pillar");
    auto* plain = pillar->AddComponent<MeshRenderer>();
    plain->primitive = Primitive::Capsule;
    EXPECT_FALSE(IsCharacterBody(*plain));
}

}  // namespace
}  // namespace cb::desktop
