// The story of every horror level: a chain of steps from the spawn point to the level's end.
// Walked twice: on paper (every step of the level is armed by the chain, and each step has
// what its response needs), and in play, where a scripted player does what each armed step
// asks (walks into a zone, looks at the object and presses "Interact", reads the dialogue to
// its end, solves the puzzle) until the level is complete.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/horror_scene.h"
#include "foundation/pref_keys.h"
#include "horror/auto_type.h"
#include "horror/horror_game_manager.h"
#include "horror/interact.h"
#include "horror/puzzle.h"
#include "horror/red_face_demo.h"
#include "horror/timeline_event_handler.h"
#include "horror/triger_point.h"
#include "horror/type_writer.h"
#include "platform/input/input.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/fx/timeline_player.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

class HorrorStory : public ::testing::Test {
protected:
    void SetUp() override { RegisterContent(world); }

    // Loads "GamePlay_Horror" on `level` and waits until the level is placed.
    HorrorGameManager* Play(int level) {
        world.prefs().SetInt(keys::Currentlevel, level);
        EXPECT_TRUE(world.LoadSceneNow(kHorrorGameSceneName));
        world.RunFor(level == HorrorGameManager::kIntroLevel ? HorrorGameManager::kIntroSeconds + 0.5f : 0.5f);
        HorrorGameManager* gm = HorrorGameManager::Instance.get();
        EXPECT_NE(gm, nullptr);
        return gm;
    }

    // Every binding of `event` reaches an operation of its target.
    void ExpectResolves(const ClickEvent& event, const std::string& where) {
        for (const OpBinding& binding : event.bindings()) {
            GameBehaviour* target = ResolveCallTarget(world, binding);
            ASSERT_NE(target, nullptr) << where << " -> " << binding.op;
            EXPECT_TRUE(target->CanRun(binding.op, binding.arg)) << where << " -> " << binding.op;
        }
    }

    World world;
};

// The story graph of one level, walked from what is armed when the level is placed.
struct Chain {
    std::set<const SceneObject*> armed;  // objects the chain activates (and the level start)
    std::vector<std::string> faults;
    bool ends = false;  // a last step, or the cut-scene that wins the level, is armed

    void Fault(const SceneObject& o, const std::string& what) { faults.push_back(o.Path() + ": " + what); }

    // Activating `o` arms it and what below it is active by itself.
    void Arm(const SceneObject* o) {
        if (!o || !armed.insert(o).second) return;
        for (const auto& c : o->components()) {
            if (auto* step = dynamic_cast<const Triger_Point*>(c.get())) Follow(*step);
            if (auto* talk = dynamic_cast<const AutoType*>(c.get())) Follow(*talk);
            if (auto* writer = dynamic_cast<const TypeWriter*>(c.get())) Check(*writer);
            if (auto* demo = dynamic_cast<const RedFaceDemo*>(c.get())) {
                Arm(demo->Nexttarget.get());
                // Its timeline's end calls PunishFinished (played through in the other test).
                ends = true;
            }
        }
        for (const SceneObject* child : o->children())
            if (child->activeSelf()) Arm(child);
    }
    void Follow(const Triger_Point& step) {
        const SceneObject& o = step.gameObject();
        if (step.last) ends = true;
        switch (step.GetResponse) {
            case ResponseType::Conversation:
                if (!step.Dialog || !step.Dialog->GetComponent<AutoType>()) Fault(o, "a conversation without its dialogue");
                Arm(step.Dialog.get());
                return;
            case ResponseType::Demo:
                if (!step.Demo) Fault(o, "a cut-scene step without its cut-scene");
                Arm(step.Demo.get());
                return;
            default:
                if (!step.last && !step.NextTarget) Fault(o, "neither the last step nor one with a next step");
                Arm(step.NextTarget.get());
        }
    }
    void Follow(const AutoType& talk) {
        const SceneObject& o = talk.gameObject();
        if (talk.Conversation.empty() || talk.totalconvers != static_cast<int>(talk.Conversation.size()) - 1)
            Fault(o, "lines and totalconvers disagree");
        if (!talk.MyText) Fault(o, "no label to type into");
        if (!talk.isokBtEnable) return;  // closes by itself: the end arms nothing
        if (!talk.okBt) Fault(o, "no OK button");
        switch (talk.GetResponse) {
            case ConversationResponse::FatherCome:
            case ConversationResponse::FatherOrder:
                if (!talk.Father || !talk._nextConver) Fault(o, "the father or the next dialogue is missing");
                Arm(talk._nextConver.get());
                return;
            case ConversationResponse::EndConversation:
                if (!talk.Leveltarget) Fault(o, "no objective at the end");
                Arm(talk.Leveltarget.get());
                return;
        }
    }
    void Check(const TypeWriter& writer) {
        if (!writer.obtext) Fault(writer.gameObject(), "no label to type into");
        if (writer.objectivepanel && (writer.message.size() < 2 || writer.message[0].empty() || writer.message[1].empty()))
            Fault(writer.gameObject(), "an objective without its two texts");
    }
};

