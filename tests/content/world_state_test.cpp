// Game state that belongs to one running game lives on its World: two worlds in one process
// (as the tests make them) never see each other's dig scene extensions.
#include <gtest/gtest.h>

#include "content/content.h"
#include "content/dig_scene.h"
#include "platform/core/world.h"

namespace cb {
namespace {

TEST(WorldStateTest, DigSceneExtensionsBelongToTheWorldTheyWereAddedTo) {
    World with_content;
    RegisterContent(with_content);  // hangs the shop, the phone and the tool screen in
    int probe_runs = 0;
    AddDigSceneExtension(with_content, "probe", [&](const DigSceneParts& parts) {
        EXPECT_EQ(parts.world, &with_content);
        ++probe_runs;
    });

    World bare;  // the dig scene alone, without the content's extensions
    RegisterDigScenes(bare);

    ASSERT_TRUE(with_content.LoadSceneNow(kDigSceneName));
    ASSERT_TRUE(bare.LoadSceneNow(kDigSceneName));
    EXPECT_EQ(probe_runs, 1);
    EXPECT_NE(with_content.FindAny("ShopScreens1"), nullptr);
    EXPECT_EQ(bare.FindAny("ShopScreens1"), nullptr);
    ASSERT_NE(bare.FindAny("Shoppanel"), nullptr);  // left empty for an extension
    EXPECT_EQ(bare.FindAny("Shoppanel")->childCount(), 0);

    // A second registration under the same name replaces the step in that world only.
    int replaced_runs = 0;
    AddDigSceneExtension(with_content, "probe", [&](const DigSceneParts&) { ++replaced_runs; });
    ASSERT_TRUE(with_content.LoadSceneNow(kDigSceneName));
    ASSERT_TRUE(bare.LoadSceneNow(kDigSceneName));
    EXPECT_EQ(probe_runs, 1);
    EXPECT_EQ(replaced_runs, 1);
}

}  // namespace
}  // namespace cb
