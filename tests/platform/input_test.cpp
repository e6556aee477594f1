// Named inputs: which names the running behaviours read, so a view can offer only the
// controls a scene uses.
#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace cb {
namespace {

TEST(InputReads, ANameCountsAsReadForTheFramesAskedAbout) {
    Input input;
    input.BeginFrame();
    (void)input.GetButtonDown("Interact");
    (void)input.GetAxis("Horizontal");
    (void)input.GetKeyDown("Space");
    input.EndFrame();
    // Fed but never read: a feed is not a use.
    input.Press("Crouch");
    input.SetAxis("Mouse X", 1);

    EXPECT_TRUE(input.ReadWithin("Interact", 1));
    EXPECT_TRUE(input.ReadWithin("Horizontal", 1));
    EXPECT_TRUE(input.KeyReadWithin("Space", 1));
    EXPECT_FALSE(input.ReadWithin("Space", 1)) << "a key is not the button of the same name";
    EXPECT_FALSE(input.ReadWithin("Crouch", 30));
    EXPECT_FALSE(input.ReadWithin("Mouse X", 30));
    EXPECT_FALSE(input.ReadWithin("Interact", 0));

    // Two frames later without a read: gone from the last frame, still within the last three.
    for (int i = 0; i < 2; ++i) {
        input.BeginFrame();
        (void)input.GetButton("Unhide");
        input.EndFrame();
    }
    EXPECT_FALSE(input.ReadWithin("Interact", 2));
    EXPECT_TRUE(input.ReadWithin("Interact", 3));
    EXPECT_TRUE(input.ReadWithin("Unhide", 1));
    EXPECT_EQ(input.LastRead("Interact") + 2, input.frame());
    EXPECT_EQ(input.LastRead("Never"), 0u);
    // Reading does not change what is read.
    EXPECT_FALSE(input.GetButton("Crouch"));
}

}  // namespace
}  // namespace cb
