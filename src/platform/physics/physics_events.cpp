// Contact pairs and their events: which collider pairs may meet at all (ignore-collision and
// the broadphase filter), which pairs touch after a step, and the enter/exit events delivered
// to the behaviours on both sides.

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

namespace cb {

namespace {

// Contacts closer than this count as touching for collision events (metres).
constexpr float kContactOffset = 0.01f;

// The two keys are put in order first, so (a, b) and (b, a) give the same hash and callers may
// pass a pair either way round.
uint64_t HashPair(uint64_t a, uint64_t b) {
    if (a > b) std::swap(a, b);
    return a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
}

}  // namespace

// --- Impl: ignored pairs --------------------------------------------------------------------

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                         btBroadphaseProxy* p1) const {
    // Each side's group must be in the other side's mask. One refusal is enough to drop the pair,
    // and this cheap bit test runs before the ignore lookup.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return !impl->ObjectsIgnored(o0, o1);
}

// Tests one collider against one collider, without widening to the whole body as ObjectsIgnored
// does. The flags only save the hash lookup: a flag left set after an ignore has ended costs a
// lookup but does not change the answer.
bool PhysicsWorld::Impl::IsIgnored(const ColliderImpl* a, const ColliderImpl* b) const {
    if (!a->has_ignores || !b->has_ignores) return false;
    return ignored.count(HashPair(KeyOf(a->key), KeyOf(b->key))) != 0;
}

// Works on whole Bullet objects, each of which is either a single collider or a body with child
// colliders. One ignored pair among all the key combinations makes the two objects ignore each
// other entirely, which is why a compound body is ignored as a unit.
bool PhysicsWorld::Impl::ObjectsIgnored(const btCollisionObject* a,
                                        const btCollisionObject* b) const {
    if (ignored.empty()) return false;
    auto list = [](const btCollisionObject* o, const ColliderImpl*& single,
                   const BodyImpl*& body) -> bool {
        single = AsCollider(o);
        body = AsBody(o);
        if (single) return single->has_ignores;
        if (body) return body->has_ignores;
        return false;
    };
    const ColliderImpl* ca;
    const ColliderImpl* cb;
    const BodyImpl* ba;
    const BodyImpl* bb;
    // Both sides must carry the flag, since IgnoreCollision marks both. Most objects leave here,
    // before the key lists below are allocated.
    if (!list(a, ca, ba) || !list(b, cb, bb)) return false;
    auto keys = [](const ColliderImpl* c, const BodyImpl* b, std::vector<uint64_t>& out) {
        if (c) {
            out.push_back(KeyOf(c->key));
        } else {
            out.push_back(KeyOf(b->key));
            // A body stands for its own key and those of its children. A body with two children
            // against a single collider gives 3 x 1 = 3 lookups.
            for (const ColliderImpl* k : b->children) out.push_back(KeyOf(k->key));
        }
    };
    std::vector<uint64_t> ka, kb;
    keys(ca, ba, ka);
    keys(cb, bb, kb);
    for (uint64_t x : ka)
        for (uint64_t y : kb)
            if (ignored.count(HashPair(x, y))) return true;
    return false;
}

// Records the pair twice: the sorted key in a list, so that ForgetIgnores can find it by collider,
// and the hash in a set for fast tests. Both must change together. The record is by handle, so it
// also holds for a collider that is not live now.
void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    Impl& m = *impl_;
    uint64_t ka = KeyOf(a->Handle()), kb = KeyOf(b->Handle());
    PairKey key{std::min(ka, kb), std::max(ka, kb)};
    uint64_t h = HashPair(ka, kb);
    auto it = std::find(m.ignored_pairs.begin(), m.ignored_pairs.end(), key);
    // Nothing to do when the pair is already in the wanted state. This also keeps duplicates out
    // of the list, so that a single erase ends an ignore.
    if (ignore == (it != m.ignored_pairs.end())) return;
    if (ignore) {
        m.ignored_pairs.push_back(key);
        m.ignored.insert(h);
    } else {
        m.ignored_pairs.erase(it);
        m.ignored.erase(h);
    }
    for (Collider* c : {a, b}) {
        if (!c->impl_) continue;
        // Set even when an ignore is being lifted, because the collider may still have other
        // ignored partners. The body needs its own flag, as ObjectsIgnored sees only the body for
        // a compound.
        c->impl_->has_ignores = true;
        if (c->impl_->body) c->impl_->body->has_ignores = true;
    }
    if (!a->impl_ || !b->impl_) return;
    // Drop the pair Bullet already has (or let it find the pair again), by re-adding one side.
    ColliderImpl* ci = a->impl_;
    if (ci->body) {
        m.AddBodyToWorld(ci->body);
    } else if (ci->object) {
        m.dyn.removeCollisionObject(ci->object.get());
        m.dyn.addCollisionObject(ci->object.get(), ci->group, MaskFor(ci->group));
    }
    // A sleeping body that rested on the other collider would otherwise stay hanging in place
    // after the contact is gone.
    m.WakeBodies();
}

