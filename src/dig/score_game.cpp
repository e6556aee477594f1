#include "dig/score_game.h"

#include <charconv>
#include <string_view>

#include "foundation/pref_keys.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

void ScoreGame::Update() {
    auto* label = gameObject().GetComponent<Text>();
    if (!label) return;
    // Formatted on the stack and written only when it differs: nothing allocates per frame.
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, prefs().GetInt(keys::GameScore, 0));
    std::string_view shown(buf, static_cast<size_t>(res.ptr - buf));
    if (label->text != shown) label->text.assign(shown);
}

}  // namespace cb
