#pragma once
// Every key the game keeps in the PrefStore, in one place. A constant is named after its key
// string exactly (case included), so a search for the stored name finds its users.
//
// Booleans are ints 0/1. Absent keys read as the reader's default: 0, 0.0 or "" unless a
// k<Default...> constant below says otherwise. Stored indices are never range-checked by
// their readers, so each writer keeps them within the lists the readers index.

#include <string>
#include <string_view>

namespace cb::keys {

// --- cash and dig-mode progress -------------------------------------------------------------

inline constexpr const char GameScore[] = "GameScore";  // cash, whole units; the main currency
inline constexpr const char SalePropAmount[] = "SalePropAmount";  // unsold loot value; 0 on sale
inline constexpr const char SaleCount[] = "SaleCount";  // 0 whenever the dig scene activates
inline constexpr const char Firsttime[] = "Firsttime";  // 1 once loot was first sold, for good
inline constexpr const char CurrentMissionIndex[] = "CurrentMissionIndex";  // tutorial mission
inline constexpr const char SelectMode[] = "SelectMode";  // dig chapter, 0..kChapterCount-1
inline constexpr const char Category[] = "Category";      // 1 by in-game chapter changes, 0 by dig
inline constexpr const char SelectLevel[] = "SelectLevel";  // level picked on the level screen
// 1: the player left dig mode for the selection screen; 0: for the plain main menu.
inline constexpr const char GamePlaySelection[] = "GamePlaySelection";

inline constexpr int kDefaultMissionIndex = -1;  // what readers of CurrentMissionIndex pass
inline constexpr int kChapterCount = 4;          // SelectMode runs 0..3, then wraps to 0

// --- tools ----------------------------------------------------------------------------------

inline constexpr const char Tooltype[] = "Tooltype";  // kToolTypeShovel or kToolTypeDrill
inline constexpr const char SelectToolShovel[] = "SelectToolShovel";  // selected shovel index
inline constexpr const char SelectToolDrill[] = "SelectToolDrill";    // selected drill model
inline constexpr const char SelectedTool[] = "SelectedTool";  // tool model shown in the cell
inline constexpr const char tools[] = "tools";  // in-game tool panel pick, before confirming

inline constexpr int kToolTypeShovel = 0;
inline constexpr int kToolTypeDrill = 1;
inline constexpr int kDefaultSelectToolShovel = -1;     // none selected
inline constexpr int kShopDefaultSelectToolDrill = -1;  // the shop's reading: none selected
inline constexpr int kDigDefaultSelectToolDrill = 0;    // digging's reading: the first model

// Family prefixes; the full key is prefix + n in plain decimal (see the builders below).
inline constexpr const char UnlockedShovelPrefix[] = "Unlockedshovel_";  // 1: shovel n owned
inline constexpr const char UnlockedDrillPrefix[] = "UnlockedDrill_";    // 1: drill n owned
inline constexpr const char ToolPrefix[] = "Tool";  // 1: tool n owned; tool 0 has no key

// --- characters -----------------------------------------------------------------------------

inline constexpr const char DollSelect[] = "DollSelect";  // selected prisoner index
inline constexpr const char DollCoin[] = "DollCoin";      // the prisoner screen's own coins
// Bit n set: entry n of the model screen is owned. Only the screen's unlocks write it.
inline constexpr const char Boy[] = "Boy";
// The entry chosen on the model screen. Kept apart from Boy so a choice can never be read
// back as (or overwrite) the owned mask.
inline constexpr const char BoySelected[] = "BoySelected";
inline constexpr const char Boy1[] = "Boy1";              // 1 whenever the model screen opens
inline constexpr const char SelectGoat[] = "SelectGoat";  // selected character index
inline constexpr const char TotalCash[] = "TotalCash";    // the character screen's own currency

inline constexpr int kDefaultBoyMask = 1;  // entry 0 is always owned

inline constexpr const char DollPrefix[] = "Doll";  // 1: prisoner n owned; prisoner 0 has no key
inline constexpr const char UnlockGoatPrefix[] = "unlockgoat";  // 1: character n unlocked

// --- horror mode ----------------------------------------------------------------------------

inline constexpr const char ModeSelect[] = "ModeSelect";      // 0 story levels, else open world
inline constexpr const char Currentlevel[] = "Currentlevel";  // story level 0..kLastHorrorLevel
inline constexpr const char CurrentlevelOpen[] = "CurrentlevelOpen";  // open-world level
inline constexpr const char Sensitivity[] = "Sensitivity";            // float, look sensitivity
inline constexpr const char Volume[] = "Volume";                      // float, master volume 0..1
inline constexpr const char HasSaveGame[] = "HasSaveGame";  // 1: a save file may be continued
inline constexpr const char LoadGame[] = "LoadGame";        // 1: next level loads the save file
inline constexpr const char SceneName[] = "SceneName";      // string, scene the loader loads next

inline constexpr int kLastHorrorLevel = 10;  // after it both level counters wrap to 0
inline constexpr float kDefaultSensitivity = 50.f;
inline constexpr float kMinSensitivity = 50.f;  // horror mode raises lower values to this
inline constexpr float kDefaultVolume = 1.f;

// --- settings, rewards, quests and services -------------------------------------------------

inline constexpr const char vibrate_[] = "vibrate_";    // 1 vibration on, 0 off
inline constexpr const char ConsentAd[] = "ConsentAd";  // 1 consent given, 0 after withdrawal
inline constexpr const char Reward[] = "Reward";        // reward the rewarded-advert panel grants
// Strings, in the device's date-time text form (see the daily-rewards window).
inline constexpr const char sign_up_time[] = "sign_up_time";          // first opening of the window
inline constexpr const char next_reward_time[] = "next_reward_time";  // next claim allowed from

inline constexpr const char RewardClaimedPrefix[] = "reward_claimed_";  // 1: day n claimed
inline constexpr const char QuestValuePrefix[] = "quest_value_";        // progress of quest n
inline constexpr const char QuestClaimedPrefix[] = "quest_claimed_";    // 1: quest n claimed

// Every fixed (non-family) key above, for tools that list or check the catalogue.
inline constexpr std::string_view kFixedKeys[] = {
    GameScore,
    SalePropAmount,
    SaleCount,
    Firsttime,
    CurrentMissionIndex,
    SelectMode,
    Category,
    SelectLevel,
    GamePlaySelection,
    Tooltype,
    SelectToolShovel,
    SelectToolDrill,
    SelectedTool,
    tools,
    DollSelect,
    DollCoin,
    Boy,
    BoySelected,
    Boy1,
    SelectGoat,
    TotalCash,
    ModeSelect,
    Currentlevel,
    CurrentlevelOpen,
    Sensitivity,
    Volume,
    HasSaveGame,
    LoadGame,
    SceneName,
    vibrate_,
    ConsentAd,
    Reward,
    sign_up_time,
    next_reward_time,
};

// Every family prefix above.
// Bookkeeping the player is never shown (what the next scene is to do, where to return, a
// counter nobody reads): a change waits a few seconds for its flush instead of being made
// durable at the end of its frame like every other key.
inline constexpr const char* kLazyKeys[] = {
    SaleCount, Category, GamePlaySelection, tools, Boy1, LoadGame, SceneName, Reward,
};

inline constexpr std::string_view kFamilyPrefixes[] = {
    UnlockedShovelPrefix, UnlockedDrillPrefix, ToolPrefix,       DollPrefix,
    UnlockGoatPrefix,     RewardClaimedPrefix, QuestValuePrefix, QuestClaimedPrefix,
};

// --- family keys ----------------------------------------------------------------------------
// The number is written in plain decimal without leading zeros: Tool(10) is "Tool10". Family
// numbers are indices and never negative; a stray negative one gets a key of its own ("Tool-1")
// that no valid index shares, so it can never read or overwrite a real entry.

[[nodiscard]] std::string UnlockedShovel(int n);  // "Unlockedshovel_<n>"
[[nodiscard]] std::string UnlockedDrill(int n);   // "UnlockedDrill_<n>"
[[nodiscard]] std::string Tool(int n);            // "Tool<n>", n >= 1
[[nodiscard]] std::string Doll(int n);            // "Doll<n>", n >= 1
[[nodiscard]] std::string UnlockGoat(int n);      // "unlockgoat<n>"
[[nodiscard]] std::string RewardClaimed(int n);   // "reward_claimed_<n>", n = reward day
[[nodiscard]] std::string QuestValue(int n);      // "quest_value_<n>"
[[nodiscard]] std::string QuestClaimed(int n);    // "quest_claimed_<n>"

}  // namespace cb::keys
