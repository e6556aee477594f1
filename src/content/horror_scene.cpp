// "GamePlay_Horror": the level manager, the eleven level areas and set-ups (horror_levels.cpp),
// the player with its on-screen control set, the doll, the two story locations, the panels, the
// introduction of level 3, the picture the trigger zones change and the fade.
//
//   HorrorGameManager                   the manager, with its button sound source
//   Env/Area<n>, Env/Forest, Env/TorcherRoom      floors, walls and ceilings (always active)
//   Levels/Level<n>                     what level n plays with (inactive until played)
//   .../<the played level's key>/LevelKey   the beacon the key hint's advert reveals
//   PlayerPositions/PlayerPosition<n>   the spawn points
//   Player, Player/Main Camera          the first-person player (tagged "Player")
//   ControlPlayer                       joystick, look area, use/crouch/drop/leave/pause
//   GameCanvas/Pause_Panel, Setting_Panel, Complete_panel, Fail_Panel, startdemo, HorrorImage
//   FadeCanvas/fadeScreen               the full-screen fade

#include <algorithm>
#include <string>

#include "content/ad_placements_content.h"
#include "content/horror_build.h"
#include "content/horror_scene.h"
#include "content/horror_stalkers.h"
#include "content/kit.h"
#include "foundation/pref_keys.h"
#include "horror/auto_type.h"
#include "horror/horror_game_manager.h"
#include "horror/interact.h"
#include "interaction/inventory.h"
#include "horror/player_controller.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/light.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using kit::Body;
using namespace kit::anchors;
using namespace kit::palette;
using namespace horror_build;

// The "Pause" input (Escape on the desktop, a pad's Start) opens the pause panel as the
// on-screen button does, and closes it again; not over the completion, failure or settings
// panel, which have buttons of their own.
class PauseKey : public GameBehaviour {
    CB_BEHAVIOUR(PauseKey)
public:
    Ref<HorrorGameManager> manager;
    void Update() override {
        if (!world().input().GetButtonDown("Pause")) return;
        HorrorGameManager* gm = manager.get();
        if (!gm) return;
        auto shown = [](const Ref<SceneObject>& o) { return o && o->activeSelf(); };
        if (shown(gm->Complete_panel) || shown(gm->Fail_Panel) || shown(gm->Setting_Panel)) return;
        gm->_FunctionCall(shown(gm->Pause_Panel) ? "Resumebtn" : "Pausebtn");
    }
};

// The story level's pause panel holds the level still while it shows: the manager's pause
// command only shows the panel, and a pause the stalker keeps walking through is no pause.
// "Resumebtn" hides the panel and lets time run again; closing the settings over it (which
// sets the time running) leaves the panel up, so the time stops again with the next frame.
class PauseHoldsTime : public GameBehaviour {
    CB_BEHAVIOUR(PauseHoldsTime)
public:
    void OnEnable() override { world().SetTimeScale(0); }
    void Update() override {
        if (world().timeScale() != 0) world().SetTimeScale(0);
    }
};

// A level's end takes the screen for good (both of its buttons load a scene): a story dialogue
// still open at the bottom closes with it, so its text and OK do not show around the panel.
class ClosesStoryDialogues : public GameBehaviour {
    CB_BEHAVIOUR(ClosesStoryDialogues)
public:
    void OnEnable() override {
        for (AutoType* talk : world().FindObjectsOfType<AutoType>()) talk->gameObject().SetActive(false);
    }
};

Button* Command(World& w, HorrorGameManager* gm, const char* name, SceneObject* parent, const char* command,
                std::string caption, Vec2 position, Color face = kButtonBlue) {
    Button* b = kit::UiButton(w, name, parent, {.caption = std::move(caption), .position = position, .face = face});
    b->onClick.Bind(gm, "_FunctionCall", std::string(command));
    return b;
}

