/*
 * Turns a button press into a request for a rewarded advert and pays the matching reward when the
 * advertising manager calls back. A start operation hands Ask a pointer to its reward member. When
 * that member runs, it either adds cash to the preferences or calls the live game manager, police
 * countdown or phone. RewardedLoadingAds sits one step earlier: it stores a code, reads it back
 * and calls a start operation on the live RewardedVideoAdz, which must therefore have awoken
 * first.
 */
#include "menus/rewarded_video_adz.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "dig/game_manager.h"
#include "dig/mobile_management.h"
#include "dig/police_activation.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "foundation/wallet.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "services/ads_manager.h"

namespace cb {

namespace {
// The shared instance counts only when it belongs to the caller's world; one from another world is
// passed over and the scene search decides. The result may be null, so callers test it.
AdsManager* FindAdsManager(World& world) {
    if (AdsManager* live = AdsManager::instance.get(); live && &live->world() == &world) return live;
    return world.FindObjectOfType<AdsManager>(true);
}
}  // namespace

// --- RewardedVideoAdz ------------------------------------------------------------------------------

Ref<RewardedVideoAdz> RewardedVideoAdz::ins;

void RewardedVideoAdz::Awake() {
    ins = this;
    mediation = FindAdsManager(world());
}

void RewardedVideoAdz::Ask(Grant grant, bool needsInternet) {
    // Nothing here looks the manager up again after Awake, so while this reference is empty a
    // press ends quietly.
    AdsManager* ads = mediation.get();
    if (!ads) return;
    if (needsInternet && !world().device().internetReachable()) return;
    // The reward runs at most once, and only while this behaviour lives: a manager that calls
    // it again, or calls it after the scene is gone, pays nothing more.
    Ref<RewardedVideoAdz> self(this);
    // The flag lives on the heap so that copies of the callback share it; a bool captured by value
    // would let each copy pay once.
    auto spent = std::make_shared<bool>(false);
    ads->ShowRewardedVideo([self, grant, spent] {
        // The flag is set before the grant runs, so a call that re-enters during the grant already
        // finds it spent.
        if (*spent) return;
        *spent = true;
        if (RewardedVideoAdz* me = self.get()) (me->*grant)();
    });
}

void RewardedVideoAdz::AddCash(int amount) {
    // Never past the int range; the store makes the grant durable at the end of the frame.
    if (!GrantCash(prefs(), amount)) Warn(log(), "RewardedVideoAdz: a negative grant of ", amount, " is not paid");
}

void RewardedVideoAdz::GameplayCoinReward() { Ask(&RewardedVideoAdz::GamePlayCoins, false); }
void RewardedVideoAdz::GameplayHealth() { Ask(&RewardedVideoAdz::PlayerHealth, true); }
void RewardedVideoAdz::GameplayPoliceTime() { Ask(&RewardedVideoAdz::PoliceBackTime, true); }
void RewardedVideoAdz::GameplayToolUnlock() { Ask(&RewardedVideoAdz::ToolUnlockGP, true); }
void RewardedVideoAdz::DoubleSaleReward() { Ask(&RewardedVideoAdz::DoubleReward, true); }
void RewardedVideoAdz::CoinReward_1000() { Ask(&RewardedVideoAdz::Coins1000, true); }
void RewardedVideoAdz::CoinReward_2000() { Ask(&RewardedVideoAdz::Coins2000, true); }
void RewardedVideoAdz::RewardModess() { Ask(&RewardedVideoAdz::GiveMode, true); }
void RewardedVideoAdz::RewardShovels() { Ask(&RewardedVideoAdz::GiveShovel, true); }
void RewardedVideoAdz::RewardDrills() { Ask(&RewardedVideoAdz::GiveDrills, true); }

void RewardedVideoAdz::GamePlayCoins() { AddCash(kCoinGrant); }
void RewardedVideoAdz::Coins1000() { AddCash(kSmallCoinGrant); }
void RewardedVideoAdz::Coins2000() { AddCash(kCoinGrant); }

// The manager is looked up when the reward runs, not when the advert was requested. If it is
// missing by then, the reward is logged and lost, because Ask has already marked the callback as
// spent. The other rewards that need a live object work the same way.
void RewardedVideoAdz::PlayerHealth() {
    GameManager* gm = GameManager::instance.get();
    CB_FAIL_COND_MSG(!gm, log(), "RewardedVideoAdz: no game manager for the energy reward");
    gm->HealthRecoverRewarded();
}

void RewardedVideoAdz::PoliceBackTime() {
    PoliceActivation* police = PoliceActivation::instance.get();
    CB_FAIL_COND_MSG(!police, log(), "RewardedVideoAdz: no police countdown for the time reward");
    police->AddTime();
}

void RewardedVideoAdz::ToolUnlockGP() {
    GameManager* gm = GameManager::instance.get();
    CB_FAIL_COND_MSG(!gm, log(), "RewardedVideoAdz: no game manager for the tool reward");
    gm->WeaponSelectGP();
}

void RewardedVideoAdz::DoubleReward() {
    GameManager* gm = GameManager::instance.get();
    CB_FAIL_COND_MSG(!gm, log(), "RewardedVideoAdz: no game manager for the doubled sale");
    // The game manager's own rule: twice the cash added, so the cash ends at three times its
    // value (the sale amount is not read).
    gm->DoubleReward();
    // The effects follow the early return above, so they do not appear when there was no game
    // manager to pay the sale.
    Show(gm->salepartic, true);
    Show(gm->salecoins, true);
}

// The call carries no chapter, so the phone settles which one is granted when the reward runs. The
// shovel and drill rewards below follow the same pattern.
void RewardedVideoAdz::GiveMode() {
    MobileManagement* phone = MobileManagement::instance.get();
    CB_FAIL_COND_MSG(!phone, log(), "RewardedVideoAdz: no phone for the chapter reward");
    phone->RewardMode();
}

void RewardedVideoAdz::GiveShovel() {
    MobileManagement* phone = MobileManagement::instance.get();
    CB_FAIL_COND_MSG(!phone, log(), "RewardedVideoAdz: no phone for the shovel reward");
    phone->RewardShovel();
}

void RewardedVideoAdz::GiveDrills() {
    MobileManagement* phone = MobileManagement::instance.get();
    CB_FAIL_COND_MSG(!phone, log(), "RewardedVideoAdz: no phone for the drill reward");
    phone->RewardDrill();
}

// --- RewardedLoadingAds ----------------------------------------------------------------------------

Ref<RewardedLoadingAds> RewardedLoadingAds::ins;

// Setting the time scale to 1 ends a pause or slow motion made through it. The earlier value is
// not kept, so nothing here restores it.
void RewardedLoadingAds::OnEnable() {
    ins = this;
    world().SetTimeScale(1);
    mediation = FindAdsManager(world());
}

// The store must come first, because updatepref takes the code from the preferences and not from
// this argument. With value 3, "Reward" becomes 3, chkreward becomes 3 and GameplayPoliceTime is
// started.
void RewardedLoadingAds::setvalue(int value) {
    prefs().SetInt(keys::Reward, value);
    updatepref();
}

// A key that was never written reads as 0, which starts nothing. The code is not cleared after
// use, so another call starts the same grant again.
void RewardedLoadingAds::updatepref() {
    chkreward = prefs().GetInt(keys::Reward, 0);
    rewardshowstart();
}

void RewardedLoadingAds::rewardshowstart() {
    // This reference is just a gate; the request itself goes through the mediation held by the
    // RewardedVideoAdz found below.
    if (!mediation) return;
    log().Info("ENTER??" + std::to_string(chkreward));
    RewardedVideoAdz* grants = RewardedVideoAdz::ins.get();
    CB_FAIL_COND_MSG(!grants, log(), "RewardedLoadingAds: no rewarded-advert grants in the scene");
    switch (chkreward) {
        case 1: grants->GameplayCoinReward(); break;
        case 2: grants->GameplayHealth(); break;
        case 3: grants->GameplayPoliceTime(); break;
        case 4: grants->GameplayToolUnlock(); break;
        case 5: grants->DoubleSaleReward(); break;
        default: break;
    }
}

}  // namespace cb
