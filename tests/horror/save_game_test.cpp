// The horror kit's save file on a small level built in code: the game control with its save
// manager, a door held by a padlock, a key, a two-tile puzzle, a trigger zone and a lever,
// each with its ObjectSaveID. The level is a registered scene, so "continue" is the same scene
// loaded again with "LoadGame" 1, as the kit menu does it.
#include "horror/save_game_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "horror/game_controll.h"
#include "horror/puzzle.h"
#include "horror/save_file.h"
#include "horror/trigger_events.h"
#include "interaction/door.h"
#include "interaction/inventory.h"
#include "interaction/item.h"
#include "interaction/lock.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/pref_store.h"
#include "support/interaction_kit.h"
#include "support/other_copy.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
using testing_kit::StoryPointDouble;

// BuildLevel is registered under this name. Tests that expect the player to stay in the level
// compare the active scene's name with it.
constexpr const char kLevel[] = "SaveLevel";

// Reads in binary, so comparisons are byte for byte. A file that cannot be opened gives an empty
// string, the same as an empty file, so a test that must tell the two apart asks fs::exists.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The folder must already exist, because a failed open is not
// reported. The stream closes on return, so the text is on disk before the level loads.
void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Which objects the level holds.
struct LevelShape {
    bool objects = true;        // false: only the game control and its save manager
    bool duplicateKey = false;  // a second key with the same objectID
    bool shuffle = false;       // the puzzle shuffles its tiles before its first frame
    bool bareDoor = false;      // a door record on an object without its Door
};