void BuildPanels(World& w, HorrorGameManager* gm) {
    SceneObject* canvas = kit::UiLayer(w, "GameCanvas", nullptr, 10);

    // The picture the trigger zones change: a glimpse in the corner.
    Image* glimpse = kit::Picture(w, "HorrorImage", canvas,
                                  {.anchor = kTopLeft, .position = {110, -80}, .size = {160, 110},
                                   .sprite = "horror0", .color = Color{1, 1, 1, 0.25f}});
    gm->HorrorImage = glimpse;
    gm->HorrorSprite = {Sprite{"horror0"}, Sprite{"horror1"}, Sprite{"horror2"}, Sprite{"horror3"}};

    SceneObject* pause = Dialog(w, "Pause_Panel", canvas, "Paused");
    Command(w, gm, "Resume", pause, "Resumebtn", "Resume", {0, 130}, kButtonGreen);
    Command(w, gm, "Restart", pause, "Restartbtn", "Restart", {0, 20});
    Button* settings = kit::UiButton(w, "Settings", pause, {.caption = "Settings", .position = {0, -90}});
    Command(w, gm, "Home", pause, "Homebtn", "Menu", {0, -200}, kButtonRed);
    gm->Pause_Panel = pause;
    pause->AddComponent<PauseHoldsTime>();
    PlaceInterstitial(pause, &ShowInterstitialAdsScipt::IsPauesAds);

    SceneObject* setting = Dialog(w, "Setting_Panel", canvas, "Settings");
    kit::Label(w, "SensitivityLabel", setting, {.text = "Look sensitivity", .position = {0, 110}, .size = {600, 60}});
    Slider* sensitivity = SliderAt(w, "Sensitivity", setting, {0, 40}, keys::kMinSensitivity, 150);
    // A story level has no game control to apply the setting: the player looks at the stored
    // speed (raised to the minimum, as the manager raises it when the level starts) and at
    // every change of the control.
    const float stored = std::max(w.prefs().GetFloat(keys::Sensitivity, keys::kDefaultSensitivity),
                                  keys::kMinSensitivity);
    sensitivity->SetValueWithoutNotify(stored);
    Ref<PlayerController> look = gm->Myplayer ? gm->Myplayer->GetComponent<PlayerController>() : nullptr;
    if (PlayerController* p = look.get()) p->mouseSensetivity = stored;
    World* world = &w;
    Ref<HorrorGameManager> manager = gm;
    sensitivity->onValueChanged.AddListener([world, manager, look](float value) {
        world->prefs().SetFloat(keys::Sensitivity, value);
        if (HorrorGameManager* m = manager.get()) m->_SensitivityChange();
        if (PlayerController* p = look.get()) p->mouseSensetivity = world->prefs().GetFloat(keys::Sensitivity, value);
    });
    Button* close = Command(w, gm, "Close", setting, "Settingoff", "Close", {0, -180}, kButtonGrey);
    kit::ShowOnClick(settings, setting);
    // One modal at a time: the settings take the pause panel's place and give it back when
    // they close (the level still paused); the level's end takes it for good.
    kit::GivesWay(*pause);
    kit::ShowOnClick(close, pause);
    gm->Setting_Panel = setting;

    SceneObject* complete = Dialog(w, "Complete_panel", canvas, "Level complete");
    Command(w, gm, "Next", complete, "Nextbtn", "Next level", {0, 60}, kButtonGreen);
    Command(w, gm, "Home", complete, "Homebtn", "Menu", {0, -60}, kButtonGrey);
    gm->Complete_panel = complete;
    complete->AddComponent<ClosesStoryDialogues>();
    PlaceInterstitial(complete, &ShowInterstitialAdsScipt::IsLevelCompleteAds);

    SceneObject* fail = Dialog(w, "Fail_Panel", canvas, "Caught");
    Command(w, gm, "Restart", fail, "Restartbtn", "Try again", {0, 60}, kButtonGreen);
    Command(w, gm, "Home", fail, "Homebtn", "Menu", {0, -60}, kButtonGrey);
    gm->Fail_Panel = fail;
    fail->AddComponent<ClosesStoryDialogues>();

    // The rewarded advert that reveals the level's key.
    Button* hint = kit::UiButton(w, "KeyHint", canvas,
                                 {.caption = "Key hint (video)",
                                  .anchor = kTopRight,
                                  .position = {-190, -200},
                                  .size = {300, 80},
                                  .face = kButtonGreen});
    hint->onClick.Bind(gm, "GiveReward6");
    kit::NeedsInternet(hint);
    PlaceInterstitial(fail, &ShowInterstitialAdsScipt::IsLevelFailAds);

    // Level 3's introduction: a title card over the yard for the first 8 s.
    Image* demo = kit::Panel(w, "startdemo", canvas, {.size = {kCanvasWidth, 300}, .color = Color{0, 0, 0, 0.8f}});
    kit::Label(w, "Text", demo->object(),
               {.text = "The yard. The keeper makes his round at night.", .size = {1600, 120}, .fontSize = 48});
    demo->object()->SetActive(false);
    gm->startdemo = demo->object();

    SceneObject* fades = kit::UiLayer(w, "FadeCanvas", nullptr, 30);
    gm->fadeScreen = FullScreen(w, "fadeScreen", fades, Color{0, 0, 0, 1}, {"FadeOut", "FadeIn"}, 1);
    gm->fadeOutAnimName = "FadeOut";
    gm->fadeInAnimName = "FadeIn";
}

