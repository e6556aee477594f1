#pragma once
// Recorded play: the seed, the settings, the wall clock and every input event with the frame
// it came before, so a run plays again frame for frame. A text file:
//
//   cellbreak replay 1
//   seed 7
//   mode dig                      the soak mode that played it
//   clock 1798102800 0            the device's wall clock at frame 0: UTC seconds, local offset
//   settings 1234                 the settings file's length in bytes, then exactly its bytes
//   {...}
//   frames 18000                  frames played (the last one broke an invariant, if any did)
//   hash 0123456789abcdef         the state hash after the last frame (app/state_hash.h)
//   broken cash is negative (-5)  only when the run stopped on a broken invariant
//   events 2                      then that many lines: FRAME EVENT
//   12 axis Horizontal 0.5
//   40 click "MenuCanvas/Main Panel/Playbtn" 0
//
// Events are the commands of app/commands.h marked as events, with the scripts' words and
// checks (a word with spaces or quotes is quoted). The soak writes objects with their rank:
//   axis NAME VALUE | press NAME | hold NAME true|false | key NAME (one-frame key press)
//   click PATH N | look PATH N | goto PATH N    (N: which of the live objects with that path)
//   slide PATH N VALUE (0..1 of the slider's range) | online true|false
//   load SCENE | clock advance SECONDS

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cb {

class World;
class SceneObject;

// The longest soak (--soak SECONDS) and so the longest recording: a replay whose header claims
// more frames than that many seconds at 60 frames a second is refused, not played for days.
inline constexpr double kMaxSoakSeconds = 1e7;
inline constexpr int64_t kMaxReplayFrames = static_cast<int64_t>(kMaxSoakSeconds) * 60;
// The longest event or "broken" line a recording holds; a longer one is a damaged file.
inline constexpr size_t kMaxReplayLineBytes = 4096;
// The most events a recording applies before one frame. The soak writes a few at a time (a
// choice and the releases due, well under a hundred); a file with thousands on one frame would
// run them all (scene loads among them) before the frame plays, without end in sight.
inline constexpr int64_t kMaxReplayEventsPerFrame = 1000;
// How much of a line a message about it quotes.
inline constexpr size_t kQuotedLineBytes = 200;

struct ReplayEvent {
    int64_t frame = 0;   // applied right before this frame (0 = the first)
    std::string event;   // one event line, as above
};

struct Replay {
    uint64_t seed = 1;
    std::string mode;
    int64_t clockUtc = 0;
    int64_t clockOffset = 0;
    std::string settings;  // the settings file's text
    int64_t frames = 0;
    uint64_t hash = 0;
    std::string broken;  // the invariant that stopped the run; empty when none did
    std::vector<ReplayEvent> events;
};

[[nodiscard]] std::string FormatReplay(const Replay& replay);
// The settings text a recording keeps: the played file without its secrets (the advertising
// SDK key and ad-unit identifiers, "ads_identifiers"; the attribution app key), since replays
// are attached to bug reports. A replay plays on it standing on the shipped settings, which
// give the secrets back. A text that is not a JSON object keeps nothing ("{}"): the run played
// on the shipped settings then.
[[nodiscard]] std::string SettingsForReplay(std::string_view settings_text);
// False with the reason (and the line) when the text is not a replay this build can play.
[[nodiscard]] bool ParseReplay(std::string_view text, Replay& out, std::string& why);
// Written to a temporary file and renamed over `path`, so a failed write never leaves half a
// replay; false with the reason.
[[nodiscard]] bool WriteReplayFile(const std::string& path, const Replay& replay, std::string& why);
[[nodiscard]] bool ReadReplayFile(const std::string& path, Replay& out, std::string& why);

// Joins words into an event line, quoting those that need it (SplitCommandWords reads it back).
[[nodiscard]] std::string EventLine(const std::vector<std::string>& words);
// The address of an object in an event, two words: its path and its rank among the live
// objects with that path, in creation order.
[[nodiscard]] std::vector<std::string> ObjectAddress(World& world, const SceneObject& object);
// Applies one event to the world (no frame is played). False with the reason when it cannot
// be applied: a malformed event, or one whose object is not there (the replay went another
// way than the recording).
[[nodiscard]] bool ApplyEvent(World& world, std::string_view event, std::string& why);

}  // namespace cb
