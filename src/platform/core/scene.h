#pragma once
// Scenes: registered by name as builder functions, loaded replacing (at the end of the
// frame), asynchronously (progress holds at 0.9 until activation is allowed), or additively.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cb {

class World;
class SceneObject;

class Scene {
public:
    Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] int handle() const { return handle_; }
    [[nodiscard]] bool isLoaded() const { return loaded_; }
    [[nodiscard]] const std::vector<SceneObject*>& roots() const { return roots_; }

private:
    friend class World;
    friend class SceneObject;
    std::vector<SceneObject*> roots_;
    bool loaded_ = false;
    bool unloading_ = false;
    std::string name_;
    int handle_;
};

// Builds a scene's objects. Runs inside a construction batch: no hook fires until the whole
// scene is built.
using SceneBuilder = std::function<void(World&, Scene&)>;

enum class LoadSceneMode { Single, Additive };

struct AsyncOperationState {
    std::string scene_name;
    LoadSceneMode mode = LoadSceneMode::Single;
    float progress = 0.f;             // 0..1, holds at 0.9 while activation is held back
    bool allow_scene_activation = true;
    bool done = false;
    bool is_unload = false;
    double ready_at = 0.0;            // real time at which loading reaches 0.9
    bool activation_requested = false;  // internal: activation queued for the end of frame
    bool cancelled = false;  // a replacing load ended it: done, and nothing was loaded
};

// The handle a script keeps for an asynchronous load or unload.
class AsyncOperation {
public:
    AsyncOperation() = default;
    explicit AsyncOperation(std::shared_ptr<AsyncOperationState> s) : state_(std::move(s)) {}
    [[nodiscard]] bool valid() const { return static_cast<bool>(state_); }
    [[nodiscard]] float progress() const { return state_ ? state_->progress : 0.f; }
    [[nodiscard]] bool isDone() const { return !state_ || state_->done; }
    // Ended by a replacing load before it finished: done, and the scene was not loaded.
    [[nodiscard]] bool cancelled() const { return state_ && state_->cancelled; }
    [[nodiscard]] bool allowSceneActivation() const {
        return state_ && state_->allow_scene_activation;
    }
    void SetAllowSceneActivation(bool allow) {
        if (state_) state_->allow_scene_activation = allow;
    }
    [[nodiscard]] const std::shared_ptr<AsyncOperationState>& state() const { return state_; }

private:
    std::shared_ptr<AsyncOperationState> state_;
};

// A template object: a builder that makes a fresh copy of an object hierarchy.
struct Prefab {
    std::string name;
    std::function<SceneObject*(World&)> build;
    [[nodiscard]] explicit operator bool() const { return static_cast<bool>(build); }
};

}  // namespace cb
