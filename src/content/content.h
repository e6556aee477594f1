#pragma once
// The game's content: every scene builder, registered with a world by name.

#include <string>

namespace cb {
class World;
class SceneObject;

// Registers every scene of the game and resets the program-wide state every run starts from.
void RegisterContent(World& world);

// The long-lived services object ("AdsManager": the advertising manager and the
// remote-configuration holder), and beside it the reporting managers "FirebaseManager" and
// "SolarEngineMMP" and the connectivity check "NetCheck" with its no-internet panel. The
// application's first scene ("Splash") calls this, and so does "MainMenu" for runs that open
// it directly; they survive scene loads, and a second call finds the ones that exist.
SceneObject* EnsureServicesObject(World& world);

// The settings file shipped with the content.
std::string ShippedSettingsPath();
}  // namespace cb
