/*
 * Tries the helpers through which behaviours act on references that may be missing: showing and
 * hiding objects, writing labels, enabling components and playing clips. A live target must
 * change, while an unset or destroyed one must be passed over without a crash. List helpers also
 * get indices outside the list, where the clip helpers log a warning made of the caller's text and
 * the index.
 */
#include "foundation/scene_refs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// Every helper gets the three references content can hand a behaviour: one to a live
// object, one never set, and one whose object was destroyed.
class SceneRefsTest : public ::testing::Test {
protected:
    // The handle is taken while the object lives: afterwards its memory is freed.
    Ref<SceneObject> Gone(const char* name) {
        SceneObject* o = world.CreateObject(name);
        Ref<SceneObject> ref(o);
        world.Destroy(o);
        // The frame completes the destruction, after which the handle reads as null.
        world.Step();
        return ref;
    }

    // Must stay the first member: the initialisers of the two below already create and destroy
    // objects in it.
    World world;
    SceneObject* panel = world.CreateObject("Panel");
    Ref<SceneObject> gone = Gone("Gone");
};

TEST_F(SceneRefsTest, ShowAndHideSwitchLiveObjectsAndIgnoreMissingOnes) {
    ASSERT_EQ(gone.get(), nullptr);
    Show(Ref<SceneObject>(panel), false);
    EXPECT_FALSE(panel->activeSelf());
    Show(panel, true);
    EXPECT_TRUE(panel->activeSelf());
    Hide(Ref<SceneObject>(panel));
    EXPECT_FALSE(panel->activeSelf());

    // These calls have no result to check. The test passes if none of them crashes.
    Show(gone, true);
    Hide(gone);
    Show(Ref<SceneObject>(), true);
    Show(static_cast<SceneObject*>(nullptr), true);
    Hide(static_cast<SceneObject*>(nullptr));
}

TEST_F(SceneRefsTest, ShowingAWidgetSwitchesTheObjectItSitsOn) {
    SceneObject* holder = world.CreateObject("buyButton");
    Ref<Button> button = holder->AddComponent<Button>();
    // The button has no shown state of its own here, so the call must reach the object that
    // carries it.
    Show(button, false);
    EXPECT_FALSE(holder->activeSelf());
    Show(button.get(), true);
    EXPECT_TRUE(holder->activeSelf());

    Show(Ref<Button>(), false);
    Show(static_cast<const Component*>(nullptr), false);
    world.Destroy(holder);
    world.Step();
    Show(button, true);  // its object is gone: nothing to switch
}

