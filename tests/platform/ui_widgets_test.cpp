/*
 * Exercises buttons, images, sliders, toggles and widget rectangles in small worlds that each test
 * builds from nothing. The button tests share a fixture with a button under a panel and a canvas
 * layer, plus a menu that writes down the operations it runs, so the effects of a click and their
 * order can be compared as a list of strings. Value widgets are driven through their setters and
 * read back, while listeners collect the notifications. The world must outlive the raw pointers
 * taken from it, and the tests delete none of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

using Calls = std::vector<std::string>;

// A screen dispatcher like the game's: "Functions" takes a command, "Select" an index.
class Menu : public GameBehaviour {
    CB_BEHAVIOUR(Menu)
public:
    Menu() {
        // The explicit std::function states the argument type of the operation: a string here, an
        // int for "Select", nothing for "Close". The argument goes into the record, so "Functions"
        // run with "ResumeCall" leaves "Functions:ResumeCall".
        RegisterOp("Functions",
                   std::function<void(const std::string&)>(
                       [this](const std::string& c) { calls.push_back("Functions:" + c); }));
        RegisterOp("Select", std::function<void(int)>([this](int v) {
                       calls.push_back("Select:" + std::to_string(v));
                   }));
        RegisterOp("Close", std::function<void()>([this] { calls.push_back("Close"); }));
    }
    Calls calls;
};

// Members initialise in declaration order and use the ones above them, so the world stays first
// and a parent comes before its child. The nesting also gives the path
// "Playercontrol/PausePanel/Resume" that the warnings are checked against.
class ButtonTest : public ::testing::Test {
public:  // the case table's set-up steps reach into the fixture
    World world;
    SceneObject* hud = world.CreateObject("Playercontrol");
    Canvas* layer = hud->AddComponent<Canvas>();
    SceneObject* panel = world.CreateObject("PausePanel", hud);
    SceneObject* resume_object = world.CreateObject("Resume", panel);
    Button* resume = resume_object->AddComponent<Button>();
    // The menu sits on an object of its own, outside the button's branch, so hiding the panel or
    // the layer does not touch the target.
    Menu* menu = world.CreateObject("GameManager")->AddComponent<Menu>();
};

TEST_F(ButtonTest, ClickRunsBindingsThenListeners) {
    int listened = 0;
    resume->onClick.Bind(menu, "Functions", std::string("ResumeCall"));
    resume->onClick.Bind(menu, "Select", 2);
    resume->onClick.AddListener([&] {
        ++listened;
        menu->calls.push_back("listener");
    });
    // Bound by class name instead of by pointer, and after the listener was added. "Close" is
    // still expected before "listener", so bindings run first whatever the order of registration.
    resume->onClick.BindByType("Menu", "Close");
    EXPECT_TRUE(resume->Click());
    EXPECT_EQ(menu->calls, (Calls{"Functions:ResumeCall", "Select:2", "Close", "listener"}));
    EXPECT_EQ(listened, 1);

    // Code listeners go; the content's bindings stay.
    resume->onClick.RemoveAllListeners();
    menu->calls.clear();
    EXPECT_TRUE(resume->Click());
    EXPECT_EQ(menu->calls, (Calls{"Functions:ResumeCall", "Select:2", "Close"}));
}

struct ClickCase {
    const char* name;
    std::function<void(ButtonTest&)> setup;
    // Used twice: as the result expected from Click and as whether the bound operation ran.
    bool fires;
};

// The test body runs once per case on a fresh fixture, so a state changed by one case cannot reach
// the next.
class ButtonClickTest : public ButtonTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClickTest, FiresOnlyWhenInteractableAndVisible) {
    resume->onClick.Bind(menu, "Close");
    GetParam().setup(*this);
    EXPECT_EQ(resume->Click(), GetParam().fires);
    EXPECT_EQ(menu->calls.size(), GetParam().fires ? 1u : 0u);
}

// The button's own side decides. Hiding its parent or disabling the canvas two levels up blocks
// the click, while the last row disables the target and the operation still runs. The names become
// parts of test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonClickTest,
    ::testing::Values(
        ClickCase{"plain", [](ButtonTest&) {}, true},
        ClickCase{"not_interactable", [](ButtonTest& t) { t.resume->interactable = false; }, false},
        ClickCase{"button_disabled", [](ButtonTest& t) { t.resume->SetEnabled(false); }, false},
        ClickCase{"object_hidden", [](ButtonTest& t) { t.resume_object->SetActive(false); }, false},
        ClickCase{"panel_hidden", [](ButtonTest& t) { t.panel->SetActive(false); }, false},
        ClickCase{"layer_disabled", [](ButtonTest& t) { t.layer->SetEnabled(false); }, false},
        ClickCase{"menu_disabled", [](ButtonTest& t) { t.menu->SetEnabled(false); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Three bindings are broken in three ways, a destroyed target, an unknown operation and a type
// with no instance, and the working one comes last to prove that the click gets past them all.
TEST_F(ButtonTest, BrokenBindingsWarnAndTheRestStillRun) {
    SceneObject* gone = world.CreateObject("Old");
    Menu* old = gone->AddComponent<Menu>();
    resume->onClick.Bind(old, "Close");
    resume->onClick.Bind(menu, "Missing");
    resume->onClick.BindByType("Shop", "Open");
    resume->onClick.Bind(menu, "Close");
    world.Destroy(gone);
    world.Step();

    // The click still counts as fired although three of its four bindings could not run.
    EXPECT_TRUE(resume->Click());
    EXPECT_EQ(menu->calls, Calls{"Close"});
    const Log& log = world.log();
    EXPECT_TRUE(
        log.Contains("Button 'Playercontrol/PausePanel/Resume': the target of \"Close\" is gone"));
    EXPECT_TRUE(
        log.Contains("Button 'Playercontrol/PausePanel/Resume': Menu has no operation \"Missing\" "
                     "for this argument"));
    EXPECT_TRUE(
        log.Contains("Button 'Playercontrol/PausePanel/Resume': the target of \"Open\" (Shop) is "
                     "not in the loaded scenes"));
}

// The first listener removes the button whose event is being run. The second must still be called,
// giving 2 runs, and afterwards the object is asked for the button because the old pointer can no
// longer be used.
TEST_F(ButtonTest, ListenerThatDestroysItsButtonIsSafe) {
    int runs = 0;
    resume->onClick.AddListener([&] {
        ++runs;
        resume_object->RemoveComponent(resume);
    });
    resume->onClick.AddListener([&] { ++runs; });
    resume->Click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(resume_object->GetComponent<Button>(), nullptr);
}

TEST_F(ButtonTest, ImageIsTheFaceOnTheSameObject) {
    EXPECT_EQ(resume->image(), nullptr);
    auto* face = resume_object->AddComponent<Image>();
    // The image was added after the null answer above, so that answer must not have been
    // remembered.
    EXPECT_EQ(resume->image(), face);
    face->color = Color::Grey();
    EXPECT_EQ(resume->image()->color, Color::Grey());
}

// --- values --------------------------------------------------------------------------------------

TEST(ImageTest, FillAmountIsClamped) {
    World world;
    auto* bar = world.CreateObject("Health")->AddComponent<Image>();
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.f);
    // Pairs of the value set and the value read back. NaN compares false with everything, so a
    // clamp made of plain comparisons could let it through; here it has to end as 0.
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {0.f, 0.f}, {-0.05f, 0.f},
                                             {1.5f, 1.f},  {NAN, 0.f}, {INFINITY, 1.f}};
    for (auto [set, want] : cases) {
        bar->SetFillAmount(set);
        EXPECT_FLOAT_EQ(bar->fillAmount(), want) << set;
    }
}

struct SliderCase {
    const char* name;
    float min, max;
    bool whole;
    float set;
    float want;
};

class SliderTest : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderTest, ValueIsClampedToTheRange) {
    const SliderCase& c = GetParam();
    World world;
    auto* s = world.CreateObject("volumeSlider")->AddComponent<Slider>();
    s->SetMaxValue(c.max);
    s->SetMinValue(c.min);
    s->SetWholeNumbers(c.whole);
    // Set last, so that it is clamped against the final range. With whole numbers on and a range
    // of 0 to 10, 3.6 becomes 4 and 12.4 ends at 10.
    s->SetValue(c.set);
    EXPECT_FLOAT_EQ(s->value(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Ranges, SliderTest,
                         ::testing::Values(SliderCase{"inside", 0, 1, false, 0.4f, 0.4f},
                                           SliderCase{"below", 0, 1, false, -3, 0},
                                           SliderCase{"above", 0, 1, false, 1.2f, 1},
                                           SliderCase{"nan", 0, 1, false, NAN, 0},
                                           SliderCase{"sensitivity", 1, 100, false, 50, 50},
                                           SliderCase{"sensitivity_low", 1, 100, false, 0, 1},
                                           SliderCase{"whole_rounds", 0, 10, true, 3.6f, 4},
                                           SliderCase{"whole_clamps", 0, 10, true, 12.4f, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SliderEventsTest, NotifiesOnlyRealChangesAndRangeEdits) {
    World world;
    auto* s = world.CreateObject("loadingSlider")->AddComponent<Slider>();
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // The first call notifies 0.5, the repeat changes nothing and stays silent, and 2 is clamped
    // to 1 before it is notified.
    s->SetValue(0.5f);
    s->SetValue(0.5f);
    s->SetValue(2.f);
    s->SetValueWithoutNotify(0.2f);
    s->SetMaxValue(0.1f);  // the range moved under the value
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.f, 0.1f}));
    s->SetMaxValue(10);
    // Half of the range 0 to 10, so the value becomes 5.
    s->SetNormalizedValue(0.5f);
    EXPECT_FLOAT_EQ(s->value(), 5.f);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.5f);
}

TEST(ToggleTest, ClickFlipsAndNotifiesChanges) {
    World world;
    auto* t = world.CreateObject("ConsentTick")->AddComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    EXPECT_TRUE(t->isOn());
    // Already on, so no notification; the first entry in the list comes from the click that
    // follows.
    t->SetIsOn(true);
    EXPECT_TRUE(t->Click());
    EXPECT_FALSE(t->isOn());
    t->interactable = false;
    EXPECT_FALSE(t->Click());
    // Being not interactable stops clicks only: code can still switch the toggle, and that change
    // is notified.
    t->SetIsOn(true);
    t->SetIsOnWithoutNotify(false);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// --- rectangles ----------------------------------------------------------------------------------

TEST(WidgetRectTest, AnchorPivotAndParentPlaceTheRectangle) {
    World world;
    SceneObject* root = world.CreateObject("Canvas");
    root->AddComponent<Canvas>();
    SceneObject* panel = world.CreateObject("Panel", root);
    auto* p = panel->AddComponent<Image>();
    p->size = {800, 400};                                            // centred on the canvas
    SceneObject* label_object = world.CreateObject("Group", panel);  // no widget: passes through
    auto* label = world.CreateObject("Label", label_object)->AddComponent<Text>();
    label->anchor = {1, 1};  // top right of the panel
    label->pivot = {1, 1};
    label->anchoredPosition = {-10, -20};
    label->size = {200, 50};

    // An 800 by 400 panel centred on a canvas of 1920 by 1080 leaves (1920 - 800) / 2 = 560 at the
    // side and (1080 - 400) / 2 = 340 below.
    Rect pr = p->ScreenRect();
    EXPECT_FLOAT_EQ(pr.x, 560);
    EXPECT_FLOAT_EQ(pr.y, 340);
    Rect lr = label->ScreenRect();
    // The panel's top right corner is (1360, 740). The offset moves the label's pivot to (1350,
    // 720), and as the pivot is the label's own top right corner, its size is subtracted, giving
    // (1150, 670).
    EXPECT_FLOAT_EQ(lr.x, 560 + 800 - 10 - 200);
    EXPECT_FLOAT_EQ(lr.y, 340 + 400 - 20 - 50);
    EXPECT_FLOAT_EQ(lr.width, 200);
    EXPECT_TRUE(lr.Contains(lr.center()));
    EXPECT_NE(label->canvas(), nullptr);
    EXPECT_TRUE(label->visible());
    // The canvas is three levels above the label, and switching it off is enough to hide the
    // label.
    root->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_FALSE(label->visible());
}

}  // namespace
}  // namespace cb
