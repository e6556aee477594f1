/*
 * Chooses a level from a stored counter, sets it up inside one shared scene and moves the counter
 * on when the level is won. OnEnable reads the counter and goes to PlaceLevel, at once or, for the
 * introduction level, through a delayed StartMode call; PlaceLevel then hands over to
 * StartMission. The next level is reached by writing the counter and loading the scene again, so
 * progress passes through the store and not through this object. Panel buttons, an open-world win
 * and a caught player all arrive at _FunctionCall, which finds its action by name.
 */
#include "horror/horror_game_manager.h"

#include <memory>

#include "foundation/pref_keys.h"
#include "foundation/scene_names.h"
#include "foundation/scene_refs.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/error.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "services/ads_manager.h"

namespace cb {

Ref<HorrorGameManager> HorrorGameManager::Instance;

namespace {

constexpr int kButtonSound = 0;

// The player parts a level switches on or off; levels not listed leave them alone, and a
// story step or a scene event enables the player later.
struct LevelStart {
    int level;
    bool player, controls, doll;
};
// The columns follow the field order: {4, true, false, true} shows the player and the doll and
// hides the controls. Levels 0, 3, 7 and 9 have no row. The search goes by level number, so the
// order of the rows does not matter.
constexpr LevelStart kLevelStarts[] = {
    {1, true, true, true},   {2, true, true, true},   {4, true, false, true},
    {5, true, false, true},  {10, true, false, true}, {6, true, true, false},
    {8, true, true, false},
};

}  // namespace


// --- hooks -----------------------------------------------------------------------------------

void HorrorGameManager::Awake() {
    // The first manager to wake takes the slot; a later one still runs its own level but is not
    // reached through Instance.
    if (!Instance) Instance = this;
    Show(Env, true);
}

void HorrorGameManager::OnEnable() {
    if (!mediation) mediation = world().FindBehaviourByTypeName("AdsManager");
    // Must come before the counter is read below. It writes the story counter only, so the
    // override has no effect on an open-world run.
    if (setlev) prefs().SetInt(keys::Currentlevel, playlev);
    _SensitivityChange();
    PlayFade(fadeOutAnimName);

    const bool openWorld = prefs().GetInt(keys::ModeSelect, 0) != 0;
    CurrentLevel = prefs().GetInt(openWorld ? keys::CurrentlevelOpen : keys::Currentlevel, 0);
    // Only a warning: a short list still plays the levels it holds. With 8 entries in both lists,
    // counter 5 works, while counter 9 is refused in PlaceLevel.
    if (static_cast<int>(Levels.size()) < kLevelCount || static_cast<int>(PlayerPosition.size()) < kLevelCount)
        Warn(log(), "HorrorGameManager: ", static_cast<int>(Levels.size()), " levels and ",
             static_cast<int>(PlayerPosition.size()), " spawn points, ", kLevelCount, " needed");

    if (CurrentLevel == kIntroLevel) {
        Show(startdemo, true);
        // The call is made by name, so both strings must match the registered operations. The
        // return below keeps the level inactive until the introduction has run its 8 s.
        Invoke(openWorld ? "StartMode_1" : "StartMode_0", kIntroSeconds);
        return;
    }
    PlaceLevel();
}

// --- levels ----------------------------------------------------------------------------------

void HorrorGameManager::PlaceLevel() {
    const Ref<SceneObject>* level = EntryAt(Levels, CurrentLevel);
    const Ref<SceneObject>* spawn = EntryAt(PlayerPosition, CurrentLevel);
    // A counter outside 0..10 or a short list is bad content or a damaged store: play nothing
    // rather than a wrong level, and leave the store as it is.
    CB_FAIL_COND_MSG(!level || !level->get(), log(), "HorrorGameManager: no level ", CurrentLevel);
    // Both entries are checked before anything changes, so a missing spawn point leaves the level
    // set-up inactive too.
    CB_FAIL_COND_MSG(!spawn || !spawn->get(), log(), "HorrorGameManager: no spawn point for level ",
                     CurrentLevel);
    level->get()->SetActive(true);
    // The player is moved before StartMission may show him, so he first appears on the spawn
    // point.
    if (SceneObject* player = Myplayer.get()) {
        player->SetPosition(spawn->get()->position());
        player->SetRotation(spawn->get()->rotation());
    }
    StartMission(CurrentLevel);
}

void HorrorGameManager::StartMission(int level) {
    for (const LevelStart& start : kLevelStarts) {
        if (start.level != level) continue;
        Show(Myplayer, start.player);
        ShowControls(start.controls);
        Show(_PlayerDoll, start.doll);
        return;
    }
}

void HorrorGameManager::StartMode_0() {
    Show(startdemo, false);
    PlaceLevel();
}

void HorrorGameManager::StartMode_1() { StartMode_0(); }

void HorrorGameManager::EnablePlayer(int enable) {
    StartRoutine(GoToEnable(enable != 0), "GoToEnable");
}

Routine HorrorGameManager::GoToEnable(bool enable) {
    if (Animation* fade = fadeScreen.get()) fade->object()->SetActive(true);
    PlayFade(fadeInAnimName);
    // The player is switched after this fixed 1 s, whatever the clip's length, so a longer fade
    // clip would let the change be seen.
    co_await WaitSeconds(kEnableFadeSeconds);
    Show(Myplayer, enable);
    PlayFade(fadeOutAnimName);
    // Goes through ShowControls and not straight to the object, because a catch during the wait
    // above must keep the controls hidden.
    ShowControls(enable);
}

void HorrorGameManager::ShowControls(bool shown) {
    // Only showing is blocked; a request to hide still passes. No code in this class clears the
    // flag, so it lasts as long as this manager.
    if (shown && controlsHeldByCatch_) return;
    Show(ControlPlayer, shown);
}

void HorrorGameManager::HideControlsForCatch() {
    controlsHeldByCatch_ = true;
    Show(ControlPlayer, false);
}

void HorrorGameManager::PlayerCaught(float killSeconds) {
    StartRoutine(WaitCaught(killSeconds), "WaitCaught");
}

Routine HorrorGameManager::WaitCaught(float killSeconds) {
    co_await WaitSeconds(killSeconds);
    if (Animation* fade = fadeScreen.get()) fade->object()->SetActive(true);
    PlayFade(fadeInAnimName);
    const Animation* fade = fadeScreen.get();
    // With killSeconds 3 and a clip of 1 s the panel shows after 4 s; without a fade screen it
    // shows after 3 s.
    co_await WaitSeconds(fade ? fade->ClipLength(fadeInAnimName) : 0.f);
    // The panel is put up while the screen is black, so the fade that follows lifts onto it.
    _FunctionCall("Fail_Level");
    PlayFade(fadeOutAnimName);
}

void HorrorGameManager::Success_Call() {
    if (prefs().GetInt(keys::ModeSelect, 0) != 0) {
        _FunctionCall("NextbtnOpenWorld");
        return;
    }
    // The story counter moves only when the Nextbtn command runs; until then a restart plays the
    // same level again.
    Show(Complete_panel, true);
}

// --- buttons ---------------------------------------------------------------------------------

void HorrorGameManager::_FunctionCall(const std::string& command) {
    using Command = void (*)(HorrorGameManager&);
    struct Entry {
        std::string_view name;
        Command run;
    };
    // Lambdas without captures convert to plain function pointers, which lets the table be
    // constexpr. The manager is therefore passed as an argument, and because the lambdas are
    // written inside a member function they may call the private AdvanceLevel.
    static constexpr Entry kCommands[] = {
        {"Resumebtn",
         [](HorrorGameManager& m) {
             Show(m.Pause_Panel, false);
             m.world().SetTimeScale(1);
             m.btnclick(kButtonSound);
         }},
        {"Pausebtn",
         [](HorrorGameManager& m) {
             Show(m.Pause_Panel, true);
             m.btnclick(kButtonSound);
         }},
        {"Settingoff",
         [](HorrorGameManager& m) {
             m.world().SetTimeScale(1);
             Show(m.Setting_Panel, false);
             m.btnclick(kButtonSound);
         }},
        {"Homebtn",
         [](HorrorGameManager& m) {
             m.world().SetTimeScale(1);
             m.world().LoadScene(kHorrorMenuSceneName);
             // The load waits for the end of the frame, so this line still runs in the current
             // scene.
             m.btnclick(kButtonSound);
         }},
        {"Restartbtn",
         [](HorrorGameManager& m) {
             m.world().SetTimeScale(1);
             // The counter is left alone, so the reloaded scene sets up the same level again.
             m.world().LoadScene(kHorrorGameSceneName);
             m.btnclick(kButtonSound);
         }},
        {"Nextbtn", [](HorrorGameManager& m) { m.AdvanceLevel(keys::Currentlevel); }},
        {"NextbtnOpenWorld", [](HorrorGameManager& m) { m.AdvanceLevel(keys::CurrentlevelOpen); }},
        {"Fail_Level", [](HorrorGameManager& m) { Show(m.Fail_Panel, true); }},
        {"Success_Level", [](HorrorGameManager& m) { Show(m.Complete_panel, true); }},
    };
    for (const Entry& entry : kCommands) {
        if (entry.name == command) {
            entry.run(*this);
            return;
        }
    }
}

void HorrorGameManager::AdvanceLevel(const char* key) {
    world().SetTimeScale(1);
    // From 9 the counter becomes 10 and the game scene loads again. From 10 it becomes 11, past
    // the last level, so it is overwritten with 0 and the horror menu loads.
    const int next = prefs().GetInt(key, 0) + 1;
    prefs().SetInt(key, next);
    // The load happens at the end of the frame, so both writes are stored before the next
    // scene reads the counter.
    if (next > keys::kLastHorrorLevel) {
        world().LoadScene(kHorrorMenuSceneName);
        prefs().SetInt(key, 0);
    } else {
        world().LoadScene(kHorrorGameSceneName);
    }
    btnclick(kButtonSound);
}

void HorrorGameManager::btnclick(int index) {
    AudioSource* source = GamebtnAudio.get();
    if (!source) return;
    if (const AudioClip* clip = ClipAt(Audiosound, index, log(), "HorrorGameManager: no button sound"))
        source->PlayOneShot(*clip);
}

void HorrorGameManager::_SensitivityChange() {
    // A missing key reads as 0 and takes the same path as a stored value that is too low; values
    // at or above the minimum stay untouched.
    if (prefs().GetFloat(keys::Sensitivity, 0) < keys::kMinSensitivity)
        prefs().SetFloat(keys::Sensitivity, keys::kMinSensitivity);
}

// --- story locations -------------------------------------------------------------------------

void HorrorGameManager::Active_Forest() {
    PlayFade(fadeOutAnimName);
    MovePlayerTo(Forestpos, "Forestpos");
}

void HorrorGameManager::Active_TorcherRoom() {
    // The fade from black starts in the same call as the move, so the jump to the new place is
    // covered.
    PlayFade(fadeOutAnimName);
    MovePlayerTo(TorcherPos, "TorcherPos");
    Show(Fatherpunished, true);
}

void HorrorGameManager::MovePlayerTo(const Ref<SceneObject>& place, std::string_view what) {
    SceneObject* target = place.get();
    CB_FAIL_COND_MSG(!target, log(), "HorrorGameManager: no ", what);
    if (SceneObject* player = Myplayer.get()) player->SetPositionAndRotation(target->position(), target->rotation());
}

void HorrorGameManager::PlayFade(const std::string& clip) {
    if (Animation* fade = fadeScreen.get()) fade->Play(clip);
}

// --- rewards and pictures --------------------------------------------------------------------

void HorrorGameManager::GiveReward6() {
    // Offline there is no advert to offer, and the button says nothing.
    if (!world().device().internetReachable()) return;
    // The reference has the general behaviour type because it was found by type name. The cast
    // gives null both for an unset reference and for a behaviour of another type, so one check
    // covers both.
    auto* ads = dynamic_cast<AdsManager*>(mediation.get());
    CB_FAIL_COND_MSG(!ads, log(), "HorrorGameManager: no advertising manager, the key stays hidden");
    // The key shows once per watched advert, and only in the level that asked.
    Ref<HorrorGameManager> self(this);
    // The flag is shared because the callback may be copied: each copy then sees the same value,
    // where a plain bool captured by value would be separate in each.
    auto spent = std::make_shared<bool>(false);
    ads->ShowRewardedVideo([self, spent] {
        if (*spent) return;
        *spent = true;
        // The advert can end after this manager is gone; the reference then gives null and no key
        // is shown.
        if (HorrorGameManager* me = self.get()) me->ShowKey();
    });
}

void HorrorGameManager::ShowKey() { Show(LevelKey, true); }

void HorrorGameManager::ChangedSprite() {
    Image* image = HorrorImage.get();
    if (!image) return;
    CB_FAIL_COND_MSG(HorrorSprite.empty(), log(), "HorrorGameManager: no horror pictures");
    // The last picture is never drawn (a range that stops one short); with one, that one is.
    const int count = static_cast<int>(HorrorSprite.size());
    // With 4 pictures the call is Range(0, 3) and gives 0, 1 or 2; with one it is Range(0, 0) and
    // gives 0.
    image->sprite = HorrorSprite[static_cast<size_t>(world().random().Range(0, count - 1))];
}

}  // namespace cb
