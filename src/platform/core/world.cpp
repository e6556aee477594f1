/*
 * Builds the services of a game world, owns its objects and scenes, and drives them one frame at a
 * time. Step sets the clock, then runs first-frame hooks, physics, updates, delayed calls and
 * routines, and late updates; destructions and queued scene loads wait for the end of the frame,
 * so code running earlier can still use what it asked to remove. Lists that hooks may change are
 * walked by index: a removal leaves a null hole, an addition goes to the end, and the holes are
 * squeezed out later. Objects made in a batch get their hooks only once the outermost batch ends.
 */
#include "platform/core/world.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/audio/audio.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/remote_config_client.h"
#include "platform/backends/reporting.h"
#include "platform/backends/settings.h"
#include "platform/core/error.h"
#include "platform/core/prefetch.h"
#include "platform/core/scheduler.h"
#include "platform/device/device.h"
#include "platform/device/files.h"
#include "platform/input/input.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {
// Scaled seconds per physics step, used for both the step and the accumulator that counts what is
// owed.
constexpr float kFixedStep = 0.02f;
// At 0.02 s a step, one frame simulates at most 8 * 0.02 = 0.16 s of physics.
constexpr int kMaxPhysicsStepsPerFrame = 8;
// How long a change nobody was told of may wait for its flush.
constexpr double kLazyFlushSeconds = 3.0;
}  // namespace

// The order matters: the folder decides how the store may be opened, the settings are read before
// the services that take their values from them, and the device exists before the reports that ask
// it for the time.
World::World(WorldOptions options) : options_(std::move(options)), random_(options_.seed) {
    log_.SetEcho(options_.echoLog);
    PrefStore::Access access = PrefStore::Access::Auto;
    if (!options_.dataDir.empty()) {
        std::string why;
        if (!MakeOwnerFolder(options_.dataDir, why)) {
            Warn(log_, "The data folder \"", options_.dataDir, "\" cannot be made (", why,
                 "); progress will not be saved.");
            // That one warning says it all: nothing tries (and warns about) the folder's files,
            // the store, the caches and the reports alike.
            options_.dataDir.clear();
        } else {
            // The lock is taken before the store is opened, because its result picks the access
            // mode and decides whether the caches and reports may write.
            data_lock_ = std::make_unique<FolderLock>(options_.dataDir);
            if (data_lock_->state() == FolderLock::State::HeldElsewhere) {
                // The other copy owns every file here: this one reads them and writes none
                // (the store's warning says so, once).
                access = PrefStore::Access::Shared;
                writes_data_ = false;
            }
        }
    }
    // Settings given as text win over a settings path, and with neither the defaults of Settings
    // are used.
    if (!options_.settingsJson.empty()) {
        settings_ = std::make_unique<Settings>(Settings::FromJsonText(options_.settingsJson, &log_));
    } else if (!options_.settingsPath.empty()) {
        // Stays empty without a fallback path; the load below then gets a null pointer instead of
        // fallback settings.
        std::optional<Settings> shipped;
        if (!options_.fallbackSettingsPath.empty())
            shipped = Settings::Load(options_.fallbackSettingsPath, &log_);
        settings_ = std::make_unique<Settings>(
            Settings::Load(options_.settingsPath, &log_, shipped ? &*shipped : nullptr));
    } else {
        settings_ = std::make_unique<Settings>();
    }

    // A data folder that could not be made was cleared above, so it ends here with the same empty
    // path as a world asked to keep its prefs in memory.
    std::string prefs_path =
        options_.dataDir.empty() || options_.memoryPrefs ? std::string() : DataPath("prefs.sqlite");
    prefs_ = std::make_unique<PrefStore>(prefs_path, &log_, access);
    if (!options_.shownLogPath.empty()) {
        std::string why;
        // A negative descriptor means there is no log; the frame code and the destructor test for
        // that before using it.
        shown_log_ = OpenAppendNoFollow(options_.shownLogPath, why);
        if (shown_log_ < 0)
            Warn(log_, "The shown-keys log \"", options_.shownLogPath, "\" cannot be opened (",
                 why, ")");
    }

    // These services get a reference to a world that is still being built, so their constructors
    // must not use parts of it that are set further down.
    scheduler_ = std::make_unique<Scheduler>(*this);
    input_ = std::make_unique<Input>();
    device_ = std::make_unique<Device>();
    device_->SetPersistentDataPath(options_.dataDir);
    audio_ = std::make_unique<AudioSystem>(*this);
    physics_ = std::make_unique<PhysicsWorld>(*this);
    nav_ = std::make_unique<NavWorld>(*this);

    RemoteConfigOptions rc;
    rc.url = settings_->GetString("remote_config_url", "");
    constexpr int kDefaultRemoteTimeoutMs = 2000;
    rc.timeoutMs = settings_->GetInt("remote_config_timeout_ms", kDefaultRemoteTimeoutMs);
    if (rc.timeoutMs <= 0) {
        // curl reads 0 as "no limit", and the check would then hang the start on a dead line.
        Warn(log_, "Settings: \"remote_config_timeout_ms\" is ", rc.timeoutMs,
             ", not a positive number of milliseconds; using ", kDefaultRemoteTimeoutMs, ".");
        rc.timeoutMs = kDefaultRemoteTimeoutMs;
    }
    // Without a data folder DataPath gives an empty string, so the cache gets no file name.
    rc.cacheFile = DataPath("remote_config_cache.json");
    rc.cacheReadOnly = !writes_data_;
    rc.bundledDefaultsJson = settings_->GetObjectJson("remote_config_defaults", "{}");
    remote_config_ = std::make_unique<RemoteConfigClient>(rc, &log_);
    // The path callback gives an empty path while another copy holds the folder. The clock
    // callback keeps a plain pointer to the device, so the device must outlive the reports; the
    // destructor resets the reports explicitly while device_ still stands.
    reports_ = std::make_unique<ReportingServices>(
        *settings_, &log_,
        [this](std::string_view file) { return writes_data_ ? DataPath(file) : std::string(); },
        [device = device_.get()] { return device->UtcNow(); });
    ads_ = std::make_unique<AdNetworks>(*settings_, options_.seed, &log_);

    // Kept outside scenes_, so a replacing load, which empties scenes_, never reaches the objects
    // in here.
    persistent_scene_ = std::make_unique<Scene>("DontDestroyOnLoad", 0);
    persistent_scene_->loaded_ = true;
    // Like any engine, there is always an active scene, even before the first load.
    scenes_.push_back(std::make_unique<Scene>("Untitled", next_scene_handle_++));
    scenes_.back()->loaded_ = true;
    active_scene_ = scenes_.back().get();

    updates_.reserve(1024);
    late_updates_.reserve(1024);
    starts_.reserve(256);
}

