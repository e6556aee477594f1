// Every name the content calls by name resolves. In every registered scene, loaded on its own
// and played for a few seconds: each binding of a button, an interaction event, a puzzle or a
// trigger zone reaches an operation of its target for its argument, each animation event (state machines and legacy clips) an operation of a behaviour
// on the animated object, and no delayed call or call from code named an operation that does
// not exist. Every behaviour carries its own type name.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/menu_scene.h"
#include "horror/puzzle.h"
#include "horror/trigger_events.h"
#include "interaction/interact_call_event.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// Behaviour types that buttons call by type name and that belong to parts of the game not in
// this build yet. A binding to one of them cannot be checked until it is built; once it is in
// the scenes, its bindings are checked like any other. Every type is built today.
const std::set<std::string> kTypesNotBuiltYet = {};

constexpr float kPlaySeconds = 3.f;

std::string Describe(const OpCall& call) {
    std::string text = "\"" + call.op + "\"";
    if (call.arg == OpArg::Int) text += " (" + std::to_string(call.intArg) + ")";
    if (call.arg == OpArg::String) text += " (\"" + call.stringArg + "\")";
    return text;
}

// Some behaviour of `object` runs the event, as the animation would deliver it.
bool AnyBehaviourRuns(const SceneObject& object, const OpCall& event) {
    for (const auto& c : object.components())
        if (auto* b = dynamic_cast<GameBehaviour*>(c.get()); b && b->CanRun(event.op, event.arg))
            return true;
    return false;
}

struct Counts {
    int behaviours = 0;
    int bindings = 0;
    int events = 0;
};

// Each binding of `event` reaches an operation of its target for its argument.
void CheckEvent(World& world, const std::string& owner, const ClickEvent& event, Counts& counts) {
    for (const OpBinding& binding : event.bindings()) {
        ++counts.bindings;
        const std::string where = owner + " -> " + Describe(binding);
        GameBehaviour* target = ResolveCallTarget(world, binding);
        if (!target) {
            EXPECT_FALSE(binding.target.wasSet()) << where << ": its target is gone";
            EXPECT_TRUE(kTypesNotBuiltYet.count(binding.targetType))
                << where << ": no behaviour of type \"" << binding.targetType << "\"";
            continue;
        }
        EXPECT_TRUE(target->CanRun(binding.op, binding.arg))
            << where << ": " << target->TypeName() << " has no such operation";
    }
}

Counts CheckScene(World& world) {
    Counts counts;
    for (SceneObject* o : world.objects()) {
        if (!o || o->destroyed()) continue;
        const std::string path = o->Path();
        for (GameBehaviour* b : o->GetComponents<GameBehaviour>()) {
            ++counts.behaviours;
            EXPECT_NE(b->TypeName(), "GameBehaviour") << path << ": a behaviour without its name";
        }
        for (Button* button : o->GetComponents<Button>())
            CheckEvent(world, "button " + path, button->onClick, counts);
        // The events the interaction kit and horror's props fire.
        for (InteractCallEvent* use : o->GetComponents<InteractCallEvent>())
            CheckEvent(world, "interaction event " + path, use->interactEvent, counts);
        for (Puzzle* puzzle : o->GetComponents<Puzzle>())
            CheckEvent(world, "puzzle " + path, puzzle->SolvedEvent, counts);
        for (TriggerEvents* zone : o->GetComponents<TriggerEvents>()) {
            CheckEvent(world, "trigger zone " + path, zone->interactEvent, counts);
            CheckEvent(world, "trigger zone save " + path, zone->OnSaveEvent, counts);
        }
        for (Animator* animator : o->GetComponents<Animator>()) {
            if (!animator->controller()) continue;
            for (const AnimState& state : animator->controller()->states())
                for (const AnimEvent& e : state.events) {
                    ++counts.events;
                    EXPECT_TRUE(AnyBehaviourRuns(*o, e))
                        << "animator " << path << ", state \"" << state.name << "\" -> "
                        << Describe(e) << ": no behaviour of the object has it";
                }
        }
        for (Animation* animation : o->GetComponents<Animation>()) {
            for (int i = 0; i < animation->clipCount(); ++i) {
                const AnimationClipDef& clip = animation->clipAt(i);
                for (const AnimEvent& e : clip.events) {
                    ++counts.events;
                    EXPECT_TRUE(AnyBehaviourRuns(*o, e))
                        << "animation " << path << ", clip \"" << clip.name << "\" -> "
                        << Describe(e) << ": no behaviour of the object has it";
                }
            }
        }
    }
    return counts;
}

TEST(SceneOperationsTest, EveryNameTheScenesCallResolvesToAnOperation) {
    std::vector<std::string> scenes;
    {
        World world;
        RegisterContent(world);
        scenes = world.sceneNames();
    }
    ASSERT_FALSE(scenes.empty());
    Counts total;
    for (const std::string& scene : scenes) {
        SCOPED_TRACE("scene " + scene);
        World world;
        RegisterContent(world);
        ASSERT_TRUE(world.LoadSceneNow(scene));
        world.RunFor(kPlaySeconds);  // Start hooks, delayed calls and routines of the opening
        Counts c = CheckScene(world);
        EXPECT_EQ(world.unresolvedOps(), std::vector<std::string>{});
        total.behaviours += c.behaviours;
        total.bindings += c.bindings;
        total.events += c.events;
    }
    // The check saw what it is for: the menus' and the cell's buttons, the tools' dig events.
    EXPECT_GT(total.behaviours, 50);
    EXPECT_GT(total.bindings, 50);
    EXPECT_GT(total.events, 3);
}

// The checks themselves: a misspelt binding, event or delayed call is caught.
TEST(SceneOperationsTest, AMisspeltNameIsFound) {
    World world;
    RegisterContent(world);
    ASSERT_TRUE(world.LoadSceneNow(kMenuSceneName));
    world.Step();
    GameBehaviour* some = nullptr;
    for (SceneObject* o : world.objects())
        if (o && !o->destroyed() && (some = o->GetComponent<GameBehaviour>())) break;
    ASSERT_NE(some, nullptr);

    auto* button = world.CreateObject("Typo")->AddComponent<Button>();
    button->onClick.Bind(some, "NoSuchOperation");
    world.CreateObject("Prop")->AddComponent<InteractCallEvent>()->interactEvent.Bind(
        some, "NoSuchUse");
    auto* animated = world.CreateObject("Animated", some->object());
    animated->AddComponent<Animation>()->AddClip("Clip", 1.f, WrapMode::Once,
                                                 {AnimEvent(0.5f, "NoSuchEvent")});
    some->Invoke("NoSuchDelayedCall", 1.f);
    std::vector<std::string> failures;
    {
        ::testing::TestPartResultArray results;
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        CheckScene(world);
        for (int i = 0; i < results.size(); ++i)
            failures.push_back(results.GetTestPartResult(i).message());
    }
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[0].find("button Typo -> \"NoSuchOperation\""), std::string::npos)
        << failures[0];
    EXPECT_NE(failures[1].find("interaction event Prop -> \"NoSuchUse\""), std::string::npos)
        << failures[1];
    EXPECT_NE(failures[2].find("clip \"Clip\" -> \"NoSuchEvent\""), std::string::npos)
        << failures[2];
    EXPECT_EQ(world.unresolvedOps(),
              std::vector<std::string>{std::string(some->TypeName()) + ".NoSuchDelayedCall"});
}

}  // namespace
}  // namespace cb