TEST_F(HorrorStory, EveryStepOfEveryLevelIsArmedByItsChainAndTheChainEnds) {
    // Level 3's introduction: no level placed, every set-up as the scene built it.
    world.prefs().SetInt(keys::Currentlevel, HorrorGameManager::kIntroLevel);
    ASSERT_TRUE(world.LoadSceneNow(kHorrorGameSceneName));
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    // Nothing the stories name was missing from the levels they are built on.
    for (const LogLine& line : world.log().Lines()) EXPECT_EQ(line.text.find("story: no"), std::string::npos) << line.text;
    for (int level = 0; level < kHorrorLevelCount; ++level) {
        SCOPED_TRACE(level);
        SceneObject* setup = gm->Levels[static_cast<size_t>(level)].get();
        Chain chain;
        chain.Arm(setup);  // the level placed
        for (const std::string& fault : chain.faults) ADD_FAILURE() << fault;
        EXPECT_TRUE(chain.ends) << "the chain never reaches the level's end";
        int steps = 0;
        for (const Triger_Point* step : setup->GetComponentsInChildren<Triger_Point>(true)) {
            ++steps;
            EXPECT_TRUE(chain.armed.count(&step->gameObject())) << step->gameObject().Path() << " is never armed";
        }
        EXPECT_GE(steps, 2);
        // The calls the story's buttons and cut-scene events make reach operations that exist.
        for (const AutoType* talk : setup->GetComponentsInChildren<AutoType>(true)) {
            const Button* ok = talk->okBt ? talk->okBt->GetComponent<Button>() : nullptr;
            ASSERT_NE(ok, nullptr) << talk->gameObject().Path();
            ExpectResolves(ok->onClick, talk->gameObject().Path());
        }
        for (const TimelineEventHandler* handler : setup->GetComponentsInChildren<TimelineEventHandler>(true)) {
            EXPECT_NE(handler->playableDirector.get(), nullptr) << handler->gameObject().Path();
            ExpectResolves(handler->TimeLineStarted, handler->gameObject().Path());
            ExpectResolves(handler->TimeLineCompleted, handler->gameObject().Path());
        }
    }
}

// What the scripted player does next: true when it did something.
struct Driver {
    World& world;
    HorrorGameManager& gm;
    SceneObject& setup;
    std::vector<std::string> done;
    std::set<const Triger_Point*> answered;  // each step is answered once

    // Puts the player 1.2 m beside `target`, the camera on it, from the first side where the
    // interaction ray picks it; false when no side does.
    bool Aim(SceneObject& body, SceneObject& target) {
        Interact* ray = body.GetComponentInChildren<Interact>();
        if (!ray) return false;
        for (const Vec3 side : {Vec3{0, 0, -1}, Vec3{0, 0, 1}, Vec3{-1, 0, 0}, Vec3{1, 0, 0}}) {
            body.SetPosition(target.position() + side * 1.2f);
            ray->gameObject().LookAt(target.position());
            if (ray->RayCastCheck() == &target) return true;
        }
        return false;
    }

    bool Step() {
        for (AutoType* talk : world.FindObjectsOfType<AutoType>()) {
            SceneObject* ok = talk->okBt.get();
            if (!ok || !ok->activeInHierarchy()) continue;
            done.push_back("OK on " + talk->gameObject().name());
            return ok->GetComponent<Button>()->Click();
        }
        for (AutoType* talk : world.FindObjectsOfType<AutoType>())
            if (talk->IsActiveAndEnabled()) return false;  // still typing: wait
        SceneObject* body = gm.Myplayer.get();
        if (!body || !body->activeInHierarchy()) return false;  // hidden: a later step brings it back
        for (Puzzle* puzzle : setup.GetComponentsInChildren<Puzzle>()) {
            if (puzzle->activated) continue;
            // Solving the board by hand is the puzzle's own test; here the player just solves it.
            puzzle->activated = true;
            puzzle->SolvedEvent.Invoke(*puzzle);
            done.push_back("solved the puzzle");
            return true;
        }
        for (Triger_Point* step : setup.GetComponentsInChildren<Triger_Point>()) {
            SceneObject& o = step->gameObject();
            // A step without a collider is answered by something else (the solved puzzle).
            if (!step->IsActiveAndEnabled() || answered.count(step) || !o.GetComponent<BoxCollider>()) continue;
            answered.insert(step);
            if (o.tag() == "Dest") {
                const BoxCollider* zone = o.GetComponent<BoxCollider>();
                const float half = zone ? zone->size.y * 0.5f : 1;
                const Vec3 feet = o.position() - Vec3{0, half, 0};
                body->SetPosition(feet + Vec3{0, 1.0f, 0});
                done.push_back("walked into " + o.name());
                return true;
            }
            // Stand next to it, look at it and press "Interact", as the player would.
            if (!Aim(*body, o)) {
                ADD_FAILURE() << o.Path() << " cannot be aimed at with the interaction ray";
                return false;
            }
            world.input().Press("Interact");
            world.Step(1.f / 60.f);
            done.push_back("used " + o.name());
            return true;
        }
        return false;
    }
};