// Drops every pair that names this handle, from the list and the set in one pass: the predicate
// erases the hash as it marks the list entry for removal. Partners keep their has_ignores flag,
// which is harmless.
void PhysicsWorld::Impl::ForgetIgnores(HandleId id) {
    uint64_t k = KeyOf(id);
    auto it = std::remove_if(ignored_pairs.begin(), ignored_pairs.end(), [&](const PairKey& p) {
        if (p.a != k && p.b != k) return false;
        ignored.erase(HashPair(p.a, p.b));
        return true;
    });
    ignored_pairs.erase(it, ignored_pairs.end());
}

// Reads the set directly and not the flags, so it also answers for colliders that are not live.
// Null on either side gives false.
bool PhysicsWorld::GetIgnoreCollision(const Collider* a, const Collider* b) const {
    if (!a || !b) return false;
    return impl_->ignored.count(HashPair(KeyOf(a->Handle()), KeyOf(b->Handle()))) != 0;
}

// --- Impl: contacts and events --------------------------------------------------------------

uint64_t PhysicsWorld::Impl::ContactOrder(Collider* c) {
    // Numbers are handed out on first use and then kept; 0 means none yet. They give pairs a
    // stable order that does not depend on memory addresses.
    if (!c->contactOrder_) c->contactOrder_ = ++last_contact_order;
    return c->contactOrder_;
}

