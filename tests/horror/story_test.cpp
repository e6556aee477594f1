// The story steps on the small horror room: a level manager (switched off, so its level start
// stays out of the way; it still publishes itself) with the player, its control set, the doll,
// the fade, the panels and the forest point; steps, dialogues, objective panels, cut-scene
// callbacks and checkpoint zones built per test. Time is driven by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "horror/auto_type.h"
#include "horror/checkpoint_.h"
#include "horror/horror_game_manager.h"
#include "horror/red_face_demo.h"
#include "horror/timeline_event_handler.h"
#include "horror/triger_point.h"
#include "horror/type_writer.h"
#include "horror_fixture.h"
#include "interaction/use_object.h"
#include "platform/core/log.h"
#include "platform/fx/outline.h"
#include "platform/fx/target_indicator.h"
#include "platform/fx/timeline_player.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

using namespace horror_test;

// Fixture for the story tests. Furnish wires the manager's fields, and each test then builds its
// own steps, dialogues or panels from the helpers below. The raw pointers are borrowed from the
// world, which creates and destroys the objects, so a test that destroys the manager must not
// touch `manager` afterwards.
class Story : public HorrorRoom {
protected:
    void SetUp() override {
        BuildRoom();
        ASSERT_TRUE(Land());
        // The stories under test find the manager through this static instance, not through the
        // fixture's pointer. If the two differed, the checks on `controls`, `screen` and
        // `complete` would be watching the wrong objects, so the test stops here.
        ASSERT_EQ(HorrorGameManager::Instance.get(), manager);
    }
    void Furnish() override {
        manager = world.CreateObject("HorrorGameManager")->AddComponent<HorrorGameManager>();
        manager->SetEnabled(false);
        manager->Myplayer = body;
        controls = world.CreateObject("ControlPlayer");
        manager->ControlPlayer = controls;
        doll = world.CreateObject("_PlayerDoll");
        manager->_PlayerDoll = doll;
        screen = world.CreateObject("fadeScreen")->AddComponent<Animation>();
        // No clip may start by itself, because the tests take a playing FadeIn or FadeOut as proof
        // that the code under test asked for it.
        screen->playAutomatically = false;
        screen->AddClip("FadeOut", 1);
        screen->AddClip("FadeIn", 1);
        manager->fadeScreen = screen;
        manager->fadeOutAnimName = "FadeOut";
        manager->fadeInAnimName = "FadeIn";
        // Starts hidden, so this panel becoming active is how the tests see that a level was
        // completed.
        complete = Hidden("Complete_panel");
        manager->Complete_panel = complete;
        forest = world.CreateObject("Forestpos");
        forest->SetPosition({10, 1.02f, 10});
        manager->Forestpos = forest;
    }

    // Makes an object that is already inactive when its components are added. Components that act
    // on activation, such as the dialogues and panels, then wait until the test has set their
    // fields and calls SetActive(true).
    SceneObject* Hidden(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = world.CreateObject(name, parent);
        o->SetActive(false);
        return o;
    }
    // A step on an object of its own, tagged `tag`, with a trigger volume 2 m wide at `at`.
    Triger_Point* Step(ResponseType response, const std::string& tag = "Interact", Vec3 at = {0, 1, 3}) {
        // The counter gives each step of a test its own name (Step1, Step2 and so on). Warnings
        // quote that name, so a log check can't be satisfied by a step from an earlier loop pass.
        SceneObject* o = world.CreateObject("Step" + std::to_string(++steps_));
        o->SetTag(tag);
        o->SetPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        // With the default position the volume covers z from 2.5 to 3.5, ahead of a player
        // standing at z = 0, so the player is outside until Walk moves it forward.
        box->size = {2, 2, 1};
        box->isTrigger = true;
        auto* step = o->AddComponent<Triger_Point>();
        step->GetResponse = response;
        return step;
    }
    void Walk(float speed, float seconds) {
        world.input().SetAxis("Vertical", speed);
        world.RunFor(seconds);
        // The axis keeps its value between frames, so without this reset the player would go on
        // walking through each later RunFor.
        world.input().SetAxis("Vertical", 0);
    }
    // A dialogue panel with `lines`, typed into its label, with its OK button; inactive.
    AutoType* Dialogue(std::vector<std::string> lines, bool okButton = true) {
        SceneObject* panel = Hidden("Dialog");
        auto* talk = panel->AddComponent<AutoType>();
        talk->MyText = world.CreateObject("Text", panel)->AddComponent<Text>();
        if (okButton) talk->okBt = world.CreateObject("okBt", panel);
        // totalconvers is the index of the last line, not the number of lines: {"One", "Two"}
        // gives 1. It has to be computed before the next statement, which moves the lines out of
        // the vector.
        talk->totalconvers = static_cast<int>(lines.size()) - 1;
        talk->Conversation = std::move(lines);
        // With no pause a letter takes one frame, so tests can count frames. Those that check
        // timing set their own pause before activating the panel.
        talk->letterPause = 0;
        return talk;
    }
    std::string Typed(const AutoType* talk) const { return talk->MyText->text; }
    bool Logged(const char* line) { return world.log().Contains(line); }

