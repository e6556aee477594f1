// The horror kit: its menu "MainMenu_HorrorKit" (new game, continue, volume, sensitivity, back to
// the horror menu) and its level "GamePlay_HorrorKit" (three rooms of the block, played with
// lives; the game control frames it). Both reach each other through "LoadScene" with the
// request in "SceneName" (loading_scene.cpp).
//
//   MainMenu_HorrorKit:  MenuCanvas/NewGame, Continue (continueButton), volumeSlider,
//                        sensitivitySlider, Back; MainMenus on MenuCanvas
//   GamePlay_HorrorKit:  GameControll (with the SaveGameManager); Env (the shell); Level
//                        (doors, key, padlock, puzzle, zones, props, the Stalker, each saved
//                        thing with its ObjectSaveID); playerSpawnPoint; Player;
//                        gameControllPanel (the control set, with "Lives"); GameCanvas/pausePanel,
//                        gameOverPanel, gameWinPanel,
//                        lifesCountScreen; FadeCanvas/bloodScreen, fadeScreen

#include <algorithm>
#include <string>

#include "content/ad_placements_content.h"
#include "content/horror_build.h"
#include "content/horror_kit_saves.h"
#include "content/horror_scene.h"
#include "content/horror_stalkers.h"
#include "content/kit.h"
#include "foundation/pref_keys.h"
#include "horror/game_controll.h"
#include "horror/interact.h"
#include "interaction/inventory.h"
#include "horror/main_menus.h"
#include "horror/player_controller.h"
#include "platform/anim/animation.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using namespace kit::anchors;
using namespace kit::palette;
using namespace horror_build;

// The lives left, always in view during play (the life screen shows them only after a catch).
class LivesLabel : public GameBehaviour {
    CB_BEHAVIOUR(LivesLabel)
public:
    Ref<GameControll> control;
    Ref<Text> label;
    void Update() override {
        const GameControll* c = control.get();
        Text* t = label.get();
        if (!c || !t || c->lifeCount == shown_) return;
        shown_ = c->lifeCount;
        t->text = "Lives " + std::to_string(std::max(shown_, 0));
    }

private:
    int shown_ = -1000;
};

// --- the menu --------------------------------------------------------------------------------------

void BuildKitMenu(World& w, Scene& /*scene*/) {
    SceneObject* canvas = MenuBackdrop(w, Color{0.04f, 0.04f, 0.05f, 1}, "THE BLOCK", Color{0.75f, 0.75f, 0.7f, 1});
    // The settings the menu restores are read when it is created, so the sliders come first.
    Slider* volume = SliderAt(w, "volumeSlider", canvas, {0, -160}, 0, 1);
    Slider* sensitivity = SliderAt(w, "sensitivitySlider", canvas, {0, -260}, 10, 150);
    kit::Label(w, "VolumeLabel", canvas, {.text = "Volume", .position = {-480, -160}, .size = {300, 50}});
    kit::Label(w, "SensitivityLabel", canvas, {.text = "Sensitivity", .position = {-480, -260}, .size = {300, 50}});

    auto* menu = canvas->AddComponent<MainMenus>();
    menu->levelSceneName = kHorrorKitSceneName;
    menu->volumeSlider = volume;
    menu->sensitivitySlider = sensitivity;
    Ref<MainMenus> configure = menu;
    for (Slider* s : {volume, sensitivity})
        s->onValueChanged.AddListener([configure](float) {
            if (MainMenus* m = configure.get()) m->Configure();
        });

    Button* start = kit::UiButton(w, "NewGame", canvas,
                                  {.caption = "New game", .position = {0, 160}, .size = {420, 110}, .face = kButtonGreen});
    start->onClick.Bind(menu, "StartGame", 0);
    Button* resume = kit::UiButton(w, "Continue", canvas, {.caption = "Continue", .position = {0, 30}, .size = {420, 110}});
    resume->onClick.Bind(menu, "StartGame", 1);
    menu->continueButton = resume;
    World* world = &w;
    Button* back = kit::UiButton(w, "Back", canvas,
                                 {.caption = "Back", .anchor = kBottomLeft, .position = {220, 110}, .size = {300, 100}, .face = kButtonGrey});
    back->onClick.AddListener([world] { world->LoadScene(kHorrorMenuSceneName); });
}

// --- the level -------------------------------------------------------------------------------------

Button* ControlButton(World& w, GameControll* gc, const char* name, SceneObject* parent, const char* op, int arg,
                      std::string caption, Vec2 position, Color face = kButtonBlue) {
    Button* b = kit::UiButton(w, name, parent, {.caption = std::move(caption), .position = position, .face = face});
    if (arg < 0) b->onClick.Bind(gc, op);
    else b->onClick.Bind(gc, op, arg);
    return b;
}