// Turns the state after a simulation step into events. Candidates from Bullet's manifolds, the
// contained overlaps and the queued touches go into one list, which is sorted, cut to one entry
// per pair and compared with the previous step's list. Events are only queued here; Deliver sends
// them.
void PhysicsWorld::Impl::GatherPairs() {
    std::vector<ContactPair>& cur = scratch;
    cur.clear();
    auto velocity_of = [](const ColliderImpl* ci) -> Vec3 {
        if (!ci->body) return {};
        // The solver has already changed a dynamic body's velocity by now, so the value saved
        // before the step is used for the impact speed. A collider without a body counts as still.
        if (ci->body->kinematic) return FromBt(ci->body->body->getLinearVelocity());
        return FromBt(ci->body->pre_velocity);
    };
    auto add = [&](ColliderImpl* c0, ColliderImpl* c1, bool trigger, Vec3 point, Vec3 normal_on_1,
                   float depth) {
        ContactPair p;
        // Read directly, so both colliders must already have their number; the touches below go
        // through ContactOrder instead.
        uint64_t k0 = c0->owner->contactOrder_, k1 = c1->owner->contactOrder_;
        Vec3 v0 = velocity_of(c0), v1 = velocity_of(c1);
        // Bullet may list the same two colliders either way round from step to step. Sorting by
        // number keeps the key equal, and flipping the normal with the swap keeps it pointing from
        // b toward a.
        if (k0 > k1) {
            std::swap(k0, k1);
            std::swap(c0, c1);
            std::swap(v0, v1);
            normal_on_1 = -normal_on_1;
        }
        p.key = {k0, k1};
        p.a = c0->owner;
        p.b = c1->owner;
        p.trigger = trigger;
        p.point = point;
        p.normal = normal_on_1;
        p.vel_a = v0;
        p.vel_b = v1;
        p.depth = depth;
        cur.push_back(p);
    };
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        // Bullet keeps a manifold while the bounding boxes overlap, even with no contact point in
        // it.
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Resolved per point, not per manifold, because a compound body can touch with several
            // of its colliders at once.
            ColliderImpl* c0 = ResolveCollider(o0, pt.m_index0);
            ColliderImpl* c1 = ResolveCollider(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            float dist = pt.getDistance();
            bool trigger = c0->trigger || c1->trigger;
            if (trigger) {
                // Triggers need real contact, while solid pairs are allowed a small gap: at a
                // distance of 0.004 a solid pair counts as touching and a trigger pair does not.
                if (dist > 0) continue;
            } else {
                if (dist > kContactOffset) continue;
                if (c0->character || c1->character) continue;
                bool dyn0 = c0->body && !c0->body->kinematic;
                bool dyn1 = c1->body && !c1->body->kinematic;
                if (!dyn0 && !dyn1) continue;
            }
            Vec3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal lies on B and points toward A: from c1 toward c0.
            add(c0, c1, trigger, point, FromBt(pt.m_normalWorldOnB), -dist);
        }
    }
    for (const auto& [c0, c1] : dispatcher.contained) {
        if (c0 == c1) continue;
        // Wholly inside a trigger: an overlap without a contact point (trigger events use none).
        add(c0, c1, true, c1->owner->object()->position(), Vec3{}, 0.f);
    }
    dispatcher.contained.clear();
    for (ContactPair& t : touches) {
        Collider* a = t.a.get();
        Collider* b = t.b.get();
        // Either collider may have been destroyed since Touch queued the entry.
        if (!a || !b || a == b) continue;
        ContactPair p = t;
        uint64_t ka = ContactOrder(a), kb = ContactOrder(b);
        if (ka > kb) {
            std::swap(p.a, p.b);
            std::swap(p.vel_a, p.vel_b);
            p.normal = -p.normal;
        }
        p.key = {std::min(ka, kb), std::max(ka, kb)};
        cur.push_back(p);
    }
    // Each touch counts for one step. At the next one its key is missing from the new list, which
    // produces the exit unless a simulated contact holds the pair.
    touches.clear();
    // One entry per pair: the deepest contact.
    std::sort(cur.begin(), cur.end(), [](const ContactPair& x, const ContactPair& y) {
        if (!(x.key == y.key)) return x.key < y.key;
        return x.depth > y.depth;
    });
    cur.erase(
        std::unique(cur.begin(), cur.end(),
                    [](const ContactPair& x, const ContactPair& y) { return x.key == y.key; }),
        cur.end());
    // Compare with the pairs of the step before.
    size_t i = 0, j = 0;
    // Walks both sorted lists side by side. With old pairs (1,2), (1,5) and new pairs (1,5),
    // (2,3), it queues an exit for (1,2), nothing for (1,5) and an enter for (2,3).
    while (i < pairs.size() || j < cur.size()) {
        if (j == cur.size() || (i < pairs.size() && pairs[i].key < cur[j].key)) {
            const ContactPair& old = pairs[i++];
            events.push_back(
                {old.trigger ? PendingEvent::TriggerExit : PendingEvent::CollisionExit, old});
        } else if (i == pairs.size() || cur[j].key < pairs[i].key) {
            const ContactPair& now = cur[j++];
            events.push_back(
                {now.trigger ? PendingEvent::TriggerEnter : PendingEvent::CollisionEnter, now});
        } else {
            // The pair still touches but changed kind, for example because isTrigger was switched.
            // The old kind ends before the new one begins, so enters and exits stay matched.
            if (pairs[i].trigger != cur[j].trigger) {
                events.push_back(
                    {pairs[i].trigger ? PendingEvent::TriggerExit : PendingEvent::CollisionExit,
                     pairs[i]});
                events.push_back(
                    {cur[j].trigger ? PendingEvent::TriggerEnter : PendingEvent::CollisionEnter,
                     cur[j]});
            }
            ++i;
            ++j;
        }
    }
    // The new list becomes the reference for the next step, and the old storage is reused as
    // scratch.
    pairs.swap(cur);
}

