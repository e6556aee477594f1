#pragma once
// DiggingManagement: the player's digging hand in the dig scene. It sits on the player's aiming
// object (its position and forward direction make the aiming ray). Every frame the ray decides
// whether the dig button works, colours the crosshair, offers the collect button and an
// outline for a loose treasure and the kill button for an animal. It runs the dig stroke
// (energy, tool animation, dig sounds), automatic digging, the collection of a treasure into
// the inventory, the animal kill, the bombs of chapters 1 and 2 and the choice of tool.
//
// A stroke works in three steps: _DigAction pays and starts the tool's dig animation; an event
// of that animation (ShovelDigEvent::EventDig) calls Digterrain, which asks the terrain-digging
// kit to carve once; a later event (EventDigOff) calls _DigActionoff, which ends the animation.

#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace cb {

class CollectableObjects;
class GameManager;
class Image;
class Outline;
class Terrain;
class ToolsProperties;

class DiggingManagement : public GameBehaviour {
    CB_BEHAVIOUR(DiggingManagement)
    CB_OPS(DiggingManagement, ToolCheck, _DigAction, _DigActionoff, _killoff, Digterrain,
           AutoDigStart, AutoDigEnd, CollectNow, killAnimal, killStartdemo, BombStart, Mydigger,
           AutoDiggingStart, killing, back, NowKillMan, OffObject)
public:
    // The last activated digging hand; null when none is live.
    static Ref<DiggingManagement> instance;

    // --- scene references ----------------------------------------------------------------------
    // The dig game manager; GameManager::instance is used when this is not set.
    Ref<GameManager> GameHandler;
    // Entry 0 the shovel, entry 1 the drill; each carries a ToolsProperties (and the source
    // that plays its dig sounds). The drill's first child holds the drill models.
    std::vector<Ref<SceneObject>> Toolls;
    // Holder of the tool models in the hand; hidden while bombs wait to be started.
    Ref<SceneObject> Toolparent;
    // Shown instead of the tools while bombs wait to be started.
    Ref<SceneObject> Bombstart;
    // The bomb set of chapter 1 (entry 0) and of chapter 2 (entry 1).
    std::vector<Ref<SceneObject>> Bombdown;
    // Objects of the bomb stage, all hidden once bombs are started.
    std::vector<Ref<SceneObject>> BombTrigger;

    // --- aiming --------------------------------------------------------------------------------
    float rayDistance = 1.f;                     // metres of the aiming ray
    uint32_t layerMask = kDefaultRaycastLayers;  // layers the aiming ray can hit
    Ref<Image> crosshair;                        // green over diggable ground, else white
    Ref<SceneObject> Killbtn;                    // shown while an animal is aimed at
    float speed = 1.f;                           // treasure flight: share of the way per second

    // --- state ---------------------------------------------------------------------------------
    Ref<ToolsProperties> toolspec;    // the tool in use (set by ToolCheck)
    Ref<Terrain> myterain;            // the scene's terrain, found 2 s after activation
    Ref<CollectableObjects> objSpec;  // the treasure aimed at last
    Ref<SceneObject> CurAnimal;       // the animal aimed at last
    Ref<Outline> outlines;            // the outline added last
    Ref<Outline> current;             // the outline lit now
    int soundclip = 0;                // index of the next dig sound
    bool AutoMining = false;          // automatic digging is switched on
    bool loopmin = false;             // the automatic _DigAction repetition is running
    float t = 0.f;                    // progress 0..1 of the treasure flight
    bool collectmove = false;         // a treasure flight is under way

    // --- timings -------------------------------------------------------------------------------
    static constexpr float kFindTerrainDelay = 2.f;
    static constexpr float kAutoDigFirst = 0.4f;
    static constexpr float kAutoDigRate = 1.f;
    static constexpr float kCollectHideDelay = 0.2f;
    static constexpr float kKillDelay = 0.15f;
    static constexpr float kKillBackDelay = 0.2f;

    void OnEnable() override;
    void Update() override;

    // --- operations (buttons, animation events, shops; all registered by name) -----------------
    // Equips the tool that "Tooltype" names (0 shovel, 1 drill with model "SelectToolDrill").
    void ToolCheck();
    // One dig stroke: refused with HealthWarning at no energy; else pays, animates, sounds.
    void _DigAction();
    void _DigActionoff();  // "Active" off: the stroke's animation ends
    void _killoff();       // "Active" off, from the kill animation
    void Digterrain();     // one dig request to the terrain-digging kit
    void AutoDigStart();
    void AutoDigEnd();
    void CollectNow();     // the collect button: the aimed treasure into the inventory
    void killAnimal();     // the kill button
    void killStartdemo();  // the intro cutscene's kill
    void BombStart();      // the bomb start button: tools back, the chapter's bombs shown

    // --- internal steps and delayed-call targets -----------------------------------------------
    void Mydigger();          // finds "Terrain" and keeps its terrain
    void AutoDiggingStart();  // starts (or, with AutoMining off, cancels) the repetition
    void killing();
    void back();
    void NowKillMan();
    void OffObject();  // ends a treasure flight and hides the treasure

private:
    GameManager* Manager() const;
    void ClearLitOutline();  // the lit outline switched off and forgotten
    void LightOutline(SceneObject& treasure);
    void SetToolBool(const char* parameter, bool value);
    RaycastHit hit_;  // reused by the per-frame aim
    // The treasure of the flight under way. Kept apart from objSpec, which the aim keeps
    // refreshing: the ray passes the flying treasure (its collider is off) and may meet another.
    Ref<CollectableObjects> flying_;
};

}  // namespace cb