// Owns a private data folder and the world that saves into it. A test calls Start(0) for a fresh
// level, changes it, saves, then calls Start(1) in the same world to check what came back. Each
// load runs BuildLevel again, which points the members at the new objects; the folder outlives
// both the loads and a new MakeWorld.
class SaveGame : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and the test's name keep test processes running side by side out of each
        // other's folders. The folder is emptied first, in case an earlier process with the same
        // ID left one behind.
        dir_ = fs::temp_directory_path() /
               ("cellbreak-save-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        MakeWorld();
    }
    void TearDown() override {
        // The world is destroyed while its data folder still exists; only then is the folder
        // deleted.
        world_.reset();
        fs::remove_all(dir_);
    }

    // Replaces the world but leaves the folder as it is, so a file written earlier is still there
    // for the next Start. The object pointers of the fixture point into the old world until Start
    // has run again. Passing false gives the world a real preference store in the folder instead
    // of one in memory.
    void MakeWorld(bool memory_prefs = true) {
        // The old world goes before the new one is constructed, so two worlds of this fixture
        // never have the same data folder open at once.
        world_.reset();
        WorldOptions options;
        options.dataDir = dir_.string();
        options.memoryPrefs = memory_prefs;
        world_ = std::make_unique<World>(options);
        World& w = *world_;
        // Leaving the level ends up here. The scene holds one plain object and goes no further, so
        // a test can look at the active scene right after the exit.
        w.RegisterScene("LoadScene", [](World& wd, Scene&) { wd.CreateObject("LoaderRoot"); }, 0.f);
        w.RegisterScene(kLevel, [this](World& wd, Scene&) { BuildLevel(wd); }, 0.f);
    }

    void BuildLevel(World& w) {
        SceneObject* host = w.CreateObject("GameControll");
        // The control comes before the save manager on the same object, because a manager that
        // finds no GameControll there warns, and many tests require a log without warnings.
        control = host->AddComponent<GameControll>();
        // Three lives mean "nothing restored" throughout the tests, whose save files hold 1 or 2.
        // It is also the upper end of the range that the out-of-range test expects, "0 to 3".
        control->lifeCount = 3;
        saver = host->AddComponent<SaveGameManager>();
        // Leaves the door, key, lock, puzzle and zone pointers as they were, so a test with this
        // shape must not use them.
        if (!shape.objects) return;

        door = testing_kit::MakeDoorLeaf(w, "Door");
        door->animationDoor->playAutomatically = false;
        // The leaf starts kinematic, so finding it free after a continue shows that loading the
        // open door released it.
        door->gameObject().AddComponent<Rigidbody>()->isKinematic = true;
        door->locked = true;
        door->keyID = 5;
        // One padlock holds the door: the count is 1 as built and 0 once Play has opened the lock.
        door->locksCount = 1;
        Tag(door->gameObject(), 4, ObjectType::door);

        // Both keys share item ID 5, which the door and the padlock ask for, and save ID 9, which
        // is what makes the second one a duplicate in the file.
        auto key_at = [&](const char* name, Vec3 at) {
            SceneObject* key = w.CreateObject(name);
            key->AddComponent<Item>()->itemID = 5;
            key->SetPosition(at);
            Tag(*key, 9, ObjectType::item);
            return key;
        };
        key = key_at("Key", {1.25f, 0, -3.5f});
        if (shape.duplicateKey) key2 = key_at("Key2", {7, 0, 7});

        SceneObject* padlock = w.CreateObject("Padlock");
        padlock->SetPosition({0.5f, 1, 0.1f});
        padlock->AddComponent<Rigidbody>()->isKinematic = true;
        lock = padlock->AddComponent<Lock>();
        lock->door = door;
        lock->needItem = 5;
        Tag(*padlock, 7, ObjectType::locks);

        SceneObject* board = w.CreateObject("Puzzle");
        board->SetPosition({3, 1, 0});
        puzzle = board->AddComponent<Puzzle>();
        for (int i = 0; i < 3; ++i) {
            SceneObject* cell = w.CreateObject("Cell" + std::to_string(i), board);
            // With the board at x = 3 the cells stand at x = 3, 3.25 and 3.5, the positions that
            // the hand-written puzzle records use.
            cell->SetLocalPosition({0.25f * static_cast<float>(i), 0, 0});
            auto* block = cell->AddComponent<PuzzleBlock>();
            block->puzzle = puzzle;
            block->ID = i;
            // The third entry is the empty cell, not a tile. It is saved like the other two, under
            // ID 22, but goes into emptyPuzzle rather than blocks.
            tiles.push_back(block);
            Tag(*cell, 20 + i, ObjectType::puzzle);
        }
        puzzle->blocks = {tiles[0], tiles[1]};
        puzzle->emptyPuzzle = tiles[2];
        puzzle->randomize = shape.shuffle;

        SceneObject* zone_host = w.CreateObject("Zone");
        zone = zone_host->AddComponent<TriggerEvents>();
        replays = zone_host->AddComponent<StoryPointDouble>();
        // The event is bound by method name to the double on the same object, whose response count
        // then shows how often loading replayed it.
        zone->OnSaveEvent.Bind(replays, "Response_Call");
        Tag(*zone_host, 12, ObjectType::triggerEvent);

        Tag(*w.CreateObject("Lever"), 30, ObjectType::switchable);
        if (shape.bareDoor) Tag(*w.CreateObject("Bare"), 40, ObjectType::door);
    }

    // The save IDs are 4 for the door, 9 for the keys, 7 for the padlock, 20 to 22 for the puzzle,
    // 12 for the zone, 30 for the lever and 40 for the bare door. The records written out in the
    // tests rely on these numbers, so changing one here means changing it there.
    static void Tag(SceneObject& o, int id, ObjectType type) {
        auto* tag = o.AddComponent<ObjectSaveID>();
        tag->objectID = id;
        tag->objectType = type;
    }

    // Loads the level, fresh (0) or continued (1), and runs its first frame.
    void Start(int load_game) {
        // BuildLevel appends to this list. Without the clear, a second load would wire the new
        // puzzle to tiles[0] to tiles[2] of the destroyed level.
        tiles.clear();
        key2 = nullptr;
        // Set before the scene loads, since this preference decides whether the level restores the
        // save file.
        world().prefs().SetInt(keys::LoadGame, load_game);
        // A failed ASSERT leaves only this helper, not the calling test; the first frame is then
        // skipped and the test goes on with whatever was built.
        ASSERT_TRUE(world().LoadSceneNow(kLevel));
        world().Step();
    }

    // The level as the player leaves it: the key used on the padlock (the key is used up),
    // the door opened from side B, two tiles swapped, the zone fired, a life lost.
    void Play() {
        // The order matters: a locked door refuses InteractDoor, so the padlock and the door are
        // unlocked before it is opened. The key pointer must not be used once Play has destroyed
        // the key.
        lock->UnlockLock();
        door->UnlockDoor();
        world().Destroy(key);
        // Argument 1 opens from side B, which gives state 2 and the clip "OpenB". The side is
        // therefore part of the saved state and not just "open".
        door->InteractDoor(1);
        ASSERT_EQ(door->state, 2);
        // IDs and positions are swapped together, because a puzzle record holds both. Tile 0 ends
        // with ID 1 at x = 3.25 and tile 1 with ID 0 at x = 3.
        std::swap(tiles[0]->ID, tiles[1]->ID);
        const Vec3 a = tiles[0]->gameObject().position();
        tiles[0]->gameObject().SetPosition(tiles[1]->gameObject().position());
        tiles[1]->gameObject().SetPosition(a);
        zone->activated = true;
        control->lifeCount = 2;
        world().Step();
    }

    // Matches the start of the text only, so a test can leave out a variable ending. A line of any
    // other level does not count, even with the same text.
    [[nodiscard]] bool Warned(std::string_view prefix) const {
        for (const LogLine& l : world_->log().Lines())
            if (l.level == LogLevel::Warning && l.text.starts_with(prefix)) return true;
        return false;
    }
    // Counts warnings and errors alike. Tests compare it with 0 or 1, so an extra complaint fails
    // them even if its text is not one they look for.
    [[nodiscard]] int Problems() const {
        int n = 0;
        for (const LogLine& l : world_->log().Lines()) n += l.level != LogLevel::Info;
        return n;
    }

    World& world() { return *world_; }
    fs::path SavePath() const { return dir_ / "save.xml"; }

    fs::path dir_;
    std::unique_ptr<World> world_;
    // BuildLevel reads this at each load, so a change takes effect at the next Start. Changing it
    // between two Start calls makes the continued level differ from the saved one.
    LevelShape shape;
    // These pointers are not owned: the objects belong to the world, and the pointers go stale at
    // the next scene load or MakeWorld. Values to compare across a continue must be copied first.
    GameControll* control = nullptr;
    SaveGameManager* saver = nullptr;
    Door* door = nullptr;
    SceneObject* key = nullptr;
    SceneObject* key2 = nullptr;
    Lock* lock = nullptr;
    Puzzle* puzzle = nullptr;
    std::vector<PuzzleBlock*> tiles;
    TriggerEvents* zone = nullptr;
    StoryPointDouble* replays = nullptr;
};

