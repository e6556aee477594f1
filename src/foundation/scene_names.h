#pragma once
// The names of the game's scenes, once for every layer that loads or checks one (dig, horror,
// menus, content, the app): a scene is registered and loaded under these names only.

namespace cb {

inline constexpr char kFirstSceneName[] = "Splash";          // the first scene of a start
inline constexpr char kMenuSceneName[] = "MainMenu";         // the dig mode's menu and the hub
inline constexpr char kLoadSceneName[] = "LoadScene";        // the loading screen between modes
inline constexpr char kDigSceneName[] = "GamePlayPrionDig";  // the cell
inline constexpr char kRewardsSceneName[] = "RewardsHub";
inline constexpr char kNpcSceneName[] = "GamePlay_NPC";      // the training yard
inline constexpr char kHorrorMenuSceneName[] = "MainMenu_Horror";
inline constexpr char kHorrorGameSceneName[] = "GamePlay_Horror";
inline constexpr char kHorrorKitMenuSceneName[] = "MainMenu_HorrorKit";
inline constexpr char kHorrorKitSceneName[] = "GamePlay_HorrorKit";

}  // namespace cb
