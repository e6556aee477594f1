#pragma once
// CharacterSelection: a character carousel with its own currency ("TotalCash") and one unlock
// key per character ("unlockgoat<n>"). Entry 0 is always unlocked (it needs no key), and so is
// the character the screen starts on: its key is written before the first frame.
//
// `characterUnlocked` is filled from the stored keys before the first frame and kept in step
// on every unlock, so a character's name, its cost label and its select/unlock buttons always
// agree with what is stored.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Button;
class Text;

class CharacterSelection : public GameBehaviour {
    CB_BEHAVIOUR(CharacterSelection)
    CB_OPS(CharacterSelection, UpdateCharacterSelection, UpdateUI, NextCharacter, PreviousCharacter,
           SelectCharacter, UnlockCharacter, SelectGoat, _backSelection)
public:
    // --- characters ----------------------------------------------------------------------------
    std::vector<Ref<SceneObject>> characters;  // one model per character; its name is shown
    std::vector<Ref<SceneObject>> specs;       // one description panel per character
    std::vector<int> characterUnlockCosts;     // price per character in "TotalCash"

    // --- state ---------------------------------------------------------------------------------
    std::vector<bool> characterUnlocked;  // built before the first frame
    int selectedCharacterIndex = 0;       // the character shown; the content may start elsewhere

    // --- labels and controls -------------------------------------------------------------------
    Ref<Text> characterNameText;  // may be absent
    Ref<Text> unlockCostText;
    Ref<Text> ShowCoins;
    Ref<Button> unlockButton;
    Ref<Button> SelectButton;
    Ref<SceneObject> _loading;
    Ref<SceneObject> _mainmenu;
    Ref<SceneObject> Goats;
    Ref<SceneObject> parentgoats;
    Ref<SceneObject> NotMoney;  // shown when the currency is short; never hidden again here

    void Start() override;

    // --- operations (buttons) ------------------------------------------------------------------
    void UpdateCharacterSelection();
    void UpdateUI();
    void NextCharacter();      // wraps from the last character to character 0
    void PreviousCharacter();  // wraps from character 0 to the last one
    void SelectCharacter(int index);
    // Unlocks the shown character when "TotalCash" covers its cost (equal counts); an unlocked
    // character is not sold again.
    void UnlockCharacter();
    // Stores the shown character as "SelectGoat" and moves on. It does not check the unlock:
    // the screen shows the select control only for an unlocked character.
    void SelectGoat();
    void _backSelection();

private:
    [[nodiscard]] int Count() const { return static_cast<int>(characters.size()); }
    [[nodiscard]] bool ListedUnlocked(int index) const;
    [[nodiscard]] bool KeyUnlocked(int index) const;
    void Refresh();
};

}  // namespace cb