TEST_F(SaveGame, TheFileOfTheFixtureLevelIsExactlyTheCheckedInText) {
    Start(0);
    // The turn and the lowered lives make two records differ from the level as built, so the
    // expected text also covers changed values.
    key->SetEulerAngles({0, 90, 0});
    door->InteractDoor(0);  // refused: locked, nothing changes
    control->lifeCount = 2;
    ASSERT_TRUE(saver->WriteSave());
    EXPECT_EQ(ReadAll(SavePath()),
              ReadAll(fs::path(CELLBREAK_SOURCE_DIR) / "tests/horror/data/save_fixture.xml"));
    EXPECT_TRUE(world().log().Contains(SavePath().string()));
}

TEST_F(SaveGame, SaveLeavesForTheMenuWithTheSaveKept) {
    Start(0);
    saver->Save();
    // Save only asks for the scene change; the step carries it out. The preference names the menu
    // as the destination while the active scene is still the loading scene on the way there.
    world().Step();
    EXPECT_TRUE(fs::exists(SavePath()));
    EXPECT_EQ(world().prefs().GetInt(keys::HasSaveGame, 0), 1);
    EXPECT_EQ(world().prefs().GetString(keys::SceneName), "MainMenu");
    EXPECT_EQ(world().activeScene()->name(), "LoadScene");
}

// The full round trip: play, save through the menu exit, continue, then check each kind of object.
// Play changes the lives, door, key, padlock, tiles and zone, so a value that was not restored
// shows up as the built one.
TEST_F(SaveGame, EveryKindComesBackAsSaved) {
    Start(0);
    Play();
    // Copied now, because Start clears the tile list and builds new objects.
    const Vec3 tile0 = tiles[0]->gameObject().position();
    control->MainMenuExit(1);
    world().Step();
    ASSERT_EQ(world().activeScene()->name(), "LoadScene");

    Start(1);
    EXPECT_TRUE(world().log().Contains("GameLoaded!"));
    EXPECT_EQ(control->lifeCount, 2);
    EXPECT_EQ(world().FindAny("Key"), nullptr) << "the used-up key is removed on continue";
    EXPECT_FALSE(door->locked);
    EXPECT_EQ(door->state, 2);
    EXPECT_EQ(door->locksCount, 0);
    // The state number alone would not show which way the leaf swung. The history must hold
    // "OpenB" and not "OpenA", so the restore has played the clip of the saved side.
    const std::vector<std::string>& clips = door->animationDoor->playHistory();
    EXPECT_NE(std::find(clips.begin(), clips.end(), "OpenB"), clips.end());
    EXPECT_EQ(std::find(clips.begin(), clips.end(), "OpenA"), clips.end());
    EXPECT_FALSE(door->gameObject().GetComponent<Rigidbody>()->isKinematic) << "a free leaf";
    EXPECT_TRUE(lock->isOpen);
    EXPECT_FALSE(lock->gameObject().GetComponent<Rigidbody>()->isKinematic) << "it dropped";
    EXPECT_EQ(tiles[0]->ID, 1);
    EXPECT_EQ(tiles[1]->ID, 0);
    // The limit is on the squared distance: 1e-8 allows the tile to be 0.0001 off.
    EXPECT_LT((tiles[0]->gameObject().position() - tile0).SqrMagnitude(), 1e-8f);
    EXPECT_FALSE(puzzle->activated) << "the swapped tiles are not home";
    EXPECT_TRUE(zone->activated);
    EXPECT_EQ(replays->responses, 1) << "the fired zone replays its save event";
    EXPECT_EQ(world().FindAny("Lever")->GetComponent<ObjectSaveID>()->objectID, 30);
    EXPECT_EQ(Problems(), 0);
}

TEST_F(SaveGame, AMovedItemAndARotatedLockKeepTheirPose) {
    Start(0);
    // The last coordinate is small enough to be written with an exponent, as 1E-05, so this also
    // covers reading that form back from a real save.
    key->SetPosition({-2.5f, 0.75f, 1e-5f});
    key->SetEulerAngles({10, 200, 30});
    lock->gameObject().SetEulerAngles({0, 45, 0});
    // Taken from the object rather than from the numbers set above, so that any difference after
    // the load comes from saving and loading.
    const Vec3 euler = key->eulerAngles();
    ASSERT_TRUE(saver->WriteSave());
    Start(1);
    EXPECT_LT((key->position() - Vec3{-2.5f, 0.75f, 1e-5f}).SqrMagnitude(), 1e-10f);
    EXPECT_LT((key->eulerAngles() - euler).SqrMagnitude(), 1e-6f);
    EXPECT_NEAR(lock->gameObject().eulerAngles().y, 45, 1e-3);
    EXPECT_FALSE(lock->isOpen);
}

