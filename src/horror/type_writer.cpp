/*
 * OnEnable prepares the panel and starts TypeText, which appends a letter, clicks and pauses until
 * the text runs out.
 */
#include "horror/type_writer.h"

#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "horror/story_text.h"
#include "platform/core/error.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

void TypeWriter::OnEnable() {
    Show(okBt, false);
    if (objectivepanel) {
        const int selected = prefs().GetInt(keys::SelectLevel, 0);
        type = Entry(selected == kAlternateLevelA || selected == kAlternateLevelB ? 1 : 0);
    }
    StartRoutine(TypeText(), "TypeText");
}

std::string TypeWriter::Entry(size_t index) const {
    if (index < message.size()) return message[index];
    Warn(log(), "TypeWriter \"", gameObject().name(), "\": no text ", static_cast<int>(index), " (",
         static_cast<int>(message.size()), " texts)");
    return {};
}

Routine TypeWriter::TypeText() {
    // Typing works on a copy, so changing `type` or `message` midway does not disturb it. An empty
    // text skips the loop and shows the button at once.
    const std::string text = objectivepanel ? type : Entry(0);
    size_t at = 0;
    while (at < text.size()) {
        // For "é", two bytes in UTF-8, n is 2 and both are appended together; n is at least 1, so
        // the loop ends.
        const size_t n = story_text::LetterLength(text, at);
        if (Text* label = obtext.get()) label->text.append(text, at, n);
        at += n;
        if (AudioSource* source = sound.get()) source->PlayOneShot(clip);
        co_await WaitSeconds(letterPause);
    }
    if (AudioSource* source = sound.get()) source->Stop();
    Show(okBt, true);
}

}  // namespace cb