// The loops rely on DestroyNow taking the object out of its scene's roots_. Taking the last root
// each time also copes with hooks that remove other roots on the way.
World::~World() {
    destroying_ = true;
    // Objects first: their hooks still reach physics, audio and the store.
    for (auto& s : scenes_)
        while (!s->roots_.empty()) s->roots_.back()->DestroyNow();
    while (!persistent_scene_->roots_.empty()) persistent_scene_->roots_.back()->DestroyNow();
    // Flushed after the objects are gone, so values their last hooks wrote are included.
    if (prefs_) prefs_->Flush();
    if (shown_log_ >= 0) ::close(shown_log_);
    remote_config_.reset();
    ads_.reset();
    reports_.reset();
    nav_.reset();
    physics_.reset();
}

std::string World::DataPath(std::string_view file_name) const {
    if (options_.dataDir.empty()) return {};
    return (std::filesystem::path(options_.dataDir) / std::string(file_name)).string();
}

// A negative scale counts as 0. During a hold only the wanted scale is stored, and Step puts it
// into effect on the first frame without a hold. The current frame's deltaTime is already worked
// out and does not change.
void World::SetTimeScale(float scale) {
    time_scale_ = scale < 0.f ? 0.f : scale;
    if (!time_.held) time_.timeScale = time_scale_;
}

// Repeating the current state does nothing, so hooks hear only real changes.
void World::SetApplicationFocus(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    // Gathered first: a handler may create or destroy objects.
    std::vector<Ref<GameBehaviour>> hearers;
    for (SceneObject* o : objects()) {
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<GameBehaviour*>(c.get()); b && b->IsActiveAndEnabled())
                hearers.emplace_back(b);
    }
    // Tested again just before the call, because an earlier handler may have destroyed or switched
    // off this behaviour.
    for (const Ref<GameBehaviour>& b : hearers)
        if (GameBehaviour* live = b.get(); live && live->IsActiveAndEnabled()) live->OnApplicationFocus(focused);
    // An application in the background may be killed without warning: its progress is made
    // durable now, after the hooks, so what they wrote on leaving is kept too.
    if (!focused) prefs_->Flush();
}

// --- objects ---------------------------------------------------------------------------------------

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
    // A child goes to its parent's scene. An object without a parent goes to the scene being
    // built, if there is one, and otherwise to the active scene.
    Scene* scene = parent ? parent->scene() : (building_scene_ ? building_scene_ : active_scene_);
    auto* o = new SceneObject(*this, scene, std::move(name));
    RegisterObject(o);
    // Inside a batch the object is only noted; EndBatch runs its creation and activation hooks
    // when the whole group exists.
    if (inBatch()) {
        o->deferred_lifecycle_ = true;
        batch_objects_.push_back(Ref<SceneObject>(o));
    }
    // Only objects without a parent are listed in a scene's roots; a child is reached through its
    // parent and starts with the parent's active state.
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
        o->active_in_hierarchy_ = parent->active_in_hierarchy_;
        o->MarkTransformDirty();
    } else if (scene) {
        scene->roots_.push_back(o);
    }
    return o;
}

// The batch holds the hooks back until parent, position and rotation are set, so a creation hook
// already sees the copy in its place. Called inside another batch, the hooks wait for that outer
// one.
SceneObject* World::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation,
                                SceneObject* parent) {
    CB_FAIL_COND_V_MSG(!prefab.build, nullptr, log_, "Instantiate of an empty template \"",
                       prefab.name, "\"");
    BeginBatch();
    SceneObject* root = prefab.build(*this);
    if (root) {
        // The parent comes first, so that the position and rotation are applied to an object
        // already attached to it.
        if (parent) root->SetParent(parent, false);
        root->SetPositionAndRotation(position, rotation);
    }
    EndBatch();
    return root;
}

// Marks the object now and leaves the removal to EndOfFrame. The queue holds a Ref, which is
// checked there in case the object has gone by another way, such as an unloaded scene.
void World::Destroy(SceneObject* object) {
    if (!object || object->destroyed()) return;
    object->MarkDestroyPending();
    pending_destroy_.push_back(Ref<SceneObject>(object));
}

