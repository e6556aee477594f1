// Every picture the content names has a drawn icon in the desktop view: a new sprite name in a
// scene (or in a catalogue a behaviour shows later) without an icon fails here, not as a pale
// box in front of a player.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/icons.h"
#include "content/content.h"
#include "dig/collectable_objects.h"
#include "horror/horror_game_manager.h"
#include "menus/daily_rewards.h"
#include "menus/quests.h"
#include "menus/spin_wheel.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb::desktop {
namespace {

// The sprite names a scene holds: its pictures, and the catalogues whose pictures its
// behaviours put on them at run time.
void CollectSprites(World& world, std::set<std::string>& out) {
    auto add = [&out](const Sprite& s) {
        if (s) out.insert(s.name);
    };
    for (SceneObject* o : world.objects()) {
        if (!o || o->destroyed()) continue;
        for (const auto& c : o->components()) {
            Component* comp = c.get();
            if (auto* img = dynamic_cast<Image*>(comp)) add(img->sprite);
            if (auto* t = dynamic_cast<CollectableObjects*>(comp)) add(t->visual);
            if (auto* d = dynamic_cast<DailyRewardsWindow*>(comp))
                for (const RewardData& r : d->rewards) add(r.icon);
            if (auto* w = dynamic_cast<SpinWheelController*>(comp))
                for (const RewardItem& r : w->rewards) add(r.icon);
            if (auto* q = dynamic_cast<QuestManager*>(comp))
                for (const Quest& quest : q->quests) add(quest.rewards.icon);
            if (auto* h = dynamic_cast<HorrorGameManager*>(comp))
                for (const Sprite& s : h->HorrorSprite) add(s);
        }
    }
}

TEST(DesktopIcons, EverySpriteNameOfEveryRegisteredSceneHasAnIcon) {
    World world;
    RegisterContent(world);
    std::set<std::string> names;
    const std::vector<std::string> scenes = world.sceneNames();
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(world.LoadSceneNow(scene));
        world.Step(1.f / 60);  // what the first frame puts up
        CollectSprites(world, names);
    }
    // The catalogue spans the game: a list that lost its scenes would pass vacuously.
    for (const char* known : {"bag", "hand", "coins", "joystick", "coin_round", "treasure_watch"})
        EXPECT_TRUE(names.count(known)) << known << " is no longer named by any scene";
    for (const std::string& name : names) EXPECT_TRUE(HasIcon(name)) << "no icon for \"" << name << "\"";
}

TEST(DesktopIcons, UnknownNamesHaveNoIconAndKindsMatchWhole) {
    for (const char* name : {"", "nosuchthing", "bagpipe", "tool_", "tool_x", "horror"})
        EXPECT_FALSE(HasIcon(name)) << name;
    for (const char* name : {"tool_0", "tool_12", "horror3"}) EXPECT_TRUE(HasIcon(name)) << name;
}

// What an icon puts in a draw list: its vertices' places and colours.
std::vector<std::pair<long, ImU32>> Drawing(std::string_view sprite) {
    ImDrawListSharedData shared;
    ImDrawList dl(&shared);
    dl._ResetForNewFrame();
    dl.PushClipRectFullScreen();
    EXPECT_TRUE(DrawIcon(&dl, sprite, {100, 100, 100, 100}, Color::White())) << sprite;
    std::vector<std::pair<long, ImU32>> out;
    for (const ImDrawVert& v : dl.VtxBuffer)
        out.emplace_back(std::lround(v.pos.x * 4) * 100000 + std::lround(v.pos.y * 4), v.col);
    return out;
}

// One icon per tool: the shop's rusty, steel and golden shovels (and its three drills, and
// the tool screen's four) are told apart at a glance.
TEST(DesktopIcons, EachToolOfAKindHasAnIconOfItsOwn) {
    const std::vector<std::vector<const char*>> kinds = {
        {"shop_item_ShovelShop0", "shop_item_ShovelShop1", "shop_item_ShovelShop2"},
        {"shop_item_DrillShop0", "shop_item_DrillShop1", "shop_item_DrillShop2"},
        {"tool_1", "tool_2", "tool_3"},
    };
    for (const auto& kind : kinds)
        for (size_t a = 0; a < kind.size(); ++a)
            for (size_t b = a + 1; b < kind.size(); ++b)
                EXPECT_NE(Drawing(kind[a]), Drawing(kind[b])) << kind[a] << " looks like " << kind[b];
}

}  // namespace
}  // namespace cb::desktop
