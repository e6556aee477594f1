#include "dig/my_shop.h"

#include <string>

#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

Ref<MyShop> MyShop::ins;

namespace {

constexpr Color kActiveTab{1, 1, 1, 1};
constexpr Color kIdleTab{0.5f, 0.5f, 0.5f, 1};

void Tint(const std::vector<Ref<Button>>& tabs, size_t index, Color color) {
    if (index >= tabs.size()) return;
    if (auto* tab = tabs[index].get())
        if (auto* face = tab->image()) face->color = color;
}

}  // namespace

void MyShop::OnEnable() {
    ins = this;
    // Opening always starts on the shovel list; the tool type changes only on a tab press.
    ShowOnly(0);
    PlayClip(kClipOpen);
}

void MyShop::SelectItemShop(int value) {
    CB_FAIL_COND_MSG(value < 0 || value >= static_cast<int>(ShopScreens.size()), log(),
                     "MyShop: no shop screen ", value);
    if (value == keys::kToolTypeShovel || value == keys::kToolTypeDrill)
        prefs().SetInt(keys::Tooltype, value);
    ShowOnly(value);
    PlayClip(kClipTab);
}

void MyShop::MoneyScreen() {
    ShowOnly(kMoneyScreen);
    PlayClip(kClipMoney);
}

void MyShop::PlayClip(int index) {
    auto* source = gameObject().GetComponent<AudioSource>();
    // A panel without a source, or with its source switched off, stays quiet.
    if (!source || !source->enabled()) return;
    if (source->IsActiveAndEnabled()) {
        PlayClipAt(source, myclip, index, log(), "MyShop: no clip");
        return;
    }
    // Selecting an item closes the panel before its sound: a source on a hidden panel cannot
    // play, so the sound plays on its own where the panel is.
    if (const AudioClip* clip = ClipAt(myclip, index, log(), "MyShop: no clip"))
        world().audio().PlayClipAtPoint(*clip, gameObject().position(), source->volume());
}

void MyShop::ShowOnly(int value) {
    for (size_t i = 0; i < ShopScreens.size(); ++i) {
        if (auto* screen = ShopScreens[i].get()) screen->SetActive(false);
        Tint(TopScreens, i, kIdleTab);
    }
    const auto shown = static_cast<size_t>(value);
    CB_FAIL_COND_MSG(shown >= ShopScreens.size(), log(), "MyShop: no shop screen ", value);
    if (auto* screen = ShopScreens[shown].get()) screen->SetActive(true);
    Tint(TopScreens, shown, kActiveTab);
}

}  // namespace cb
