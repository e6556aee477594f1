#pragma once
// The World owns everything one running game has: the clock, scenes and their objects,
// physics, navigation, input, device, audio, log, random generator, preference store,
// settings and outside services. No hidden globals: tests make as many worlds as they like.
//
// One frame is World::Step; the order of its passes is written once, in docs/engine.md
// ("Frame"), and Step is its code. While TimeScale is 0 (or game time is held, below) frames
// still run; scaled waits, delayed calls and physics stand still, real waits and one-frame
// waits go on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/frame_profile.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace cb {

class PrefStore;
class FolderLock;
class Settings;
class PhysicsWorld;
class NavWorld;
class Input;
class Device;
class AudioSystem;
class RemoteConfigClient;
class ReportingServices;
class AdNetworks;
class Scheduler;

struct WorldOptions {
    // Folder for every file the game writes. Empty: nothing is written (memory-only store).
    std::string dataDir;
    // Keep the preference store in memory even with a data folder (tests).
    bool memoryPrefs = false;
    // Settings JSON file; empty: the shipped settings when present, else none.
    std::string settingsPath;
    // Settings as text (tests); used instead of settingsPath when not empty.
    std::string settingsJson;
    // Settings that stand behind settingsPath (the shipped ones behind `--settings FILE`): what
    // that file lacks or cannot give is read from here. Empty: none.
    std::string fallbackSettingsPath;
    uint64_t seed = 1;
    // What of the log reaches stderr (tests: nothing).
    LogEcho echoLog = LogEcho::Off;
    // When set: after every frame, the store's keys that changed in it (after the frame's
    // flush, so as the screen shows them) are appended here, one "<frame>\t<key>\t<value>"
    // line each, for the kill test. Empty: none.
    std::string shownLogPath;
};

// Engine-internal per-frame work of components (agents, animators, path movers).
enum class TickStage { PreUpdate = 0, PostRoutines = 1 };
class Tickable {
public:
    virtual ~Tickable() = default;
    virtual void Tick(float scaled_dt, float real_dt) = 0;

protected:
    // Joins (leaves) the world's tick list of `stage`; joining twice or leaving unjoined is a
    // no-op. Leave before the Tickable is freed.
    void StartTicking(World& world, TickStage stage);
    void StopTicking(World& world, TickStage stage);

private:
    friend class World;
    int tick_slot_[2] = {-1, -1};  // slots in the world's lists, -1 when not ticking
};

