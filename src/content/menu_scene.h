#pragma once
// The menus around dig mode, built in code:
//   "MainMenu"   the application's first scene: the main screen, the mode (chapter), level,
//                settings, exit and prisoner selection panels, the item-selection step that
//                leads on to the loading screen, the menu's loading overlay and the 3D stage
//                with the menu's prisoner model (menu_scene.cpp);
//   "LoadScene"  the loading screen that opens "GamePlayPrionDig" (loading_scene.cpp);
//   and, hung into the dig scene through AddDigSceneExtension: the in-game shop panel with
//   its shovel and drill lists and money screen, the phone with its screens and the tool
//   selection screen (dig_shop_content.cpp).
//
// The price lists below are the content's catalogue; scripted players and tests read them so
// that a script can set the cash to exactly one price.
//
// Paths the scenario scripts use (objects are named after the fields that hold them; list
// entries carry their index):
//   MenuCanvas/MainMenupanel/Playbtn                       "Playbtn"
//   MenuCanvas/Modepanel/Mode2                             ModeSelection(2)
//   MenuCanvas/CharacterSelectionPanel/Selectbtn           SelectionManager.DollSelect
//   MenuCanvas/ItemSelection/Play                          on to "LoadScene"
//   Shoppanel/TopScreens1                                  the drill tab
//   Shoppanel/ShopScreens1/buyButtons1, .../selectButtons1 drill 1

#include <string_view>

#include "foundation/scene_names.h"
#include "platform/core/math.h"

namespace cb {

class World;


// The dig menu's Play marks its load of "LoadScene" as the dig mode's, so the loading screen
// opens the cell whatever the horror kit left in "SceneName" (the kit's last request stays
// stored there: its level, or "MainMenu" after leaving one).
struct DigLoadRequest {
    bool pending = false;
};

namespace menu_catalogue {
// Prisoners of the selection screen (SelectionManager.prices); prisoner 0 is free.
inline constexpr int kPrisonerCount = 4;
inline constexpr int kPrisonerPrices[kPrisonerCount] = {0, 1500, 3000, 5000};
// Their suits, as the line-up wears them and the window dresses the selected one (its body
// texture "prisoner_body_<n>" names which).
inline constexpr Color kPrisonerSuits[kPrisonerCount] = {{0.95f, 0.50f, 0.10f, 1},
                                                         {0.85f, 0.75f, 0.15f, 1},
                                                         {0.3f, 0.5f, 0.3f, 1},
                                                         {0.8f, 0.8f, 0.82f, 1}};
inline constexpr std::string_view kPrisonerBodyTexture = "prisoner_body_";
// Chapters offered on the mode panel and on the phone ("SelectMode").
inline constexpr int kChapterCount = 4;
// Level buttons on the level panel (Main_Menu.Levels).
inline constexpr int kLevelCount = 6;

// The shop's lists (ToolShop.objectCosts). Shovel 0 is free; the drill count matches the
// drill models the dig scene has, so a stored "SelectToolDrill" is always a model index.
inline constexpr int kShovelCount = 3;
inline constexpr int kShovelPrices[kShovelCount] = {0, 800, 2000};
inline constexpr int kDrillCount = 3;
inline constexpr int kDrillPrices[kDrillCount] = {1000, 2500, 5000};
// The tool selection screen (ToolSelectionManager.prices), one per tool model of the cell,
// so "SelectedTool" is always a valid index of the bed and hand models.
inline constexpr int kToolCount = 4;
inline constexpr int kToolPrices[kToolCount] = {0, 2000, 5000, 10000};
}  // namespace menu_catalogue

// Registers "MainMenu".
void RegisterMenuScene(World& world);
// Registers "LoadScene".
void RegisterLoadingScene(World& world);
// Adds the shop panel, the phone and the tool selection screen to every build of the dig
// scene.
void RegisterDigShopContent(World& world);

}  // namespace cb