void World::Destroy(Component* component) {
    if (!component) return;
    pending_component_destroy_.push_back(Ref<Component>(component));
}

// Moves the whole hierarchy, whichever of its objects was passed, because a scene owns its objects
// through their root. The root must leave the old scene's list, or unloading that scene would
// still destroy it.
void World::DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    SceneObject* root = object->Root();
    if (root->scene() == persistent_scene_.get()) return;
    if (Scene* s = root->scene()) {
        auto& roots = s->roots_;
        roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
    }
    root->SetSceneRecursive(persistent_scene_.get());
    persistent_scene_->roots_.push_back(root);
}

// New objects go to the end, so a smaller world_index_ means created earlier; FirstCreated depends
// on that. The two nodes let the name and tag entries be erased without searching among equal
// keys.
void World::RegisterObject(SceneObject* o) {
    o->world_index_ = static_cast<int>(objects_.size());
    objects_.push_back(o);
    o->name_node_ = by_name_.emplace(o->name(), o);
    o->tag_node_ = by_tag_.emplace(o->tag(), o);
    o->indexed_ = true;
}

// Leaves a null in place of the object, so the other objects keep their indexes. A second call
// finds index -1 and indexed_ false, and changes nothing.
void World::UnregisterObject(SceneObject* o) {
    if (o->world_index_ >= 0 && o->world_index_ < static_cast<int>(objects_.size()) &&
        objects_[o->world_index_] == o) {
        objects_[o->world_index_] = nullptr;
        ++object_holes_;
    }
    // With 65 holes a list of 100 is compacted, as 130 > 100, while a list of 200 is left alone.
    // This keeps the cost of the squeeze spread over many removals.
    o->world_index_ = -1;
    // Keep creation order; squeeze the holes out once they are many.
    if (object_holes_ > 64 && object_holes_ * 2 > objects_.size()) CompactObjects();
    if (o->indexed_) {
        by_name_.erase(o->name_node_);
        by_tag_.erase(o->tag_node_);
        o->indexed_ = false;
    }
}

// Moves the survivors forward in order and renumbers them: A, null, B becomes A, B, and B's index
// goes from 2 to 1. Their relative order must hold, since it stands for the order of creation.
void World::CompactObjects() const {
    size_t w = 0;
    for (size_t r = 0; r < objects_.size(); ++r) {
        if (!objects_[r]) continue;
        objects_[w] = objects_[r];
        objects_[w]->world_index_ = static_cast<int>(w);
        ++w;
    }
    objects_.resize(w);
    object_holes_ = 0;
}

// The list has no nulls at the moment of return. It is the live list, though: creating or
// destroying objects while walking it can move or blank entries, so callers that run hooks should
// gather what they need first.
const std::vector<SceneObject*>& World::objects() const {
    if (object_holes_ > 0) CompactObjects();
    return objects_;
}

// Call it after the name has changed: the old entry is found through the stored node, and the new
// key is read from the object. An object already unregistered is skipped, as its node is no longer
// valid.
void World::IndexName(SceneObject* o, const std::string&) {
    if (!o->indexed_) return;
    by_name_.erase(o->name_node_);
    o->name_node_ = by_name_.emplace(o->name(), o);
}

// Works like IndexName, so the object must already carry its new tag.
void World::IndexTag(SceneObject* o, const std::string&) {
    if (!o->indexed_) return;
    by_tag_.erase(o->tag_node_);
    o->tag_node_ = by_tag_.emplace(o->tag(), o);
}

// The index is unordered; the game expects the first created object to win.
SceneObject* World::FirstCreated(const SceneObject::NameIndex& index, std::string_view key,
                                 bool active_only) {
    SceneObject* best = nullptr;
    auto range = index.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        SceneObject* o = it->second;
        if (o->destroyed() || (active_only && !o->activeInHierarchy())) continue;
        // Of two matches at indexes 12 and 5, the one at 5 wins, whichever the index happens to
        // give first.
        if (!best || o->world_index_ < best->world_index_) best = o;
    }
    return best;
}

SceneObject* World::Find(std::string_view name) const { return FirstCreated(by_name_, name, true); }

SceneObject* World::FindAny(std::string_view name) const {
    return FirstCreated(by_name_, name, false);
}

// For "Arena/Gate/Lock" the root name is "Arena" and "Gate/Lock" is looked up below it; for
// "Arena" alone there is no slash and the root itself is the answer. Inactive roots count too.
// Scenes are searched in load order, the persistent one last.
SceneObject* World::FindPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view root_name = path.substr(0, slash);
    auto try_roots = [&](const Scene& s) -> SceneObject* {
        for (SceneObject* r : s.roots_) {
            if (r->name() != root_name || r->destroyed()) continue;
            if (slash == std::string_view::npos) return r;
            // A root without that child does not end the search, as another root may have the same
            // name.
            if (SceneObject* hit = r->FindChild(path.substr(slash + 1))) return hit;
        }
        return nullptr;
    };
    for (const auto& s : scenes_)
        if (SceneObject* hit = try_roots(*s)) return hit;
    if (SceneObject* hit = try_roots(*persistent_scene_)) return hit;
    return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    return FirstCreated(by_tag_, tag, true);
}

// Scans the object list instead of the tag index, so the result comes in creation order. It reads
// objects_ directly, hence the test for holes.
std::vector<SceneObject*> World::FindObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (SceneObject* o : objects_)
        if (o && o->tag() == tag && o->activeInHierarchy() && !o->destroyed()) out.push_back(o);
    return out;
}

