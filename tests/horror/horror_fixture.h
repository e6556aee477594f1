#pragma once
// A small horror room built in code: a floor, the player (capsule controller, camera with its
// clips, hand inventory with one anchor, the crouch and "Unhide" images) and the level's game
// control with its blood and fade screens. The game control is switched off, so that its level
// start (the player locked for the life screen) stays out of the player's tests; its
// operations answer as they do in a level.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "horror/game_controll.h"
#include "horror/player_controller.h"
#include "interaction/inventory.h"
#include "interaction/item.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb::horror_test {

inline constexpr int kPlayerLayer = 8;
inline constexpr int kItemLayer = 9;
inline constexpr int kHeldLayer = 10;

class HorrorRoom : public ::testing::Test {
protected:
    // Builds the room with the player's body centre at `at` (feet 1 m lower).
    void BuildRoom(Vec3 at = {0, 1.02f, 0}) {
        world.BeginBatch();
        floor = world.CreateObject("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};

        SceneObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto image = [&](const char* name) {
            return world.CreateObject(name, canvas)->AddComponent<Image>();
        };
        stand = image("imageStand");
        crouched = image("imageCrouch");
        unhide = image("imageExitHidePlace");
        drop_button = image("DropButton");

        body = world.CreateObject("Player");
        body->SetTag("Player");
        body->SetLayer(kPlayerLayer);
        body->SetPosition(at);
        cc = body->AddComponent<CharacterController>();
        cc->height = 2;
        cc->radius = 0.4f;
        source = body->AddComponent<AudioSource>();
        source->playOnAwake = false;
        hand = body->AddComponent<Inventory>();
        cam = world.CreateObject("Camera", body);
        cam->SetLocalPosition({0, 0.8f, 0});
        cam_anim = cam->AddComponent<Animation>();
        cam_anim->AddClip("Idle", 1, WrapMode::Loop);
        cam_anim->AddClip("Walk", 1, WrapMode::Loop);
        cam_anim->AddClip("Hit", 1);
        cam_anim->AddClip("BedHit", 1);
        anchor = world.CreateObject("HandAnchor", cam);
        anchor->SetLocalPosition({0.3f, -0.2f, 0.5f});
        anchor->AddComponent<Animation>()->AddClip("KeyTurn", 0.5f);
        SceneObject* db_host = world.CreateObject("ItemsDatabase");
        database = db_host->AddComponent<ItemsDatabase>();
        database->Items = {Database{"Key", 5, {}, 0}, Database{"Bottle", 6, {}, 0}};
        hand->handsPos = {anchor};
        hand->database = database;
        hand->DropButton = drop_button;
        hand->itemLayerID = kItemLayer;
        hand->itemCameraLayerID = kHeldLayer;

        SceneObject* control_host = world.CreateObject("GameControll");
        control = control_host->AddComponent<GameControll>();
        control->SetEnabled(false);
        control->inventory = hand;
        blood = world.CreateObject("bloodScreen")->AddComponent<Animation>();
        blood->AddClip("BloodPulse", 1);
        blood->AddClip("BloodFade", 1);
        blood->playAutomatically = false;
        control->bloodScreen = blood;
        control->bloodPulsingAnimName = "BloodPulse";
        control->bloodFadeAnimName = "BloodFade";
        fade = world.CreateObject("fadeScreen")->AddComponent<Animation>();
        fade->AddClip("ToBlack", 1);
        fade->playAutomatically = false;
        control->fadeScreen = fade;
        control->fadeInAnimName = "ToBlack";

        player = body->AddComponent<PlayerController>();
        player->gameControll = control;
        player->walkSpeed = 3;
        player->crouchSpeed = 2;
        player->normalHeight = 2;
        player->crouchHeight = 1;
        player->cameraNormalOffset = 0.8f;
        player->cameraCrouchOffset = 0.3f;
        player->obstacleLayers = 1u << 0;
        player->legsFixTime = 1;
        player->cameraTransform = cam;
        player->cameraAnimation = cam_anim;
        player->cameraIdleAnimName = "Idle";
        player->cameraMoveAnimName = "Walk";
        player->cameraHitAnimName = "Hit";
        player->imageStand = stand;
        player->imageCrouch = crouched;
        player->imageExitHidePlace = unhide;
        player->footSteps = {AudioClip("Step0", 0.2f), AudioClip("Step1", 0.2f),
                             AudioClip("Step2", 0.2f)};
        player->legBreakSound = AudioClip("LegBreak", 0.5f);
        Furnish();
        world.EndBatch();
    }
    // What a fixture adds to the room in the same build (its fields set before the hooks).
    virtual void Furnish() {}

    // A pickable object of kind `id` lying at `at`.
    SceneObject* MakeItem(const std::string& name, int id, Vec3 at) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        o->SetLayer(kItemLayer);
        o->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        o->AddComponent<Rigidbody>()->isKinematic = true;
        o->AddComponent<Item>()->itemID = id;
        return o;
    }

    // The crouch button's two icons and the "Unhide" image show and hide by their objects.
    static bool IconShown(const Image* icon) { return icon->object()->activeSelf(); }

    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }
    // A button down for one frame.
    void Press(const char* button) {
        world.input().Press(button);
        world.Step(kFrame);
    }
    // Frames until the controller stands on the ground (at most `limit`); false if never.
    bool Land(int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            world.Step(kFrame);
            if (cc->isGrounded()) return true;
        }
        return false;
    }

    World world;
    SceneObject* floor = nullptr;
    SceneObject* body = nullptr;
    SceneObject* cam = nullptr;
    SceneObject* anchor = nullptr;
    CharacterController* cc = nullptr;
    AudioSource* source = nullptr;
    Animation* cam_anim = nullptr;
    Inventory* hand = nullptr;
    ItemsDatabase* database = nullptr;
    PlayerController* player = nullptr;
    GameControll* control = nullptr;
    Animation* blood = nullptr;  // its play history is the blood the player asked for
    Animation* fade = nullptr;
    Image* stand = nullptr;
    Image* crouched = nullptr;
    Image* unhide = nullptr;
    Image* drop_button = nullptr;
};

}  // namespace cb::horror_test
