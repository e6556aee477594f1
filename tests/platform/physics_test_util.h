/*
 * Builds simple collider objects in a given world and logs the physics callbacks they receive. The
 * builders add no Rigidbody, so what they return is static until a test adds one. They set the
 * collider's fields after adding it, which relies on the physics reading those fields later. A
 * recorder added to an object appends one entry per callback in order of arrival, so a test can
 * check the sequence in entries or a total through Count.
 */
#pragma once
// Small scene builders shared by the physics, navigation and terrain tests.

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace cb::testing_util {

inline SceneObject* MakeBox(World& w, const std::string& name, Vec3 pos, Vec3 size, int layer = 0,
                            bool trigger = false) {
    SceneObject* o = w.CreateObject(name);
    o->SetPosition(pos);
    o->SetLayer(layer);
    auto* b = o->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return o;
}

inline SceneObject* MakeSphere(World& w, const std::string& name, Vec3 pos, float radius) {
    SceneObject* o = w.CreateObject(name);
    o->SetPosition(pos);
    o->AddComponent<SphereCollider>()->radius = radius;
    return o;
}

// A floor box whose top is at y = `top`.
inline SceneObject* MakeFloor(World& w, float top = 0, float extent = 100) {
    return MakeBox(w, "Floor", {0, top - 0.5f, 0}, {extent, 1, extent});
}

// Records every physics callback a behaviour receives.
class ContactRecorder : public GameBehaviour {
    CB_BEHAVIOUR(ContactRecorder)
public:
    // The name is held as a string of its own, so an entry stays readable after the other object
    // is destroyed.
    struct Entry {
        std::string what;   // "TriggerEnter", "TriggerExit", "CollisionEnter", "CollisionExit"
        std::string other;  // the other object's name
        float speed = 0;    // relative speed for collisions
    };
    void OnTriggerEnter(Collider& other) override {
        Add("TriggerEnter", other.object()->name(), 0);
    }
    void OnTriggerExit(Collider& other) override { Add("TriggerExit", other.object()->name(), 0); }
    void OnCollisionEnter(const Collision& c) override {
        Add("CollisionEnter", c.object->name(), c.relativeVelocity.Magnitude());
    }
    void OnCollisionExit(const Collision& c) override {
        Add("CollisionExit", c.object->name(), c.relativeVelocity.Magnitude());
    }
    [[nodiscard]] int Count(const std::string& what) const {
        int n = 0;
        // The comparison adds 1 or 0, so a misspelt event name gives 0 instead of an error.
        for (const Entry& e : entries) n += e.what == what;
        return n;
    }
    std::vector<Entry> entries;

private:
    void Add(std::string what, std::string other, float speed) {
        entries.push_back({std::move(what), std::move(other), speed});
    }
};

}  // namespace cb::testing_util
