// The tutorial mission chain in a small dig scene: first start, completions and their
// unlocks, the end of the chain, later runs and a duplicate manager.
#include "dig/mission_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dig/game_manager.h"
#include "foundation/pref_keys.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// Each test stores its preferences first, because they decide what the mission chain sees when it
// starts. Load then clears the log, runs the registered builder through LoadSceneNow and steps one
// frame. Every build overwrites gm, mm and markers, so a test that loads twice reads the objects
// of the latest scene. Progress is checked both in the live preferences and in the file on disk,
// since the two agree only after a flush.
constexpr const char kDigScene[] = "GamePlayPrionDig";
// Valid indices are 0 to 4, so a stored 5 means the chain is finished.
constexpr int kMissionCount = 5;

std::string Title(int i) { return "Mission title " + std::to_string(i); }
std::string Description(int i) { return "Mission description " + std::to_string(i); }

// A data folder of the test's own, removed after the world that writes into it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep tests that run at the same time in
        // separate folders.
        path = std::filesystem::temp_directory_path() /
               ("cb-missions-" + std::to_string(::getpid()) + "-" + info->name());
        // A folder left by an earlier process with the same id would otherwise bring its stored
        // preferences into this test.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    WorldOptions Options() const {
        WorldOptions o;
        o.dataDir = path.string();
        return o;
    }
};

class MissionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The builder captures this and runs again on each load, so it must leave the fixture's
        // members describing the new scene alone.
        world.RegisterScene(kDigScene, [this](World& w, Scene&) { Build(w); });
    }

    void Build(World& w) {
        SceneObject* host = w.CreateObject("GameManager");
        gm = host->AddComponent<GameManager>();
        gm->missionTitleText = w.CreateObject("missionTitleText")->AddComponent<Text>();
        gm->missionDescriptionText = w.CreateObject("missionDescriptionText")->AddComponent<Text>();
        // Each object gets a BoxCollider because Unlocked dereferences that component without a
        // null check.
        for (auto* field : {&gm->knockdoor, &gm->Carpet, &gm->TablePlace}) {
            SceneObject* o = w.CreateObject("Interactive");
            o->AddComponent<BoxCollider>();
            *field = o;
        }
        // The end-of-chain test builds the scene twice. Without this, markers would grow to ten
        // entries and markers[0] to markers[4] would still refer to the first scene.
        markers.clear();
        SceneObject* chain = w.CreateObject("MissionManager");
        mm = chain->AddComponent<MissionManager>();
        for (int i = 0; i < kMissionCount; ++i) {
            SceneObject* marker = w.CreateObject("Marker" + std::to_string(i));
            marker->SetActive(false);
            markers.push_back(marker);
            // Ids start at 100 so that an id can't be mistaken for an index: mission 2 has id 102.
            mm->missions.push_back(Mission{100 + i, Title(i), Description(i), marker, false});
        }
        SceneObject* hand = w.CreateObject("ArrowHand");
        hand->SetActive(false);
        mm->ArrowHand = hand;
        // The flag has to be set before Load. The second manager is created after the first, which
        // is the one expected to stay the Instance.
        if (duplicate)
            duplicate_mm = w.CreateObject("MissionManager2")->AddComponent<MissionManager>();
    }

    // Loads the dig scene and runs its first frame (the first-frame hooks).
    void Load() {
        // Log checks must match only lines of this load; a second load would otherwise pass on
        // lines written by the first.
        world.log().Clear();
        ASSERT_TRUE(world.LoadSceneNow(kDigScene));
        world.Step();
    }

    bool Unlocked(const Ref<SceneObject>& o) { return o->GetComponent<BoxCollider>()->enabled(); }
    // The fallback -99 is a value no test stores, so a missing key differs from 0 and from the
    // deliberate -4.
    int Stored() { return world.prefs().GetInt(keys::CurrentMissionIndex, -99); }
    // What a crash right now would leave: the index as the store's file holds it.
    int Durable() {
        PrefStore file(world.DataPath("prefs.sqlite"), nullptr);
        return file.GetInt(keys::CurrentMissionIndex, -99);
    }
    bool Logged(const std::string& line) { return world.log().Contains(line); }
    // The log keeps lines since the last clear, so the final check proves that mission i was
    // started at some point since then, while the others check the present state.
    void ExpectShowing(int i) {
        EXPECT_EQ(mm->currentMissionIndex, i);
        EXPECT_EQ(mm->GetCurrentMissionId(), 100 + i);
        EXPECT_EQ(gm->missionTitleText->text, Title(i));
        EXPECT_EQ(gm->missionDescriptionText->text, Description(i));
        EXPECT_TRUE(Logged(" Mission started: " + Title(i)));
    }

    // Members are destroyed in reverse order, so declaring dir before world closes the world
    // before its folder is removed. The world also needs dir.Options() while it is being
    // constructed.
    TempDir dir;
    World world{dir.Options()};
    GameManager* gm = nullptr;
    MissionManager* mm = nullptr;
    std::vector<Ref<SceneObject>> markers;
    bool duplicate = false;
    // Held as a Ref because the test compares it with nullptr after the object is destroyed, when
    // a raw pointer would dangle.
    Ref<MissionManager> duplicate_mm;
};

