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
#include "dig/collectable_objects.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/fx/light.h"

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

TEST(DesktopModels, KneesAndElbowsBendAsTheStateAsks) {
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
    for (int i = 0; i < 16; ++i) {
        left = std::min(left, PoseFor("Search", i / 16.f).headYaw);
        right = std::max(right, PoseFor("Search", i / 16.f).headYaw);
    }
    EXPECT_LT(left, -0.5f);
    EXPECT_GT(right, 0.5f);
    // A clip that has ended holds its last frame instead of starting over.
    EXPECT_NEAR(PoseFor("Attack", 1).rightArm, PoseFor("Attack", 0.999f).rightArm, 0.01f);
    EXPECT_GT(PoseFor("Attack", 0).rightArm - PoseFor("Attack", 1).rightArm, 1.5f);
}

// Every joint of a pose, for comparing them one by one.
std::vector<float> Values(const Pose& p) {
    return {p.leftLeg,   p.rightLeg,  p.leftArm,    p.rightArm,   p.leftKnee,
            p.rightKnee, p.leftElbow, p.rightElbow, p.leftArmOut, p.rightArmOut,
            p.lean,      p.headPitch, p.headYaw,    p.bob};
}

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
        AnimatorControllerDef def;
        def.AddState("Idle", 2, true);
        def.AddState("Walk", 1, true);
        def.AddState("Attack", 1.2f);
        anim = world.CreateObject("Officer")->AddComponent<Animator>(
            AnimatorController::Create(std::move(def), &world.log()));
    }
    // The largest change of any joint between two poses.
    static float Jump(const Pose& a, const Pose& b) {
        float most = 0;
        const std::vector<float> va = Values(a), vb = Values(b);
        for (size_t i = 0; i < va.size(); ++i) most = std::max(most, std::fabs(va[i] - vb[i]));
        return most;
    }
};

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
    ASSERT_GT(Jump(PoseFor("Walk", 0.4f), PoseFor("Attack", 0)), 1.5f) << "the poses differ";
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
    EXPECT_EQ(Values(PoseOf(*anim)), Values(PoseFor("Attack", 1)));
}

TEST_F(PoseFadeTest, WithoutAChangeThePoseIsTheStates) {
    world.RunFor(0.7f);
    EXPECT_EQ(Values(PoseOf(*anim)), Values(PoseFor("Idle", anim->normalizedTime())));
    Animator bare;
    EXPECT_EQ(Values(PoseOf(bare)), Values(Pose{})) << "no controller: standing";
}

// --- figures -------------------------------------------------------------------------------------

constexpr float kTall = 1.8f;