// Goes through the objects in creation order and each object's components in their own order; the
// first match wins. The cost grows with every component in the world.
GameBehaviour* World::FindBehaviourByTypeName(std::string_view type_name,
                                              bool include_inactive) const {
    for (SceneObject* o : objects_) {
        if (!o || o->destroyed() || (!include_inactive && !o->activeInHierarchy())) continue;
        for (const auto& c : o->components()) {
            auto* b = dynamic_cast<GameBehaviour*>(c.get());
            if (b && b->TypeName() == type_name) return b;
        }
    }
    return nullptr;
}

// Warns once for each type, operation and kind of argument: "Door.Open" and "Door.Open (int)" are
// separate keys and each gets its line. name_known alters only the wording, so whichever call
// comes first settles the text.
void World::NoteUnresolvedOp(std::string_view type_name, std::string_view op, OpArg arg,
                             bool name_known) {
    const char* kind = arg == OpArg::Int ? " (int)" : arg == OpArg::String ? " (string)" : "";
    std::string key = Concat(type_name, ".", op, kind);
    if (std::find(unresolved_ops_.begin(), unresolved_ops_.end(), key) != unresolved_ops_.end())
        return;
    unresolved_ops_.push_back(std::move(key));
    Warn(log_, type_name, " has no operation \"", op, "\"",
         arg == OpArg::Int      ? " taking an int"
         : arg == OpArg::String ? " taking a string"
         : name_known           ? " taking no argument"
                                : "",
         "; the call does nothing");
}

// Batches nest by counting; every BeginBatch needs its EndBatch, or the hooks of all later objects
// stay held back.
void World::BeginBatch() { ++batch_depth_; }

// Only the call that brings the depth to 0 runs the hooks. One without a matching BeginBatch is
// ignored.
void World::EndBatch() {
    if (batch_depth_ == 0) return;
    if (--batch_depth_ > 0) return;
    std::vector<Ref<SceneObject>> batch;
    // Taken out before any hook runs, because a hook may open a batch of its own and fill
    // batch_objects_ again.
    batch.swap(batch_objects_);
    std::vector<SceneObject*> objects;
    objects.reserve(batch.size());
    for (auto& r : batch)
        if (SceneObject* o = r.get()) {
            // The flag is cleared on the whole batch before the first hook, so no hook meets a
            // batch object still marked as deferred.
            o->deferred_lifecycle_ = false;
            objects.push_back(o);
        }
    // Every creation hook of the batch, then every activation hook. A hook that destroys an
    // object only marks it (destruction waits for the end of the frame), so the list stays valid.
    SceneObject::CreatePhase(objects);
    SceneObject::EnablePhase(objects);
}

// --- behaviours' lists ----------------------------------------------------------------------------

void World::QueueStart(GameBehaviour* b) {
    // An index of 0 or more means already queued, so a behaviour is never in the list twice.
    if (b->start_index_ >= 0) return;
    b->start_index_ = static_cast<int>(starts_.size());
    starts_.push_back(b);
}

// Blanks the slot instead of erasing it: RunStarts may be walking the list, and the other entries'
// indexes must stay right.
void World::DequeueStart(GameBehaviour* b) {
    if (b->start_index_ < 0) return;
    CB_ASSERT(b->start_index_ < static_cast<int>(starts_.size()) && starts_[b->start_index_] == b);
    starts_[b->start_index_] = nullptr;
    b->start_index_ = -1;
}

// Safe to call during the passes: Step reads each list's length once, so an entry added during a
// pass first runs in a later one. One added during the Update pass can still get this frame's
// LateUpdate if it has already started.
void World::AddUpdate(GameBehaviour* b) {
    // A behaviour found to have no per-frame work of one kind stays off that list for good.
    if (b->update_index_ < 0 && b->has_update_) {
        b->update_index_ = static_cast<int>(updates_.size());
        updates_.push_back(b);
    }
    if (b->late_index_ < 0 && b->has_late_update_) {
        b->late_index_ = static_cast<int>(late_updates_.size());
        late_updates_.push_back(b);
    }
}

// Leaves holes and sets the dirty flags; Step compacts the lists after both passes, when no loop
// depends on the positions.
void World::RemoveUpdate(GameBehaviour* b) {
    if (b->update_index_ >= 0) {
        CB_ASSERT(updates_[b->update_index_] == b);
        updates_[b->update_index_] = nullptr;
        b->update_index_ = -1;
        updates_dirty_ = true;
    }
    if (b->late_index_ >= 0) {
        CB_ASSERT(late_updates_[b->late_index_] == b);
        late_updates_[b->late_index_] = nullptr;
        b->late_index_ = -1;
        late_dirty_ = true;
    }
}

// A linear search by address; with two slots under one key, the first added is found.
World::ContextSlot* World::FindContext(const void* key) const {
    for (const auto& [k, slot] : context_)
        if (k == key) return slot.get();
    return nullptr;
}

// The slot lives in its own allocation, so the returned pointer stays good when context_ grows.
// Duplicates are not checked for, so look with FindContext first.
World::ContextSlot* World::AddContext(const void* key, std::unique_ptr<ContextSlot> slot) {
    context_.emplace_back(key, std::move(slot));
    return context_.back().second.get();
}

void Tickable::StartTicking(World& world, TickStage stage) { world.AddTick(stage, this); }
void Tickable::StopTicking(World& world, TickStage stage) { world.RemoveTick(stage, this); }

