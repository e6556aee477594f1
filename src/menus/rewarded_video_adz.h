#pragma once
// The rewarded-advert grants of dig mode and its in-game menus.
//
// RewardedVideoAdz pairs each start operation (bound to a button) with a reward operation:
// the start asks the advertising manager for a rewarded advert and hands it the reward, which
// the manager runs once the player has earned it. Every start but GameplayCoinReward needs the
// device online; without the manager, or offline, a start does nothing and shows nothing.
// Each advert pays at most once: the handed reward is spent when it first runs, and it dies
// with this behaviour (a scene left mid-advert pays nothing). Nothing of a grant is stored, so
// a run that ends mid-advert pays nothing later either.
//
// RewardedLoadingAds starts one of five grants from a reward code ("Reward", 1 to 5).
//
//   start                 reward            grant
//   GameplayCoinReward    GamePlayCoins     "GameScore" + 1000 (also offline)
//   GameplayHealth        PlayerHealth      energy back to full
//   GameplayPoliceTime    PoliceBackTime    30 s more on the police countdown
//   GameplayToolUnlock    ToolUnlockGP      the tool picked in the cell becomes the tool
//   DoubleSaleReward      DoubleReward      GameManager.DoubleReward (the cash tripled), and
//                                           the sale effects
//   CoinReward_1000       Coins1000         "GameScore" + 500
//   CoinReward_2000       Coins2000         "GameScore" + 1000
//   RewardModess          GiveMode          the chapter picked on the phone
//   RewardShovels         GiveShovel        the shovel picked on the phone
//   RewardDrills          GiveDrills        the drill picked on the phone

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class AdsManager;

class RewardedVideoAdz : public GameBehaviour {
    CB_BEHAVIOUR(RewardedVideoAdz)
    CB_OPS(RewardedVideoAdz, GameplayCoinReward, GamePlayCoins, GameplayHealth, PlayerHealth,
           GameplayPoliceTime, PoliceBackTime, GameplayToolUnlock, ToolUnlockGP, DoubleSaleReward,
           DoubleReward, CoinReward_1000, Coins1000, CoinReward_2000, Coins2000, RewardModess,
           GiveMode, RewardShovels, GiveShovel, RewardDrills, GiveDrills)

public:
    // --- shared by the whole program -----------------------------------------------------------
    static Ref<RewardedVideoAdz> ins;  // the last created one

    // --- state ---------------------------------------------------------------------------------
    Ref<AdsManager> mediation;  // found when created; may be absent

    static constexpr int kCoinGrant = 1000;       // GamePlayCoins and Coins2000
    static constexpr int kSmallCoinGrant = 500;   // Coins1000

    void Awake() override;

    // --- start operations (buttons) --------------------------------------------------------------
    void GameplayCoinReward();
    void GameplayHealth();
    void GameplayPoliceTime();
    void GameplayToolUnlock();
    void DoubleSaleReward();
    void CoinReward_1000();
    void CoinReward_2000();
    void RewardModess();
    void RewardShovels();
    void RewardDrills();

    // --- reward operations (the advertising manager's callback; may be bound directly) ------------
    void GamePlayCoins();
    void PlayerHealth();
    void PoliceBackTime();
    void ToolUnlockGP();
    void DoubleReward();
    void Coins1000();
    void Coins2000();
    void GiveMode();
    void GiveShovel();
    void GiveDrills();

private:
    using Grant = void (RewardedVideoAdz::*)();
    // Asks for a rewarded advert that runs `grant` once when earned.
    void Ask(Grant grant, bool needsInternet);
    void AddCash(int amount);
};

class RewardedLoadingAds : public GameBehaviour {
    CB_BEHAVIOUR(RewardedLoadingAds)
    CB_OPS(RewardedLoadingAds, setvalue, updatepref, rewardshowstart)

public:
    // --- shared by the whole program -----------------------------------------------------------
    static Ref<RewardedLoadingAds> ins;  // the last activated one

    // --- state ---------------------------------------------------------------------------------
    Ref<AdsManager> mediation;  // found when activated; may be absent
    int chkreward = 0;          // the reward code being dispatched

    void OnEnable() override;

    // --- operations ----------------------------------------------------------------------------
    // Stores the code in "Reward" and dispatches it.
    void setvalue(int value);
    void updatepref();
    // 1 coins, 2 energy, 3 police time, 4 tool, 5 doubled sale; any other code does nothing.
    void rewardshowstart();
};

}  // namespace cb