    HorrorGameManager* manager = nullptr;
    SceneObject* controls = nullptr;
    SceneObject* doll = nullptr;
    SceneObject* complete = nullptr;
    SceneObject* forest = nullptr;
    Animation* screen = nullptr;
    int steps_ = 0;
};

// --- steps -----------------------------------------------------------------------------------

TEST_F(Story, ADestStepAnswersThePlayerWalkingInOtherStepsOnlyTheInteraction) {
    struct Case {
        const char* tag;
        bool answersWalkingIn;
    };
    for (const Case c : {Case{"Dest", true}, Case{"Interact", false}}) {
        SCOPED_TRACE(c.tag);
        // Both cases walk the same path, so the player goes back to the start, outside the volume,
        // before the next step is built there.
        body->SetPosition({0, 1.02f, 0});
        Triger_Point* step = Step(ResponseType::nothing, c.tag);
        SceneObject* next = Hidden("Next");
        step->NextTarget = next;
        ASSERT_TRUE(Land());
        Walk(1, 1.2f);  // into the step's volume
        EXPECT_EQ(next->activeSelf(), c.answersWalkingIn);
        EXPECT_TRUE(UseStoryPoint(step->gameObject()));  // the interaction always reaches it
        EXPECT_TRUE(next->activeSelf());
        // Retires this step before the next case puts another in the same place. Otherwise the
        // second walk would also enter the "Dest" volume.
        step->gameObject().SetActive(false);
        world.Step(kFrame);
    }
}

TEST_F(Story, ActivatingAStepMakesItTheCurrentOne) {
    Triger_Point* first = Step(ResponseType::nothing);
    Triger_Point* second = Step(ResponseType::nothing);
    // Step creates its objects active, so both are switched off first. The instance seen below can
    // then only come from the activation that follows.
    second->gameObject().SetActive(false);
    first->gameObject().SetActive(false);
    first->gameObject().SetActive(true);
    first->NextTarget = &second->gameObject();
    EXPECT_EQ(Triger_Point::instance.get(), first);
    // The response activates NextTarget, and that activation makes `second` the current step. No
    // frame runs in between, so the change has to happen within the call.
    first->Response_Call();
    EXPECT_EQ(Triger_Point::instance.get(), second);
}

TEST_F(Story, AConversationShowsItsDialogAndStaysUnlessOffme) {
    for (const bool offme : {false, true}) {
        SCOPED_TRACE(offme ? "offme" : "stays");
        Triger_Point* step = Step(ResponseType::Conversation);
        SceneObject* dialog = Hidden("Dialog");
        step->Dialog = dialog;
        step->offme = offme;
        // The previous pass ended with the controls taken away. Without this reset the check that
        // the conversation takes them would pass whatever the step did.
        controls->SetActive(true);
        step->Response_Call();
        EXPECT_TRUE(dialog->activeSelf());
        EXPECT_FALSE(controls->activeSelf());
        EXPECT_EQ(step->gameObject().activeSelf(), !offme);
        // With offme the step has switched itself off, so the second use below applies only to the
        // step that stays.
        if (offme) continue;
        dialog->SetActive(false);  // the dialogue ended
        ASSERT_TRUE(UseStoryPoint(step->gameObject()));  // and the step answers again
        EXPECT_TRUE(dialog->activeSelf());
    }
}

TEST_F(Story, ADemoStepHandsOverToItsCutScene) {
    Triger_Point* step = Step(ResponseType::Demo);
    SceneObject* demo = Hidden("Demo");
    step->Demo = demo;
    step->Response_Call();
    EXPECT_FALSE(step->gameObject().activeSelf());
    EXPECT_TRUE(demo->activeSelf());
    EXPECT_FALSE(controls->activeSelf());
}

TEST_F(Story, ABoxOpensAndTheStepEndsASecondLater) {
    Triger_Point* step = Step(ResponseType::BoxAnim);
    SceneObject& o = step->gameObject();
    // Step builds a walk-in trigger; here the box is solid instead. Opening it must switch off
    // this collider together with the marker and the outline.
    o.GetComponent<BoxCollider>()->isTrigger = false;
    auto* marker = o.AddComponent<TargetIndicator>();
    auto* outline = o.AddComponent<Outline>();
    // The step looks for the box animation on its first child, so the lid has to be created before
    // any other child.
    auto* lid = world.CreateObject("Lid", &o)->AddComponent<Animation>();
    lid->playAutomatically = false;
    lid->AddClip("Open", 0.5f);
    SceneObject* next = Hidden("Next");
    step->NextTarget = next;
    step->offme = true;

    step->Response_Call();
    EXPECT_FALSE(o.GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(marker->enabled());
    EXPECT_FALSE(outline->enabled());
    EXPECT_TRUE(lid->IsPlaying("Open"));
    // The checks at 0.95 s and 1.05 s bracket the one-second wait. The lid's clip lasts 0.5 s, so
    // a step that ended with its animation would show the next target too early and fail here.
    world.RunFor(0.95f);
    EXPECT_FALSE(next->activeSelf());
    world.RunFor(0.1f);
    EXPECT_TRUE(next->activeSelf());
    EXPECT_FALSE(o.activeSelf());
}

TEST_F(Story, ABoxWithoutItsAnimationWarnsAndStillEnds) {
    Triger_Point* step = Step(ResponseType::BoxAnim);
    SceneObject* next = Hidden("Next");
    step->NextTarget = next;
    step->Response_Call();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "Triger_Point \"" + step->gameObject().name() +
                                                            "\": no box animation on its first child"));
    // The wait does not depend on an animation having started: the next step still arrives after a
    // second, so a badly furnished box can't block the story.
    world.RunFor(1.05f);
    EXPECT_TRUE(next->activeSelf());
}