// A key in the hand is written where a drop would leave it: the hand is not there in the
// continued level. With nothing below to land on, it is written where the hand holds it, with
// a warning.
TEST_F(SaveGame, AHeldKeyIsWrittenLyingOnTheFloorBelowTheHand) {
    // The hand is at (2, 1.5, 1) and tilted by 20 degrees. Over the floor the key is written at y
    // = 0 with the tilt gone and its heading of 90 kept. The second record stops after "20"
    // without a closing quote, so further digits of the angle still match.
    const struct {
        const char* what;
        bool floor;
        const char* record;
    } cases[] = {
        {"over the floor", true, R"(<instance id="9" x="2" y="0" z="1" rx="0" ry="90" rz="0" />)"},
        {"over nothing", false, R"(<instance id="9" x="2" y="1.5" z="1" rx="20)"},  // as the hand holds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case: the floor of the first must not be there for the second, and
        // the log must start empty for the warning check.
        MakeWorld();
        Start(0);
        World& w = world();
        if (c.floor) {
            SceneObject* floor = w.CreateObject("Floor");
            // The box is 1 high and centred at -0.5, so its top is at y = 0, the height expected
            // in the record.
            floor->SetPosition({0, -0.5f, 0});
            floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
        }
        SceneObject* player = w.CreateObject("Player");
        SceneObject* anchor = w.CreateObject("Hand", player);
        anchor->SetPosition({2, 1.5f, 1});
        anchor->SetEulerAngles({20, 90, 0});
        auto* db = player->AddComponent<ItemsDatabase>();
        db->Items = {Database{"Key", 5, {}, 0}};
        auto* hand = player->AddComponent<Inventory>();
        hand->handsPos = {anchor};
        hand->database = db;
        hand->AddItem(5, *key);
        ASSERT_TRUE(saver->WriteSave());
        const std::string text = ReadAll(SavePath());
        EXPECT_NE(text.find(c.record), std::string::npos) << text;
        // Compared with the case instead of just expected, so the warning must also be absent when
        // there is a floor.
        EXPECT_EQ(Warned("ObjectSaveID \"Key\": nothing solid below the held item; it is saved where the "
                         "hand holds it"),
                  !c.floor);
        EXPECT_EQ(key->parent(), anchor) << "saving leaves it in the hand";
    }
}

TEST_F(SaveGame, TheEmptyLevelWritesOnlyTheLives) {
    shape.objects = false;
    Start(0);
    ASSERT_TRUE(saver->WriteSave());
    EXPECT_EQ(ReadAll(SavePath()), "<gen>\n  <lifes>3</lifes>\n</gen>\n");
    Start(1);
    EXPECT_TRUE(world().log().Contains("GameLoaded!"));
}

TEST_F(SaveGame, ObjectsWithTheSameIdBothTakeTheFirstRecord) {
    shape.duplicateKey = true;
    Start(0);
    // The key is moved away from where it is built, so finding it at (1, 0, 1) after the load can
    // only come from its record. The second key stays at (7, 0, 7), and its own record is written
    // but not used.
    key->SetPosition({1, 0, 1});
    ASSERT_TRUE(saver->WriteSave());
    const std::string text = ReadAll(SavePath());
    EXPECT_NE(text.find("<instance id=\"9\" x=\"1\" y=\"0\" z=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("<instance id=\"9\" x=\"7\" y=\"0\" z=\"7\""), std::string::npos) << text;
    Start(1);
    EXPECT_LT((key->position() - Vec3{1, 0, 1}).SqrMagnitude(), 1e-10f);
    EXPECT_LT((key2->position() - Vec3{1, 0, 1}).SqrMagnitude(), 1e-10f);
}

TEST_F(SaveGame, AShufflingPuzzleContinuesWithItsSavedTiles) {
    Start(0);
    Play();  // two tiles swapped: not solved
    // Copies of the IDs and positions, since the tile pointers are replaced by the next Start.
    std::vector<int> ids;
    std::vector<Vec3> at;
    for (const PuzzleBlock* t : tiles) {
        ids.push_back(t->ID);
        at.push_back(t->gameObject().position());
    }
    ASSERT_TRUE(saver->WriteSave());
    shape.shuffle = true;  // the saved layout must not be shuffled away before the first frame
    Start(1);
    for (size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->ID, ids[i]);
        EXPECT_LT((tiles[i]->gameObject().position() - at[i]).SqrMagnitude(), 1e-8f);
    }
}

// Both directions are covered: saving leaves the record out, and loading then finds no record for
// ID 40. Unlike the used-up key, which is removed for having no record, this object has to stay.
TEST_F(SaveGame, ARecordWhoseObjectLacksItsBehaviourIsSkippedWithAWarning) {
    shape.bareDoor = true;
    Start(0);
    ASSERT_TRUE(saver->WriteSave());
    EXPECT_TRUE(world().log().Contains(
        LogLevel::Warning, "ObjectSaveID \"Bare\": a door record needs its behaviour on the object; it is not saved"));
    EXPECT_EQ(ReadAll(SavePath()).find("id=\"40\""), std::string::npos);
    Start(1);
    EXPECT_TRUE(world().log().Contains(
        LogLevel::Warning, "ObjectSaveID \"Bare\": a door record needs its behaviour on the object; it stays as built"));
    EXPECT_NE(world().FindAny("Bare"), nullptr) << "not destroyed for lacking a record";
    EXPECT_TRUE(world().log().Contains("GameLoaded!"));
}

TEST_F(SaveGame, AManagerWithoutTheGameControllWarnsAndStillWrites) {
    Start(0);
    SceneObject* apart = world().CreateObject("Apart");
    // A second manager in the same level, writing to the same save file. Its warning is expected
    // at once, without a step. Having no control to ask, it writes 0 lives instead of the level's
    // 3.
    auto* lone = apart->AddComponent<SaveGameManager>();
    EXPECT_TRUE(world().log().Contains(
        LogLevel::Warning,
        "SaveGameManager \"Apart\": no GameControll on its object; the lives are saved as 0 and Save stays in the level"));
    lone->Save();
    world().Step();
    EXPECT_NE(ReadAll(SavePath()).find("<lifes>0</lifes>"), std::string::npos);
    EXPECT_EQ(world().activeScene()->name(), kLevel);
}