Scheduler& internal::SchedulerOf(World& world) { return *world.scheduler_; }

// There is one slot number per stage, so an object can tick in several stages but only once in
// each.
void World::AddTick(TickStage stage, Tickable* t) {
    int s = static_cast<int>(stage);
    if (t->tick_slot_[s] >= 0) return;
    t->tick_slot_[s] = static_cast<int>(ticks_[s].size());
    ticks_[s].push_back(t);
}

// The null keeps a running TickStageRun from skipping a neighbour; the dirty flag has that stage
// compacted after its next pass or the current one.
void World::RemoveTick(TickStage stage, Tickable* t) {
    int s = static_cast<int>(stage);
    if (t->tick_slot_[s] < 0) return;
    CB_ASSERT(ticks_[s][t->tick_slot_[s]] == t);
    ticks_[s][t->tick_slot_[s]] = nullptr;
    t->tick_slot_[s] = -1;
    ticks_dirty_[s] = true;
}

namespace {
// Keeps the order, drops the holes and renumbers the slots.
template <class T, class IndexOf>
void Compact(std::vector<T*>& list, IndexOf index_of) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
        if (!list[r]) continue;
        list[w] = list[r];
        // index_of must return a reference to the element's stored index, as this assignment is
        // what keeps the index matching the list.
        index_of(list[w]) = static_cast<int>(w);
        ++w;
    }
    list.resize(w);
}
}  // namespace

// The size is read on every turn, so a behaviour queued by another's Start is started in the same
// pass. Access is by index because such a queueing may reallocate the list.
void World::RunStarts() {
    FrameProfile::Scope timed(profile_, FramePhase::Hooks);
    for (size_t i = 0; i < starts_.size(); ++i) {
        GameBehaviour* b = starts_[i];
        if (!b) continue;
        // The slot is released before the call, so Start may queue or dequeue behaviours, this one
        // included, without touching a stale entry.
        starts_[i] = nullptr;
        b->start_index_ = -1;
        // A behaviour that is not live leaves the queue without a Start and has to be queued again
        // to get one.
        if (!b->live_ || b->started_) continue;
        b->started_ = true;
        b->Start();
    }
    starts_.clear();
}

void World::TickStageRun(TickStage stage, float scaled_dt, float real_dt) {
    // Before Update: navigation agents; after the routines: animators, path movers, timelines.
    FrameProfile::Scope timed(profile_, stage == TickStage::PreUpdate ? FramePhase::Navigation
                                                                      : FramePhase::Animation);
    int s = static_cast<int>(stage);
    auto& list = ticks_[s];
    // Fixed before the loop, so an object that starts ticking during this pass first ticks in the
    // next.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Thousands of agents and animators lie scattered on the heap: ask for the one a few
        // places ahead while this one ticks, so its fields are in cache when its turn comes.
        if (i + kTickPrefetchAhead < n) PrefetchAround(list[i + kTickPrefetchAhead]);
        if (Tickable* t = list[i]) t->Tick(scaled_dt, real_dt);
    }
    if (ticks_dirty_[s]) {
        Compact(list, [s](Tickable* t) -> int& { return t->tick_slot_[s]; });
        ticks_dirty_[s] = false;
    }
}

// --- scenes --------------------------------------------------------------------------------------

void World::RegisterScene(std::string name, SceneBuilder builder, float load_seconds) {
    // Registering a name again replaces its builder and load time.
    scene_registry_[std::move(name)] = SceneEntry{std::move(builder), load_seconds};
}

bool World::HasScene(std::string_view name) const {
    return scene_registry_.count(std::string(name)) > 0;
}

namespace {
// A load of a name no builder was registered under: one error line, and nothing changes.
void UnknownScene(Log& log, std::string_view name) {
    log.Error(Concat("Scene '", name, "' couldn't be loaded: no scene of that name."));
}
}  // namespace

std::vector<std::string> World::sceneNames() const {
    std::vector<std::string> names;
    names.reserve(scene_registry_.size());
    for (const auto& [name, entry] : scene_registry_) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// Only queues the load; EndOfFrame carries it out, so the calling object and its scene last
// through the rest of the frame.
void World::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (!HasScene(name)) {
        UnknownScene(log_, name);
        return;
    }
    pending_loads_.push_back({std::string(name), mode});
}

// Loads before returning. In Single mode that destroys every object outside the persistent scene,
// so the caller must not touch such objects afterwards.
bool World::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    if (!HasScene(name)) {
        UnknownScene(log_, name);
        return false;
    }
    return DoLoadScene(std::string(name), mode) != nullptr;
}

// Nothing is built in the background: load_seconds is a wait in real time. With 2 s asked at 10 s,
// ready_at is 12, and the scene is built in one go at the end of a frame from then on. An unknown
// name gives an empty operation, which counts as done, so a routine waiting on it goes straight
// on.
AsyncOperation World::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (!HasScene(name)) {
        UnknownScene(log_, name);
        return {};
    }
    auto op = std::make_shared<AsyncOperationState>();
    op->scene_name = std::string(name);
    op->mode = mode;
    op->ready_at = time_.unscaledTime + scene_registry_[op->scene_name].load_seconds;
    async_ops_.push_back(op);
    return AsyncOperation(op);
}

