#pragma once
// TypeWriter: an objective or message panel that types its text letter by letter with a
// click per letter, then shows its OK button. An objective panel picks its text by the level
// chosen on the level screen: entry 1 of `message` when "SelectLevel" is 3 or 4, else
// entry 0. The label is not cleared first: the text is typed after whatever it holds.
//
// For the level builder: on a panel that starts inactive; `obtext` its (empty) label, `sound`
// a source for the click `clip`, `okBt` an optional button that closes the panel. An
// objective panel (`objectivepanel`) carries two texts.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Text;

class TypeWriter : public GameBehaviour {
    CB_BEHAVIOUR(TypeWriter)

public:
    // "SelectLevel" values whose objective panels show entry 1 of `message`.
    static constexpr int kAlternateLevelA = 3;
    static constexpr int kAlternateLevelB = 4;

    // --- tuning ------------------------------------------------------------------------------
    float letterPause = 0.02f;  // seconds (scaled) after each letter [Limit: >= 0]
    Ref<AudioSource> sound;     // plays the click
    AudioClip clip;             // the click

    // --- the text --------------------------------------------------------------------------
    std::vector<std::string> message;  // entry 0 normally, entry 1 for the selected levels
    std::string type;                  // the text chosen for an objective panel
    Ref<SceneObject> okBt;             // may be unset
    Ref<Text> obtext;                  // where the text is typed
    bool objectivepanel = false;       // choose the text by "SelectLevel"

    void OnEnable() override;

private:
    Routine TypeText();
    // Entry `index` of `message`, or "" after a warning.
    std::string Entry(size_t index) const;
};

}  // namespace cb