TEST(SaveGameParts, AnObjectSaveIdInALevelWithoutASaveManagerWarns) {
    World w;
    auto* id = w.CreateObject("Crate")->AddComponent<ObjectSaveID>();
    EXPECT_TRUE(w.log().Contains(LogLevel::Warning,
                                 "ObjectSaveID \"Crate\": no SaveGameManager in the level; it is not saved"));
    EXPECT_FALSE(id->saveManager);
    w.Destroy(id->object());
    w.Step();  // its removal finds no list to leave
}

// A continue without a file is silent and gives the level as built. Only the direct Load call at
// the end reports the missing file, so the message is checked both before and after it.
TEST_F(SaveGame, ContinueWithoutAFileStartsFresh) {
    Start(1);
    EXPECT_FALSE(world().log().Contains("GameLoaded!"));
    EXPECT_FALSE(world().log().Contains("Save file not found!"));
    EXPECT_EQ(Problems(), 0);
    EXPECT_EQ(control->lifeCount, 3);
    EXPECT_NE(world().FindAny("Key"), nullptr);
    saver->Load();
    EXPECT_TRUE(world().log().Contains("Save file not found!"));
}

TEST_F(SaveGame, ANewGameLeavesTheFileUntouched) {
    // One life instead of three: if a new game read the file, the count would show it.
    WriteAll(SavePath(), "<gen><lifes>1</lifes></gen>");
    Start(0);
    EXPECT_EQ(control->lifeCount, 3);
    EXPECT_EQ(ReadAll(SavePath()), "<gen><lifes>1</lifes></gen>");
}

TEST_F(SaveGame, AFileThatCannotBeUsedIsMovedAsideAndNothingIsRestored) {
    // Each is a whole file; the good records before the bad point must not be applied.
    const std::string good_door = R"(<instance id="4" locked="false" state="2" locks="0" />)";
    // The door record that precedes most of the faults is valid and would leave the door open in
    // state 2. Finding it locked in state 0 shows that the whole file is checked before anything
    // is applied. Instances count from 1, so the faulty one after the door is "instance 2".
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"not XML", "<gen><instance id=\"4\"", "it does not parse"},
        {"empty", "", "it does not parse"},
        {"another root", "<save><lifes>2</lifes></save>", "its root element is not \"gen\""},
        {"no lifes", "<gen>" + good_door + "</gen>", "it has no \"lifes\""},
        {"lifes not a number", "<gen>" + good_door + "<lifes>two</lifes></gen>",
         "its \"lifes\" does not read"},
        {"instance without id", "<gen>" + good_door + "<instance x=\"1\" /><lifes>2</lifes></gen>",
         "its instance 2 has no \"id\""},
        {"id not a number", "<gen>" + good_door + "<instance id=\"9a\" /><lifes>2</lifes></gen>",
         "its instance 2 has an \"id\" that does not read"},
        {"a value that does not read",
         "<gen>" + good_door +
             R"(<instance id="9" x="1" y="zero" z="1" rx="0" ry="0" rz="0" /><lifes>2</lifes></gen>)",
         "the record of id 9 has \"y\" = \"zero\", which does not read"},
        {"a value missing",
         "<gen>" + good_door + R"(<instance id="12" /><lifes>2</lifes></gen>)",
         "the record of id 12 has no \"state\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeWorld();
        // Emptying the folder frees the name "save.xml.corrupt-1" for each case; otherwise the
        // second bad file would be moved to "corrupt-2".
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WriteAll(SavePath(), c.text);
        Start(1);
        const std::string prefix =
            "SaveGameManager: \"" + SavePath().string() + "\" is not a usable save file (" + c.reason;
        EXPECT_TRUE(Warned(prefix)) << (world().log().Lines().empty() ? "" : world().log().Lines().back().text);
        EXPECT_EQ(Problems(), 1);
        EXPECT_FALSE(world().log().Contains("GameLoaded!"));
        EXPECT_FALSE(fs::exists(SavePath()));
        EXPECT_EQ(ReadAll(dir_ / "save.xml.corrupt-1"), c.text);
        EXPECT_EQ(control->lifeCount, 3);
        EXPECT_EQ(door->state, 0) << "nothing half-restored";
        EXPECT_TRUE(door->locked);
        EXPECT_NE(world().FindAny("Key"), nullptr);
    }
}

