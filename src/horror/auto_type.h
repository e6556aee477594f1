#pragma once
// AutoType: a dialogue between the prisoner and his father, typed out letter by letter. Each
// line of `Conversation` is typed into `MyText` (its voice clip playing), then either waits
// for the OK button or, with `isokBtEnable` false, goes on by itself a second later. After the
// last line the OK button ends the dialogue by `GetResponse`: the father appears, the father
// turns, or the player gets control back and the level's first objective (`_GiveTarget`). A
// dialogue that advances by itself simply closes after its last line.
//
// For the level builder: on a panel that starts inactive (a Conversation step shows it). Set
// `Conversation` (one line each), `totalconvers` to the index of the last line, `MyText`, and
// `okBt` (a button bound to "_okbtncall"), one entry of `conversationClip` per line when the
// source holds a clip, and what the end needs: `_nextConver` and `Father` (FatherCome and
// FatherOrder), `Leveltarget` and, for levels 3, 7 and 9, `ConverCam` (EndConversation).

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class HorrorGameManager;
class Text;

enum class ConversationResponse { FatherCome = 0, FatherOrder = 1, EndConversation = 2 };

class AutoType : public GameBehaviour {
    CB_BEHAVIOUR(AutoType)
    CB_OPS(AutoType, _Nowtype, _okbtncall, Cnversation_End, _Fatheractive, _FatherMove, _GiveTarget)

public:
    static constexpr float kAutoAdvanceSeconds = 1.f;  // pause after a line that goes on by itself
    static constexpr float kFatherTurnDegrees = 70.f;
    static constexpr float kGrownScale = 1.4f;  // the player's scale after levels 7 and 9's dialogue

    // --- the dialogue --------------------------------------------------------------------------
    ConversationResponse GetResponse = ConversationResponse::FatherCome;
    bool isokBtEnable = true;  // lines advance with the OK button; false: by themselves
    float letterPause = 0.02f;  // seconds (scaled) after each letter [Limit: >= 0]
    Ref<Text> MyText;           // where the line is typed
    std::string message;        // the line being typed
    Ref<SceneObject> okBt;      // the OK button; may be unset
    std::vector<std::string> Conversation;     // the lines
    std::vector<AudioClip> conversationClip;   // voice clip per line
    int totalconvers = 0;                      // index of the last line
    int progressconvers = 0;                   // index of the current line

    // --- scene references ------------------------------------------------------------------
    Ref<SceneObject> ConverCam;    // the dialogue camera
    Ref<SceneObject> _nextConver;  // the next dialogue or step
    Ref<SceneObject> Father;       // the father character
    Ref<SceneObject> Leveltarget;  // the level's first objective, shown at the end
    Ref<AudioSource> audioSource;  // plays the voice; the panel's own when unset

    // --- operations ----------------------------------------------------------------------------
    // Types the current line (and plays its voice when the source holds a clip).
    void _Nowtype();
    // The OK button: the next line, or the end of the dialogue after the last.
    void _okbtncall();
    void Cnversation_End();
    void _Fatheractive();
    void _FatherMove();
    void _GiveTarget();

    void OnEnable() override;

private:
    Routine TypeText();
    // The level rules of _GiveTarget, then the fade, the player and the controls back.
    void HandBackControl(HorrorGameManager& manager);
};

}  // namespace cb
