#pragma once
// MyShop: the in-game shop panel of the dig scene (GameManager::Shoppanel), a row of tab
// buttons over a set of screens. Screen 0 is the shovel list, screen 1 the drill list (the
// DrillShop and ShovelShop behaviours), screen 2 the money screen shown when cash is short.
// Pressing the shovel or drill tab also chooses the kind of digging tool ("Tooltype"); opening
// the shop does not.
//
// The panel carries the audio source on which `myclip` plays; the item lists play their
// selection and purchase sounds through PlayClip.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Button;

class MyShop : public GameBehaviour {
    CB_BEHAVIOUR(MyShop)
    CB_OPS(MyShop, SelectItemShop, MoneyScreen, PlayClip)
public:
    // The shop opened last; null while none is live.
    static Ref<MyShop> ins;

    // --- scene references ----------------------------------------------------------------------
    std::vector<Ref<SceneObject>> ShopScreens;  // 0 shovels, 1 drills, 2 money screen
    // Tab buttons, at least as many as ShopScreens; the active tab's image is white, the
    // others grey.
    std::vector<Ref<Button>> TopScreens;
    // 0: the shop opens; 1: a tab change (and an item selection); 2: the money screen (and a
    // purchase).
    std::vector<AudioClip> myclip;

    // --- tuning --------------------------------------------------------------------------------
    static constexpr int kMoneyScreen = 2;
    static constexpr int kClipOpen = 0;
    static constexpr int kClipTab = 1;
    static constexpr int kClipMoney = 2;

    void OnEnable() override;

    // --- operations ----------------------------------------------------------------------------
    // A tab button: shows screen `value`; tabs 0 and 1 also write "Tooltype" = `value`.
    void SelectItemShop(int value);
    // Called by the item lists when the cash does not cover a price.
    void MoneyScreen();
    // Puts clip `index` of `myclip` on the panel's audio source and plays it. While the panel
    // is hidden (an item selection closes it first) the clip plays at the panel's position.
    void PlayClip(int index);

private:
    // Every screen hidden and every tab grey, then screen `value` shown and its tab white.
    void ShowOnly(int value);
};

}  // namespace cb
