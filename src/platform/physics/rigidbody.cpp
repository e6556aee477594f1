/*
 * Passes velocity, force and torque calls on to the Bullet body behind impl_, and registers the
 * component with the physics world on enable and takes it out on disable and destroy. While impl_
 * is null, velocities are held in the pending fields, but forces and torques are dropped.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/world.h"
#include "platform/physics/physics_internal.h"

namespace cb {

Rigidbody::Rigidbody() { ++t_body_version; }
Rigidbody::~Rigidbody() { ++t_body_version; }

void Rigidbody::EngineEnable() { world().physics().impl().AddBody(this); }
void Rigidbody::EngineDisable() { world().physics().impl().RemoveBody(this); }
void Rigidbody::EngineDestroy() {
    PhysicsWorld::Impl& m = world().physics().impl();
    m.RemoveBody(this);
    m.ForgetIgnores(Handle());
}

void Rigidbody::ApplyFields() {
    if (impl_) world().physics().impl().ApplyBodyFields(impl_, false);
}

Vec3 Rigidbody::velocity() const {
    return impl_ ? FromBt(impl_->body->getLinearVelocity()) : pending_velocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
    ApplyFields();
    if (!impl_) {
        pending_velocity_ = v;
        return;
    }
    // On a kinematic body the value is discarded, not kept in pending_velocity_ for later.
    if (impl_->kinematic) return;
    impl_->body->setLinearVelocity(ToBt(v));
    // Bullet does not move a sleeping body, so without this the new velocity would wait for
    // something else to wake it.
    impl_->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    return impl_ ? FromBt(impl_->body->getAngularVelocity()) : pending_angular_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    ApplyFields();
    if (!impl_) {
        pending_angular_ = w;
        return;
    }
    if (impl_->kinematic) return;
    impl_->body->setAngularVelocity(ToBt(w));
    impl_->body->activate(true);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    // Has to run before kinematic and mass are read below, or fields edited just before the call
    // would not count yet.
    ApplyFields();
    if (!impl_ || impl_->kinematic) return;
    btRigidBody* b = impl_->body.get();
    btVector3 f = ToBt(force);
    float m = impl_->mass;
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by the mass again: 3 m/s^2 on 2 kg becomes 6 N, and 6 / 2 gives 3.
            b->applyCentralForce(f * m);
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            b->applyCentralImpulse(f * m);
            break;
    }
    b->activate(true);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    ApplyFields();
    if (!impl_ || impl_->kinematic) return;
    btRigidBody* b = impl_->body.get();
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Inverting the inverse tensor gives the world-space inertia, which cancels Bullet's
            // own multiplication by the inverse, leaving t as the angular acceleration.
            b->applyTorque(b->getInvInertiaTensorWorld().inverse() * t);
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b->applyTorqueImpulse(b->getInvInertiaTensorWorld().inverse() * t);
            break;
    }
    b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    // False without a live body and for a kinematic one, whatever its activation state.
    return impl_ && !impl_->kinematic && !impl_->body->isActive();
}

void Rigidbody::WakeUp() {
    if (impl_) impl_->body->activate(true);
}

}  // namespace cb
