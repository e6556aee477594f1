// Progress survives the process being killed at any moment. A child plays a scene and keeps
// saving; after each save has returned it tells the parent, which kills it (SIGKILL, no
// destructor runs) a random moment later: right after that save, during the frames that
// follow or in the middle of the next one. Each kill is a fresh child and a fresh moment; the
// file it leaves must open and hold everything saved before the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/scenario.h"
#include "content/content.h"
#include "horror/game_controll.h"
#include "horror/save_file.h"
#include "horror/save_game_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 100;

std::string KeyOf(int round) { return "CrashRound_" + std::to_string(round); }
std::string ValueOf(int round) { return "saved in round " + std::to_string(round); }

// The child's side: makes a world on `dir`, loads `scene`, then plays rounds of a few frames,
// each ended by `save(round)`; after a save that returned true it writes the round's number to
// `out`. It never returns: the parent kills it (or it exits 3 when it cannot play).
template <class Save>
[[noreturn]] void PlayAndSave(const std::string& dir, const char* scene, int out, uint64_t seed,
                              Save save) {
    WorldOptions options;
    options.dataDir = dir;
    options.seed = seed;
    auto* world = new World(options);  // never destroyed: the kill is the only way out
    RegisterContent(*world);
    std::ostringstream sink;
    ScenarioRunner runner(*world, sink);
    if (runner.RunLine(std::string("load ") + scene).exitCode != 0) _exit(3);
    std::mt19937 rng(static_cast<uint32_t>(seed));
    for (int round = 1;; ++round) {
        // A few frames of play, walking and looking about, between saves.
        world->input().SetAxis("Horizontal", static_cast<float>(rng() % 3) - 1.f);
        world->input().SetAxis("Vertical", static_cast<float>(rng() % 3) - 1.f);
        world->input().SetAxis("Mouse X", static_cast<float>(rng() % 5) - 2.f);
        runner.Frames(1 + static_cast<int>(rng() % 3));
        if (!save(*world, round)) {
            for (const LogLine& line : world->log().Lines())
                if (line.level != LogLevel::Info) std::fprintf(stderr, "%s\n", line.text.c_str());
            _exit(4);
        }
        if (write(out, &round, sizeof round) != sizeof round) _exit(5);
    }
}

// The kit level with a save manager beside its game control, as a level that saves has it, and
// the level's first objects tagged as items, so the file holds a record a line for each.
SaveGameManager* SaveLevel(World& w) {
    GameControll* control = w.FindObjectOfType<GameControll>();
    if (!control) return nullptr;
    auto* manager = control->gameObject().GetComponent<SaveGameManager>();
    if (!manager) manager = control->gameObject().AddComponent<SaveGameManager>();
    int id = 0;
    for (SceneObject* o : w.objects()) {
        if (!o || o->destroyed() || id == 40) continue;
        auto* tag = o->AddComponent<ObjectSaveID>();
        tag->objectID = ++id;
        tag->objectType = ObjectType::item;
    }
    return manager->gameControll ? manager : nullptr;
}

// Starts a child on `play`, waits for a random number of its saves, lets a random moment pass
// and kills it. Returns the last round the child reported saved (0 if it died first).
template <class Play>
int KillAtRandom(std::mt19937& rng, Play play) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const int rounds = 1 + static_cast<int>(rng() % 8);
    const auto delay = std::chrono::microseconds(rng() % 4000);
    const uint64_t seed = rng();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        play(fds[1], seed);
    }
    close(fds[1]);
    int last = 0, got = 0;
    while (last < rounds && read(fds[0], &got, sizeof got) == sizeof got) last = got;
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    // Saves reported after the moment was chosen count too: they returned before the kill.
    while (read(fds[0], &got, sizeof got) == sizeof got) last = got;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        // It stopped by itself: 3 the scene did not load, 4 a save failed, 5 the pipe broke.
        ADD_FAILURE() << "the child ended with status " << status << " (exit "
                      << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
        return -1;
    }
    return last;
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("cellbreak-crash-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Nothing was found damaged and moved aside.
    [[nodiscard]] bool NothingMovedAside() const {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().find(".corrupt") != std::string::npos) return false;
        return true;
    }

    fs::path dir_;
};