TEST_F(Story, DollGetWithIsHidePlayerFadesHidesThePlayerAndArmsTheNextStep) {
    Triger_Point* step = Step(ResponseType::DollGet);
    SceneObject* next = Hidden("Next");
    step->NextTarget = next;
    step->IsHidePlayer = true;
    controls->SetActive(true);
    step->Response_Call();
    EXPECT_TRUE(screen->IsPlaying("FadeIn"));  // to black
    EXPECT_FALSE(next->activeSelf());
    // The checks at 0.85, 0.95 and 1.05 s separate two events. The next step is armed between the
    // first two, and the player is hidden between the last two, so merging both into one delay
    // would fail.
    world.RunFor(0.85f);
    EXPECT_FALSE(next->activeSelf());
    EXPECT_TRUE(body->activeSelf());
    world.RunFor(0.1f);  // 0.95 s
    EXPECT_TRUE(next->activeSelf());
    // The step's object is already off here, although the player is still to be hidden about 0.1 s
    // later. That last part must therefore survive the step's own deactivation.
    EXPECT_FALSE(step->gameObject().activeSelf());
    EXPECT_TRUE(body->activeSelf());
    world.RunFor(0.1f);  // past 1 s: the player and the controls go
    EXPECT_FALSE(body->activeSelf());
    EXPECT_FALSE(controls->activeSelf());
    world.RunFor(3);  // and stay gone until a later step brings them back
    EXPECT_FALSE(body->activeSelf());
    EXPECT_FALSE(controls->activeSelf());
}

TEST_F(Story, DollGetWithoutHidingArmsTheNextStepAtOnce) {
    Triger_Point* step = Step(ResponseType::DollGet);
    SceneObject* next = Hidden("Next");
    step->NextTarget = next;
    step->Response_Call();
    EXPECT_TRUE(next->activeSelf());
    EXPECT_FALSE(step->gameObject().activeSelf());
    // Runs well past the one-second mark at which the hiding variant removes the player, so a late
    // hide would be noticed.
    world.RunFor(1.5f);
    EXPECT_TRUE(body->activeSelf());
}

TEST_F(Story, CompleteEndsTheLevelOnlyOnTheLastStep) {
    struct Case {
        const char* name;
        bool last;
        bool next;
        bool completes;
    };
    // `last` wins over a wired NextTarget: in the second row the level completes and the next
    // target stays hidden. With neither of them the step does nothing that shows, and it does not
    // warn either.
    const Case cases[] = {
        {"last", true, false, true},
        {"last with a next step", true, true, true},
        {"neither last nor a next step: nothing visible", false, false, false},
        {"a next step", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have shown the panel, and nothing else in this loop hides it again.
        complete->SetActive(false);
        Triger_Point* step = Step(ResponseType::Complete);
        step->last = c.last;
        step->offme = true;
        // Created in each case but wired only when the case asks for it, so the check on its state
        // below works for all four rows.
        SceneObject* next = Hidden("Next");
        if (c.next) step->NextTarget = next;
        // The log is not cleared between cases, so silence is checked by comparing the number of
        // lines before and after the call.
        const size_t warnings = world.log().Lines().size();
        step->Response_Call();
        EXPECT_EQ(complete->activeSelf(), c.completes);
        EXPECT_EQ(next->activeSelf(), c.next && !c.last);
        // Only a step that arms its next one goes away with offme.
        EXPECT_EQ(step->gameObject().activeSelf(), !(c.next && !c.last));
        if (!c.completes && !c.next) {
            EXPECT_EQ(world.log().Lines().size(), warnings);
        }
    }
}

TEST_F(Story, WithoutAManagerTheStepsThatEndTheLevelWarn) {
    Triger_Point* step = Step(ResponseType::nothing);
    // A step marked last ends the level even when its own response is `nothing`, which is why this
    // plain step reaches for the manager.
    step->last = true;
    // The demo stays inactive and PunishFinished is called on it directly, so whatever the
    // cut-scene does on activation plays no part in this test.
    auto* red = Hidden("Demo")->AddComponent<RedFaceDemo>();
    manager->gameObject().SetActive(false);
    world.Destroy(&manager->gameObject());
    // One frame lets the destruction take effect. The assertion after it makes sure the calls
    // below really run without a manager.
    world.Step(kFrame);
    ASSERT_FALSE(HorrorGameManager::Instance);
    step->Response_Call();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "Triger_Point \"" + step->gameObject().name() +
                                                            "\": the last step has no level manager to complete"));
    red->PunishFinished();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "RedFaceDemo: no level manager to complete the level"));
}