// The scene stays loaded until EndOfFrame, which looks it up again by name.
AsyncOperation World::UnloadSceneAsync(std::string_view name) {
    Scene* s = GetSceneByName(name);
    CB_FAIL_COND_V_MSG(!s, {}, log_, "Unload of scene '", name, "': it is not loaded.");
    auto op = std::make_shared<AsyncOperationState>();
    op->scene_name = std::string(name);
    op->is_unload = true;
    s->unloading_ = true;
    async_ops_.push_back(op);
    return AsyncOperation(op);
}

// Accepts only a loaded scene from scenes_, so null and the persistent scene are refused and the
// active scene stays as it was.
bool World::SetActiveScene(Scene* scene) {
    for (auto& s : scenes_)
        if (s.get() == scene && s->loaded_) {
            active_scene_ = scene;
            return true;
        }
    return false;
}

// With several loaded copies of one name, the earliest loaded is returned. The persistent scene is
// never found here.
Scene* World::GetSceneByName(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->name() == name && s->loaded_) return s.get();
    return nullptr;
}

std::vector<Scene*> World::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (s->loaded_) out.push_back(s.get());
    return out;
}

void World::LoadedSceneHandles(std::vector<int>& out) const {
    out.clear();
    for (const auto& s : scenes_)
        if (s->loaded_) out.push_back(s->handle());
}

void World::AddSceneLoadedListener(std::function<void(Scene&)> listener) {
    scene_loaded_listeners_.push_back(std::move(listener));
}

// loaded_ goes false first, so hooks of the dying objects no longer find the scene by name. The
// scene itself is freed by the erase, and pointers to it are dead after this.
void World::UnloadScene(Scene* scene) {
    detail::NoteObjectStateChange();
    scene->loaded_ = false;
    while (!scene->roots_.empty()) scene->roots_.back()->DestroyNow();
    if (active_scene_ == scene) active_scene_ = nullptr;
    scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(),
                                 [scene](const auto& p) { return p.get() == scene; }),
                  scenes_.end());
    // If the active scene was the one removed, the oldest remaining scene takes over; with none
    // left it stays null until the next load.
    if (!active_scene_ && !scenes_.empty()) active_scene_ = scenes_.front().get();
}

// Unloads first if replacing, then builds the new scene in a batch, and tells the listeners last.
// Returns null for an unknown name before anything has changed.
Scene* World::DoLoadScene(const std::string& name, LoadSceneMode mode) {
    auto it = scene_registry_.find(name);
    if (it == scene_registry_.end()) return nullptr;
    SceneBuilder builder = it->second.builder;  // the builder may register scenes
    if (mode == LoadSceneMode::Single) {
        while (!scenes_.empty()) UnloadScene(scenes_.back().get());
        // Pending async loads and unloads die with the scenes that started them (all of them
        // but the load being activated now); waiters that survive see them done.
        for (auto& op : async_ops_) {
            // The load being activated has activation_requested set by EndOfFrame, which keeps it
            // from cancelling itself here.
            if (op->done || op->activation_requested) continue;
            op->cancelled = true;
            op->done = true;
        }
        async_ops_.erase(std::remove_if(async_ops_.begin(), async_ops_.end(),
                                        [](const auto& op) { return op->done; }),
                         async_ops_.end());
    }
    scenes_.push_back(std::make_unique<Scene>(name, next_scene_handle_++));
    Scene* scene = scenes_.back().get();
    scene->loaded_ = true;
    // An additive load leaves the active scene and its load time alone, unless there is no active
    // scene.
    if (mode == LoadSceneMode::Single || !active_scene_) {
        active_scene_ = scene;
        time_.sceneLoadTime = time_.time;
    }
    // Saved and put back because a builder may load another scene at once; objects built after
    // that must go to the outer scene again. It is put back before EndBatch, so parentless objects
    // made by the hooks go to the active scene.
    Scene* previous_building = building_scene_;
    building_scene_ = scene;
    BeginBatch();
    builder(*this, *scene);
    building_scene_ = previous_building;
    EndBatch();
    for (auto& l : scene_loaded_listeners_) l(*scene);
    return scene;
}

// Updates progress only; activation is left to EndOfFrame.
void World::ProcessAsyncOperations() {
    if (async_ops_.empty()) return;
    for (size_t i = 0; i < async_ops_.size(); ++i) {
        auto op = async_ops_[i];
        if (op->done || op->is_unload) continue;
        float total = scene_registry_[op->scene_name].load_seconds;
        // With load_seconds 2 and ready_at 12, the start is 10; at 11 the fraction is 0.5 and
        // progress 0.45, and from 12 on it stays at 0.9. A load time of 0 gives 0.9 at once.
        double start = op->ready_at - total;
        float frac = total <= 0 ? 1.f : static_cast<float>((time_.unscaledTime - start) / total);
        op->progress = std::min(0.9f, 0.9f * std::clamp(frac, 0.f, 1.f));
    }
}