// The progress store: each round writes a key of its own and a running count, then flushes.
TEST_F(CrashSafety, EveryFlushedValueOfTheDigSceneSurvivesAKill) {
    std::mt19937 rng(20261224);
    int intact = 0, rounds_checked = 0;
    for (int kill_no = 0; kill_no < kKills; ++kill_no) {
        const int last = KillAtRandom(rng, [&](int out, uint64_t seed) {
            PlayAndSave(dir_.string(), "GamePlayPrionDig", out, seed, [](World& w, int round) {
                w.prefs().SetString(KeyOf(round), ValueOf(round));
                w.prefs().SetInt("CrashRounds", round);
                return w.prefs().Flush();
            });
        });
        ASSERT_GE(last, 0) << "kill " << kill_no << ": the child ended before the kill";
        // The next child goes on in the same store: every earlier kill's rounds stay in it.
        Log log;
        bool whole = true;
        {
            PrefStore store((dir_ / "prefs.sqlite").string(), &log);
            const int reached = store.GetInt("CrashRounds", 0);
            whole = reached >= last && log.Lines().empty();
            for (int round = 1; whole && round <= last; ++round)
                whole = store.GetString(KeyOf(round)) == ValueOf(round);
            rounds_checked += last;
            // Start the next child's count again, so its rounds are checked from 1.
            for (int round = 1; round <= reached + 1; ++round) store.DeleteKey(KeyOf(round));
            store.DeleteKey("CrashRounds");
            whole = store.Flush() && whole;
        }
        whole = whole && NothingMovedAside();
        intact += whole;
        EXPECT_TRUE(whole) << "kill " << kill_no << " after round " << last << " lost progress";
    }
    std::cout << "[ crash    ] progress store intact after " << intact << " of " << kKills
              << " kills (" << rounds_checked << " flushed rounds checked)\n";
    EXPECT_EQ(intact, kKills);
}

// The horror kit's save file: each round writes "save.xml" with its round as the lives. A kill
// during a write leaves the old file or the new one, whole.
TEST_F(CrashSafety, TheHorrorSaveFileIsOldOrNewAfterAKillDuringItsWrite) {
    std::mt19937 rng(20261225);
    int intact = 0, inside_a_write = 0;
    const fs::path save = dir_ / SaveGameManager::kFileName;
    for (int kill_no = 0; kill_no < kKills; ++kill_no) {
        const int last = KillAtRandom(rng, [&](int out, uint64_t seed) {
            PlayAndSave(dir_.string(), "GamePlay_HorrorKit", out, seed,
                        [manager = static_cast<SaveGameManager*>(nullptr)](World& w,
                                                                           int round) mutable {
                            if (!manager && !(manager = SaveLevel(w))) return false;
                            manager->gameControll->lifeCount = round;
                            return manager->WriteSave();
                        });
        });
        ASSERT_GE(last, 0) << "kill " << kill_no << ": the child ended before the kill";
        bool whole = false;
        if (!fs::exists(save)) {
            whole = last == 0;  // killed before its first write was done
        } else {
            std::ifstream in(save, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            SaveContent content;
            std::string why;
            whole = ReadSaveText(text.str(), {}, content, why) &&
                    (content.lives == last || content.lives == last + 1);
            EXPECT_TRUE(whole) << "kill " << kill_no << " after write " << last << ": " << why
                               << " (lives " << content.lives << ")";
        }
        whole = whole && NothingMovedAside();
        intact += whole;
        // A temporary file left behind shows the kill came in the middle of a write.
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("save.xml.tmp.", 0) == 0) {
                ++inside_a_write;
                break;
            }
        fs::remove_all(dir_);  // the next child starts without a save file
    }
    std::cout << "[ crash    ] horror save file whole after " << intact << " of " << kKills
              << " kills (" << inside_a_write << " of them in the middle of a write)\n";
    EXPECT_EQ(intact, kKills);
}

}  // namespace
}  // namespace cb