TEST_F(Story, TheStoryMovesTakeThePlayerToTheForestOrTheTortureRoomThenEnd) {
    SceneObject* room = world.CreateObject("TorcherPos");
    room->SetPosition({-10, 1.02f, 5});
    manager->TorcherPos = room;
    SceneObject* punished = Hidden("Fatherpunished");
    manager->Fatherpunished = punished;
    struct Case {
        ResponseType response;
        SceneObject* place;
        bool punishment;  // the punishment scene shows
    };
    // The forest has to come first. Nothing hides the punishment scene again, so after the torture
    // room case its "not shown" check would fail.
    for (const Case& c : {Case{ResponseType::GotToGround, forest, false},
                          Case{ResponseType::GotTorcherRoom, room, true}}) {
        SCOPED_TRACE(c.place->name());
        body->SetPosition({0, 1.02f, 0});
        // Stops the fade left from the previous case, so that a playing FadeOut can only have been
        // started by this step.
        screen->Stop();
        Triger_Point* step = Step(c.response);
        SceneObject* next = Hidden("Next");
        step->NextTarget = next;
        step->Response_Call();
        // Checked straight after the call, before a frame can move the player: the step sets the
        // position at once and does not wait for the fade.
        EXPECT_LT(Distance(body->position(), c.place->position()), 1e-3f);
        EXPECT_TRUE(screen->IsPlaying("FadeOut"));
        EXPECT_EQ(punished->activeSelf(), c.punishment);
        EXPECT_TRUE(next->activeSelf());
    }
}

TEST_F(Story, AStepWithoutWhatItShowsWarnsAndStillTakesTheControls) {
    struct Case {
        ResponseType response;
        const char* warning;
    };
    for (const Case& c : {Case{ResponseType::Conversation, "no Dialog to show"},
                          Case{ResponseType::Demo, "no Demo to play"}}) {
        SCOPED_TRACE(c.warning);
        // Each case must start with the controls on, since the case before it has just taken them
        // away.
        controls->SetActive(true);
        Triger_Point* step = Step(c.response);
        step->Response_Call();
        EXPECT_TRUE(world.log().Contains(
            LogLevel::Warning, "Triger_Point \"" + step->gameObject().name() + "\": " + c.warning));
        EXPECT_FALSE(controls->activeSelf());
    }
}

// --- dialogues -------------------------------------------------------------------------------

TEST_F(Story, ALineOfNLettersTakesNFramesAndNPauses) {
    // Frames of 0.125 s and a pause of 0.25 s: each letter takes its frame and two more.
    AutoType* talk = Dialogue({"Wake"});
    talk->letterPause = 0.25f;
    talk->gameObject().SetActive(true);
    EXPECT_EQ(Typed(talk), "W");
    // 0.125 and 0.25 are exact in binary, so the pause ends on an exact frame with no rounding
    // error. With values such as 0.1 the frame counts below could be off by one.
    const float dt = 0.125f;
    Frames(2, dt);
    EXPECT_EQ(Typed(talk), "W");
    Frames(1, dt);
    EXPECT_EQ(Typed(talk), "Wa");
    // Letters appear at frames 0, 3, 6 and 9, so at frame 11 the word is whole but the pause after
    // its last letter still runs. The OK button waits for that pause too.
    Frames(8, dt);  // 11 frames
    EXPECT_EQ(Typed(talk), "Wake");
    EXPECT_FALSE(talk->okBt->activeSelf());
    Frames(1, dt);  // 12 frames = 4 frames + 4 x 0.25 s
    EXPECT_TRUE(talk->okBt->activeSelf());
}

TEST_F(Story, ALineIsTypedByCharacterNotByByte) {
    AutoType* talk = Dialogue({"Père"});
    talk->gameObject().SetActive(true);  // no pause: a letter a frame
    Frames(1);
    // In UTF-8 "è" takes two bytes, so the word has 4 characters in 5 bytes. Typing by byte would
    // show "P" and half a character after this frame.
    EXPECT_EQ(Typed(talk), "Pè");
    Frames(2);
    EXPECT_EQ(Typed(talk), "Père");
}

TEST_F(Story, TheOkButtonGoesThroughTheLinesThenEndsOnce) {
    AutoType* talk = Dialogue({"One", "Two"});
    talk->GetResponse = ConversationResponse::FatherCome;
    SceneObject* father = Hidden("Father");
    SceneObject* nextTalk = Hidden("NextTalk");
    talk->Father = father;
    talk->_nextConver = nextTalk;
    talk->gameObject().SetActive(true);
    Frames(10);
    EXPECT_EQ(Typed(talk), "One");
    ASSERT_TRUE(talk->okBt->activeSelf());
    // OK on a line that isn't the last hides the button and starts the next line. Nothing
    // belonging to the end of the dialogue, such as the father, may show yet.
    talk->_okbtncall();
    EXPECT_FALSE(talk->okBt->activeSelf());
    Frames(10);
    EXPECT_EQ(Typed(talk), "Two");
    EXPECT_FALSE(father->activeSelf());
    // This press comes on the last line (index 1, equal to totalconvers), so it runs the ending:
    // the next dialogue and the father appear and the panel closes.
    talk->_okbtncall();
    EXPECT_TRUE(nextTalk->activeSelf());
    EXPECT_TRUE(father->activeSelf());
    EXPECT_FALSE(talk->gameObject().activeSelf());
    // The ending rewinds the progress to the first line, so the panel does not stay on its last
    // line.
    EXPECT_EQ(talk->progressconvers, 0);
}