TEST_F(HorrorStory, EveryLevelPlaysFromItsSpawnToItsCompletionByItsSteps) {
    for (int level = 0; level < kHorrorLevelCount; ++level) {
        SCOPED_TRACE(level);
        HorrorGameManager* gm = Play(level);
        ASSERT_NE(gm, nullptr);
        Driver driver{world, *gm, *gm->Levels[static_cast<size_t>(level)].get(), {}};
        SceneObject* setup = gm->Levels[static_cast<size_t>(level)].get();
        for (int turn = 0; turn < 300 && !gm->Complete_panel->activeSelf(); ++turn) {
            driver.Step();
            world.RunFor(0.5f);
            int objectives = 0;  // one on screen at a time
            for (const TypeWriter* panel : setup->GetComponentsInChildren<TypeWriter>()) objectives += panel->objectivepanel;
            EXPECT_LE(objectives, 1) << "after " << (driver.done.empty() ? std::string("the start") : driver.done.back());
        }
        std::string story;
        for (const std::string& what : driver.done) story += what + "; ";
        EXPECT_TRUE(gm->Complete_panel->activeSelf()) << "stuck after: " << story;
        EXPECT_TRUE(gm->Myplayer->activeSelf());
    }
}

TEST_F(HorrorStory, TheCellarSaysWhereToGoUntilTheCutSceneStarts) {
    HorrorGameManager* gm = Play(6);
    ASSERT_NE(gm, nullptr);
    SceneObject* setup = gm->Levels[6].get();
    SceneObject* stairs = setup->FindChild("Stairs");
    ASSERT_NE(stairs, nullptr);
    SceneObject* objective = stairs->FindChild("ObjectiveCanvas/Objective");
    ASSERT_NE(objective, nullptr);
    // Waiting at the spawn point, the objective stays up (fully typed) and no cut-scene starts.
    world.RunFor(8);
    ASSERT_TRUE(objective->activeInHierarchy());
    EXPECT_EQ(objective->GetComponent<TypeWriter>()->obtext->text, "Walk to the light in the middle of the cellar");
    SceneObject* demo = setup->FindChild("RedFaceDemo");
    ASSERT_NE(demo, nullptr);
    EXPECT_FALSE(demo->activeSelf());
    // Walking in starts the cut-scene and puts the objective away with the step.
    const BoxCollider* zone = stairs->GetComponent<BoxCollider>();
    ASSERT_NE(zone, nullptr);
    gm->Myplayer->SetPosition(stairs->position() - Vec3{0, zone->size.y * 0.5f, 0} + Vec3{0, 1, 0});
    world.RunFor(0.5f);
    EXPECT_TRUE(demo->activeSelf());
    EXPECT_FALSE(objective->activeInHierarchy());
}

TEST_F(HorrorStory, TheLaundryPuzzleStartsUnsolvedAndItsSolutionArmsTheCrawl) {
    HorrorGameManager* gm = Play(2);
    ASSERT_NE(gm, nullptr);
    SceneObject* setup = gm->Levels[2].get();
    Puzzle* board = setup->FindChild("Puzzle")->GetComponent<Puzzle>();
    SceneObject* crawl = setup->FindChild("Crawl");
    ASSERT_NE(crawl, nullptr);
    EXPECT_FALSE(board->activated);
    EXPECT_FALSE(board->CheckBlocks());
    EXPECT_TRUE(setup->FindChild("Grate/Bars")->activeSelf());
    board->activated = true;
    board->SolvedEvent.Invoke(*board);
    EXPECT_FALSE(setup->FindChild("Grate/Bars")->activeSelf());
    EXPECT_TRUE(crawl->activeSelf());
}

}  // namespace
}  // namespace cb
