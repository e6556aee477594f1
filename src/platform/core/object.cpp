/*
 * Maintains a tree of objects with cached world transforms and runs their components' lifecycle
 * hooks. Activity changes, whether from a flag or a new parent, go through
 * UpdateActiveInHierarchy, which settles the flags of the whole subtree before any hook runs.
 * Transform changes only mark the subtree dirty; the world pose is worked out when next read.
 * Hooks may change components and activity while a walk is under way, so flags are set before each
 * hook is called and conditions are tested again after it.
 */
#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/core/world.h"

namespace cb {

namespace {
// One counter for all objects: each mark takes the next value, so a later change has a higher
// stamp.
uint64_t g_transform_stamp = 1;
thread_local uint64_t t_hierarchy_version = 0;
}

// --- Component -------------------------------------------------------------------------------

World& Component::world() const { return object_->world(); }

bool Component::IsActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy();
}

// The flag is stored even when no hook can run yet; EnablePhase reads it when the object becomes
// active.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!object_ || object_->deferred_lifecycle_) return;
    if (enabled) {
        if (!object_->activeInHierarchy()) return;
        if (!created_) {
            // Set before the hook, so that a nested SetEnabled or activation does not create the
            // component twice.
            created_ = true;
            EngineCreate();
        }
        // EngineCreate may have disabled the component, deactivated its object or already made it
        // live, so everything is tested again.
        if (!live_ && enabled_ && object_->activeInHierarchy()) {
            live_ = true;
            EngineEnable();
        }
    } else if (live_) {
        live_ = false;
        EngineDisable();
    }
}

// --- SceneObject: identity ---------------------------------------------------------------------

SceneObject::SceneObject(World& world, Scene* scene, std::string name)
    : world_(&world), scene_(scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetName(std::string name) {
    std::string old = std::move(name_);
    name_ = std::move(name);
    // The object already has its new name here, so the index is given the old one to find the
    // previous entry. SetTag works the same way.
    world_->IndexName(this, old);
}

void SceneObject::SetTag(std::string tag) {
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    world_->IndexTag(this, old);
}

// Out-of-range layers are pulled to the nearest end: 40 becomes 31 and -1 becomes 0.
void SceneObject::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

std::string SceneObject::Path() const {
    std::string out;
    AppendPath(out);
    return out;
}

// Recurses to the root before adding its own name, so the names come out from the top down, as in
// "Root/Arm/Hand".
void SceneObject::AppendPath(std::string& out) const {
    if (parent_) {
        parent_->AppendPath(out);
        out += '/';
    }
    out += name_;
}

// --- activity ----------------------------------------------------------------------------------

namespace {
// The lists of objects an activity change walks, reused: a change inside an activation hook
// takes a second list while the first is in use, so the pool holds as many as changes ever
// nested, and a change allocates nothing once they exist. Per thread, as worlds may be.
thread_local std::vector<std::vector<SceneObject*>> t_change_lists;

struct ChangeList {
    ChangeList() {
        if (!t_change_lists.empty()) {
            list.swap(t_change_lists.back());
            t_change_lists.pop_back();
        }
    }
    ~ChangeList() {
        // clear keeps the capacity, which the next change then reuses.
        list.clear();
        t_change_lists.push_back(std::move(list));
    }
    ChangeList(const ChangeList&) = delete;
    ChangeList& operator=(const ChangeList&) = delete;
    std::vector<SceneObject*> list;
};

// Parents are listed before their children, and hooks later run in that order. No old state need
// be compared: below an object that changed, a child whose own flag is on must change too.
void CollectChanged(SceneObject* o, bool new_state, std::vector<SceneObject*>& out) {
    // Descendants whose own flag is off keep their state and shield their subtree.
    if (!o->activeSelf()) return;
    out.push_back(o);
    for (SceneObject* c : o->children()) CollectChanged(c, new_state, out);
}
}  // namespace

void SceneObject::SetActive(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    // A root counts as having an active parent. Under an inactive parent only the object's own
    // flag changes, and its hooks wait until the parent is activated.
    UpdateActiveInHierarchy(parent_ ? parent_->active_in_hierarchy_ : true);
}

void SceneObject::UpdateActiveInHierarchy(bool parent_active) {
    bool now = active_self_ && parent_active;
    if (now == active_in_hierarchy_) return;

    ChangeList scratch;
    std::vector<SceneObject*>& changed = scratch.list;
    changed.push_back(this);
    for (SceneObject* c : children_) CollectChanged(c, now, changed);
    // All flags are written before the first hook, so a hook that looks at another object in the
    // subtree sees its new state.
    for (SceneObject* o : changed) o->active_in_hierarchy_ = now;
    if (deferred_lifecycle_) return;

    if (now) {
        // Every object in the list goes through creation before any is enabled, so an enable hook
        // can rely on its neighbours having been created.
        CreatePhase(changed);
        EnablePhase(changed);
    } else {
        for (SceneObject* o : changed) {
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (c->live_) {
                    // Cleared first, so a hook that disables the same component again does not get
                    // a second EngineDisable.
                    c->live_ = false;
                    c->EngineDisable();
                }
            }
        }
    }
}