TEST_F(Story, OkWhileALineIsTypingStartsTheNextLineAlone) {
    AutoType* talk = Dialogue({"A long first line", "Next"});
    talk->letterPause = 0.1f;
    talk->gameObject().SetActive(true);
    world.RunFor(0.3f);
    // "A long first line" has 17 letters. Fewer than that proves the press below really interrupts
    // a line still being typed; otherwise the test would show nothing.
    ASSERT_LT(Typed(talk).size(), 17u);
    talk->_okbtncall();  // the button pressed early (a script, a stale press)
    world.RunFor(3);
    EXPECT_EQ(Typed(talk), "Next");  // the first line's letters do not run on into it
    EXPECT_TRUE(talk->okBt->activeSelf());
}

TEST_F(Story, LinesThatAdvanceByThemselvesCloseThePanelWithoutTheEnd) {
    AutoType* talk = Dialogue({"Hi", "Go"});
    // Without the OK button each finished line waits a second and then moves on. After the last
    // one the panel closes directly and skips the ending that a button press would run.
    talk->isokBtEnable = false;
    SceneObject* father = Hidden("Father");
    SceneObject* nextTalk = Hidden("NextTalk");
    talk->Father = father;
    talk->_nextConver = nextTalk;
    talk->gameObject().SetActive(true);
    Frames(6);
    EXPECT_EQ(Typed(talk), "Hi");
    world.RunFor(0.9f);  // a second after the last letter the next line starts by itself
    EXPECT_EQ(Typed(talk), "Hi");
    world.RunFor(0.2f);
    EXPECT_EQ(Typed(talk).substr(0, 1), "G");
    EXPECT_FALSE(talk->okBt->activeSelf());
    world.RunFor(1.2f);
    EXPECT_FALSE(talk->gameObject().activeSelf());
    EXPECT_FALSE(father->activeSelf());  // Cnversation_End did not run
    EXPECT_FALSE(nextTalk->activeSelf());
    // The progress stays at the last line, because the rewind to 0 belongs to the ending, which
    // did not run.
    EXPECT_EQ(talk->progressconvers, 1);
}

TEST_F(Story, AVoicePlaysOnlyOnASourceThatStartsWithAClip) {
    for (const bool voiced : {false, true}) {
        SCOPED_TRACE(voiced ? "voiced" : "silent");
        AutoType* talk = Dialogue({"A", "B"});
        auto* voice = talk->gameObject().AddComponent<AudioSource>();
        voice->playOnAwake = false;
        // The clip on the source at activation only marks the dialogue as voiced. The clips in
        // conversationClip then replace it line by line, so "Breath" gives way to "Line1" after
        // the press.
        if (voiced) voice->clip = AudioClip("Breath", 0.1f);
        talk->conversationClip = {AudioClip("Line0", 1), AudioClip("Line1", 1)};
        talk->gameObject().SetActive(true);
        Frames(4);
        talk->_okbtncall();
        EXPECT_EQ(voice->clip.name(), voiced ? "Line1" : "");
        EXPECT_EQ(voice->isPlayingClip(), voiced);
        // Closes the panel so that the silent dialogue does not go on typing while the voiced one
        // is checked.
        talk->gameObject().SetActive(false);
    }
}

TEST_F(Story, ALineWithoutItsVoiceClipWarnsAndIsStillTyped) {
    AutoType* talk = Dialogue({"A", "B"});
    auto* voice = talk->gameObject().AddComponent<AudioSource>();
    voice->playOnAwake = false;
    voice->clip = AudioClip("Breath", 0.1f);
    talk->conversationClip = {AudioClip("Line0", 1)};
    talk->gameObject().SetActive(true);
    Frames(4);
    voice->Stop();
    talk->_okbtncall();
    Frames(4);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "AutoType \"Dialog\": no voice clip for line 1"));
    EXPECT_EQ(voice->clip.name(), "Line0");
    EXPECT_FALSE(voice->isPlayingClip());
    EXPECT_EQ(Typed(talk), "B");
}

TEST_F(Story, FatherOrderTurnsTheFather) {
    AutoType* talk = Dialogue({"Go"});
    talk->GetResponse = ConversationResponse::FatherOrder;
    // Shown from the start, unlike in the FatherCome test: this ending turns a father who is
    // already there.
    SceneObject* father = world.CreateObject("Father");
    talk->Father = father;
    talk->gameObject().SetActive(true);
    Frames(4);
    talk->_okbtncall();
    EXPECT_NEAR(father->eulerAngles().y, 70, 1e-3f);
    EXPECT_FALSE(talk->gameObject().activeSelf());
}

