#pragma once
// Scene objects and components. A SceneObject has a name, a tag, a layer (0-31), an active
// flag, a transform (local position, rotation, scale; parent; children) and components. It
// belongs to one World and one Scene. Create objects through World::CreateObject; destroy
// them through World::Destroy (deferred to the end of the frame).

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace cb {

class World;
class Scene;
class SceneObject;

// Anything attached to a SceneObject. Engine components (colliders, audio sources, widgets)
// and game behaviours share this base. The engine tells a component when it becomes live
// (its object active in the hierarchy and the component enabled) and when it stops being
// live, through the Engine* hooks; game behaviours turn those into their game hooks.
class Component : public Object {
public:
    ~Component() override = default;

    [[nodiscard]] SceneObject* object() const { return object_; }
    [[nodiscard]] World& world() const;

    // The component's own switch. Engine components without one keep it true.
    [[nodiscard]] bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Active in the hierarchy and enabled.
    [[nodiscard]] bool IsActiveAndEnabled() const;

    // Never defined, only inspected: a game behaviour type declares its own, returning a
    // pointer to itself (CB_BEHAVIOUR), which AddComponent checks. Engine components leave
    // this one.
    void BehaviourSelf() const;

protected:
    // --- engine hooks: called by SceneObject only, overridden by engine components ----------
    // Once, the first time the object is active in the hierarchy (also while disabled).
    virtual void EngineCreate() {}
    // Each time the component becomes live / stops being live.
    virtual void EngineEnable() {}
    virtual void EngineDisable() {}
    // Once, right before the component is freed (after EngineDisable if it was live).
    virtual void EngineDestroy() {}

    // EngineCreate has run.
    [[nodiscard]] bool created() const { return created_; }
    // EngineEnable has run without EngineDisable since.
    [[nodiscard]] bool live() const { return live_; }

private:
    friend class SceneObject;
    friend class World;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;
};

// Engine internal: a subsystem's note on an object it follows (physics: one per live collider).
// The first change of the object's world transform (its own or an ancestor's) after the note
// was taken off its list puts it on `moved` once, so the subsystem visits only what moved
// instead of comparing every object's transform stamp; it clears `listed` as it takes it off.
struct TransformWatch {
    std::vector<TransformWatch*>* moved = nullptr;
    TransformWatch* nextWatch = nullptr;  // the object's next note
    bool listed = false;
};

// An engine component, or a behaviour whose own class declares its type name.
template <class T>
inline constexpr bool kNamesItsType =
    std::is_void_v<decltype(std::declval<const T&>().BehaviourSelf())> ||
    std::is_same_v<decltype(std::declval<const T&>().BehaviourSelf()), T*>;

class SceneObject final : public Object {
public:
    SceneObject(World& world, Scene* scene, std::string name);
    ~SceneObject() override;

    // --- identity ------------------------------------------------------------------------
    [[nodiscard]] const std::string& name() const { return name_; }
    void SetName(std::string name);
    [[nodiscard]] const std::string& tag() const { return tag_; }
    void SetTag(std::string tag);
    [[nodiscard]] int layer() const { return layer_; }
    void SetLayer(int layer);  // clamped to 0..31
    [[nodiscard]] World& world() const { return *world_; }
    [[nodiscard]] Scene* scene() const { return scene_; }
    // Object path from the root, names joined with "/".
    [[nodiscard]] std::string Path() const;
    // Appends Path() to `out` (a kept buffer spares the new string).
    void AppendPath(std::string& out) const;

    // --- activity ------------------------------------------------------------------------
    [[nodiscard]] bool activeSelf() const { return active_self_; }
    [[nodiscard]] bool activeInHierarchy() const { return active_in_hierarchy_; }
    // Showing or hiding. Deactivation stops the routines of this object's behaviours and of
    // its children's; delayed calls go on.
    void SetActive(bool active);
    [[nodiscard]] bool destroyed() const { return destroy_pending_; }

    // --- hierarchy -----------------------------------------------------------------------
    [[nodiscard]] SceneObject* parent() const { return parent_; }
    // Re-parents (null = scene root). With `keep_world` the world position and rotation stay.
    void SetParent(SceneObject* parent, bool keep_world = true);
    [[nodiscard]] int childCount() const { return static_cast<int>(children_.size()); }
    [[nodiscard]] SceneObject* GetChild(int index) const;  // null when out of range
    [[nodiscard]] const std::vector<SceneObject*>& children() const { return children_; }
    // A descendant by path relative to this object ("Panel/Button"); null when absent.
    [[nodiscard]] SceneObject* FindChild(std::string_view path) const;
    [[nodiscard]] bool IsChildOf(const SceneObject* ancestor) const;
    [[nodiscard]] SceneObject* Root();

    // --- transform -----------------------------------------------------------------------
    [[nodiscard]] Vec3 localPosition() const { return local_position_; }
    [[nodiscard]] Quat localRotation() const { return local_rotation_; }
    [[nodiscard]] Vec3 localScale() const { return local_scale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat r);
    void SetLocalScale(Vec3 s);
    [[nodiscard]] Vec3 position() const;
    [[nodiscard]] Quat rotation() const;
    [[nodiscard]] Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat r);
    void SetPositionAndRotation(Vec3 p, Quat r);
    [[nodiscard]] Vec3 forward() const { return rotation() * Vec3::Forward(); }
    [[nodiscard]] Vec3 right() const { return rotation() * Vec3::Right(); }
    [[nodiscard]] Vec3 up() const { return rotation() * Vec3::Up(); }
    [[nodiscard]] Vec3 localEulerAngles() const { return local_rotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }
    [[nodiscard]] Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
    void LookAt(Vec3 world_point, Vec3 up = Vec3::Up());
    void Translate(Vec3 world_delta) { SetPosition(position() + world_delta); }
    void Rotate(Vec3 euler_deg);  // in local space
    [[nodiscard]] Vec3 TransformPoint(Vec3 local) const;
    [[nodiscard]] Vec3 InverseTransformPoint(Vec3 world_point) const;
    [[nodiscard]] Vec3 TransformDirection(Vec3 local_dir) const { return rotation() * local_dir; }
    // Bumped whenever this object's world transform may have changed (its own or an
    // ancestor's). Physics compares it to know which colliders to move.
    [[nodiscard]] uint64_t transformStamp() const { return transform_stamp_; }
    // The newest stamp any object has taken: while it stands, no transform has changed.
    [[nodiscard]] static uint64_t LatestTransformStamp();
    // Changes whenever an object is given another parent (on this thread, where its world runs):
    // while it stands, every object has the ancestors it had.
    [[nodiscard]] static uint64_t HierarchyVersion();
    // Engine internal: hangs a note on the object / takes it off again (see TransformWatch).
    void AddTransformWatch(TransformWatch* watch);
    void RemoveTransformWatch(TransformWatch* watch);

    // --- components ----------------------------------------------------------------------
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(kNamesItsType<T>,
                      "a behaviour type names itself: CB_BEHAVIOUR(Name) in its class");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    [[nodiscard]] T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first. Inactive descendants are included only when asked.
    template <class T>
    [[nodiscard]] T* GetComponentInChildren(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, include_inactive);
        return out;
    }
    template <class T>
    [[nodiscard]] T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const {
        return components_;
    }
    // Removes and frees a component at once (engine internal and tests).
    void RemoveComponent(Component* c);

