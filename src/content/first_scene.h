#pragma once
// The application's first scene ("Splash", first_scene.cpp): the consent screen of the first
// start (the panel with its tick box, agree and privacy buttons), the splash with its loading
// bar that opens "MainMenu", and the long-lived service objects (EnsureServicesObject), which
// later scenes only look up.
//
// Paths the scenario scripts use:
//   ConsentCanvas/ConsentUntick/TickBox, .../PrivacyButton      the box not ticked
//   ConsentCanvas/ConsentTick/TickBox, .../AgreeButton           the box ticked
//   ConsentCanvas/UserSplash, .../WithdrawButton                 the splash
//   NoInternetCanvas                                             the offline panel's copy

#include "foundation/scene_names.h"

namespace cb {

class World;


// Registers "Splash".
void RegisterFirstScene(World& world);

}  // namespace cb