struct NamedPose {
    const char* name;
    Pose pose;
};
std::vector<NamedPose> SamplePoses() {
    std::vector<NamedPose> out;
    for (const char* state :
         {"Idle", "Walk", "Run", "Attack", "Shoot", "Carry", "Crouch", "Search"})
        for (float phase : {0.f, 0.3f, 0.75f}) out.push_back({state, PoseFor(state, phase)});
    return out;
}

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
        for (int s = 0; s < 2; ++s)
            lowest = std::min({lowest, j.toe[s].y, j.heel[s].y, j.knee[s].y - 0.02f * kTall});
        EXPECT_NEAR(lowest, floor + pose.bob * kTall, 1e-4f);
        for (int s = 0; s < 2; ++s) {
            // Left is left and right is right, hips below the shoulders.
            EXPECT_LT(j.shoulder[0].x, 0);
            EXPECT_GT(j.shoulder[1].x, 0);
            EXPECT_LT(j.hip[0].x, j.hip[1].x);
            EXPECT_GT(j.shoulder[s].y, j.hip[s].y);
            // Limbs keep their lengths whatever the pose.
            EXPECT_NEAR(Distance(j.hip[s], j.knee[s]), 0.245f * kTall, 1e-3f);
            EXPECT_NEAR(Distance(j.knee[s], j.ankle[s]), 0.235f * kTall, 1e-3f);
            EXPECT_NEAR(Distance(j.shoulder[s], j.elbow[s]), 0.17f * kTall, 1e-3f);
            EXPECT_NEAR(Distance(j.elbow[s], j.wrist[s]), 0.15f * kTall, 1e-3f);
        }
    }
    // Standing, the figure is as tall as asked and its hands hang at its sides by the thighs.
    const Joints idle = JointsOf(Pose{}, kTall, 1, floor);
    EXPECT_NEAR(idle.head.y + 0.0675f * kTall, floor + kTall, 0.02f);
    for (int s = 0; s < 2; ++s) {
        EXPECT_LT(idle.hand[s].y, idle.pelvis.y);
        EXPECT_GT(idle.hand[s].y, idle.knee[s].y);
        EXPECT_NEAR(idle.hand[s].z, 0, 1e-4f);
    }
    // Crouching lowers the hips; a raised arm's hand goes over the head.
    EXPECT_LT(JointsOf(PoseFor("Crouch", 0), kTall, 1, floor).pelvis.y, idle.pelvis.y - 0.3f);
    EXPECT_GT(JointsOf(PoseFor("Attack", 0), kTall, 1, floor).hand[1].y, idle.head.y);
    // A walking stride: one foot ahead of the other.
    const Joints stride = JointsOf(PoseFor("Walk", 0.25f), kTall, 1, floor);
    EXPECT_GT(std::fabs(stride.ankle[0].z - stride.ankle[1].z), 0.3f);
}

std::map<std::string, const ModelPart*> ByName(const std::vector<ModelPart>& parts) {
    std::map<std::string, const ModelPart*> out;
    for (const ModelPart& p : parts) out.emplace(std::string(p.name), &p);
    return out;
}

Vec3 CentreOf(const ModelPart& p) { return render_kit::Apply(p.local, {}); }

const Figure kEveryFigure[] = {Figure::Person, Figure::Prisoner, Figure::Officer, Figure::Guard,
                               Figure::Mack,   Figure::Crawler,  Figure::Keeper,  Figure::Father};

TEST(DesktopModels, EveryFigureHasAFaceLimbsAndKnownMaterials) {
    const Color clothes{0.5f, 0.4f, 0.3f, 1}, skin{0.9f, 0.75f, 0.6f, 1};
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
        if (who != Figure::Crawler) {
            EXPECT_GT(eye.z, head.z + 0.05f);
            EXPECT_GT(eye.y, mouth.y);
            EXPECT_LT(eye.x, 0) << "the left eye on the left";
            EXPECT_GT(head.y, CentreOf(*by.at("torso")).y);
            EXPECT_GT(CentreOf(*by.at("torso")).y, CentreOf(*by.at("left_shin")).y);
        }
    }
}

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
    ASSERT_TRUE(by.count("hat_brim") && by.count("lantern") && by.count("coat_skirt"));
    EXPECT_EQ(by.at("lantern")->material, "lamp");
    EXPECT_GT(render_kit::ColumnLength(by.at("hat_brim")->local, 0), 0.4f) << "a wide brim";
    // The content's own colour dresses the body: a prisoner's suit is the colour he was given.
    std::vector<ModelPart> prisoner;
    FigureParts(Figure::Prisoner, Pose{}, kTall, 0, {1, 0.5f, 0, 1}, skin, prisoner);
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
    for (auto [root, who] : cases) {
        SceneObject* r = world.CreateObject(root);
        SceneObject* body = world.CreateObject("Body", world.CreateObject("Model", r));
        EXPECT_EQ(FigureOf(*body), who) << root;
    }
}

// A character as the content builds one: a root on the floor, a capsule body under it.
struct Character {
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
        const render_kit::Mat4 frame =
            render_kit::WorldMatrix(*body->object()) * render_kit::Translation(body->center);
        std::vector<Vec3> out;
        for (const ModelPart& p : parts) {
            const Vec3 c = render_kit::Apply(frame * p.local, {});
            out.push_back(c);
            if (named) (*named)[std::string(p.name)] = c;
        }
        return out;
    }
};

