// "MainMenu_Horror": the horror menu. It chooses the story or the open-world levels (the only
// writer of "ModeSelect": 0 story, 1 open world), offers every level reached so far in that
// variant (the counter's level and those before it), opens the horror loading screen into
// "GamePlay_Horror", leads to the horror kit's menu and back to "MainMenu".
//
//   MenuCanvas/Story, MenuCanvas/OpenWorld   the variant (the chosen one is marked)
//   MenuCanvas/Play                          the counter's level
//   MenuCanvas/LevelChoice/Level<n>          level n (interactable once reached)
//   MenuCanvas/Kit, MenuCanvas/Back
//   LoadingCanvas/HorrorLoading              the loading screen (Horror_Loading)

#include <string>
#include <vector>

#include "content/horror_build.h"
#include "content/horror_scene.h"
#include "content/kit.h"
#include "content/menu_scene.h"
#include "foundation/loading_bar.h"
#include "foundation/pref_keys.h"
#include "menus/horror_loading.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using namespace kit::anchors;
using namespace kit::palette;
using namespace horror_build;

// The menu's own rules: which variant is chosen, which levels may be started, and the start.
class HorrorLevelSelect : public GameBehaviour {
    CB_BEHAVIOUR(HorrorLevelSelect)
    CB_OPS(HorrorLevelSelect, SelectMode, PlayLevel, PlayCurrent)
public:
    std::vector<Ref<Button>> levelButtons;  // one per level, 0 to 10
    std::vector<Ref<SceneObject>> lockMarks;  // "locked" under each level not yet reached
    Ref<Image> storyMark;
    Ref<Image> openWorldMark;
    Ref<Text> currentText;
    Ref<SceneObject> loading;  // the loading screen, shown to start the level

    void Awake() override { Refresh(); }

    // 0 story, 1 open world.
    void SelectMode(int mode) {
        CB_FAIL_COND_MSG(mode != 0 && mode != 1, log(), "HorrorLevelSelect: no mode ", mode);
        prefs().SetInt(keys::ModeSelect, mode);
        Refresh();
    }
    // Starts level `level` of the chosen variant, when it has been reached.
    void PlayLevel(int level) {
        CB_FAIL_COND_MSG(level < 0 || level > Reached(), log(), "HorrorLevelSelect: level ", level, " not reached");
        prefs().SetInt(CounterKey(), level);
        StartLoading();
    }
    void PlayCurrent() { StartLoading(); }

private:
    [[nodiscard]] const char* CounterKey() const {
        return prefs().GetInt(keys::ModeSelect, 0) != 0 ? keys::CurrentlevelOpen : keys::Currentlevel;
    }
    // The counter's level; a damaged counter offers level 0 only (and is left as it is).
    [[nodiscard]] int Reached() const {
        const int level = prefs().GetInt(CounterKey(), 0);
        return level >= 0 && level <= keys::kLastHorrorLevel ? level : 0;
    }
    void Refresh() {
        const bool open = prefs().GetInt(keys::ModeSelect, 0) != 0;
        if (Image* m = storyMark.get()) m->color.a = open ? 0.f : 1.f;
        if (Image* m = openWorldMark.get()) m->color.a = open ? 1.f : 0.f;
        const int reached = Reached();
        for (size_t i = 0; i < levelButtons.size(); ++i)
            if (Button* b = levelButtons[i].get()) b->interactable = static_cast<int>(i) <= reached;
        for (size_t i = 0; i < lockMarks.size(); ++i)
            if (SceneObject* m = lockMarks[i].get()) m->SetActive(static_cast<int>(i) > reached);
        if (Text* t = currentText.get()) t->text = std::string(open ? "Open world" : "Story") + ", level " + std::to_string(reached);
    }
    void StartLoading() {
        if (SceneObject* screen = loading.get()) screen->SetActive(true);
    }
};