// Destructions come before scene changes, and asynchronous operations before plain loads. An
// operation finished here is seen by waiting routines in the next frame's routine pass.
void World::EndOfFrame() {
    // Pending destructions (hooks may queue more).
    while (!pending_destroy_.empty() || !pending_component_destroy_.empty()) {
        // Each round takes the queues away and works on copies, so hooks can queue more; the outer
        // loop repeats until both are empty.
        std::vector<Ref<Component>> comps;
        comps.swap(pending_component_destroy_);
        for (auto& r : comps)
            if (Component* c = r.get()) c->object()->RemoveComponent(c);
        std::vector<Ref<SceneObject>> objs;
        objs.swap(pending_destroy_);
        for (auto& r : objs)
            if (SceneObject* o = r.get()) o->DestroyNow();
    }

    // Asynchronous loads whose activation may happen now.
    if (!async_ops_.empty()) {
        // A copy, because a replacing load erases from async_ops_ and hooks may add to it. An
        // operation that such a load cancels is still in the copy, but is skipped by the done
        // test.
        std::vector<std::shared_ptr<AsyncOperationState>> ops = async_ops_;
        for (auto& op : ops) {
            if (op->done) continue;
            if (op->is_unload) {
                // The scene may already have gone with a replacing load; the operation is then
                // simply finished.
                if (Scene* s = GetSceneByName(op->scene_name)) UnloadScene(s);
                op->progress = 1.f;
                op->done = true;
                continue;
            }
            if (op->progress >= 0.9f && op->allow_scene_activation) {
                // Must be set before DoLoadScene, or a replacing load would mark this very
                // operation as cancelled.
                op->activation_requested = true;
                DoLoadScene(op->scene_name, op->mode);
                op->progress = 1.f;
                op->done = true;
            }
        }
        async_ops_.erase(std::remove_if(async_ops_.begin(), async_ops_.end(),
                                        [](const auto& op) { return op->done; }),
                         async_ops_.end());
    }

    if (!pending_loads_.empty()) {
        std::vector<PendingLoad> loads;
        // Swapped out first, so a load asked for by a builder or hook during this loop waits for
        // the end of the next frame.
        loads.swap(pending_loads_);
        for (auto& l : loads) DoLoadScene(l.name, l.mode);
    }
}

// --- the clock --------------------------------------------------------------------------------------

void World::Step(float real_dt) {
    if (in_frame_) return;  // a frame cannot run inside a frame
    if (real_dt < 0.f) real_dt = 0.f;
    in_frame_ = true;
    profile_.BeginFrame();
    time_.unscaledDeltaTime = real_dt;
    // A hold asked for (a rewarded advert or its loading panel on screen) at the frame's start
    // holds the frame's game time; the game's TimeScale is left as it is, for when it ends.
    const bool held = hold_requested_ || (hold_query_ && hold_query_());
    // Only the first held frame records the scale; later ones leave it as it was.
    if (held && !time_.held) scale_before_hold_ = time_scale_;
    time_.held = held;
    time_.timeScale = held ? 0.f : time_scale_;
    // With real_dt 0.016 and a scale of 0.5, time advances by 0.008 and unscaledTime by 0.016. At
    // scale 0 only the real clock moves.
    time_.deltaTime = real_dt * time_.timeScale;
    time_.unscaledTime += real_dt;
    time_.time += time_.deltaTime;
    time_.frameCount++;

    input_->BeginFrame();
    remote_config_->Poll();
    reports_->Poll();
    // Advert events run on real time: adverts load and play while the game is paused.
    ads_->Update(time_.unscaledTime, device_->internetReachable());
    // Needs this frame's unscaledTime, and sets the progress that EndOfFrame tests later in the
    // same frame.
    ProcessAsyncOperations();
    // First-frame hooks before physics, so no behaviour hears of a contact before its Start.
    RunStarts();

    // Fixed physics steps of scaled time; none while paused.
    physics_accumulator_ += time_.deltaTime;
    int steps = 0;
    // The small tolerance keeps rounding in the accumulated sum from delaying a step that is due.
    // From an empty accumulator, 0.05 s gives two steps and carries 0.01 s over to the next frame.
    while (physics_accumulator_ >= kFixedStep - 1e-6 && steps < kMaxPhysicsStepsPerFrame) {
        FrameProfile::Scope timed(profile_, FramePhase::Physics);
        physics_->Step(kFixedStep);
        physics_accumulator_ -= kFixedStep;
        ++steps;
    }
    // From an empty accumulator, a frame of 0.3 s runs 8 steps, leaving 0.14 s, which is dropped.
    // A remainder of one step or less is kept.
    if (steps == kMaxPhysicsStepsPerFrame && physics_accumulator_ > kFixedStep)
        physics_accumulator_ = 0;  // too far behind: drop the backlog rather than spiral

    TickStageRun(TickStage::PreUpdate, time_.deltaTime, real_dt);

    // Update and LateUpdate; the passes between them time themselves.
    FrameProfile::Scope hooks(profile_, FramePhase::Hooks);
    iterating_updates_ = true;
    size_t n = updates_.size();
    for (size_t i = 0; i < n; ++i) {
        GameBehaviour* b = updates_[i];
        // A behaviour that joined after RunStarts has not started yet, so it waits for the next
        // frame and never gets an Update before its Start.
        if (!b || !b->started_) continue;
        b->Update();
        // has_update_ can turn false during the call. The behaviour then leaves the list, and
        // AddUpdate will not put it back. The index is tested too, as the call may already have
        // removed it.
        if (!b->has_update_ && b->update_index_ >= 0) {
            updates_[b->update_index_] = nullptr;
            b->update_index_ = -1;
            updates_dirty_ = true;
        }
    }
    // Timers run after every Update, so they see the state this frame's updates left. Something
    // due at 3.0 runs in the first frame whose clock has reached 3.0, not at that exact moment.
    scheduler_->RunDueInvokes(time_.time);
    scheduler_->RunDueRoutines(time_.time, time_.unscaledTime);
    TickStageRun(TickStage::PostRoutines, time_.deltaTime, real_dt);
    // Read only now, so behaviours added since the frame began are included if they have started.
    n = late_updates_.size();
    for (size_t i = 0; i < n; ++i) {
        GameBehaviour* b = late_updates_[i];
        if (!b || !b->started_) continue;
        b->LateUpdate();
        if (!b->has_late_update_ && b->late_index_ >= 0) {
            late_updates_[b->late_index_] = nullptr;
            b->late_index_ = -1;
            late_dirty_ = true;
        }
    }
    iterating_updates_ = false;
    // Compacting renumbers the entries, so it waits until neither loop is running.
    if (updates_dirty_) {
        Compact(updates_, [](GameBehaviour* b) -> int& { return b->update_index_; });
        updates_dirty_ = false;
    }
    if (late_dirty_) {
        Compact(late_updates_, [](GameBehaviour* b) -> int& { return b->late_index_; });
        late_dirty_ = false;
    }

    FrameProfile::Scope engine(profile_, FramePhase::Engine);
    input_->EndFrame();
    EndOfFrame();
    // Comes after EndOfFrame, so values written by destruction hooks and scene builders are
    // considered in the same frame.
    ServePrefs();
    profile_.EndFrame();
    in_frame_ = false;
}