void BuildKitLevelScene(World& w, Scene& /*scene*/) {
    auto* gc = kit::Empty(w, "GameControll")->AddComponent<GameControll>();
    gc->lifeCount = 3;
    gc->hideCursor = false;  // the desktop captures the pointer with Tab

    auto* ambient = kit::Empty(w, "Ambient")->AddComponent<Light>();
    ambient->type = LightType::Ambient;
    ambient->intensity = 0.08f;
    ambient->color = Color{0.6f, 0.65f, 0.8f, 1};

    SceneObject* env = kit::Empty(w, "Env");
    SceneObject* level = kit::Empty(w, "Level");
    SceneObject* spawn = BuildKitLevel(w, env, level, *gc);
    spawn->SetName("playerSpawnPoint");
    gc->playerSpawnPoint = spawn;

    // The player starts beside the spawn point; the respawn after the intro puts it there.
    const PlayerParts player = BuildPlayer(w, spawn->position() + Vec3{0, 0, -0.5f}, 90);
    player.controller->gameControll = gc;
    gc->player = player.controller;
    gc->inventory = player.inventory;
    const ControlParts controls = BuildControls(w, "gameControllPanel");
    ConnectControls(player, controls);
    controls.pause->onClick.Bind(gc, "PauseGame");
    gc->gameControllPanel = controls.layer;
    // With the controls, so it goes away with them (a caught player, the end panels).
    Text* livesText = kit::Label(w, "Lives", controls.layer,
                                 {.text = "Lives 3", .anchor = kTopLeft, .position = {200, -80}, .size = {300, 70},
                                  .fontSize = 44, .color = kGold});
    auto* livesShown = livesText->object()->AddComponent<LivesLabel>();
    livesShown->control = gc;
    livesShown->label = livesText;
    AddInteract(player, controls);
    PlaceKitStalker(w, *level, *player.controller);
    AddKitSaves(w, *gc, *level);

    SceneObject* canvas = kit::UiLayer(w, "GameCanvas", nullptr, 10);
    SceneObject* pause = Dialog(w, "pausePanel", canvas, "Paused");
    ControlButton(w, gc, "Resume", pause, "PauseGame", -1, "Resume", {0, 190}, kButtonGreen);
    kit::Label(w, "VolumeLabel", pause, {.text = "Volume", .position = {0, 110}, .size = {400, 50}});
    gc->volumeSlider = SliderAt(w, "volumeSlider", pause, {0, 60}, 0, 1);
    kit::Label(w, "SensitivityLabel", pause, {.text = "Sensitivity", .position = {0, 0}, .size = {400, 50}});
    gc->sensitivitySlider = SliderAt(w, "sensitivitySlider", pause, {0, -50}, 10, 150);
    Ref<GameControll> control = gc;
    for (Slider* s : {gc->volumeSlider.get(), gc->sensitivitySlider.get()})
        s->onValueChanged.AddListener([control](float) {
            if (GameControll* c = control.get()) c->ConfigureApply();
        });
    ControlButton(w, gc, "SaveExit", pause, "MainMenuExit", 1, "Save and leave", {0, -150});
    ControlButton(w, gc, "Exit", pause, "MainMenuExit", 0, "Leave", {0, -260}, kButtonRed);
    gc->pausePanel = pause;
    PlaceInterstitial(pause, &ShowInterstitialAdsScipt::IsPauesAds);

    // The end panels have one way out, the menu: a line says what happened, and the panel is
    // no taller than its title, that line and the button.
    constexpr Vec2 kEndPanel{900, 440};
    SceneObject* over = Dialog(w, "gameOverPanel", canvas, "Game over", kEndPanel);
    kit::Label(w, "Text", over,
               {.text = "The keeper caught you. No lives left.", .position = {0, 20}, .size = {820, 60}});
    ControlButton(w, gc, "Exit", over, "MainMenuExit", 0, "Menu", {0, -110}, kButtonGrey);
    gc->gameOverPanel = over;
    PlaceInterstitial(over, &ShowInterstitialAdsScipt::IsLevelFailAds);
    SceneObject* won = Dialog(w, "gameWinPanel", canvas, "You got out", kEndPanel);
    kit::Label(w, "Text", won, {.text = "The block is behind you.", .position = {0, 20}, .size = {820, 60}});
    ControlButton(w, gc, "Exit", won, "MainMenuExit", 0, "Menu", {0, -110}, kButtonGreen);
    gc->gameWinPanel = won;
    PlaceInterstitial(won, &ShowInterstitialAdsScipt::IsLevelCompleteAds);

    // The life screen: the number of lives left, in its first child; above the fade, which is
    // black while it shows.
    SceneObject* top = kit::UiLayer(w, "LifeCanvas", nullptr, 40);
    Image* lives = kit::Panel(w, "lifesCountScreen", top, {.size = {kCanvasWidth, kCanvasHeight}, .color = Color{0, 0, 0, 0.85f}});
    lives->raycastTarget = false;
    kit::Label(w, "Count", lives->object(), {.text = "3", .position = {0, 40}, .size = {400, 200}, .fontSize = 140, .color = kGold});
    kit::Label(w, "Caption", lives->object(), {.text = "lives", .position = {0, -90}, .size = {400, 80}, .fontSize = 48});
    auto* livesClip = lives->object()->AddComponent<Animation>();
    livesClip->playAutomatically = false;
    livesClip->AddClip(GameControll::kLifeClip, 3);
    lives->object()->SetActive(false);
    gc->lifesCountScreen = livesClip;

    SceneObject* fades = kit::UiLayer(w, "FadeCanvas", nullptr, 30);
    gc->bloodScreen = FullScreen(w, "bloodScreen", fades, kBlood, {"PulseBlood", "BloodFade"}, 0);
    gc->bloodPulsingAnimName = "PulseBlood";
    gc->bloodFadeAnimName = "BloodFade";
    gc->fadeScreen = FullScreen(w, "fadeScreen", fades, Color{0, 0, 0, 1}, {GameControll::kIntroFadeClip, "FadeOut", "FadeIn"}, 1);
    gc->fadeOutAnimName = "FadeOut";
    gc->fadeInAnimName = "FadeIn";
}

}  // namespace

void horror_build::RegisterHorrorKitScenes(World& world) {
    world.RegisterScene(kHorrorKitMenuSceneName, [](World& w, Scene& s) { BuildKitMenu(w, s); }, 0.3f);
    world.RegisterScene(kHorrorKitSceneName, [](World& w, Scene& s) { BuildKitLevelScene(w, s); }, 0.5f);
}

}  // namespace cb
