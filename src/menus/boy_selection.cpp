/*
 * Drives the model carousel screen from activation to purchase. Stepping changes
 * `currentBoyModelIndex`, and ApplySelected and MoveCameraToCat then bring the controls, the
 * visible model and the camera into line with it. Ownership is read from the stored bit mask
 * whenever it is needed, with no copy kept in the object, so a purchase only has to set a bit and
 * call ApplySelected again. The glide runs as a routine over several frames and looks up its scene
 * objects again after each wait.
 */
#include "menus/boy_selection.h"

#include <algorithm>
#include <string>

#include "foundation/carousel.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "foundation/wallet.h"
#include "menus/main_menu.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

Ref<BoySelection> BoySelection::instance;

void BoySelection::OnEnable() {
    instance = this;
    prefs().SetInt(keys::Boy1, 1);
    if (BoyModel.empty()) return;
    if (static_cast<int>(BoyModel.size()) > kMaxEntries)
        Warn(log(), "BoySelection: only the first ", kMaxEntries, " models can be owned");
    if (BoyPrice.size() < BoyModel.size()) Warn(log(), "BoySelection: fewer prices than models");
    // The index is a public field, so a value outside the list is brought back to 0 before
    // ApplySelected and the camera use it.
    if (currentBoyModelIndex < 0 || currentBoyModelIndex >= static_cast<int>(BoyModel.size()))
        currentBoyModelIndex = 0;
    ApplySelected();
    MoveCameraToCat();
}

bool BoySelection::IsOwned(int index) const {
    if (index < 0 || index >= kMaxEntries) return false;
    // A store without a mask reads as kDefaultBoyMask. Bit n stands for entry n: a mask of 5
    // (binary 101) owns entries 0 and 2 but not 1.
    const int mask = prefs().GetInt(keys::Boy, keys::kDefaultBoyMask);
    return (static_cast<unsigned>(mask) >> index) & 1u;
}

void BoySelection::ApplySelected() {
    const int index = currentBoyModelIndex;
    // An owned entry's price label keeps what it showed.
    ShowPricedEntry({.available = IsOwned(index),
                     .prices = BoyPrice,
                     .index = index,
                     .buy = BuyButton,
                     .select = ContinueButton,
                     .price = BuyPrice});
    // Hiding every model first means the previously shown entry need not be remembered; an index
    // outside the list leaves them all hidden.
    for (const auto& model : BoyModel) Show(model, false);
    if (index >= 0 && index < static_cast<int>(BoyModel.size()))
        Show(BoyModel[static_cast<size_t>(index)], true);
    PlayMenuSound(Main_Menu::kClipSelection);
}

void BoySelection::NextCat() {
    if (isLocked || BoyModel.empty()) return;
    const int count = static_cast<int>(BoyModel.size());
    currentBoyModelIndex = CarouselNext(currentBoyModelIndex, count);
    // ApplySelected asks for the selection clip as well, so one step requests two sounds.
    PlayMenuSound(Main_Menu::kClipClick);
    ApplySelected();
    MoveCameraToCat();
}

void BoySelection::PreviousCat() {
    if (isLocked || BoyModel.empty()) return;
    const int count = static_cast<int>(BoyModel.size());
    currentBoyModelIndex = CarouselPrevious(currentBoyModelIndex, count);
    PlayMenuSound(Main_Menu::kClipClick);
    ApplySelected();
    MoveCameraToCat();
}

void BoySelection::MoveCameraToCat() {
    if (BoyTransforms.empty() || !mainCamera) return;
    const int spots = static_cast<int>(BoyTransforms.size());
    // Entry 4 with 3 spots uses spot 1. Adding `spots` and taking the remainder again keeps a
    // negative index in range: -1 gives 2.
    currentBoyIndex = ((currentBoyModelIndex % spots) + spots) % spots;
    auto* spot = BoyTransforms[static_cast<size_t>(currentBoyIndex)].get();
    CB_FAIL_COND_MSG(!spot, log(), "BoySelection: viewing spot ", currentBoyIndex, " is gone");
    // Without this, a glide still under way would go on writing its own positions to the same
    // camera.
    StopAllRoutines();
    StartRoutine(Glide(spot->position(), kGlideDuration), "Glide");
}

Routine BoySelection::Glide(Vec3 target, float duration) {
    auto* camera = mainCamera.get();
    if (!camera) co_return;
    const Vec3 start = camera->position();
    float elapsed = 0;
    // A speed of 0 or less would never arrive: the camera then jumps at once.
    while (elapsed < duration && cameraMoveSpeed > 0) {
        const float t = std::clamp(elapsed / duration, 0.f, 1.f);
        // Each position is worked out from the fixed start, which keeps the speed even. The camera
        // is looked up again because it may have gone during the wait.
        if (auto* cam = mainCamera.get()) cam->SetPosition(start + (target - start) * t);
        elapsed += time().deltaTime * cameraMoveSpeed;
        co_await NextFrame();
    }
    auto* cam = mainCamera.get();
    if (!cam) co_return;
    // The loop's last step falls short of the target, so the exact position is set here.
    cam->SetPosition(target);
    if (currentBoyIndex >= 0 && currentBoyIndex < static_cast<int>(BoyTransforms.size()))
        if (auto* spot = BoyTransforms[static_cast<size_t>(currentBoyIndex)].get())
            cam->SetRotation(spot->rotation());
}

void BoySelection::BuyGranny() {
    const int index = currentBoyModelIndex;
    if (IsOwned(index)) return;
    // Only the entries with an owned bit can be bought.
    CB_FAIL_COND_MSG(index >= kMaxEntries, log(), "BoySelection: entry ", index, " cannot be bought");
    // A false result ends the purchase before any owned bit is set.
    if (!BuyEntry(prefs(), BoyPrice,
                  {.log = log(),
                   .lowCash = NotEnoughCoin,
                   .refusal = "BoySelection: refused a negative price for entry ",
                   .item = index},
                  "BoySelection: no price for entry "))
        return;
    UnlockGranny(index);
    // Reads the mask again, so the buy and continue controls change over at once.
    ApplySelected();
}

void BoySelection::UnlockGranny(int GrannyIndex) {
    // Entries 0 to 30 fit; bit 31 would be the sign bit of the stored int.
    CB_FAIL_COND_MSG(GrannyIndex < 0 || GrannyIndex >= kMaxEntries, log(),
                     "BoySelection: no owned bit for entry ", GrannyIndex);
    const auto mask = static_cast<unsigned>(prefs().GetInt(keys::Boy, keys::kDefaultBoyMask));
    // Adding the bit with OR keeps the entries already owned: mask 1 with entry 3 becomes 1 | 8 =
    // 9.
    prefs().SetInt(keys::Boy, static_cast<int>(mask | (1u << GrannyIndex)));
    log().Info("Texture " + std::to_string(GrannyIndex) + " Unlocked!");
}

void BoySelection::SelectGranny() {
    // The continue control is shown only for owned entries; the choice has its own key, so the
    // owned bit mask under "Boy" stays intact.
    prefs().SetInt(keys::BoySelected, currentBoyModelIndex);
    PlayMenuSound(Main_Menu::kClipClick);
}

void BoySelection::PlayMenuSound(int clip) {
    if (auto* menu = Main_Menu::instance.get()) menu->PlaySound(clip);
}

}  // namespace cb