// A requested flush happens at once; other changes wait. prefs_dirty_since_ is the real time at
// which unsaved changes were first seen, or -1 when there are none.
void World::ServePrefs() {
    PrefStore& prefs = *prefs_;
    // One test per frame while nothing changes; a flush only when something did.
    if (prefs.FlushRequested()) {
        prefs.Flush();
        prefs_dirty_since_ = -1.0;
    } else if (prefs.DirtyCount() == 0) {
        prefs_dirty_since_ = -1.0;
    } else if (prefs_dirty_since_ < 0.0) {
        // Set once and not moved by later writes, so steady writing cannot put the flush off.
        // Changes first seen at 10.0 are flushed in the first frame at 13.0 or later, also while
        // the game is paused.
        prefs_dirty_since_ = time_.unscaledTime;
    } else if (time_.unscaledTime - prefs_dirty_since_ >= kLazyFlushSeconds) {
        prefs.Flush();
        prefs_dirty_since_ = -1.0;
    }
    if (shown_log_ >= 0) WriteShownLog();
}

// Writes only differences from shown_, which holds the last value logged for each key. In frame
// 120 a new int key "coins" of 50 gives the frame, the key and "i:50", separated by tabs.
void World::WriteShownLog() {
    std::string lines;
    const std::string frame = std::to_string(time_.frameCount);
    auto note = [&](const std::string& key, std::string value) {
        auto [it, added] = shown_.try_emplace(key, value);
        // An unchanged value adds no line; a key seen for the first time always does.
        if (!added && it->second == value) return;
        it->second = value;
        lines += frame + "\t" + key + "\t" + value + "\n";
    };
    const std::vector<std::string> keys = prefs_->Keys();
    for (const std::string& key : keys) {
        switch (prefs_->TypeOf(key)) {
            case PrefStore::ValueType::Int: note(key, "i:" + std::to_string(prefs_->GetInt(key))); break;
            case PrefStore::ValueType::Float: note(key, "f:" + std::to_string(prefs_->GetFloat(key))); break;
            case PrefStore::ValueType::String: note(key, "s:" + prefs_->GetString(key)); break;
            case PrefStore::ValueType::None: break;
        }
    }
    for (auto& [key, value] : shown_)
        if (value != "-" && !std::binary_search(keys.begin(), keys.end(), key)) {
            value = "-";
            lines += frame + "\t" + key + "\t-\n";
        }
    // One write per frame: the kernel keeps it whatever happens to the process next.
    for (size_t done = 0; done < lines.size();) {
        // write may take only part of the text, so the loop goes on from what was accepted. An
        // error ends it, and the rest of this frame's lines is given up.
        const ssize_t n = ::write(shown_log_, lines.data() + done, lines.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

namespace {
// Frames of `dt` that cover `seconds`; never overflows (NaN and negatives give none).
long long FrameCount(float seconds, float dt) {
    // The small subtraction absorbs float error: 1 s at 0.02f divides to slightly more than 50,
    // and plain rounding up would give 51 frames.
    const double n = std::ceil(static_cast<double>(seconds) / dt - 1e-4);
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(n > 0)) return 0;
    // Capped before the conversion, because converting a double too large for long long is
    // undefined.
    return n > 1e15 ? static_cast<long long>(1e15) : static_cast<long long>(n);
}
}  // namespace

void World::RunFor(float seconds, float dt) {
    // This form also turns away a NaN dt, for which no number of frames makes sense.
    if (!(dt > 0.f)) return;
    const long long frames = FrameCount(seconds, dt);
    for (long long i = 0; i < frames; ++i) Step(dt);
}

// Tests the predicate before each step and once more after the last, so a limit of 0 still tests
// it once and success on the final frame counts. Called from inside a frame it makes no progress,
// as Step returns at once there.
bool World::RunUntil(const std::function<bool()>& predicate, float limit_seconds, float dt) {
    if (!(dt > 0.f)) return predicate();
    const long long frames = FrameCount(limit_seconds, dt);
    for (long long i = 0; i < frames; ++i) {
        if (predicate()) return true;
        Step(dt);
    }
    return predicate();
}

// Covers the remote configuration and the reports, not the adverts. A service that does not exist
// counts as idle.
bool World::OutsideRequestsPending() const {
    return (remote_config_ && remote_config_->Busy()) || (reports_ && reports_->Busy());
}

}  // namespace cb