// A value that reads but cannot be true of the level refuses only its record: a warning names
// it, that object (the lives, a whole puzzle) stays as built, and the rest of the file is kept.
TEST_F(SaveGame, ARecordOutOfRangeIsRefusedAloneAndTheRestIsKept) {
    // Every record differs from the level as built, so each one restored or refused shows.
    const std::string base = R"(<gen>
  <instance id="4" locked="false" state="1" locks="0" />
  <instance id="9" x="1.25" y="2" z="-3.5" rx="0" ry="90" rz="0" />
  <instance id="7" x="0.5" y="1" z="0.1" rx="0" ry="0" rz="0" lockState="false" />
  <instance id="20" x="3.25" y="1" z="0" puzzleID="1" />
  <instance id="21" x="3" y="1" z="0" puzzleID="0" />
  <instance id="22" x="3.5" y="1" z="0" puzzleID="2" />
  <instance id="12" state="true" />
  <instance id="30" />
  <lifes>2</lifes>
</gen>)";
    // Each of these is true while its object is as built. They can tell because the base text
    // differs from the level: 2 lives against 3, the key at y = 2 against 0, the door open against
    // locked, and tile IDs 1 and 0 against 0 and 1.
    auto lives_kept = [&] { return control->lifeCount == 3; };
    auto key_kept = [&] { return world().FindAny("Key")->position().y == 0.f; };
    auto door_kept = [&] { return door->locked && door->state == 0; };
    auto puzzle_kept = [&] { return tiles[0]->ID == 0 && tiles[1]->ID == 1; };
    // Each case replaces one piece of the base text. The coordinates separate two checks: 3.4e38
    // still fits a float and is refused as outside the level, while 1e39 does not fit and is
    // refused as not finite. Text that is no number at all, such as "zero" in the test above,
    // condemns the whole file instead.
    struct Case {
        const char* what;
        std::string from, to;
        std::string warning;  // empty: none
        std::function<bool()> kept;
    } cases[] = {
        {"all in range", "", "", "", nullptr},
        {"negative lives", "<lifes>2<", "<lifes>-5<",
         "the \"lifes\" record holds -5, outside 0 to 3; the level keeps its own lives", lives_kept},
        {"absurd lives", "<lifes>2<", "<lifes>2147483647<",
         "the \"lifes\" record holds 2147483647, outside 0 to 3", lives_kept},
        {"a position past the level", "x=\"1.25\"", "x=\"3.4e38\"",
         "the record of id 9 has \"x\" = \"3.4e38\", outside the level; that object stays as the level built it",
         key_kept},
        {"a position past a float", "y=\"2\"", "y=\"1e39\"",
         "the record of id 9 has \"y\" = \"1e39\", not a finite number", key_kept},
        {"a position not finite", "z=\"-3.5\"", "z=\"nan\"",
         "the record of id 9 has \"z\" = \"nan\", not a finite number", key_kept},
        {"a rotation not finite", "ry=\"90\"", "ry=\"-inf\"",
         "the record of id 9 has \"ry\" = \"-inf\", not a finite number", key_kept},
        {"a door state out of range", "state=\"1\"", "state=\"3\"",
         "the record of id 4 has \"state\" = \"3\", outside 0 to 2", door_kept},
        {"a negative lock count", "locks=\"0\"", "locks=\"-1\"",
         "the record of id 4 has \"locks\" = \"-1\", outside 0 to 2147483647", door_kept},
        {"two tiles on one cell", "z=\"0\" puzzleID=\"0\"", "z=\"0\" puzzleID=\"1\"",
         "the records of ids 20 and 21 put two tiles of one puzzle on cell 1; that puzzle's tiles "
         "stay as the level built them",
         puzzle_kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = base;
        if (!c.from.empty()) {
            // Only the first match is replaced, so the piece has to be long enough to hit the
            // intended record. The assertion stops a case whose piece no longer occurs in the base
            // text from passing unchanged.
            const size_t at = text.find(c.from);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, c.from.size(), c.to);
        }
        MakeWorld();
        WriteAll(SavePath(), text);
        Start(1);
        EXPECT_TRUE(world().log().Contains("GameLoaded!"));
        EXPECT_EQ(ReadAll(SavePath()), text) << "the file is kept where it is";
        EXPECT_EQ(Problems(), c.warning.empty() ? 0 : 1);
        if (!c.warning.empty()) {
            EXPECT_TRUE(Warned("SaveGameManager: \"" + SavePath().string() + "\": " + c.warning))
                << world().log().Lines().back().text;
            EXPECT_TRUE(c.kept()) << "the refused record's object stays as built";
        }
        // Everything else comes back from the file.
        EXPECT_TRUE(zone->activated);
        // These four compare in both directions: an object is as built exactly when the warning is
        // about it. A refusal that spread to another record fails here, and so does one that was
        // reported but applied anyway.
        EXPECT_EQ(lives_kept(), c.warning.find("lifes") != std::string::npos);
        EXPECT_EQ(key_kept(), c.kept && c.warning.find("id 9 ") != std::string::npos);
        EXPECT_EQ(door_kept(), c.kept && c.warning.find("id 4 ") != std::string::npos);
        EXPECT_EQ(puzzle_kept(), c.kept && c.warning.find("tiles") != std::string::npos);
    }
}

// A link in the save's place is neither read nor replaced: the file it points at stays as it
// is, and the level starts fresh with a warning.
TEST_F(SaveGame, ALinkInTheSavesPlaceIsNotFollowed) {
    const fs::path elsewhere = dir_ / "elsewhere.xml";
    // The target is a valid save with one life, so following the link would show as a count of 1.
    WriteAll(elsewhere, "<gen><lifes>1</lifes></gen>");
    fs::create_symlink(elsewhere, SavePath());
    Start(1);
    EXPECT_TRUE(Warned("SaveGameManager: \"" + SavePath().string() + "\" is a link (not followed)"));
    EXPECT_EQ(control->lifeCount, 3);
    EXPECT_TRUE(fs::is_symlink(SavePath())) << "not moved aside either";
    EXPECT_FALSE(saver->WriteSave());
    EXPECT_TRUE(fs::is_symlink(SavePath()));
    EXPECT_EQ(ReadAll(elsewhere), "<gen><lifes>1</lifes></gen>");
}

TEST_F(SaveGame, AFileFarTooLargeForASaveIsMovedAsideUnread) {
    WriteAll(SavePath(), "<gen>");
    // 17 shifted left by 20 is 17,825,792 bytes, or 17 MiB. The file still starts with "<gen>", so
    // the expected reason has to come from its size and not from a failed parse.
    fs::resize_file(SavePath(), std::uintmax_t{17} << 20);  // sparse: nothing is written
    Start(1);
    EXPECT_TRUE(Warned("SaveGameManager: \"" + SavePath().string() +
                       "\" is not a usable save file (it is too large for a save file)"));
    EXPECT_FALSE(fs::exists(SavePath()));
    EXPECT_TRUE(fs::exists(dir_ / "save.xml.corrupt-1"));
    EXPECT_EQ(control->lifeCount, 3);
}