TEST_F(MissionManagerTest, FirstStartShowsMissionZeroAndLocksTheCell) {
    Load();
    EXPECT_EQ(MissionManager::Instance.get(), mm);
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(Durable(), 0) << "the reset index is flushed with the first frame";
    EXPECT_TRUE(Logged(" Loaded mission index: 0"));
    ExpectShowing(0);
    EXPECT_TRUE(markers[0]->activeSelf());
    EXPECT_TRUE(mm->ArrowHand->activeSelf());
    EXPECT_FALSE(Unlocked(gm->Carpet));
    EXPECT_FALSE(Unlocked(gm->TablePlace));
    EXPECT_FALSE(Unlocked(gm->knockdoor));
}

TEST_F(MissionManagerTest, CompletionsAdvanceStoreAndUnlockInTurn) {
    Load();
    SceneObject* arrow = world.CreateObject("activeArrow");
    mm->activeArrow = arrow;

    mm->CompleteMission();
    EXPECT_TRUE(mm->missions[0].isCompleted);
    EXPECT_TRUE(Logged(" Mission complete: " + Title(0)));
    EXPECT_FALSE(markers[0]->activeSelf());
    EXPECT_TRUE(markers[1]->activeSelf());
    EXPECT_TRUE(Unlocked(gm->Carpet));
    EXPECT_FALSE(Unlocked(gm->TablePlace));
    EXPECT_FALSE(Unlocked(gm->knockdoor));
    EXPECT_EQ(Stored(), 1);
    EXPECT_TRUE(world.prefs().FlushRequested());
    world.Step();  // durable at the end of the frame, before it is shown
    EXPECT_EQ(Durable(), 1);
    EXPECT_TRUE(Logged(" Mission progress saved: 1"));
    ExpectShowing(1);
    world.Step();
    EXPECT_EQ(mm->activeArrow, nullptr) << "the mission's arrow is destroyed";

    // Which objects each further completion opens (cumulative).
    struct Step {
        bool table, door;
    };
    // Entry i describes the state after completion i + 2, as the first completion was checked
    // above. The table opens with the second completion and the door with the fourth, when the
    // stored index becomes 4.
    const Step steps[] = {{true, false}, {true, false}, {true, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        mm->CompleteMission();
        EXPECT_EQ(Unlocked(gm->TablePlace), steps[i].table);
        EXPECT_EQ(Unlocked(gm->knockdoor), steps[i].door);
        EXPECT_EQ(Stored(), i + 2);
        ExpectShowing(i + 2);
    }
}

TEST_F(MissionManagerTest, EndOfTheChainAndTheNextLoad) {
    Load();
    // All five completions happen without a frame between them. The stored index reaches 5 while
    // currentMissionIndex stays at 4, so the two differ only at the end of the chain.
    for (int i = 0; i < kMissionCount; ++i) mm->CompleteMission();
    EXPECT_TRUE(Logged(" All missions completed!"));
    EXPECT_EQ(Stored(), kMissionCount);
    world.Step();
    EXPECT_EQ(Durable(), kMissionCount);
    EXPECT_EQ(mm->currentMissionIndex, kMissionCount - 1) << "the field keeps its value";
    EXPECT_FALSE(markers[kMissionCount - 1]->activeSelf());

    // The last mission is the first sale, which ends the tutorial for good.
    world.prefs().SetInt(keys::Firsttime, 1);
    Load();
    EXPECT_TRUE(Logged(" Loaded mission index: 5"));
    EXPECT_TRUE(Logged(" All missions were already completed!"));
    EXPECT_EQ(gm->missionDescriptionText->text,
              "Dig floor Get Treasure trade with Guard and escape jail");
    EXPECT_EQ(mm->GetCurrentMissionId(), -1);
    EXPECT_FALSE(mm->ArrowHand->activeSelf());
    EXPECT_TRUE(Unlocked(gm->Carpet) && Unlocked(gm->TablePlace) && Unlocked(gm->knockdoor));

    // Nothing is current: completing does nothing.
    world.log().Clear();
    mm->CompleteMission();
    EXPECT_TRUE(world.log().Lines().empty());
    EXPECT_EQ(Stored(), kMissionCount);
}

TEST_F(MissionManagerTest, EveryLoadBeforeTheFirstSaleRestartsAtZero) {
    // Firsttime is not set here, so the stored 3 must be discarded and not resumed.
    world.prefs().SetInt(keys::CurrentMissionIndex, 3);
    Load();
    EXPECT_EQ(Stored(), 0);
    ExpectShowing(0);
}

TEST_F(MissionManagerTest, LaterRunsShowTheStoredMissionWithoutMarkers) {
    world.prefs().SetInt(keys::Firsttime, 1);
    world.prefs().SetInt(keys::CurrentMissionIndex, 2);
    Load();
    EXPECT_TRUE(Logged(" Loaded mission index: 2"));
    ExpectShowing(2);
    EXPECT_FALSE(markers[2]->activeSelf());
    EXPECT_FALSE(mm->ArrowHand->activeSelf());
    EXPECT_TRUE(Unlocked(gm->Carpet) && Unlocked(gm->TablePlace) && Unlocked(gm->knockdoor));

    // Completing after the tutorial leaves the markers and colliders alone.
    gm->Carpet->GetComponent<BoxCollider>()->SetEnabled(false);
    // The Carpet collider was enabled after the load and has just been switched off by hand, so an
    // unlock made by this completion would show.
    mm->CompleteMission();
    EXPECT_FALSE(Unlocked(gm->Carpet));
    EXPECT_FALSE(markers[3]->activeSelf());
    ExpectShowing(3);
}

TEST_F(MissionManagerTest, FreshStoreAfterTheTutorialStartsFromMissionZero) {
    // Only Firsttime is stored. The missing index is a separate case from a stored 0 and has its
    // own log line.
    world.prefs().SetInt(keys::Firsttime, 1);
    Load();
    EXPECT_TRUE(Logged("Starting fresh, beginning from Mission 0"));
    EXPECT_TRUE(Logged(" Mission progress saved: 0"));
    EXPECT_EQ(Stored(), 0);
    ExpectShowing(0);
}

TEST_F(MissionManagerTest, NegativeStoredIndexActivatesNothing) {
    world.prefs().SetInt(keys::Firsttime, 1);
    // The value is expected to be reported unchanged, neither clamped to 0 nor reset, and to leave
    // no current mission: the id is -1 and the title stays empty.
    world.prefs().SetInt(keys::CurrentMissionIndex, -4);
    Load();
    EXPECT_TRUE(Logged(" Loaded mission index: -4"));
    EXPECT_EQ(mm->GetCurrentMissionId(), -1);
    EXPECT_EQ(gm->missionTitleText->text, "");
}

TEST_F(MissionManagerTest, ASecondManagerDestroysItsOwnObject) {
    duplicate = true;
    Load();
    EXPECT_EQ(MissionManager::Instance.get(), mm);
    EXPECT_EQ(duplicate_mm, nullptr);
    // A count of exactly one shows that the second manager didn't start the chain again before it
    // was destroyed.
    EXPECT_EQ(world.log().Count(" Mission started: " + Title(0)), 1);
}

}  // namespace
}  // namespace cb