TEST(DesktopModels, AFigureStandsOnTheFloorItsCharacterStandsOn) {
    World world;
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
        EXPECT_NEAR(sole, c.floor + 0.03f * 1.8f * 0.5f, 0.02f);
        EXPECT_NEAR(named.at("head").y, c.floor + 1.8f - 0.0675f * 1.8f, 0.05f);
        EXPECT_NEAR(named.at("head").x, c.at.x, 1e-3f);
    }
    // Hung up (the capsule well above the floor): the arms go up over the head.
    Character hung(world, "Father", {0, 0, 0}, {0, 1.4f, 0}, 1.7f);
    std::map<std::string, Vec3> named;
    hung.WorldCentres(&named);
    EXPECT_GT(named.at("left_hand").y, named.at("head").y);
    EXPECT_NEAR(std::min(named.at("left_foot").y, named.at("right_foot").y), 1.4f - 0.85f, 0.05f);
}

TEST(DesktopModels, AScaledModelKeepsTheFiguresProportions) {
    // The content squashes a crawler's model; the figure stays in proportion (it crawls
    // instead), and low: on all fours.
    World world;
    Character crawler(world, "Crawler1", {0, 0, 0}, {0, 0.9f, 0}, 1.5f);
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
    auto* anim = guard.holder->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
    std::map<std::string, Vec3> idle, run;
    guard.WorldCentres(&idle);
    anim->Play("Run");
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
    const Vec3 gun{0.2f, 1.25f, 0.55f};
    EXPECT_GT(Distance(armed.at("right_hand"), gun + Vec3{0, -0.03f, -0.26f}), 0.1f)
        << "a hidden rifle is not held";
    rifle->SetActive(true);
    guard.WorldCentres(&armed);
    EXPECT_LT(Distance(armed.at("right_hand"), gun + Vec3{0, -0.03f, -0.26f}), 0.03f);
    EXPECT_LT(Distance(armed.at("left_hand"), gun + Vec3{-0.03f, -0.03f, -0.1f}), 0.03f);
}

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
    def.AddState("Attack", 1.2f);
    auto* anim = officer->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
    EXPECT_GT(hands().second.y, 1.9f) << "raised over his head";
    float last = hands().second.y;
    for (int i = 0; i < 60 * 3; ++i) {
        world.Step(1 / 60.f);
        const float y = hands().second.y;
        EXPECT_LT(std::fabs(y - last), 0.08f) << "no jump at frame " << i;
        last = y;
    }
    EXPECT_LT(Distance(hands().second, {0.38f, 0.95f, 0.32f}), 0.03f) << "back on the clipboard";
    officer->RemoveComponent(anim);
    for (SceneObject* l : loot) l->SetActive(true);
    std::tie(left, right) = hands();
    EXPECT_LT(Distance(left, {-0.35f, 0.94f, 0.25f}), 0.03f) << "loot in each hand";
    EXPECT_LT(Distance(right, {0.35f, 0.94f, 0.25f}), 0.03f);
}

// --- props ---------------------------------------------------------------------------------------

class PropTest : public ::testing::Test {
protected:
    World world;
    Renderer* Shape(const char* name, Primitive primitive = Primitive::Box,
                    SceneObject* parent = nullptr, Vec3 size = {1, 1, 1}) {
        SceneObject* o = world.CreateObject(name, parent);
        auto* r = o->AddComponent<MeshRenderer>();
        r->primitive = primitive;
        r->size = size;
        r->color = {0.4f, 0.3f, 0.2f, 1};
        return r;
    }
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
         {},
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

TEST_F(PropTest, LampsGlowAndOnlyALampsGlassIsOne) {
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
    for (const char* name : {"WallLeft", "Treasure9", "Freezer", "Leaf", "Body"}) {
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
    for (const char* name : {"", "Skin", "velvet", "lamp "})
        EXPECT_FALSE(IsKnownMaterial(name)) << name;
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
}

}  // namespace
}  // namespace cb::desktop