TEST_F(SaveGame, ASecondBadFileTakesTheNextFreeName) {
    // The earlier file takes number 1, so the new one must go to number 2 and leave the older
    // contents alone.
    WriteAll(dir_ / "save.xml.corrupt-1", "older");
    WriteAll(SavePath(), "junk");
    Start(1);
    EXPECT_EQ(ReadAll(dir_ / "save.xml.corrupt-1"), "older");
    EXPECT_EQ(ReadAll(dir_ / "save.xml.corrupt-2"), "junk");
}

// A run whose store is never written (here: another copy of the game has the data folder)
// cannot keep "HasSaveGame": it writes no save either, which would only replace the save the
// other copy's store points at. Nor does it touch the folder's other files: a save it cannot
// use stays where it is, and so does the other copy's temporary file.
TEST_F(SaveGame, ARunThatCannotKeepItsProgressWritesNoSave) {
    // Has to hold the folder before the world with the real store is made below, as that is what
    // makes its preferences read-only.
    testsupport::OtherCopy other(dir_.string());
    ASSERT_TRUE(other.held());
    // A file of this form is removed in a run that may write, as a later test shows. Its survival
    // here is therefore down to the read-only run.
    const fs::path stale = dir_ / ("save.xml.tmp." + std::to_string(INT_MAX) + ".0");
    for (int load_game : {0, 1}) {
        SCOPED_TRACE(load_game ? "a continued game" : "a new game");
        WriteAll(SavePath(), "previous");
        WriteAll(stale, "<gen><instance id=");
        MakeWorld(false);
        EXPECT_TRUE(world().prefs().readOnly());
        Start(load_game);
        saver->Save();
        world().Step();
        EXPECT_EQ(ReadAll(SavePath()), "previous");
        EXPECT_EQ(ReadAll(stale), "<gen><instance id=");
        EXPECT_FALSE(fs::exists(dir_ / "save.xml.corrupt-1"));
        EXPECT_TRUE(world().log().Contains(LogLevel::Error, "SaveGameManager: progress is not saved in this run; \"" +
                                                                SavePath().string() + "\" is left as it is"));
        bool left = false;
        // The reason in the middle of the line is left open; only the start and the ending, which
        // says the file was left where it is, are fixed.
        for (const LogLine& line : world().log().Lines())
            left |= line.text.starts_with("SaveGameManager: \"" + SavePath().string() + "\" is not a usable save file (") &&
                    line.text.ends_with("); left as it is, since this run saves nothing, and the level starts fresh");
        EXPECT_EQ(left, load_game == 1) << "only a continued game reads the file";
        EXPECT_EQ(world().activeScene()->name(), kLevel) << "the player stays in the level";
    }
    world_.reset();
    EXPECT_TRUE(other.End());
}

