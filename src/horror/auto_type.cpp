/*
 * Types a conversation into a label letter by letter and then moves the story on. Enabling the
 * object calls _Nowtype, which loads the line at progressconvers, starts the TypeText routine and
 * plays the line's voice. TypeText ends by showing the OK button or, when there is none, by
 * calling _okbtncall after a pause. _okbtncall goes to the next line or ends the conversation, and
 * with a button Cnversation_End picks the outcome from GetResponse.
 */
#include "horror/auto_type.h"

#include "foundation/scene_refs.h"
#include "horror/horror_game_manager.h"
#include "horror/story_text.h"
#include "platform/anim/animation.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

// Turns `o` in world space by Euler angles (degrees).
void RotateInWorld(SceneObject& o, Vec3 euler) { o.SetRotation(Quat::Euler(euler) * o.rotation()); }

}  // namespace

void AutoType::OnEnable() {
    if (!audioSource) audioSource = gameObject().GetComponent<AudioSource>();
    Show(okBt, false);
    SetText(MyText, "");
    _Nowtype();
}

void AutoType::_Nowtype() {
    SetText(MyText, "");
    const bool inRange = progressconvers >= 0 && progressconvers < static_cast<int>(Conversation.size());
    if (!inRange)
        Warn(log(), "AutoType \"", gameObject().name(), "\": no line ", progressconvers, " (",
             static_cast<int>(Conversation.size()), " lines)");
    // An index outside the list types an empty line: the routine goes straight to the button or
    // the automatic advance, so the conversation does not get stuck.
    message = inRange ? Conversation[static_cast<size_t>(progressconvers)] : std::string();
    // One line types at a time: a line called up while another is typing replaces it.
    StopRoutine("TypeText");
    StartRoutine(TypeText(), "TypeText");
    AudioSource* voice = audioSource.get();
    // A source that starts without a clip stays silent: the dialogue has no voice.
    if (!voice || !voice->clip) return;
    const std::string missing = Concat("AutoType \"", gameObject().name(), "\": no voice clip for line");
    // Text and voice share one index, so entry n of conversationClip has to be the voice of line
    // n.
    if (const AudioClip* clip = ClipAt(conversationClip, progressconvers, log(), missing)) {
        voice->clip = *clip;
        voice->Play();
    }
}

Routine AutoType::TypeText() {
    // The routine keeps its own copy, so a change to `message` during a wait cannot shift the text
    // under `at`.
    const std::string line = message;
    size_t at = 0;
    while (at < line.size()) {
        // Moves on by whole letters, so one that takes several bytes is never shown half written.
        // The label is fetched anew each time because it may be destroyed between waits.
        const size_t n = story_text::LetterLength(line, at);
        if (Text* label = MyText.get()) label->text.append(line, at, n);
        at += n;
        // Waiting a frame as well as the pause keeps the typing to one letter per frame even when
        // letterPause is 0.
        co_await NextFrame();
        co_await WaitSeconds(letterPause);
    }
    if (isokBtEnable) {
        Show(okBt, true);
        co_return;
    }
    co_await WaitSeconds(kAutoAdvanceSeconds);
    // This must stay the last statement: the call can reach _Nowtype, which stops the routine
    // named "TypeText", or it can deactivate the object.
    _okbtncall();
}

void AutoType::_okbtncall() {
    // totalconvers is used as the last line's index, not as a count: with 2, the calls at 0 and 1
    // advance and the call at 2 ends the conversation.
    if (progressconvers < totalconvers) {
        ++progressconvers;
        Show(okBt, false);
        _Nowtype();
        return;
    }
    if (!isokBtEnable) {
        gameObject().SetActive(false);
        return;
    }
    // Back to the first line, because OnEnable starts from whatever index is stored here.
    progressconvers = 0;
    Cnversation_End();
}

void AutoType::Cnversation_End() {
    switch (GetResponse) {
        case ConversationResponse::FatherCome:
            Show(_nextConver, true);
            _Fatheractive();
            return;
        case ConversationResponse::FatherOrder:
            Show(_nextConver, true);
            _FatherMove();
            return;
        case ConversationResponse::EndConversation:
            _GiveTarget();
            return;
    }
}

void AutoType::_Fatheractive() {
    gameObject().SetActive(false);
    Show(Father, true);
}

void AutoType::_FatherMove() {
    gameObject().SetActive(false);
    if (SceneObject* father = Father.get()) {
        const float z = father->rotation().z;
        RotateInWorld(*father, {z, kFatherTurnDegrees, z});
    }
}

void AutoType::_GiveTarget() {
    // Without the manager nobody hands control back, but the story still goes on: the
    // objective shows and the panel closes.
    if (HorrorGameManager* manager = HorrorGameManager::Instance.get())
        HandBackControl(*manager);
    else
        Warn(log(), "AutoType \"", gameObject().name(), "\": no level manager to hand control back to");
    Show(Leveltarget, true);
    gameObject().SetActive(false);
}

void AutoType::HandBackControl(HorrorGameManager& manager) {
    SceneObject* player = manager.Myplayer.get();
    const int level = manager.CurrentLevel;
    auto turnPlayer = [&] {
        Show(ConverCam, false);
        if (!player) return;
        const Quat q = player->rotation();
        RotateInWorld(*player, {q.x, 0, q.z});
    };
    // Levels 3, 7 and 9 turn the player, 7 and 9 also rescale it, and 5 and 10 hide the doll. Any
    // other level goes straight to the common steps below.
    if (level == 3) {
        turnPlayer();
        log().Info("here we Go");
    } else if (level == 7 || level == 9) {
        turnPlayer();
        if (player) player->SetLocalScale({kGrownScale, kGrownScale, kGrownScale});
    } else if (level == 5 || level == 10) {
        Show(manager._PlayerDoll, false);
    }
    if (Animation* fade = manager.fadeScreen.get()) fade->Play(manager.fadeOutAnimName);
    manager.gameObject().SetActive(true);
    // The player is shown only after the level's own changes, so it does not appear with its old
    // turn or size.
    Show(player, true);
    manager.ShowControls(true);
}

}  // namespace cb