private:
    // --- engine side: the World, components and the object itself only --------------------
    void Attach(std::unique_ptr<Component> c);
    // The two lifecycle phases over a set of objects: every creation hook, then (in a second
    // call) every activation hook. Objects no longer active are skipped.
    static void CreatePhase(const std::vector<SceneObject*>& objects);
    static void EnablePhase(const std::vector<SceneObject*>& objects);
    void MarkDestroyPending();
    void DestroyNow();          // frees children first; called by the World at end of frame
    void SetSceneRecursive(Scene* scene);
    bool deferred_lifecycle_ = false;
    int world_index_ = -1;
    // The world's name and tag indexes; looked up by string_view without building a key.
    struct IndexHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    using NameIndex =
        std::unordered_multimap<std::string, SceneObject*, IndexHash, std::equal_to<>>;
    using IndexNode = NameIndex::iterator;
    IndexNode name_node_{};  // this object's entries in the world's name and tag indexes
    IndexNode tag_node_{};
    bool indexed_ = false;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool include_inactive) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->CollectInChildren<T>(out, include_inactive);
    }
    void UpdateActiveInHierarchy(bool parent_active);
    void ComponentBecameEligible(Component* c);
    void MarkTransformDirty();
    void RefreshWorld() const;

    World* world_;
    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool destroy_pending_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 local_position_{};
    Quat local_rotation_{};
    Vec3 local_scale_{1, 1, 1};
    mutable bool world_dirty_ = true;
    mutable Vec3 world_position_{};
    mutable Quat world_rotation_{};
    mutable Vec3 world_scale_{1, 1, 1};
    uint64_t transform_stamp_ = 1;
    TransformWatch* watches_ = nullptr;

    friend class World;
    friend class Component;
};

}  // namespace cb