void BuildHorrorMenu(World& w, Scene& /*scene*/) {
    SceneObject* canvas = MenuBackdrop(w, Color{0.05f, 0.02f, 0.02f, 1}, "THE KEEPER", Color{0.8f, 0.1f, 0.1f, 1});
    auto* select = canvas->AddComponent<HorrorLevelSelect>();

    Button* story = kit::UiButton(w, "Story", canvas, {.caption = "Story", .anchor = kTop, .position = {-220, -260}, .size = {360, 100}});
    story->onClick.Bind(select, "SelectMode", 0);
    Button* open = kit::UiButton(w, "OpenWorld", canvas,
                                 {.caption = "Open world", .anchor = kTop, .position = {220, -260}, .size = {360, 100}});
    open->onClick.Bind(select, "SelectMode", 1);
    select->storyMark = kit::Panel(w, "Mark", story->object(), {.anchor = kBottom, .position = {0, 8}, .size = {300, 8}, .color = kGold});
    select->openWorldMark = kit::Panel(w, "Mark", open->object(), {.anchor = kBottom, .position = {0, 8}, .size = {300, 8}, .color = kGold});
    select->currentText = kit::Label(w, "Current", canvas, {.anchor = kTop, .position = {0, -360}, .size = {900, 60}, .fontSize = 36});

    Button* play = kit::UiButton(w, "Play", canvas,
                                 {.caption = "Play", .anchor = kTop, .position = {0, -470}, .size = {420, 120}, .face = kButtonGreen});
    play->onClick.Bind(select, "PlayCurrent");

    Image* choice = kit::Panel(w, "LevelChoice", canvas, {.anchor = kTop, .position = {0, -680}, .size = {1500, 230}, .color = kClear});
    choice->raycastTarget = false;
    for (int i = 0; i < kHorrorLevelCount; ++i) {
        // Six to a row, each row centred under the Play button.
        const float x = -500 + 200.f * static_cast<float>(i % 6) + (i >= 6 ? 100.f : 0.f);
        const float y = i < 6 ? 55.f : -65.f;
        Button* b = kit::UiButton(w, "Level" + std::to_string(i), choice->object(),
                                  {.caption = std::to_string(i), .position = {x, y}, .size = {160, 100}, .face = kButtonGrey});
        b->onClick.Bind(select, "PlayLevel", i);
        select->levelButtons.push_back(b);
        // A dimmed number alone does not say why it does nothing.
        Text* lock = kit::Label(w, "Locked", b->object(),
                                {.text = "locked", .anchor = kBottom, .position = {0, 18}, .size = {150, 30}, .fontSize = 22});
        lock->color = Color{0.75f, 0.75f, 0.75f, 1};
        select->lockMarks.push_back(lock->object());
    }

    World* world = &w;
    Button* kitButton = kit::UiButton(w, "Kit", canvas,
                                      {.caption = "The block (lives)", .anchor = kBottom, .position = {-260, 110}, .size = {440, 100}});
    kitButton->onClick.AddListener([world] { world->LoadScene(kHorrorKitMenuSceneName); });
    Button* back = kit::UiButton(w, "Back", canvas,
                                 {.caption = "Back", .anchor = kBottom, .position = {260, 110}, .size = {300, 100}, .face = kButtonGrey});
    back->onClick.AddListener([world] { world->LoadScene(kMenuSceneName); });

    // The loading screen: hidden until a level starts; it opens "GamePlay_Horror".
    SceneObject* layer = kit::UiLayer(w, "LoadingCanvas", nullptr, 10);
    Image* cover = kit::Panel(w, "HorrorLoading", layer,
                              {.size = {kCanvasWidth, kCanvasHeight}, .color = Color{0.02f, 0.01f, 0.01f, 1}, .shown = false});
    SceneObject* o = cover->object();
    kit::Label(w, "Title", o, {.text = "Don't let him hear you.", .position = {0, 120}, .size = {1400, 100}, .fontSize = 60});
    // The bar is the slider itself: a picture on it would hide its value (it read full at once).
    auto* bar = kit::Empty(w, "loadingSlider", o)->AddComponent<Slider>();
    bar->anchor = kBottom;
    bar->anchoredPosition = {0, 220};
    bar->size = {1200, 40};
    bar->interactable = false;  // it counts; the player does not drag it
    bar->raycastTarget = false;  // drawn as a gauge, with no knob to drag
    Text* percent = kit::Label(w, "loadingText", o,
                               {.text = PercentText(0, Horror_Loading::kPercentTextSize), .anchor = kBottom, .position = {0, 140},
                                .size = {400, 70}, .fontSize = 40});
    auto* loading = o->AddComponent<Horror_Loading>();
    loading->loadingSlider = bar;
    loading->loadingText = percent;
    loading->MyScene = kHorrorGameSceneName;
    select->loading = o;
}

}  // namespace

void horror_build::RegisterHorrorMenuScene(World& world) {
    world.RegisterScene(kHorrorMenuSceneName, [](World& w, Scene& s) { BuildHorrorMenu(w, s); }, 0.3f);
}

}  // namespace cb
