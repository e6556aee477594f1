#pragma once
// MobileManagement: the player's phone in the dig scene, an animated overlay with several
// screens. The phone is opened by showing its object; from it the player picks a chapter, a
// shovel or a drill and receives it after a rewarded advert (the reward grants call
// RewardMode, RewardShovel and RewardDrill).
//
// Screens 2 and 3 are the shovel and the drill screens: showing them also chooses the kind of
// digging tool ("Tooltype"). Which button leads to which screen is scene content. The phone's
// object carries the audio source that plays the closing sound.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Animator;

class MobileManagement : public GameBehaviour {
    CB_BEHAVIOUR(MobileManagement)
    CB_OPS(MobileManagement, SelectItem, SelectMode, SelectShovel, SelectDrill, RewardMode,
           RewardShovel, RewardDrill, ClosePhone, OffPhone)
public:
    // The phone opened last; null while none is live.
    static Ref<MobileManagement> instance;

    // --- scene references ----------------------------------------------------------------------
    std::vector<Ref<SceneObject>> Screens;  // screen 0 shows when the phone opens
    Ref<Animator> Mobile;                   // states "Open" and "Close"

    // --- state ---------------------------------------------------------------------------------
    int mymode = 0;  // the chapter picked on the phone

    // --- tuning --------------------------------------------------------------------------------
    static constexpr int kShovelScreen = 2;
    static constexpr int kDrillScreen = 3;
    static constexpr float kCloseSeconds = 1.f;  // the closing animation, then the phone hides

    void OnEnable() override;

    // --- operations (phone buttons and reward grants) ----------------------------------------
    // Shows screen `value` only; the shovel and drill screens also write "Tooltype".
    void SelectItem(int value);
    void SelectMode(int mode);
    void SelectShovel(int shovel);
    void SelectDrill(int drill);
    // After the rewarded advert: the dig scene restarts in the chapter picked here.
    void RewardMode();
    // After the rewarded advert: re-equips from "Tooltype" and the selection, closes the phone.
    void RewardShovel();
    void RewardDrill();
    void ClosePhone();
    void OffPhone();  // delayed-call target: hides the phone's own object
};

}  // namespace cb