namespace internal {
// The world's timer heaps, for the routine awaitables and the behaviour base (core only).
Scheduler& SchedulerOf(World& world);
}  // namespace internal

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- subsystems ----------------------------------------------------------------------
    [[nodiscard]] Log& log() { return log_; }
    [[nodiscard]] PrefStore& prefs() { return *prefs_; }
    [[nodiscard]] Random& random() { return random_; }
    [[nodiscard]] const Time& time() const { return time_; }
    [[nodiscard]] Input& input() { return *input_; }
    [[nodiscard]] Device& device() { return *device_; }
    [[nodiscard]] AudioSystem& audio() { return *audio_; }
    [[nodiscard]] PhysicsWorld& physics() { return *physics_; }
    [[nodiscard]] NavWorld& nav() { return *nav_; }
    [[nodiscard]] Settings& settings() { return *settings_; }
    [[nodiscard]] RemoteConfigClient& remoteConfig() { return *remote_config_; }
    // The analytics, ad-revenue and attribution services (platform/backends/reporting.h).
    [[nodiscard]] ReportingServices& reports() { return *reports_; }
    // The two simulated advertising networks (platform/backends/ad_network.h).
    [[nodiscard]] AdNetworks& ads() { return *ads_; }
    // Where frame time goes (off unless enabled; see frame_profile.h).
    [[nodiscard]] FrameProfile& profile() { return profile_; }
    [[nodiscard]] const WorldOptions& options() const { return options_; }
    // A file name inside the data folder (empty when the world writes nothing).
    [[nodiscard]] std::string DataPath(std::string_view file_name) const;
    // False when another copy of the game has the data folder: this run reads its files and
    // writes none (store, save, cache, reports, the window's settings).
    [[nodiscard]] bool writesDataFolder() const { return writes_data_; }

    // TimeScale as the game set it (0 pauses, 1 is normal speed). While game time is held the
    // frame runs at 0 whatever it says; time().timeScale is the scale in effect.
    [[nodiscard]] float timeScale() const { return time_scale_; }
    void SetTimeScale(float scale);
    // Game time is held while HoldTime is on (the advertising manager asks it while a rewarded
    // advert or its loading panel is up), as a phone pauses the game behind the advert: the
    // game's TimeScale stays as it is, and counts again once nothing holds. Decided at the
    // start of each frame.
    void HoldTime(bool on) { hold_requested_ = on; }
    // Asked as each frame begins too (the advertising manager's "a rewarded advert is on
    // screen"); null for none.
    void SetTimeHoldQuery(std::function<bool()> query) { hold_query_ = std::move(query); }
    [[nodiscard]] bool timeHeld() const { return time_.held; }
    // The game's TimeScale when the current (or last) hold began.
    [[nodiscard]] float timeScaleBeforeHold() const { return scale_before_hold_; }

    // --- objects -------------------------------------------------------------------------
    // Creates an object in the scene being built, else in the active scene. Outside a
    // construction batch its components' hooks run as they are added.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Builds a fresh copy of a template at a pose; its hooks run once it is complete.
    SceneObject* Instantiate(const Prefab& prefab, Vec3 position, Quat rotation,
                             SceneObject* parent = nullptr);
    // Deferred to the end of the frame. Refs to the object read null afterwards.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // The object (a root) survives scene loads.
    void DontDestroyOnLoad(SceneObject* object);

    // Active objects only, by exact name; the first found.
    [[nodiscard]] SceneObject* Find(std::string_view name) const;
    // A path "Root/Child/Leaf" from a root of any loaded scene; inactive objects included.
    [[nodiscard]] SceneObject* FindPath(std::string_view path) const;
    // Any object (active or not) by exact name; the first created.
    [[nodiscard]] SceneObject* FindAny(std::string_view name) const;
    [[nodiscard]] SceneObject* FindWithTag(std::string_view tag) const;
    [[nodiscard]] std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
    [[nodiscard]] GameBehaviour* FindBehaviourByTypeName(std::string_view type_name,
                                                         bool include_inactive = true) const;
    template <class T>
    [[nodiscard]] T* FindObjectOfType(bool include_inactive = false) const {
        for (SceneObject* o : objects_) {
            if (!o || o->destroyed() || (!include_inactive && !o->activeInHierarchy())) continue;
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> FindObjectsOfType(bool include_inactive = false) const {
        std::vector<T*> out;
        for (SceneObject* o : objects_) {
            if (!o || o->destroyed() || (!include_inactive && !o->activeInHierarchy())) continue;
            for (T* t : o->GetComponents<T>()) out.push_back(t);
        }
        return out;
    }
    // Every object in creation order (never null).
    [[nodiscard]] const std::vector<SceneObject*>& objects() const;

    // Construction batch: hooks of everything created inside wait until the outermost End.
    void BeginBatch();
    void EndBatch();
    [[nodiscard]] bool inBatch() const { return batch_depth_ > 0; }

    // --- scenes --------------------------------------------------------------------------
    // `load_seconds`: real seconds an asynchronous load of this scene takes to reach 0.9.
    void RegisterScene(std::string name, SceneBuilder builder, float load_seconds = 0.1f);
    [[nodiscard]] bool HasScene(std::string_view name) const;
    // Every registered scene name, sorted.
    [[nodiscard]] std::vector<std::string> sceneNames() const;
    // Replacing (Single) or additive, at the end of this frame. Unknown names: an error line.
    void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads now, outside any frame (test setup and the runner's first scene).
    bool LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    AsyncOperation LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    AsyncOperation UnloadSceneAsync(std::string_view name);
    [[nodiscard]] Scene* activeScene() const { return active_scene_; }
    bool SetActiveScene(Scene* scene);
    [[nodiscard]] Scene* GetSceneByName(std::string_view name) const;
    [[nodiscard]] std::vector<Scene*> loadedScenes() const;
    // The handles of the loaded scenes into a caller's buffer (cleared first): for checks made
    // every frame, which should not allocate.
    void LoadedSceneHandles(std::vector<int>& out) const;
    // The scene that holds objects marked to survive loads.
    [[nodiscard]] Scene* persistentScene() const { return persistent_scene_.get(); }
    // Called after a scene's objects have had their creation hooks (navigation bakes here).
    void AddSceneLoadedListener(std::function<void(Scene&)> listener);

    // --- named operations ----------------------------------------------------------------
    // A name called on a behaviour that has no operation of that name (or none for that kind
    // of argument) is warned about once per type, name and argument kind, and kept here as
    // "Type.Name" (with " (int)" or " (string)" for a call with an argument), so tests can
    // tell whether a run called a name that does not exist.
    // `name_known`: the name exists, for other kinds of argument.
    void NoteUnresolvedOp(std::string_view type_name, std::string_view op, OpArg arg,
                          bool name_known = false);
    [[nodiscard]] const std::vector<std::string>& unresolvedOps() const { return unresolved_ops_; }

    // --- per-world game state -------------------------------------------------------------
    // One value of type `T` for this world, value-initialised on first use and destroyed with
    // the world (after its scenes). For the game's tables that belong to a running game, not
    // to the program - what the content hangs into a scene's build, the adapter a mode fills
    // in when it links - so two worlds in one process never share them:
    //   world.Context<DigSceneExtensions>().list.push_back(...);
    // The program-wide switches of the remote configuration are kept apart on purpose.
    template <class T>
    [[nodiscard]] T& Context() {
        ContextSlot* slot = FindContext(ContextKey<T>());
        if (!slot) slot = AddContext(ContextKey<T>(), std::make_unique<ContextValue<T>>());
        return static_cast<ContextValue<T>*>(slot)->value;
    }

    // --- application focus ----------------------------------------------------------------
    // The player left (false) or returned to (true) the application. A change is handed to
    // every active and enabled behaviour's OnApplicationFocus at once; the same state again
    // is no change. Leaving also flushes the preference store, after the hooks.
    void SetApplicationFocus(bool focused);
    [[nodiscard]] bool applicationFocused() const { return focused_; }

    // --- the clock -----------------------------------------------------------------------
    // One frame of `real_dt` real seconds (scaled by TimeScale for game time).
    void Step(float real_dt = 1.f / 60.f);
    // Frames of `dt` until `seconds` of real time have passed.
    void RunFor(float seconds, float dt = 1.f / 60.f);
    // Frames until `predicate` holds (checked before each frame); false at the limit.
    bool RunUntil(const std::function<bool()>& predicate, float limit_seconds,
                  float dt = 1.f / 60.f);
    [[nodiscard]] bool inFrame() const { return in_frame_; }
    // A request to an outside service is under way or its answer waits for the next frame
    // (the remote-configuration fetch).
    [[nodiscard]] bool OutsideRequestsPending() const;

private:
    // --- engine internals: objects, behaviours, tick users and the scheduler only ------------
    friend class SceneObject;
    friend class GameBehaviour;
    friend class Tickable;
    friend Scheduler& internal::SchedulerOf(World& world);
    void AddTick(TickStage stage, Tickable* t);
    void RemoveTick(TickStage stage, Tickable* t);
    void RegisterObject(SceneObject* o);
    void UnregisterObject(SceneObject* o);
    void IndexName(SceneObject* o, const std::string& old_name);
    void IndexTag(SceneObject* o, const std::string& old_tag);
    void QueueStart(GameBehaviour* b);
    void DequeueStart(GameBehaviour* b);
    void AddUpdate(GameBehaviour* b);
    void RemoveUpdate(GameBehaviour* b);
    // Objects whose hooks wait for the current batch.
    std::vector<Ref<SceneObject>> batch_objects_;

    struct ContextSlot {
        virtual ~ContextSlot() = default;
    };
    template <class T>
    struct ContextValue final : ContextSlot {
        T value{};
    };
    // One address per type, the key of its slot (it holds no state).
    template <class T>
    static const void* ContextKey() {
        static const char key = 0;
        return &key;
    }
    ContextSlot* FindContext(const void* key) const;
    ContextSlot* AddContext(const void* key, std::unique_ptr<ContextSlot> slot);

    struct SceneEntry {
        SceneBuilder builder;
        float load_seconds;
    };
    static SceneObject* FirstCreated(const SceneObject::NameIndex& index, std::string_view key,
                                     bool active_only);
    void RunFrame(float real_dt);
    void EndOfFrame();
    // After a frame: a flush the store asked for, or one of keys dirty for a few seconds.
    void ServePrefs();
    void WriteShownLog();
    void ProcessAsyncOperations();
    Scene* DoLoadScene(const std::string& name, LoadSceneMode mode);
    void UnloadScene(Scene* scene);
    void RunStarts();
    void TickStageRun(TickStage stage, float scaled_dt, float real_dt);

    WorldOptions options_;
    Log log_;
    FrameProfile profile_;
    Random random_;
    Time time_;
    float time_scale_ = 1;  // as the game set it; time_.timeScale is the one in effect
    float scale_before_hold_ = 1;
    bool hold_requested_ = false;
    std::function<bool()> hold_query_;
    // Before the scenes, so it outlives every behaviour that may read it.
    std::vector<std::pair<const void*, std::unique_ptr<ContextSlot>>> context_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<FolderLock> data_lock_;
    bool writes_data_ = true;  // false while another copy of the game has the data folder
    double prefs_dirty_since_ = -1.0;  // unscaled time the oldest unflushed change was seen
    int shown_log_ = -1;
    std::unordered_map<std::string, std::string> shown_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<NavWorld> nav_;
    std::unique_ptr<RemoteConfigClient> remote_config_;
    std::unique_ptr<ReportingServices> reports_;
    std::unique_ptr<AdNetworks> ads_;
    std::unique_ptr<Scheduler> scheduler_;

    mutable std::vector<SceneObject*> objects_;  // destroyed ones leave null holes until read
    SceneObject::NameIndex by_name_;
    SceneObject::NameIndex by_tag_;

    std::vector<GameBehaviour*> updates_;
    std::vector<GameBehaviour*> late_updates_;
    bool late_dirty_ = false;
    std::vector<GameBehaviour*> starts_;
    bool updates_dirty_ = false;
    bool iterating_updates_ = false;
    std::vector<Tickable*> ticks_[2];
    bool ticks_dirty_[2] = {false, false};

    bool focused_ = true;
    std::vector<Ref<SceneObject>> pending_destroy_;
    std::vector<Ref<Component>> pending_component_destroy_;
    mutable size_t object_holes_ = 0;
    void CompactObjects() const;

    std::unordered_map<std::string, SceneEntry> scene_registry_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_scene_;
    Scene* active_scene_ = nullptr;
    Scene* building_scene_ = nullptr;
    int next_scene_handle_ = 1;
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
    };
    std::vector<PendingLoad> pending_loads_;
    std::vector<std::shared_ptr<AsyncOperationState>> async_ops_;
    std::vector<std::function<void(Scene&)>> scene_loaded_listeners_;

    std::vector<std::string> unresolved_ops_;

    double physics_accumulator_ = 0;
    int batch_depth_ = 0;
    bool in_frame_ = false;
    bool destroying_ = false;
};

}  // namespace cb
