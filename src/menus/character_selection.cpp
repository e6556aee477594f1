/*
 * Runs a character carousel in which every change of selection or unlock state ends in Refresh,
 * which redraws the models, panels, name, controls and coin count. Unlock state is held twice: in
 * the stored keys, which decide the buttons, and in `characterUnlocked`, which decides the name
 * and the cost label. Start fills the list from the keys and UnlockCharacter writes both, so later
 * code that unlocks a character must do the same.
 */
#include "menus/character_selection.h"

#include <string>

#include "foundation/carousel.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "foundation/wallet.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

void CharacterSelection::Start() {
    if (specs.size() < characters.size() || characterUnlockCosts.size() < characters.size())
        Warn(log(), "CharacterSelection: fewer description panels or costs than characters");
    // With no characters the index is left alone, since there is no valid entry to move it to.
    if (Count() > 0 && (selectedCharacterIndex < 0 || selectedCharacterIndex >= Count())) {
        Warn(log(), "CharacterSelection: no character ", selectedCharacterIndex,
             " to start on; starting on 0");
        selectedCharacterIndex = 0;
    }
    prefs().SetInt(keys::UnlockGoat(selectedCharacterIndex), 1);
    // Filled from the stored keys (the starting character's included), so names and buttons
    // tell the same story.
    characterUnlocked.assign(characters.size(), false);
    for (int i = 0; i < Count(); ++i) characterUnlocked[static_cast<size_t>(i)] = KeyUnlocked(i);
    Refresh();
}

// Hides all models and panels before showing the selected pair, so it works whatever was visible
// before. The name label reads "Locked" for a locked character, and also when the index is out of
// range or the model is gone.
void CharacterSelection::UpdateCharacterSelection() {
    for (const auto& character : characters) Show(character, false);
    for (const auto& spec : specs) Show(spec, false);
    ShowAt(characters, selectedCharacterIndex, true);
    ShowAt(specs, selectedCharacterIndex, true);
    if (auto* label = characterNameText.get()) {
        SceneObject* character = selectedCharacterIndex >= 0 && selectedCharacterIndex < Count()
                                     ? characters[static_cast<size_t>(selectedCharacterIndex)].get()
                                     : nullptr;
        label->text =
            ListedUnlocked(selectedCharacterIndex) && character ? character->name() : "Locked";
    }
}

void CharacterSelection::UpdateUI() {
    const int index = selectedCharacterIndex;
    // The controls follow the stored key; the cost label the list of this visit (the two
    // agree unless the store changed under the screen).
    const Ref<Text> no_label;
    ShowPricedEntry({.available = KeyUnlocked(index),
                     .prices = characterUnlockCosts,
                     .index = index,
                     .buy = unlockButton,
                     .select = SelectButton,
                     .price = no_label});
    // An unlocked character gets an empty cost label.
    SetText(unlockCostText, ListedUnlocked(index) ? std::string() : PriceText(characterUnlockCosts, index));
    if (auto* label = ShowCoins.get())
        label->text = std::to_string(prefs().GetInt(keys::TotalCash, 0));
}

void CharacterSelection::NextCharacter() {
    if (Count() == 0) return;
    selectedCharacterIndex = CarouselNext(selectedCharacterIndex, Count());
    Refresh();
}

void CharacterSelection::PreviousCharacter() {
    if (Count() == 0) return;
    selectedCharacterIndex = CarouselPrevious(selectedCharacterIndex, Count());
    Refresh();
}

// Jumps straight to a character, locked or not. An index outside the list is refused and the
// current selection stays.
void CharacterSelection::SelectCharacter(int index) {
    CB_FAIL_COND_MSG(index < 0 || index >= Count(), log(), "CharacterSelection: no character ",
                     index);
    selectedCharacterIndex = index;
    Refresh();
}

void CharacterSelection::UnlockCharacter() {
    const int index = selectedCharacterIndex;
    if (index < 0 || index >= Count()) return;
    // Either record is enough to refuse a second sale, so a character is not charged for again if
    // the two disagree.
    if (ListedUnlocked(index) || KeyUnlocked(index)) return;
    // `cashKey` makes the purchase use this screen's own currency. A false result leaves both
    // unlock records unchanged.
    if (!BuyEntry(prefs(), characterUnlockCosts,
                  {.log = log(),
                   .lowCash = NotMoney,
                   .refusal = "CharacterSelection: refused a negative cost for character ",
                   .item = index,
                   .cashKey = keys::TotalCash},
                  "CharacterSelection: no cost for character "))
        return;
    // The list is sized in Start; if `characters` has grown since, the write below would fall
    // outside it. Added slots start as locked.
    if (characterUnlocked.size() < characters.size()) characterUnlocked.resize(characters.size());
    characterUnlocked[static_cast<size_t>(index)] = true;
    prefs().SetInt(keys::UnlockGoat(index), 1);
    // Must follow both writes, because the name and cost label read the list while the buttons
    // read the key.
    Refresh();
}

void CharacterSelection::SelectGoat() {
    // The select control is shown only for unlocked characters.
    prefs().SetInt(keys::SelectGoat, selectedCharacterIndex);
    Show(_loading, true);
    Show(parentgoats, false);
}

void CharacterSelection::_backSelection() {
    // Switching off its own object does not end this method; the two calls below still run.
    gameObject().SetActive(false);
    Show(Goats, false);
    Show(_mainmenu, true);
}

// An index outside the list counts as locked, which also covers calls made before Start has filled
// it.
bool CharacterSelection::ListedUnlocked(int index) const {
    return index >= 0 && index < static_cast<int>(characterUnlocked.size()) &&
           characterUnlocked[static_cast<size_t>(index)];
}

bool CharacterSelection::KeyUnlocked(int index) const {
    // Character 0 is always unlocked, with or without its key.
    return index == 0 || prefs().GetInt(keys::UnlockGoat(index), 0) != 0;
}

// Call this after any change to the selection or the unlock state; either half alone would leave
// part of the screen out of date.
void CharacterSelection::Refresh() {
    UpdateCharacterSelection();
    UpdateUI();
}

}  // namespace cb