TEST_F(SaveGame, AFailedWriteKeepsThePreviousFileAndTheLevel) {
    for (FileWriteStep step :
         {FileWriteStep::Open, FileWriteStep::Write, FileWriteStep::Sync, FileWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        MakeWorld();
        WriteAll(SavePath(), "previous");
        Start(0);
        // Reset to 0 so that the check at the end would notice a failed save that still marked the
        // game as having one.
        world().prefs().SetInt(keys::HasSaveGame, 0);
        // Set after the level has started, so the failure meets the save itself. Each pass stops
        // the write at a different step, from opening the file to the final rename.
        world().device().simulatedWriteFailure = step;
        saver->Save();
        world().Step();
        EXPECT_EQ(ReadAll(SavePath()), "previous");
        // The one entry is the previous save. The preferences are kept in memory, so they add no
        // file of their own to the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
            << "no temporary file is left";
        ASSERT_EQ(Problems(), 1);
        EXPECT_TRUE(world().log().Lines().back().text.starts_with(
            "SaveGameManager: cannot write \"" + SavePath().string() + "\" ("));
        EXPECT_EQ(world().activeScene()->name(), kLevel) << "the player stays in the level";
        EXPECT_EQ(world().prefs().GetInt(keys::HasSaveGame, 0), 0);
    }
}

TEST_F(SaveGame, AFolderThatCannotHoldTheFileLogsAnError) {
    // A folder where the save file goes cannot be replaced by it, whoever runs the test.
    fs::create_directories(dir_ / "data" / "save.xml");
    // With a file inside, the folder is not empty and cannot be swapped for a file by a rename.
    // Its contents are checked at the end, so clearing it to make room would fail the test too.
    WriteAll(dir_ / "data" / "save.xml" / "plain", "x");
    WorldOptions options;
    options.dataDir = (dir_ / "data").string();
    options.memoryPrefs = true;
    // Here the new world is constructed before the assignment destroys the old one; the two use
    // different data folders, so they do not meet.
    world_ = std::make_unique<World>(options);
    world().RegisterScene(kLevel, [this](World& wd, Scene&) { BuildLevel(wd); }, 0.f);
    Start(0);
    EXPECT_FALSE(saver->WriteSave());
    ASSERT_FALSE(world().log().Lines().empty());
    EXPECT_EQ(world().log().Lines().back().level, LogLevel::Error);
    EXPECT_TRUE(world().log().Lines().back().text.starts_with("SaveGameManager: cannot write \""));
    EXPECT_EQ(ReadAll(dir_ / "data" / "save.xml" / "plain"), "x");
}

// A continued game sweeps while loading, even if there is no save to load. A new game does not
// touch the leftover until it writes its own save.
TEST_F(SaveGame, TemporaryFilesOfSavesCutShortAreRemovedOnTheNextWriteOrLoad) {
    // A crash between the write and the rename left this behind; the writer is gone.
    const fs::path stale = dir_ / ("save.xml.tmp." + std::to_string(INT_MAX) + ".0");
    const fs::path other = dir_ / "save.xml.tmp.notes";  // not the pattern: kept
    const struct {
        const char* what;
        int loadGame;        // how the level starts
        bool writes;         // then the save is written
        bool haveSave;       // a save file is there before the level starts
        bool removedAtStart; // the start already removed it (a continued game's load)
    } cases[] = {
        {"a continued game", 1, false, true, true},
        {"a continued game without a save file", 1, false, false, true},
        {"a new game, then a save", 0, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeWorld();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.haveSave) WriteAll(SavePath(), "<gen><lifes>2</lifes></gen>");
        WriteAll(stale, "<gen><instance id=");
        WriteAll(other, "mine");
        Start(c.loadGame);
        // Checks when the file went, not only that it did: after a new game's start it must still
        // be there, and the write below removes it.
        EXPECT_EQ(!fs::exists(stale), c.removedAtStart);
        if (c.writes) {
            ASSERT_TRUE(saver->WriteSave());
        }
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(world().log().Contains("SaveGameManager: removed \"" + stale.string() +
                                           "\", left by a save that was cut short"));
        EXPECT_EQ(ReadAll(other), "mine");
        EXPECT_EQ(control->lifeCount, c.haveSave ? 2 : 3);
        EXPECT_EQ(Problems(), 0);
    }
    // Asking for the load by hand sweeps too, with or without a save file.
    WriteAll(stale, "x");
    fs::remove(SavePath());
    saver->Load();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(world().log().Contains("Save file not found!"));
}

// --- the number forms ---------------------------------------------------------------------------

TEST(SaveFileNumbers, FloatsTakeSevenDigitsOrNineWhereSevenDoNotReadBack) {
    // Seven digits are tried first. 1.0000001f would become "1", which reads back as a different
    // float, so it gets nine. The digit count also decides the form: 1.5e7 needs seven and takes
    // an exponent, while 12345678 needs nine and stays plain. On the small side 0.0001 is plain
    // and 0.00001 takes an exponent.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {3.f, "3"},          {1.25f, "1.25"},         {-3.5f, "-3.5"},     {0.f, "0"},
        {-0.f, "-0"},        {0.1f, "0.1"},           {90.f, "90"},        {1e-5f, "1E-05"},
        {1.5e7f, "1.5E+07"}, {0.0001f, "0.0001"},     {1234567.f, "1234567"},
        {12345678.f, "12345678"},                     {1.0000001f, "1.00000012"},
        {1.f / 3.f, "0.333333343"},                   {359.99f, "359.99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSaveFloat(c.value), c.text) << c.text;
        const auto back = ParseSaveFloat(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        // An exact comparison, since the text must give back the same float. Zero and minus zero
        // compare equal, so the sign of -0 is covered only by the text check above.
        EXPECT_EQ(*back, c.value) << c.text;
    }
}

TEST(SaveFileNumbers, ReadersTakePlainAndExponentFormsAndBooleansInAnyCase) {
    EXPECT_EQ(ParseSaveFloat("1.5e+07"), 1.5e7f);
    EXPECT_EQ(ParseSaveFloat("2E-3"), 0.002f);
    EXPECT_EQ(ParseSaveFloat(" 4 "), 4.f);
    // The whole text must be one finite number: a decimal comma, trailing letters, an infinity and
    // a value too large for a float are all refused. Blanks around a number are accepted, as the
    // line above shows.
    for (const char* bad : {"", "1,5", "abc", "1.5x", "nan", "inf", "1e999"})
        EXPECT_FALSE(ParseSaveFloat(bad).has_value()) << bad;
    EXPECT_EQ(ParseSaveInt("-12"), -12);
    // Integers are stricter than floats: no fraction, plus sign or hexadecimal form, and
    // 99999999999 is refused because it does not fit 32 bits.
    for (const char* bad : {"", "1.0", "+3", "0x10", "99999999999", "2 3"})
        EXPECT_FALSE(ParseSaveInt(bad).has_value()) << bad;
    EXPECT_EQ(ParseSaveBool("TRUE"), true);
    EXPECT_EQ(ParseSaveBool("False"), false);
    for (const char* bad : {"", "1", "yes", "truex"}) EXPECT_FALSE(ParseSaveBool(bad).has_value()) << bad;
}

TEST(SaveFileText, ALockWritesItsStateAfterTheRotation) {
    // Built directly, without a world, so only the writer is under test. Fields left at their
    // defaults are still written, as zeros; the second argument of WriteSaveText becomes the
    // lives.
    SaveEntry lock{7, ObjectType::locks, {}};
    lock.values.open = true;
    EXPECT_EQ(WriteSaveText({&lock, 1}, 1),
              "<gen>\n"
              "  <instance id=\"7\" x=\"0\" y=\"0\" z=\"0\" rx=\"0\" ry=\"0\" rz=\"0\" lockState=\"true\" />\n"
              "  <lifes>1</lifes>\n"
              "</gen>\n");
}

}  // namespace
}  // namespace cb