TEST_F(Story, TheEndOfADialogueGivesControlBackByLevel) {
    struct Case {
        int level;
        bool camOff;
        float scale;
        bool dollShown;
        bool hereWeGo;
    };
    // The camera is switched off at levels 3, 7 and 9, the doll is hidden at 5 and 10, and the
    // player grows to 1.4 at 7 and 9. Level 3 alone writes the log line. The checks without a
    // column hold for each row.
    const Case cases[] = {
        {0, false, 1, true, false}, {3, true, 1, true, true},   {5, false, 1, false, false},
        {7, true, 1.4f, true, false}, {9, true, 1.4f, true, false}, {10, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        manager->CurrentLevel = c.level;
        // The ending changes the player's scale, the doll, the controls and the log, so each is
        // put back here. Otherwise the 1.4 of level 7 or the line logged at level 3 would carry
        // over into later cases.
        body->SetLocalScale({1, 1, 1});
        doll->SetActive(true);
        controls->SetActive(false);
        world.log().Clear();
        AutoType* talk = Dialogue({"Go"});
        talk->GetResponse = ConversationResponse::EndConversation;
        SceneObject* cam = world.CreateObject("ConverCam");
        SceneObject* target = Hidden("Leveltarget");
        talk->ConverCam = cam;
        talk->Leveltarget = target;
        talk->gameObject().SetActive(true);
        Frames(4);
        talk->_okbtncall();
        EXPECT_EQ(cam->activeSelf(), !c.camOff);
        EXPECT_NEAR(body->localScale().x, c.scale, 1e-5f);
        EXPECT_EQ(doll->activeSelf(), c.dollShown);
        EXPECT_EQ(Logged("here we Go"), c.hereWeGo);
        EXPECT_TRUE(screen->IsPlaying("FadeOut"));
        EXPECT_TRUE(body->activeSelf());
        EXPECT_TRUE(controls->activeSelf());
        EXPECT_TRUE(target->activeSelf());
        EXPECT_FALSE(talk->gameObject().activeSelf());
    }
}

TEST_F(Story, WithoutAManagerTheDialogueStillClosesAndShowsItsObjective) {
    world.Destroy(&manager->gameObject());
    world.Step(kFrame);
    ASSERT_FALSE(HorrorGameManager::Instance);
    AutoType* talk = Dialogue({"Go"});
    talk->GetResponse = ConversationResponse::EndConversation;
    SceneObject* target = Hidden("Leveltarget");
    talk->Leveltarget = target;
    talk->gameObject().SetActive(true);
    Frames(4);
    // Only the part that needs the manager is skipped, with a warning. Showing the objective and
    // closing the panel must not depend on it, or the player would be stuck in the dialogue.
    talk->_okbtncall();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "AutoType \"Dialog\": no level manager to hand control back to"));
    EXPECT_TRUE(target->activeSelf());
    EXPECT_FALSE(talk->gameObject().activeSelf());
}

TEST_F(Story, AMissingLineWarnsAndTheDialogueStillEnds) {
    AutoType* talk = Dialogue({"Only"});
    talk->totalconvers = 1;  // one past the lines
    SceneObject* father = Hidden("Father");
    talk->Father = father;
    talk->gameObject().SetActive(true);
    Frames(6);
    // Moves to index 1, which is within totalconvers but past the single line. The label is
    // emptied, so the old line does not stay on screen, and the dialogue can still go on to its
    // end.
    talk->_okbtncall();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "AutoType \"Dialog\": no line 1 (1 lines)"));
    EXPECT_EQ(Typed(talk), "");
    Frames(2);
    talk->_okbtncall();
    // GetResponse keeps its default here, and under it the ending shows the father, so his
    // appearance proves that the ending ran.
    EXPECT_TRUE(father->activeSelf());
}

// --- objective panels ------------------------------------------------------------------------