// A shaft of light over a level's key, hidden until the rewarded advert reveals it; it goes
// where the key goes.
SceneObject* KeyBeacon(World& w, SceneObject* key) {
    SceneObject* beacon = kit::Block(w, "LevelKey", key, {0, 0.9f, 0}, {0.06f, 1.6f, 0.06f},
                                     Color{1, 0.85f, 0.2f, 0.8f}, Body::None);
    auto* glow = kit::Empty(w, "Glow", beacon)->AddComponent<Light>();
    glow->type = LightType::Point;
    glow->intensity = 1.2f;
    glow->color = Color{1, 0.85f, 0.3f, 1};
    glow->range = 3;
    beacon->SetActive(false);
    return beacon;
}

void BuildHorrorScene(World& w, Scene& /*scene*/) {
    SceneObject* host = kit::Empty(w, "HorrorGameManager");
    auto* gm = host->AddComponent<HorrorGameManager>();
    auto* click = host->AddComponent<AudioSource>();
    click->playOnAwake = false;
    gm->GamebtnAudio = click;
    gm->Audiosound = {AudioClip("button_click", 0.15f)};

    // The night: a faint cold light over the whole wing; the bulbs of each level do the rest.
    auto* night = kit::Empty(w, "NightLight", nullptr, {0, 30, 0}, {70, 30, 0})->AddComponent<Light>();
    night->type = LightType::Directional;
    night->intensity = 0.12f;
    night->color = Color{0.5f, 0.55f, 0.8f, 1};
    auto* ambient = kit::Empty(w, "Ambient")->AddComponent<Light>();
    ambient->type = LightType::Ambient;
    ambient->intensity = 0.08f;
    ambient->color = Color{0.6f, 0.65f, 0.8f, 1};

    SceneObject* env = kit::Empty(w, "Env");
    gm->Env = env;
    SceneObject* levels = kit::Empty(w, "Levels");
    // The level the manager will play (it reads the same keys when it is activated): its key
    // gets the beacon the rewarded advert reveals.
    const bool openWorld = w.prefs().GetInt(keys::ModeSelect, 0) != 0;
    const int current = w.prefs().GetInt(openWorld ? keys::CurrentlevelOpen : keys::Currentlevel, 0);
    int index = 0;
    const std::vector<LevelParts> levelParts = BuildHorrorLevels(w, env, levels, *gm);
    for (const LevelParts& level : levelParts) {
        gm->Levels.push_back(level.setup);
        gm->PlayerPosition.push_back(level.spawn);
        if (index++ == current && level.key) gm->LevelKey = KeyBeacon(w, level.key);
    }
    const StoryPlaces places = BuildStoryPlaces(w, env);
    gm->Forestpos = places.forest;
    gm->TorcherPos = places.torture;
    gm->Fatherpunished = places.fatherPunished;

    // The player stands on the spawn point of the level to be played until the manager places
    // him there: level 3 is placed only after its 8 s introduction, whose title card is shown
    // over the yard, not over another level's cell.
    const size_t first = current >= 0 && current < static_cast<int>(gm->PlayerPosition.size())
                             ? static_cast<size_t>(current)
                             : 0;
    const SceneObject* start = gm->PlayerPosition[first].get();
    const PlayerParts player = BuildPlayer(w, start->position(), start->eulerAngles().y);
    gm->Myplayer = player.body;
    PlaceStoryStalkers(w, levelParts, *player.controller);
    const ControlParts controls = BuildControls(w, "ControlPlayer");
    ConnectControls(player, controls);
    controls.pause->onClick.Bind(gm, "_FunctionCall", std::string("Pausebtn"));
    gm->gameObject().AddComponent<PauseKey>()->manager = gm;
    gm->ControlPlayer = controls.layer;
    AddInteract(player, controls);

    // The doll the prisoner carries: at his side, in view when he looks down.
    SceneObject* doll = kit::Empty(w, "_PlayerDoll", player.body, {-0.35f, -0.55f, 0.3f});
    kit::Capsule(w, "Body", doll, {}, 0.06f, 0.25f, Color{0.8f, 0.7f, 0.6f, 1}, Body::None);
    kit::Sphere(w, "Head", doll, {0, 0.17f, 0}, 0.06f, Color{0.85f, 0.75f, 0.65f, 1}, Body::None);
    gm->_PlayerDoll = doll;

    BuildPanels(w, gm);
}

}  // namespace

void horror_build::RegisterHorrorGameScene(World& world) {
    world.RegisterScene(kHorrorGameSceneName, [](World& w, Scene& s) { BuildHorrorScene(w, s); }, 0.6f);
}

}  // namespace cb

namespace cb {
void RegisterHorrorScenes(World& world) {
    horror_build::RegisterHorrorGameScene(world);
    horror_build::RegisterHorrorMenuScene(world);
    horror_build::RegisterHorrorKitScenes(world);
}
}  // namespace cb