TEST_F(SceneRefsTest, ShowAtTouchesOnlyAnEntryTheListHas) {
    SceneObject* a = world.CreateObject("A");
    SceneObject* b = world.CreateObject("B");
    const std::vector<Ref<SceneObject>> faces = {a, gone, b};
    struct Case {
        long long index;
        bool aShown, bShown;
    };
    // 1LL << 40 cut down to 32 bits would be 0 and would hide A, so the row shows that the index
    // is compared at full width.
    const Case cases[] = {
        {0, false, true}, {2, true, false}, {1, true, true},  // the gone entry: nothing
        {-1, true, true}, {3, true, true},  {1LL << 40, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Both are shown again for each row, or an object hidden by one row would spoil the next.
        a->SetActive(true);
        b->SetActive(true);
        ShowAt(faces, c.index, false);
        EXPECT_EQ(a->activeSelf(), c.aShown);
        EXPECT_EQ(b->activeSelf(), c.bShown);
    }
    ShowAt({}, 0, true);
}

TEST_F(SceneRefsTest, SetTextWritesOnlyToALabelThatIsThere) {
    Ref<Text> label = world.CreateObject("cashText")->AddComponent<Text>();
    SetText(label, "250");
    EXPECT_EQ(label->text, "250");
    // Markup is stored as it is given, tags included.
    SetText(label.get(), "<size=40>9%</size>");
    EXPECT_EQ(label->text, "<size=40>9%</size>");

    SetText(Ref<Text>(), "lost");
    SetText(static_cast<Text*>(nullptr), "lost");
    world.Destroy(label->object());
    world.Step();
    SetText(label, "lost");
}

TEST_F(SceneRefsTest, PlayClipAtPlaysAListedClipAndWarnsAboutAMissingOne) {
    AudioSource* source = panel->AddComponent<AudioSource>();
    source->playOnAwake = false;
    const std::vector<AudioClip> clips = {AudioClip("click", 0.2f), AudioClip("coins", 0.5f)};
    struct Case {
        long long index;
        const char* played;   // empty: nothing starts
        const char* warning;  // empty: no warning
    };
    const Case cases[] = {
        {0, "click", ""},
        {1, "coins", ""},
        {2, "", "Door: no door clip 2"},
        {-1, "", "Door: no door clip -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        world.audio().ClearPlayed();
        world.log().Clear();
        // Emptied before each row, so a clip name found afterwards was set by this very call, and
        // a refused index must leave it empty.
        source->clip = AudioClip();
        // The helper appends a space and the index to the given text, so index 2 logs "Door: no
        // door clip 2".
        PlayClipAt(source, clips, c.index, world.log(), "Door: no door clip");
        const std::vector<std::string> expected_played =
            *c.played ? std::vector<std::string>{c.played} : std::vector<std::string>{};
        EXPECT_EQ(world.audio().PlayedClipNames(), expected_played);
        // A missing entry leaves the source's clip as it was.
        EXPECT_EQ(source->clip.name(), c.played);
        if (*c.warning)
            EXPECT_TRUE(world.log().Contains(LogLevel::Warning, c.warning));
        else
            EXPECT_TRUE(world.log().Lines().empty());
    }
}

TEST_F(SceneRefsTest, NoSourceIsASettingNotAFault) {
    const std::vector<AudioClip> clips = {AudioClip("click", 0.2f)};
    // Index 5 is outside the list too, yet nothing is logged: without a source the call ends
    // before the index matters.
    PlayClipAt(nullptr, clips, 5, world.log(), "Door: no door clip");
    EXPECT_TRUE(world.log().Lines().empty());
    EXPECT_TRUE(world.audio().played().empty());
}

TEST_F(SceneRefsTest, ClipAtNamesTheListInItsWarning) {
    const std::vector<AudioClip> clips = {AudioClip("click", 0.2f)};
    const AudioClip* found = ClipAt(clips, 0, world.log(), "MyShop: no clip");
    ASSERT_NE(found, nullptr);
    // The result points into the caller's list and is not a copy, so it is valid only while that
    // list is unchanged.
    EXPECT_EQ(found, &clips[0]);
    EXPECT_EQ(ClipAt(clips, 1, world.log(), "MyShop: no clip"), nullptr);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "MyShop: no clip 1"));
}

TEST_F(SceneRefsTest, EnableSwitchesAComponentAndAnUnsetClipPlaysNothingQuietly) {
    SceneObject* o = world.CreateObject("DropButton");
    auto* image = o->AddComponent<Image>();
    Enable(Ref<Image>(image), false);
    EXPECT_FALSE(image->enabled());
    EXPECT_TRUE(o->activeSelf());  // the object stays shown
    Enable(Ref<Image>(), true);    // unset: nothing
    // An unset clip is skipped without a warning, unlike an index outside a clip list.
    PlayAt(world, AudioClip(), {1, 2, 3});
    EXPECT_TRUE(world.audio().played().empty());
    EXPECT_TRUE(world.log().Lines().empty());
    PlayAt(world, AudioClip("creak", 0.4f), {1, 2, 3});
    ASSERT_EQ(world.audio().played().size(), 1u);
    EXPECT_EQ(world.audio().played()[0].position, (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace cb