TEST_F(Story, AnObjectivePanelShowsItsSecondTextOnlyForSelectedLevelsThreeAndFour) {
    struct Case {
        int selectLevel;  // -1: never stored
        bool objective;
        const char* shown;
    };
    // The second text needs both conditions: the last row stores level 3 but is not an objective
    // panel, so it shows the first. A level that was never stored also gives the first text.
    const Case cases[] = {
        {-1, true, "Find the key"}, {0, true, "Find the key"}, {2, true, "Find the key"},
        {3, true, "Find the card"}, {4, true, "Find the card"}, {5, true, "Find the key"},
        {3, false, "Find the key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectLevel);
        if (c.selectLevel < 0)
            world.prefs().DeleteKey(keys::SelectLevel);
        else
            world.prefs().SetInt(keys::SelectLevel, c.selectLevel);
        SceneObject* panel = Hidden("Objective");
        auto* writer = panel->AddComponent<TypeWriter>();
        writer->message = {"Find the key", "Find the card"};
        writer->objectivepanel = c.objective;
        writer->letterPause = 0.05f;
        auto* label = world.CreateObject("Text", panel)->AddComponent<Text>();
        label->text = "> ";  // typed after what the label holds
        writer->obtext = label;
        writer->okBt = world.CreateObject("okBt", panel);
        writer->sound = panel->AddComponent<AudioSource>();
        writer->clip = AudioClip("Click", 0.02f);
        panel->SetActive(true);
        EXPECT_FALSE(writer->okBt->activeSelf());
        // The texts have 12 and 13 letters, so at 0.05 s each they need about 0.65 s. The rest is
        // slack for pauses that stretch to whole frames.
        world.RunFor(1.5f);
        EXPECT_EQ(label->text, std::string("> ") + c.shown);
        EXPECT_TRUE(writer->okBt->activeSelf());
        EXPECT_FALSE(writer->sound->isPlaying());
    }
}

TEST_F(Story, AnObjectivePanelClicksOncePerLetter) {
    SceneObject* panel = Hidden("Objective");
    auto* writer = panel->AddComponent<TypeWriter>();
    writer->message = {"Run"};
    writer->obtext = world.CreateObject("Text", panel)->AddComponent<Text>();
    writer->sound = panel->AddComponent<AudioSource>();
    writer->clip = AudioClip("Click", 0.01f);
    panel->SetActive(true);
    world.RunFor(1);
    int clicks = 0;
    // The audio log keeps sounds that have already ended, so the 0.01 s clicks can still be
    // counted after a second: one for each letter of "Run".
    for (const PlayRecord& r : world.audio().played()) clicks += r.clip == "Click" ? 1 : 0;
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(writer->obtext->text, "Run");
}

// The click is a long clip: it still sounds after each letter, and the end of the text stops
// it (and every click over it).
TEST_F(Story, TheTypewritersSoundStopsWhenTheTextIsTyped) {
    SceneObject* panel = Hidden("Objective");
    auto* writer = panel->AddComponent<TypeWriter>();
    writer->message = {"Run"};
    writer->letterPause = 0.25f;
    writer->obtext = world.CreateObject("Text", panel)->AddComponent<Text>();
    writer->sound = panel->AddComponent<AudioSource>();
    writer->clip = AudioClip("Click", 10.f);
    writer->okBt = world.CreateObject("okBt", panel);
    panel->SetActive(true);
    Frames(2, 0.125f);
    EXPECT_EQ(writer->obtext->text, "Ru");
    EXPECT_TRUE(writer->sound->isPlaying());
    // Six frames of 0.125 s make 0.75 s, which is three letters with a pause of 0.25 s each. The
    // text is then done, while the 10 s clip would still have more than 9 s to play if nothing
    // stopped it.
    Frames(4, 0.125f);
    ASSERT_TRUE(writer->okBt->activeSelf());
    EXPECT_FALSE(writer->sound->isPlaying());
}

TEST_F(Story, AnObjectivePanelTypesALetterAPauseWithoutWaitingAFrame) {
    // Frames of 0.125 s and a pause of 0.25 s: a letter every second frame.
    SceneObject* panel = Hidden("Objective");
    auto* writer = panel->AddComponent<TypeWriter>();
    writer->message = {"Run"};
    writer->letterPause = 0.25f;
    writer->obtext = world.CreateObject("Text", panel)->AddComponent<Text>();
    writer->okBt = world.CreateObject("okBt", panel);
    panel->SetActive(true);
    // Letters appear at frames 0, 2 and 4 and the button at frame 6. AutoType adds a frame to each
    // pause and would need 9 frames for the same word, so the two typing loops can't be swapped
    // freely.
    const float dt = 0.125f;
    EXPECT_EQ(writer->obtext->text, "R");
    Frames(1, dt);
    EXPECT_EQ(writer->obtext->text, "R");
    Frames(1, dt);
    EXPECT_EQ(writer->obtext->text, "Ru");
    Frames(2, dt);
    EXPECT_EQ(writer->obtext->text, "Run");
    Frames(1, dt);
    EXPECT_FALSE(writer->okBt->activeSelf());
    Frames(1, dt);  // 3 x 0.25 s
    EXPECT_TRUE(writer->okBt->activeSelf());
}

TEST_F(Story, AnObjectivePanelWithoutItsSecondTextWarns) {
    // Level 3 selects the second text, index 1, but the panel holds one text. It must warn and
    // type nothing, not fall back to the first.
    world.prefs().SetInt(keys::SelectLevel, 3);
    SceneObject* panel = Hidden("Objective");
    auto* writer = panel->AddComponent<TypeWriter>();
    writer->message = {"Only one"};
    writer->objectivepanel = true;
    writer->obtext = world.CreateObject("Text", panel)->AddComponent<Text>();
    panel->SetActive(true);
    world.RunFor(1);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "TypeWriter \"Objective\": no text 1 (1 texts)"));
    EXPECT_EQ(writer->obtext->text, "");
}

// --- cut-scenes ------------------------------------------------------------------------------

TEST_F(Story, TheTimelineHandlerStartsItsTimelineAndReportsStartAndEnd) {
    SceneObject* demo = Hidden("Demo");
    auto* director = demo->AddComponent<TimelinePlayer>();
    director->duration = 2;
    auto* handler = demo->AddComponent<TimelineEventHandler>();
    handler->playableDirector = director;
    // The listeners hold references to these locals, which go out of scope before the fixture's
    // world does. The handler is disabled before the test returns, so no late report reaches them.
    int started = 0, completed = 0;
    handler->TimeLineStarted.AddListener([&] { ++started; });
    handler->TimeLineCompleted.AddListener([&] { ++completed; });
    demo->SetActive(true);
    Frames(1);
    EXPECT_EQ(director->state(), PlayState::Playing);
    EXPECT_EQ(started, 1);
    world.RunFor(2.1f);
    EXPECT_EQ(completed, 1);

    handler->SetEnabled(false);  // unsubscribed
    // A start and an end that the handler would have reported while enabled; the unchanged counts
    // show that disabling it removed both subscriptions.
    director->Play();
    director->Stop();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);
}

TEST_F(Story, TheCutSceneOfLevelSixTurnsThePlayerAbout) {
    for (const int level : {5, 6}) {
        SCOPED_TRACE(level);
        manager->CurrentLevel = level;
        // Both cases start from the same heading. Level 5 is the control: there the cut-scene must
        // leave the player facing as before.
        body->SetRotation(Quat::Identity());
        SceneObject* demo = Hidden("Demo");
        demo->AddComponent<RedFaceDemo>();
        demo->SetActive(true);
        EXPECT_NEAR(body->eulerAngles().y, level == 6 ? 180 : 0, 1e-3f);
    }
}

