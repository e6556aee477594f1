#pragma once
// BoySelection: a model carousel that shows one of several models, glides the menu camera to
// the model's viewing spot, keeps the owned models as a bit mask ("Boy", bit n = entry n,
// entry 0 always owned) and sells models for cash ("GameScore"). Its sounds play through the
// main menu's interface source (Main_Menu::instance).
//
// The chosen entry is stored under "BoySelected", apart from the owned mask, so choosing can
// never take ownership away or hand it out.
//
// Camera glide: the camera moves in a straight line from where it stands to the spot over
// `duration` / `cameraMoveSpeed` seconds (0.5 s by default) and takes the spot's rotation in
// one step at the end. A new glide stops the running one first.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace cb {

class Button;
class Text;

class BoySelection : public GameBehaviour {
    CB_BEHAVIOUR(BoySelection)
    CB_OPS(BoySelection, ApplySelected, NextCat, PreviousCat, MoveCameraToCat, BuyGranny,
           UnlockGranny, SelectGranny)
public:
    // The screen activated last; null while none is live.
    static Ref<BoySelection> instance;

    // --- models --------------------------------------------------------------------------------
    std::vector<Ref<SceneObject>> BoyModel;  // one model per entry
    std::vector<int> BoyPrice;               // cash price per entry
    // Camera viewing spots (position and rotation); entries wrap onto a shorter list.
    std::vector<Ref<SceneObject>> BoyTransforms;

    // --- camera --------------------------------------------------------------------------------
    Ref<SceneObject> mainCamera;  // the menu camera
    float cameraMoveSpeed = 2.f;  // glide time scale: duration 1 takes 1 / speed seconds

    // --- state ---------------------------------------------------------------------------------
    int currentBoyModelIndex = 0;  // the entry shown
    int currentBoyIndex = 0;       // the viewing spot in use
    bool isLocked = false;         // next and previous do nothing while set

    // --- labels and controls -------------------------------------------------------------------
    Ref<Text> BuyPrice;
    Ref<Button> BuyButton;
    Ref<Button> ContinueButton;
    Ref<SceneObject> NotEnoughCoin;  // shown when the cash is short; never hidden again here

    static constexpr float kGlideDuration = 1.f;
    static constexpr int kMaxEntries = 31;  // bits of the owned mask that entries may use

    void OnEnable() override;

    // --- operations (buttons) ------------------------------------------------------------------
    void ApplySelected();
    void NextCat();
    void PreviousCat();
    void MoveCameraToCat();
    // Buys the shown entry when the cash covers its price (equal counts); an owned entry is
    // not sold again.
    void BuyGranny();
    void UnlockGranny(int GrannyIndex);
    // Stores the shown entry as the chosen one ("BoySelected"). It does not check ownership:
    // the screen shows the continue control only for an owned entry.
    void SelectGranny();

    // Whether entry `index` is owned by the stored mask.
    [[nodiscard]] bool IsOwned(int index) const;

private:
    Routine Glide(Vec3 target, float duration);
    void PlayMenuSound(int clip);
};

}  // namespace cb