void SceneObject::MarkDestroyPending() {
    if (!destroy_pending_) detail::NoteObjectStateChange();
    destroy_pending_ = true;
    // Children are visited even if this object was already marked, which catches those attached
    // since.
    for (SceneObject* c : children_) c->MarkDestroyPending();
}

void SceneObject::CreatePhase(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        // An earlier hook may have deactivated or doomed an object further down the list. The
        // entries are plain pointers, so the objects must stay allocated until both phases end.
        if (!o || !o->active_in_hierarchy_ || o->destroy_pending_) continue;
        // Index loop: a creation hook may add components.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            // Creation does not depend on the enabled flag; a disabled component on an active
            // object is created but not made live.
            if (!c->created_) {
                c->created_ = true;
                c->EngineCreate();
            }
        }
    }
}

void SceneObject::EnablePhase(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        if (!o || !o->active_in_hierarchy_ || o->destroy_pending_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            // Activity is tested for each component because the previous one's EngineEnable may
            // have switched the object off.
            if (c->enabled() && !c->live_ && o->active_in_hierarchy_) {
                c->live_ = true;
                c->EngineEnable();
            }
        }
    }
}

// --- hierarchy ---------------------------------------------------------------------------------

void SceneObject::SetParent(SceneObject* parent, bool keep_world) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // The world pose must be read before the links change, since afterwards it would be worked out
    // from the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (scene_) {
        auto& roots = scene_->roots_;
        roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    }
    parent_ = parent;
    ++t_hierarchy_version;
    if (parent_) {
        parent_->children_.push_back(this);
        // A child always takes its parent's scene, whereas an object detached to the root stays in
        // the scene it was in.
        if (parent_->scene_ != scene_) SetSceneRecursive(parent_->scene_);
    } else if (scene_) {
        scene_->roots_.push_back(this);
    }
    if (keep_world) {
        Quat pr = parent_ ? parent_->rotation() : Quat::Identity();
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        local_rotation_ = (pr.Inverse() * wr).Normalized();
        local_position_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
        // A world scale of 2 under a parent scale of 4 becomes 0.5. On an axis where the parent's
        // scale is zero, the world value is kept instead of dividing.
        local_scale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                        ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    MarkTransformDirty();
    // Left until last because it can run hooks, which must find the links and transform finished.
    UpdateActiveInHierarchy(parent_ ? parent_->active_in_hierarchy_ : true);
}

// Only the scene pointers change here. Scenes list just their roots, and SetParent has already
// taken the moved object off its old list.
void SceneObject::SetSceneRecursive(Scene* scene) {
    if (scene_ != scene) detail::NoteObjectStateChange();
    scene_ = scene;
    for (SceneObject* c : children_) c->SetSceneRecursive(scene);
}

SceneObject* SceneObject::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[index];
}

// Takes the first child of that name at each level and never goes back to try a namesake. An empty
// path gives the object itself, and children awaiting destruction are passed over.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (SceneObject* c : cur->children_)
            if (c->name_ == part && !c->destroy_pending_) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    // The walk starts at the object itself, so an object counts as its own child.
    for (const SceneObject* p = this; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// --- transform ---------------------------------------------------------------------------------

void SceneObject::MarkTransformDirty() {
    // There is no early exit for an object already dirty: each change needs a new stamp and must
    // reach watches whose `listed` flag has been cleared since.
    world_dirty_ = true;
    transform_stamp_ = ++g_transform_stamp;
    for (TransformWatch* w = watches_; w; w = w->nextWatch) {
        // A watch goes into its `moved` list once, however many changes follow, until `listed` is
        // cleared.
        if (w->listed) continue;
        w->listed = true;
        w->moved->push_back(w);
    }
    for (SceneObject* c : children_) c->MarkTransformDirty();
}

void SceneObject::RefreshWorld() const {
    // Marking always reaches the whole subtree, so a clean object cannot have a dirty ancestor and
    // the cached pose can be used.
    if (!world_dirty_) return;
    if (parent_) {
        parent_->RefreshWorld();
        world_rotation_ = (parent_->world_rotation_ * local_rotation_).Normalized();
        world_scale_ = Scale(parent_->world_scale_, local_scale_);
        // With an unrotated parent at x = 10 and scale 2, a local x of 3 lands at 10 + 2 * 3 = 16.
        world_position_ =
            parent_->world_position_ + parent_->world_rotation_ * Scale(parent_->world_scale_, local_position_);
    } else {
        world_rotation_ = local_rotation_;
        world_scale_ = local_scale_;
        world_position_ = local_position_;
    }
    world_dirty_ = false;
}

uint64_t SceneObject::LatestTransformStamp() { return g_transform_stamp; }
uint64_t SceneObject::HierarchyVersion() { return t_hierarchy_version; }

void SceneObject::AddTransformWatch(TransformWatch* watch) {
    // The list runs through the watches' own nextWatch links, so a watch can be in one list only
    // and must not be added twice.
    watch->nextWatch = watches_;
    watches_ = watch;
}

void SceneObject::RemoveTransformWatch(TransformWatch* watch) {
    // Walks the links rather than the watches, so removing the first needs no special case. A
    // watch that is not found changes nothing.
    for (TransformWatch** at = &watches_; *at; at = &(*at)->nextWatch) {
        if (*at != watch) continue;
        *at = watch->nextWatch;
        watch->nextWatch = nullptr;
        return;
    }
}

void SceneObject::SetLocalPosition(Vec3 p) {
    local_position_ = p;
    MarkTransformDirty();
}
void SceneObject::SetLocalRotation(Quat r) {
    // Quat::Inverse only negates x, y and z, which is the true inverse only for a unit quaternion.
    local_rotation_ = r.Normalized();
    MarkTransformDirty();
}
void SceneObject::SetLocalScale(Vec3 s) {
    local_scale_ = s;
    MarkTransformDirty();
}

Vec3 SceneObject::position() const {
    RefreshWorld();
    return world_position_;
}
Quat SceneObject::rotation() const {
    RefreshWorld();
    return world_rotation_;
}
Vec3 SceneObject::lossyScale() const {
    RefreshWorld();
    return world_scale_;
}

void SceneObject::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void SceneObject::SetRotation(Quat r) {
    SetLocalRotation(parent_ ? parent_->rotation().Inverse() * r : r);
}

void SceneObject::SetPositionAndRotation(Vec3 p, Quat r) {
    // The local position depends on the parent's pose alone, so the rotation set next does not
    // disturb it.
    SetPosition(p);
    SetRotation(r);
}

void SceneObject::LookAt(Vec3 world_point, Vec3 up) {
    Vec3 d = world_point - position();
    // A point within a millionth of a unit gives no usable direction, so the rotation is left
    // alone.
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, up));
}