TEST_F(Story, TheDropHandsControlBackAndFadesInTwoSecondsLater) {
    SceneObject* demo = Hidden("Demo");
    auto* red = demo->AddComponent<RedFaceDemo>();
    SceneObject* box = world.CreateObject("HandBox");
    SceneObject* next = Hidden("Next");
    red->HandBox = box;
    red->Nexttarget = next;
    demo->SetActive(true);
    // Switched off after the demo is active, so that finding them on again below can only be the
    // work of DropEvent.
    controls->SetActive(false);
    red->DropEvent();
    EXPECT_FALSE(box->activeSelf());
    EXPECT_TRUE(next->activeSelf());
    EXPECT_TRUE(controls->activeSelf());
    // The checks at 1.9 s and 2.1 s bracket the two-second delay of the fade. The box, the next
    // target and the controls have already changed within the call itself.
    world.RunFor(1.9f);
    EXPECT_FALSE(screen->IsPlaying("FadeOut"));
    world.RunFor(0.2f);
    EXPECT_TRUE(screen->IsPlaying("FadeOut"));
    // The drop does not end the level. Completion comes from the separate PunishFinished call.
    EXPECT_FALSE(complete->activeSelf());
    red->PunishFinished();
    EXPECT_TRUE(complete->activeSelf());
}

// --- checkpoints -----------------------------------------------------------------------------

TEST_F(Story, ACheckpointAnswersThePlayerByItsKind) {
    struct Case {
        InteractableType type;
        TaskType task;
        const char* line;  // null: none
        int lines;         // how many times
        bool staysActive;
        bool sound;
        bool colliderOn;
        bool fruitShown;
    };
    // Checkpoint is the kind that sounds and stays as it was. LastCheckpoint and Rescue switch
    // their zone off, and Rescue logs the line twice. Fruits stays active but loses its collider
    // and its fruit, and defaultCase does not react.
    const Case cases[] = {
        {InteractableType::Checkpoint, TaskType::Finish, "This is Checkpoint", 1, true, true, true, true},
        {InteractableType::LastCheckpoint, TaskType::Finish, "This is LastCheckpoint", 1, false, false, true, true},
        {InteractableType::Rescue, TaskType::RescueGoat, "This is LastCheckpoint", 2, false, false, true, true},
        {InteractableType::Fruits, TaskType::Finish, "This is LastCheckpoint", 1, true, true, false, false},
        {InteractableType::defaultCase, TaskType::Fight, nullptr, 0, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        world.log().Clear();
        world.audio().ClearPlayed();
        body->SetPosition({0, 1.02f, 0});
        ASSERT_TRUE(Land());
        SceneObject* zone = world.CreateObject("Zone");
        zone->SetPosition({0, 1, 3});
        auto* box = zone->AddComponent<BoxCollider>();
        box->size = {2, 2, 1};
        box->isTrigger = true;
        auto* ding = zone->AddComponent<AudioSource>();
        // Keeps the source silent until the checkpoint plays it, so that a recorded sound means an
        // answer to the player.
        ding->playOnAwake = false;
        ding->clip = AudioClip("Ding", 0.3f);
        // A fruit zone hides its child number 4, so at least five children are needed for that
        // index to exist.
        for (int i = 0; i < 5; ++i) world.CreateObject("Child" + std::to_string(i), zone);
        auto* point = zone->AddComponent<Checkpoint_>();
        point->myType = c.type;
        point->myTask = c.task;
        Walk(1, 1.2f);
        int seen = 0;
        // The null test comes first and short-circuits, so the row without a line never compares
        // text with a null pointer and counts 0.
        for (const LogLine& l : world.log().Lines()) seen += c.line && l.text == c.line ? 1 : 0;
        EXPECT_EQ(seen, c.lines);
        EXPECT_EQ(zone->activeSelf(), c.staysActive);
        EXPECT_EQ(!world.audio().played().empty(), c.sound);
        EXPECT_EQ(box->enabled(), c.colliderOn);
        // activeSelf is the child's own flag, so it stays true for LastCheckpoint and Rescue,
        // whose whole zone is off. It is false only when the fruit itself was hidden.
        EXPECT_EQ(zone->GetChild(4)->activeSelf(), c.fruitShown);
        world.Destroy(zone);
        // The frame lets the destruction take effect before the next case builds its zone in the
        // same place.
        world.Step(kFrame);
    }
}

TEST_F(Story, AFruitZoneWithoutItsFruitWarnsAndStillAnswers) {
    SceneObject* zone = world.CreateObject("Zone");
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    auto* point = zone->AddComponent<Checkpoint_>();
    point->myType = InteractableType::Fruits;
    // Called directly, without a walk. The zone has no children, so child 4 is missing, yet the
    // log line and the switched-off collider must still come, or the zone could be answered again.
    point->InteractableResponse();
    EXPECT_TRUE(Logged("This is LastCheckpoint"));
    EXPECT_FALSE(box->enabled());
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "Checkpoint_ \"Zone\": no fruit (child 4)"));
}

}  // namespace
}  // namespace cb
