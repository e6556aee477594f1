#pragma once
// The advert placements the content hangs on its panels (services/ad_placements.h): showing
// the panel asks for the advert.
//   MainMenu          MainMenupanel (main menu one), Levelpanel (main menu two),
//                     Settingpanel (other), Exitpanel (exit, with the medium rectangle), and
//                     the countdown overlay "InterstitialMatching" that Play opens
//   GamePlayPrionDig  PausePanel (the medium rectangle); its interstitial, and the failure
//                     panel's, the game manager asks for
//   GamePlay_Horror   Pause_Panel (pause), Fail_Panel (failure), Complete_panel (completion)
//   the horror kit    pausePanel (pause), gameOverPanel (failure), gameWinPanel (completion)

#include <string>

#include "services/ad_placements.h"

namespace cb {

class World;
class SceneObject;

// The panel asks for an interstitial at `placement` each time it shows.
void PlaceInterstitial(SceneObject* panel, bool ShowInterstitialAdsScipt::*placement);
// The panel shows the medium rectangle while it is up.
void PlaceMediumRectangle(SceneObject* panel);
// The countdown overlay (hidden; on a top layer of its own named `layerName`): a bar, its
// percentage, then an interstitial.
SceneObject* BuildInterstitialCountdown(World& world, std::string layerName);

}  // namespace cb