void SceneObject::Rotate(Vec3 euler_deg) {
    // Multiplying on the right turns the object about its own axes, not the parent's.
    SetLocalRotation(local_rotation_ * Quat::Euler(euler_deg));
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
    RefreshWorld();
    return world_position_ + world_rotation_ * Scale(world_scale_, local);
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world_point) const {
    RefreshWorld();
    // Undoes TransformPoint in reverse order: position, rotation, then scale. For an unrotated
    // object at x = 10 with scale 2, a world x of 16 gives 3.
    Vec3 d = world_rotation_.Inverse() * (world_point - world_position_);
    // An axis scaled to zero has no inverse; it yields 0 rather than infinity.
    auto inv = [](float s) { return s != 0.f ? 1.f / s : 0.f; };
    return {d.x * inv(world_scale_.x), d.y * inv(world_scale_.y), d.z * inv(world_scale_.z)};
}

// --- components --------------------------------------------------------------------------------

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set before any hook runs, since Component::world() goes through it.
    raw->object_ = this;
    components_.push_back(std::move(c));
    // A component added while the object is inactive is created and enabled by the phases of a
    // later activation.
    if (deferred_lifecycle_ || !active_in_hierarchy_ || destroy_pending_) return;
    raw->created_ = true;
    raw->EngineCreate();
    if (raw->enabled() && !raw->live_ && active_in_hierarchy_) {
        raw->live_ = true;
        raw->EngineEnable();
    }
}

void SceneObject::RemoveComponent(Component* c) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [c](const auto& p) { return p.get() == c; });
    if (it == components_.end()) return;
    // live_ is true only after an enable, so each EngineDisable answers an earlier EngineEnable.
    if (c->live_) {
        c->live_ = false;
        c->EngineDisable();
    }
    c->EngineDestroy();
    // The hooks may have added components: look the entry up again.
    it = std::find_if(components_.begin(), components_.end(),
                      [c](const auto& p) { return p.get() == c; });
    // Erasing the entry frees the component, so the caller's pointer is dead after this.
    if (it != components_.end()) components_.erase(it);
}

// Tears down the children first, then disables all of its own components before destroying any, so
// a destroy hook meets no live sibling on this object. Each child takes itself off children_,
// which is what ends the loops.
void SceneObject::DestroyNow() {
    if (!destroy_pending_) detail::NoteObjectStateChange();
    destroy_pending_ = true;
    while (!children_.empty()) children_.back()->DestroyNow();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->live_) {
            c->live_ = false;
            c->EngineDisable();
        }
    }
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->EngineDestroy();
    // Children created by the hooks above die too.
    while (!children_.empty()) children_.back()->DestroyNow();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        parent_ = nullptr;
    } else if (scene_) {
        auto& roots = scene_->roots_;
        roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    }
    // The components are freed while the object is still registered and its world pointer still
    // usable.
    components_.clear();
    world_->UnregisterObject(this);
    // The object must have come from new, and no member may be touched after this.
    delete this;
}

}  // namespace cb