void PhysicsWorld::Impl::Deliver() {
    // A nested call from inside a callback would clear the batch that is being walked.
    if (delivering) return;
    delivering = true;
    // Events raised while these are delivered wait in `events` for the next step.
    std::vector<PendingEvent>& batch = delivery_batch;
    batch.clear();
    batch.swap(events);
    for (const PendingEvent& ev : batch) {
        Collider* a = ev.pair.a.get();
        Collider* b = ev.pair.b.get();
        if (!a || !b) continue;  // a side is gone: nothing to name as "other"
        DeliverSide(ev.kind, a, b, ev.pair, true);
        // Read again because the first side's callbacks may have destroyed either collider.
        a = ev.pair.a.get();
        b = ev.pair.b.get();
        if (!a || !b) continue;
        DeliverSide(ev.kind, b, a, ev.pair, false);
    }
    batch.clear();
    delivering = false;
}

void PhysicsWorld::Impl::DeliverSide(PendingEvent::Kind kind, Collider* self, Collider* other,
                                     const ContactPair& p, bool self_is_a) {
    SceneObject* receivers[2] = {self->object(), nullptr};
    Rigidbody* self_rb = self->impl_ ? self->impl_->rb : nullptr;
    // A collider that is no longer live has no impl to name its body, so the parents are searched;
    // exits can still reach the rigid body's object this way.
    if (!self_rb) self_rb = self->object()->GetComponentInParent<Rigidbody>();
    if (self_rb && self_rb->object() != self->object()) receivers[1] = self_rb->object();
    Ref<Collider> other_ref(other);
    Collision col;
    if (kind == PendingEvent::CollisionEnter || kind == PendingEvent::CollisionExit) {
        col.collider = other;
        col.object = other->object();
        col.rigidbody = other->attachedRigidbody();
        col.thisCollider = self;
        col.point = p.point;
        // The stored normal points from b to a, which is already "from the other side" when self
        // is a. Velocity is other minus self: if a falls at (0,-5,0) onto a still b, a receives
        // (0,5,0) and b receives (0,-5,0).
        col.normal = self_is_a ? p.normal : -p.normal;
        col.relativeVelocity = self_is_a ? p.vel_b - p.vel_a : p.vel_a - p.vel_b;
    }
    // Receivers are collected before any callback runs, since a callback may add or remove
    // components and upset the loop over them.
    std::vector<Ref<GameBehaviour>>& targets = delivery_targets;
    targets.clear();
    for (SceneObject* o : receivers) {
        if (!o || o->destroyed() || !o->activeInHierarchy()) continue;
        for (const auto& comp : o->components())
            if (auto* gb = dynamic_cast<GameBehaviour*>(comp.get())) targets.emplace_back(gb);
    }
    for (const Ref<GameBehaviour>& t : targets) {
        GameBehaviour* gb = t.get();
        Collider* oth = other_ref.get();
        if (!gb || !oth) continue;
        // Checked again for each behaviour, because an earlier callback in this loop may have
        // deactivated the object.
        if (!gb->object()->activeInHierarchy()) continue;
        switch (kind) {
            case PendingEvent::TriggerEnter:
                gb->OnTriggerEnter(*oth);
                break;
            case PendingEvent::TriggerExit:
                gb->OnTriggerExit(*oth);
                break;
            case PendingEvent::CollisionEnter:
                gb->OnCollisionEnter(col);
                break;
            case PendingEvent::CollisionExit:
                gb->OnCollisionExit(col);
                break;
        }
    }
}

void PhysicsWorld::Touch(Collider& source, Collider& target, Vec3 point, Vec3 normal) {
    ContactPair p;
    // The target takes side a so that the given normal, from source to target, fits the b-toward-a
    // rule; GatherPairs reorders the sides later if their numbers require it.
    p.a = &target;
    p.b = &source;
    p.trigger = false;
    p.point = point;
    p.normal = normal;  // from the source toward the target
    p.depth = 1e9f;     // wins over a simulated contact of the same pair
    if (Rigidbody* rb = target.attachedRigidbody()) p.vel_a = rb->velocity();
    impl_->touches.push_back(p);
}

}  // namespace cb
