#pragma once
// One handle type for everything the engine owns (scene objects and their components): an
// index into a process-wide slot table plus a generation. A Ref reads null once its target is
// destroyed, even after the target's world is gone, so a static `instance` that outlives its
// object never dangles. The table is touched only from the main loop.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace cb {

struct HandleId {
    uint32_t index = 0;  // 0 is the null handle
    uint32_t generation = 0;
    constexpr bool operator==(const HandleId&) const = default;
};

class Object;

namespace detail {
HandleId AllocateHandle(Object* target);
void ReleaseHandle(HandleId id);
Object* ResolveHandle(HandleId id);
// Every object that holds a handle now, in slot order: what a Ref can read as non-null
// (checks of the engine's own bookkeeping; the soak player uses it).
void ForEachLiveObject(void (*visit)(Object*, void*), void* context);
// Changes whenever a handle is taken or given back: while it stands, ForEachLiveObject would
// visit the same objects.
uint64_t LiveObjectsVersion();
// Changes whenever an object is marked destroyed, moves to another scene, or a scene unloads:
// while it and LiveObjectsVersion stand, every live object's destroyed flag and scene are as
// they were.
uint64_t ObjectStatesVersion();
void NoteObjectStateChange();
}  // namespace detail

// Base of every engine-owned thing a Ref can point at. Not copyable: identity is the handle.
class Object {
public:
    Object() : handle_(detail::AllocateHandle(this)) {}
    virtual ~Object() { detail::ReleaseHandle(handle_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    [[nodiscard]] HandleId Handle() const { return handle_; }

private:
    HandleId handle_;
};

// A Ref converts only upward (Ref<Button> to Ref<Component>); the other way is RefCast, which
// checks the target's type.
template <class T>
class Ref {
public:
    constexpr Ref() = default;
    constexpr Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? static_cast<const Object*>(target)->Handle() : HandleId{}) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    [[nodiscard]] T* get() const { return static_cast<T*>(detail::ResolveHandle(id_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    [[nodiscard]] HandleId id() const { return id_; }
    // The Ref was given a target (it may read null since, when the target is gone): what tells
    // "never set" from "set, and its target destroyed".
    [[nodiscard]] bool wasSet() const { return id_.index != 0; }
    void reset() { id_ = {}; }

private:
    HandleId id_;
};

// The target as a T when it is one (or derives from one); null when it is not, or is gone.
template <class T, class U>
[[nodiscard]] Ref<T> RefCast(const Ref<U>& from) {
    return Ref<T>(dynamic_cast<T*>(from.get()));
}

}  // namespace cb
