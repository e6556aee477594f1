// The dig mode's menu scene "MainMenu", built in code.
//
// A 3D stage (camera, light, floor, the menu's prisoner beside a podium) behind one
// user-interface layer of panels, and an overlay layer on top with the menu's loading bar.
// Every command button carries the name of the command it passes to Main_Menu.Functions.
//
// The way into the game: "Playbtn" -> a chapter button (ModeSelection) -> the prisoner
// selection (SelectionManager) -> its select control opens the item-selection step -> "Play"
// loads the loading screen "LoadScene", which opens the dig scene.

#include "content/menu_scene.h"
#include "content/rewards_scene.h"

#include <memory>
#include <string>
#include <vector>

#include "content/ad_placements_content.h"
#include "content/content.h"
#include "content/horror_scene.h"
#include "content/kit.h"
#include "content/npc_scene.h"
#include "dig/auto_off.h"
#include "dig/score_game.h"
#include "foundation/loading_bar.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "menus/checkselection.h"
#include "menus/loading.h"
#include "menus/main_menu.h"
#include "menus/material.h"
#include "menus/selection_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using kit::Body;
using namespace kit::anchors;
using namespace kit::palette;
using namespace menu_catalogue;

// --- this scene's materials ---------------------------------------------------------------------

constexpr kit::Look kFloor{Color{0.30f, 0.30f, 0.32f, 1}, MaterialId::Concrete};
constexpr kit::Look kWall{Color{0.45f, 0.45f, 0.48f, 1}, MaterialId::Brick};
constexpr kit::Look kBars{Color{0.25f, 0.26f, 0.30f, 1}, MaterialId::Bars};
constexpr kit::Look kPodium{Color{0.55f, 0.45f, 0.25f, 1}, MaterialId::Wood};

// Indexed by chapter number in BuildModePanel. Too many names will not compile, but raising
// kChapterCount without adding a name leaves a null pointer at the end, which must not reach the
// caption's string concatenation.
const char* const kChapterNames[kChapterCount] = {"Prison yard", "Quarry", "Rail yard",
                                                  "Night shift"};
// The position in this list is the prisoner's number: the thumbnail with name i sends i to
// ClickModel. Suit colours, prices and the numbered texture names follow the same order, so a
// prisoner has to be moved or added in all of them together.
const char* const kPrisonerNames[kPrisonerCount] = {"Rookie", "Mole", "Bricks", "Ghost"};

// The name of the prisoner shown now stands out in the row of names, so the row also says
// which one the arrows have reached.
class ShownPrisonerMark : public GameBehaviour {
    CB_BEHAVIOUR(ShownPrisonerMark)
public:
    Ref<SelectionManager> selection;
    std::vector<Ref<Image>> faces;  // one per prisoner, in order
    void LateUpdate() override {
        const SelectionManager* s = selection.get();
        if (!s) return;
        for (size_t i = 0; i < faces.size(); ++i)
            if (Image* face = faces[i].get())
                face->color = static_cast<int>(i) == s->dollno ? kPrisonOrange : kButtonGrey;
    }
};

// What the builder passes between its parts.
struct MenuBuild {
    // A MenuBuild lives on the stack of BuildMenuScene and is gone once the scene is built. Click
    // handlers must therefore capture the World's address or a scene object, never the MenuBuild
    // or a reference to it.
    World& world;
    // The three pointers start null and are filled in by BuildMenuScene before the first part
    // builder runs. The builders dereference them or bind buttons to them without a check.
    Main_Menu* menu = nullptr;
    SelectionManager* selection = nullptr;
    SceneObject* canvas = nullptr;
    // The prisoner's two materials, shared by every prisoner model of the menu.
    std::shared_ptr<Material> body = std::make_shared<Material>();
    // PrisonerModel puts these two materials on the main screen's prisoner and on the podium doll,
    // and BuildSelection hands the same two to the SelectionManager. A change made to one of them
    // there is a change to what both models wear.
    std::shared_ptr<Material> face = std::make_shared<Material>();
};

// A button named after the menu command it sends.
Button* CommandButton(MenuBuild& m, const char* command, SceneObject* parent, std::string caption,
                      Vec2 anchor, Vec2 position, Vec2 size = {360, 90},
                      Color face = Color{0.2f, 0.45f, 0.75f, 1}) {
    // The command string doubles as the object's name, so renaming such a button also changes what
    // the menu is sent. A button that needs a different name has to be built with kit::UiButton
    // and bound by hand, as "Continue" is.
    Button* b = kit::UiButton(m.world, command, parent,
                              {.caption = std::move(caption),
                               .anchor = anchor,
                               .position = position,
                               .size = size,
                               .face = face});
    // The target is read from m.menu at this moment, so the Main_Menu must exist before a command
    // button is made. The command is turned into a std::string so that the bound argument is text
    // and not a bare character pointer.
    b->onClick.Bind(m.menu, "Functions", std::string(command));
    return b;
}

// A modal panel in the middle of the screen with a title.
SceneObject* Dialog(MenuBuild& m, std::string name, const char* title, Vec2 size = {1000, 760}) {
    // Built hidden and hung directly on the canvas, so a dialog's visibility does not depend on
    // the main button column, which is switched off while some of them are open.
    Image* panel = kit::Panel(m.world, std::move(name), m.canvas,
                              {.anchor = kCentre, .size = size, .color = kPanel, .shown = false});
    // The title is 60 units narrower than the dialog: 940 wide at the default width of 1000, and
    // 840 in the 900-wide exit dialog.
    kit::Label(m.world, "Title", panel->object(),
               {.text = title,
                .anchor = kTop,
                .position = {0, -60},
                .size = {size.x - 60, 80},
                .fontSize = 46});
    return panel->object();
}

// A prisoner: an orange body and a head, wearing the two shared materials.
SceneObject* PrisonerModel(MenuBuild& m, std::string name, SceneObject* parent, Vec3 position,
                           float yaw, Color suit = kPrisonOrange) {
    // The root sits at the feet, so callers pass the height of the surface the prisoner stands on:
    // 0 for the floor, 0.2 for the podium. The root is unscaled, and its yaw turns body and head
    // together.
    World& w = m.world;
    SceneObject* root = kit::Empty(w, std::move(name), parent, position, {0, yaw, 0});
    // A height of 1.5 centred at 0.8 spans 0.05 to 1.55 above the root. The head, of radius 0.2 at
    // 1.72, begins at 1.52, so the two overlap by 0.03 and no gap shows at the neck.
    SceneObject* torso = kit::Capsule(w, "Body", root, {0, 0.8f, 0}, 0.3f, 1.5f, suit, Body::None);
    kit::MakeSkinned(*torso);
    torso->AddComponent<MaterialSlot>()->material = m.body;
    SceneObject* head = kit::Sphere(w, "Head", root, {0, 1.72f, 0}, 0.2f, kSkin, Body::None);
    // The head keeps its plain renderer and gets the face material, while the body is skinned and
    // gets the body material. The two slots must not be swapped, because the manager receives the
    // materials separately as body and face.
    head->AddComponent<MaterialSlot>()->material = m.face;
    return root;
}

// --- the 3D stage
// -----------------------------------------------------------------------------------

void BuildStage(MenuBuild& m) {
    World& w = m.world;
    SceneObject* cam = kit::Empty(w, "MenuCamera", nullptr, {0, 1.5f, -4.2f}, {6, 0, 0});
    cam->SetTag("MainCamera");
    auto* lens = cam->AddComponent<Camera>();
    lens->fieldOfView = 50;
    lens->backgroundColor = Color{0.08f, 0.09f, 0.12f, 1};

    auto* sun = kit::Empty(w, "MenuLight", nullptr, {0, 6, -3}, {45, 20, 0})->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->intensity = 1.1f;
    auto* spot =
        kit::Empty(w, "Spotlight", nullptr, {0, 3.5f, -0.5f}, {80, 0, 0})->AddComponent<Light>();
    spot->type = LightType::Spot;
    spot->intensity = 1.5f;
    spot->range = 8;
    spot->spotAngle = 40;
    spot->color = Color{1, 0.92f, 0.75f, 1};

    // A cell block corridor: floor, back wall and bars.
    SceneObject* set = kit::Empty(w, "Set");
    kit::Block(w, "Floor", set, {0, -0.05f, 1}, {12, 0.1f, 10}, kFloor, Body::None);
    kit::Block(w, "BackWall", set, {0, 2, 3}, {12, 4, 0.2f}, kWall, Body::None);
    for (int i = 0; i < 9; ++i)
        kit::Block(w, "Bar" + std::to_string(i), set,
                   {-3.2f + 0.8f * static_cast<float>(i), 1.5f, 2.6f}, {0.06f, 3, 0.06f}, kBars,
                   Body::None);

    // The prisoner of the main screen (it shows with the main column, so the selection's
    // podium is the one prisoner on screen there), and the spot it takes when the selection
    // opens from the main screen: its own, so the main screen finds it where it was.
    SceneObject* player = PrisonerModel(m, "MenuPlayer", nullptr, {1.4f, 0, 0.4f}, 200);
    m.menu->MenuPlayer = player;
    m.menu->Roughpos = kit::Empty(w, "Roughpos", nullptr, {1.4f, 0, 0.4f}, {0, 200, 0});

    // The selection stage: the podium with the prisoner being chosen.
    SceneObject* stage = kit::Empty(w, "SelectionPlayer");
    kit::Block(w, "Podium", stage, {0, 0.1f, 0}, {1.2f, 0.2f, 1.2f}, kPodium, Body::None);
    SceneObject* doll = PrisonerModel(m, "DollModel", stage, {0, 0.2f, 0}, 180);
    m.selection->DollModel = doll;
    Hide(stage);
    m.menu->SelectionPlayer = stage;

    // The line-up shown once a level is chosen.
    SceneObject* players = kit::Empty(w, "Players");
    for (int i = 0; i < kPrisonerCount; ++i) {
        SceneObject* p = kit::Empty(w, "Prisoner" + std::to_string(i), players,
                                    {-1.8f + 1.2f * static_cast<float>(i), 0, 1.2f}, {0, 180, 0});
        kit::MakeSkinned(
            *kit::Capsule(w, "Body", p, {0, 0.8f, 0}, 0.3f, 1.5f, kPrisonerSuits[i], Body::None));
        kit::Sphere(w, "Head", p, {0, 1.72f, 0}, 0.2f, kSkin, Body::None);
    }
    Hide(players);
    m.menu->Players = players;

    // What the item-selection step shows next to the prisoner: the kit for the first dig.
    SceneObject* items = kit::Empty(w, "ItemParent", nullptr, {0.9f, 0, -0.2f});
    kit::Block(w, "Shovel", items, {0, 0.6f, 0}, {0.05f, 1.1f, 0.05f}, Color{0.5f, 0.33f, 0.18f, 1},
               Body::None);
    kit::Block(w, "Blade", items, {0, 0.08f, 0}, {0.24f, 0.3f, 0.03f},
               Color{0.55f, 0.55f, 0.58f, 1}, Body::None);
    kit::Block(w, "Bag", items, {0.35f, 0.2f, 0}, {0.35f, 0.4f, 0.25f}, Color{0.4f, 0.3f, 0.2f, 1},
               Body::None);
    Hide(items);
    m.selection->ItemParent = items;
}

// --- the panels
// ---------------------------------------------------------------------------------------

void BuildMainScreen(MenuBuild& m) {
    World& w = m.world;
    Image* banner =
        kit::Panel(w, "MainScreen", m.canvas,
                   {.anchor = kTop, .position = {0, -110}, .size = {1100, 170}, .color = kPanel});
    kit::Label(w, "Title", banner->object(),
               {.text = "CELLBREAK",
                .anchor = kCentre,
                .position = {0, 20},
                .size = {1000, 100},
                .fontSize = 84,
                .color = kGold});
    kit::Label(w, "Subtitle", banner->object(),
               {.text = "Dig your way out",
                .anchor = kBottom,
                .position = {0, 30},
                .size = {1000, 40},
                .fontSize = 30});
    m.menu->MainScreen = banner->object();
    // Hidden on a visit after the player left the dig game for the selection screen. The
    // banner, not the button column: the menu flow shows the column again ("ModeBack"), and
    // a column that hid itself on every showing would leave the menu without buttons.
    banner->object()->AddComponent<checkselection>();

    // Cash, beside the main column (the selection screen shows its own).
    Text* score = kit::Label(w, "ScoreGame", m.canvas,
                             {.text = "0",
                              .anchor = kTopRight,
                              .position = {-180, -60},
                              .size = {300, 70},
                              .fontSize = 44,
                              .color = kGold});
    score->object()->AddComponent<ScoreGame>();

    Image* column =
        kit::Panel(w, "MainMenupanel", m.canvas,
                   {.anchor = kLeft, .position = {300, -60}, .size = {440, 820}, .color = kClear});
    column->raycastTarget = false;  // a holder: presses go to its buttons
    SceneObject* main = column->object();
    m.menu->MainMenupanel = main;
    CommandButton(m, "Playbtn", main, "Play", kTop, {0, -60}, {380, 110}, kButtonGreen);
    CommandButton(m, "PlaybtnSelection", main, "Prisoners", kTop, {0, -185});
    Button* levels = kit::UiButton(
        w, "Levelbtn", main,
        {.caption = "Levels", .anchor = kTop, .position = {0, -290}, .size = {360, 90}});
    CommandButton(m, "Setting", main, "Settings", kTop, {0, -395});
    CommandButton(m, "Exit", main, "Exit", kTop, {0, -500}, {360, 90}, kButtonRed);
    // The NPC training yard has no menu command: its button opens the scene.
    Button* yard = kit::UiButton(
        w, "NPCbtn", main,
        {.caption = "Training yard", .anchor = kTop, .position = {0, -595}, .size = {360, 80}});
    yard->onClick.AddListener([world = &w] { world->LoadScene(kNpcSceneName); });
    // A gap above and below, as between the buttons of the column.
    CommandButton(m, "Rateus", main, "Rate us", kBottom, {-110, 138}, {200, 70}, kButtonGrey);
    CommandButton(m, "Moregames", main, "More games", kBottom, {110, 138}, {200, 70}, kButtonGrey);
    CommandButton(m, "privacypolicy", main, "Privacy policy", kBottom, {0, 60}, {420, 60},
                  kButtonGrey);

    // Horror mode has its own menu scene. It and the rewards button keep to the bottom right
    // corner: in a tall window they sit on the floor below the prisoner, not over him.
    Button* horror = kit::UiButton(w, "HorrorMode", m.canvas,
                                   {.caption = "Horror mode", .anchor = kBottomRight, .position = {-260, 480},
                                    .size = {380, 110}, .face = kButtonRed});
    World* world = &w;
    horror->onClick.AddListener([world] { world->LoadScene(kHorrorMenuSceneName); });
    SceneObject* rewards = AddRewardsHubButton(w, m.canvas);  // under it: the rewards hub

    // The main screen's banner, cash, mode buttons and prisoner belong to the main column: a
    // screen that takes its place (the prisoners, a level or chapter list) shows nothing of
    // them.
    for (SceneObject* part :
         {banner->object(), score->object(), horror->object(), rewards, m.menu->MenuPlayer.get()})
        if (part) kit::ShowWithPanel(*main, *part);

    // The level panel has no command of its own to open it: its button swaps the panels.
    m.menu->Levelpanel = Dialog(m, "Levelpanel", "Choose a level");
    kit::ShowOnClick(levels, m.menu->Levelpanel.get());
    kit::HideOnClick(levels, main);
}

// Fills the chapter dialog with one button per chapter and hands the dialog to the menu. The
// buttons go to ModeSelection with a number, not through the text commands of Functions.
void BuildModePanel(MenuBuild& m) {
    SceneObject* panel = Dialog(m, "Modepanel", "Choose a chapter");
    m.menu->Modepanel = panel;
    for (int i = 0; i < kChapterCount; ++i) {
        // Even indices go left and odd ones right, the first two in the upper row: 0 is at (-220,
        // 60), 1 at (220, 60), 2 at (-220, -80) and 3 at (220, -80). The grid holds four; an index
        // of 4 would land exactly on button 2.
        const float x = (i % 2 == 0) ? -220.f : 220.f;
        const float y = (i < 2) ? 60.f : -80.f;
        Button* b = kit::UiButton(m.world, "Mode" + std::to_string(i), panel,
                                  {.caption = std::to_string(i + 1) + ". " + kChapterNames[i],
                                   .anchor = kCentre,
                                   .position = {x, y},
                                   .size = {400, 110}});
        // The caption counts from 1 but the argument from 0: "1. Prison yard" sends 0.
        b->onClick.Bind(m.menu, "ModeSelection", i);
    }
    CommandButton(m, "ModeBack", panel, "Back", kBottom, {0, 80}, {300, 90}, kButtonGrey);
}

// A level button whose first child is its selection marker (LevelSelection shows it).
Button* LevelButton(MenuBuild& m, SceneObject* parent, int index, Vec2 position) {
    // Assembled by hand because kit::UiButton creates its caption child itself, which would put
    // the marker second. Anything that adds a child to this object before the marker breaks the
    // rule that the marker comes first.
    World& w = m.world;
    constexpr Vec2 kSize{260, 120};
    SceneObject* o = w.CreateObject("Levels" + std::to_string(index), parent);
    auto* button = o->AddComponent<Button>();
    button->anchor = kCentre;
    button->anchoredPosition = position;
    button->size = kSize;
    auto* faceImage = o->AddComponent<Image>();
    // Button and Image each carry a rectangle of their own, so anchor, position and size are
    // written to both. If only one is changed, the area that takes the press no longer matches the
    // face that is seen.
    faceImage->anchor = kCentre;
    faceImage->anchoredPosition = position;
    faceImage->size = kSize;
    faceImage->color = Color{0.2f, 0.45f, 0.75f, 1};
    // The face is only drawn; the Button on the same object has its own rectangle for presses.
    faceImage->raycastTarget = false;
    // Must be created before the label below, since the order of creation is what makes it the
    // first child. It starts hidden, so no level is marked until one is chosen.
    SceneObject* marker = kit::Picture(w, "Marker", o,
                                       {.anchor = kTopRight,
                                        .position = {-24, -24},
                                        .size = {40, 40},
                                        .sprite = "tick",
                                        .color = kGold})
                              ->object();
    Hide(marker);
    kit::Label(w, "Text", o,
               {.text = "Level " + std::to_string(index + 1),
                .anchor = kCentre,
                .size = kSize,
                .fontSize = 32});
    // Captions count from 1 and the argument from 0, so "Level 1" sends 0. The same number is the
    // button's position in the menu's Levels list.
    button->onClick.Bind(m.menu, "LevelSelection", index);
    return button;
}

void BuildLevelPanel(MenuBuild& m) {
    World& w = m.world;
    SceneObject* panel = m.menu->Levelpanel.get();
    for (int i = 0; i < kLevelCount; ++i) {
        const float x = -300.f + 300.f * static_cast<float>(i % 3);
        const float y = (i < 3) ? 90.f : -70.f;
        m.menu->Levels.push_back(LevelButton(m, panel, i, {x, y})->object());
    }
    Button* back = CommandButton(m, "LevelBack", panel, "Back", kBottom, {0, 80}, {300, 90}, kButtonGrey);

    // Once a level is chosen the line-up waits behind the loading bar; "Continue" goes on to
    // the prisoner selection.
    // Below the level panel, not over its lower edge.
    Image* next = kit::Panel(w, "PlayerSelection", m.canvas,
                             {.anchor = kBottom,
                              .position = {0, 78},
                              .size = {700, 150},
                              .color = kPanel,
                              .shown = false});
    m.menu->PlayerSelection = next->object();
    Button* go = kit::UiButton(
        w, "Continue", next->object(),
        {.caption = "Continue", .anchor = kCentre, .size = {360, 100}, .face = kButtonGreen});
    kit::HideOnClick(go, panel);
    kit::HideOnClick(go, next->object());
    kit::HideOnClick(go, m.menu->Players.get());
    go->onClick.Bind(m.menu, "Functions", std::string("PlaybtnSelection"));
    // Back leaves the level choice whole: its line-up and "Continue" go with it (they stayed
    // over the main menu and then over the prisoner selection's buttons).
    kit::HideOnClick(back, next->object());
    kit::HideOnClick(back, m.menu->Players.get());
}

// Each setting is a pair of buttons in the same place, one per state, with only one visible at a
// time. Both are stored in the menu's list for that setting, so their order in the list is part of
// the contract.
void BuildSettings(MenuBuild& m) {
    World& w = m.world;
    SceneObject* panel = Dialog(m, "Settingpanel", "Settings");
    m.menu->Settingpanel = panel;
    // Face 0 shows at the start; its command switches to face 1 and back.
    struct ToggleFaces {
        // Stem of the object names; the face number is appended, so "Musicbtn" gives "Musicbtn0"
        // and "Musicbtn1".
        const char* field;
        const char* captions[2];
        // commands[i] is what the button captioned captions[i] sends when pressed, so the two
        // arrays must be edited as pairs.
        const char* commands[2];
        // Pointer to the Main_Menu member that receives this setting's two buttons. It lets one
        // loop fill three different lists; a new setting needs a row in the table and a list of
        // this type in Main_Menu.
        std::vector<Ref<SceneObject>> Main_Menu::*list;
    };
    const ToggleFaces toggles[] = {
        {"Musicbtn", {"Music: on", "Music: off"}, {"MusicOn", "Musicoff"}, &Main_Menu::Musicbtn},
        {"soundbtn", {"Sound: on", "Sound: off"}, {"SoundOn", "SoundOff"}, &Main_Menu::soundbtn},
        {"Viberation",
         {"Vibration: off", "Vibration: on"},
         {"Vibrate_On", "VibrateOff"},
         &Main_Menu::Viberation},
    };
    // The rows land at y = 130, 0 and -130. Buttons are 100 high, so 30 is left between rows.
    float y = 130;
    for (const ToggleFaces& t : toggles) {
        for (int face = 0; face < 2; ++face) {
            Button* b = kit::UiButton(w, std::string(t.field) + std::to_string(face), panel,
                                      {.caption = t.captions[face],
                                       .anchor = kCentre,
                                       .position = {0, y},
                                       .size = {420, 100}});
            b->onClick.Bind(m.menu, "Functions", std::string(t.commands[face]));
            // The two faces share one position, so the second has to start hidden or it would lie
            // over the first. It is still added to the list below, giving the order face 0, face
            // 1.
            if (face == 1) Hide(b->object());
            (m.menu->*t.list).push_back(b->object());
        }
        y -= 130;
    }
    CommandButton(m, "SettinOff", panel, "Close", kBottom, {0, 80}, {300, 90}, kButtonGrey);
}

void BuildExit(MenuBuild& m) {
    // A question the player answers: the screen under it is dimmed and takes no presses.
    SceneObject* backdrop = kit::ModalBackdrop(m.world, "Exitpanel", m.canvas);
    SceneObject* panel = Dialog(m, "Exitpanel", "Leave the prison?", {900, 480});
    kit::ShowWithPanel(*panel, *backdrop);
    m.menu->Exitpanel = panel;
    kit::Label(m.world, "Text", panel,
               {.text = "The tunnel will wait for you.",
                .anchor = kCentre,
                .position = {0, 20},
                .size = {800, 60},
                .fontSize = 32});
    CommandButton(m, "QuitYes", panel, "Quit", kBottom, {-190, 90}, {320, 90}, kButtonRed);
    CommandButton(m, "QuitNo", panel, "Stay", kBottom, {190, 90}, {320, 90}, kButtonGreen);
}

void BuildSelection(MenuBuild& m, SceneObject* host) {
    World& w = m.world;
    SelectionManager* s = m.selection;
    m.menu->CharacterSelectionPanel = host;

    Button* prev =
        kit::UiButton(w, "PreviousDoll", host,
                      {.caption = "<", .anchor = kLeft, .position = {520, 0}, .size = {120, 160}});
    prev->onClick.Bind(s, "PreviousDoll");
    Button* next = kit::UiButton(
        w, "NextDoll", host,
        {.caption = ">", .anchor = kRight, .position = {-520, 0}, .size = {120, 160}});
    next->onClick.Bind(s, "NextDoll");

    // Thumbnails: one press shows that prisoner. A column at the left, clear of the prisoner
    // standing in the middle.
    auto* mark = host->AddComponent<ShownPrisonerMark>();
    mark->selection = s;
    for (int i = 0; i < kPrisonerCount; ++i) {
        Button* thumb = kit::UiButton(w, "ClickModel" + std::to_string(i), host,
                                      {.caption = kPrisonerNames[i],
                                       .anchor = kLeft,
                                       .position = {200, 150.f - 100.f * static_cast<float>(i)},
                                       .size = {240, 80},
                                       .face = kButtonGrey});
        thumb->onClick.Bind(s, "ClickModel", i);
        mark->faces.emplace_back(thumb->object()->GetComponent<Image>());
    }

    s->cash = kit::Label(w, "cash", host,
                         {.text = "0",
                          .anchor = kTopLeft,
                          .position = {220, -200},
                          .size = {360, 60},
                          .fontSize = 40,
                          .color = kGold});
    // The price and its buttons along the bottom, under the podium's front edge.
    kit::Label(w, "PriceLabel", host,
               {.text = "Price",
                .anchor = kBottom,
                .position = {-420, 85},
                .size = {200, 50},
                .fontSize = 30});
    s->CashRequired = kit::Label(w, "CashRequired", host,
                                 {.text = "0",
                                  .anchor = kBottom,
                                  .position = {-250, 85},
                                  .size = {200, 60},
                                  .fontSize = 40,
                                  .color = kGold});

    Button* buy = kit::UiButton(w, "CarsBuy", host,
                                {.caption = "Buy",
                                 .anchor = kBottom,
                                 .position = {0, 85},
                                 .size = {300, 100},
                                 .face = kButtonGreen});
    buy->onClick.Bind(s, "BuyDoll");
    s->CarsBuy = buy->object();
    Button* select = kit::UiButton(w, "Selectbtn", host,
                                   {.caption = "Select",
                                    .anchor = kBottom,
                                    .position = {0, 85},
                                    .size = {300, 100},
                                    .face = kButtonGreen});
    select->onClick.Bind(s, "DollSelect");
    s->Selectbtn = select->object();
    Button* watch = kit::UiButton(w, "WatchUnlock", host,
                                  {.caption = "Try it (video)",
                                   .anchor = kBottom,
                                   .position = {330, 85},
                                   .size = {300, 100}});
    watch->onClick.Bind(s, "WatchUnlock");

    Button* back = kit::UiButton(w, "CharacterBack", host,
                                 {.caption = "Back",
                                  .anchor = kTopLeft,
                                  .position = {140, -80},
                                  .size = {220, 90},
                                  .face = kButtonGrey});
    back->onClick.Bind(m.menu, "Functions", std::string("CharacterBack"));

    s->LowCashText = kit::LowCashNotice(w, "LowCashText", host);
    s->PurchaseParticle = kit::PurchaseSparkle(w, "PurchaseParticle", host, {600, 500});
    s->loadingParticle =
        kit::Picture(
            w, "loadingParticle", host,
            {.anchor = kTopRight, .position = {-120, -200}, .size = {80, 80}, .sprite = "spinner"})
            ->object();
    s->loadingParticle->SetActive(false);  // nothing loads until a button asks
    SceneObject* ads =
        kit::Panel(
            w, "LoadingAds", host,
            {.anchor = kCentre, .size = {700, 200}, .color = Color{0, 0, 0, 0.85f}, .shown = false})
            ->object();
    kit::Label(w, "Text", ads,
               {.text = "Loading video...", .anchor = kCentre, .size = {660, 80}, .fontSize = 40});
    ads->AddComponent<AutoOff>()->time = 2.f;
    s->LoadingAds = ads;

    // The prisoners and their looks: one body and one face texture each, same order.
    s->DollMaterial = m.body;
    s->DollFaceMaterial = m.face;
    s->totalDolls = kPrisonerCount;
    for (int i = 0; i < kPrisonerCount; ++i) {
        s->DollTexture.push_back(std::string(kPrisonerBodyTexture) + std::to_string(i));
        s->DollFaceTexture.push_back("prisoner_face_" + std::to_string(i));
        s->prices.push_back(kPrisonerPrices[i]);
    }
}

void BuildItemSelection(MenuBuild& m) {
    World& w = m.world;
    // The next step after the prisoner: the carousel and the main menu's buttons wait under it.
    SceneObject* backdrop = kit::ModalBackdrop(w, "ItemSelection", m.canvas);
    Image* panel = kit::Panel(w, "ItemSelection", m.canvas,
                              {.anchor = kRight,
                               .position = {-380, 0},
                               .size = {640, 600},
                               .color = kPanel,
                               .shown = false});
    SceneObject* o = panel->object();
    kit::ShowWithPanel(*o, *backdrop);
    kit::Label(w, "Title", o,
               {.text = "Ready to dig",
                .anchor = kTop,
                .position = {0, -60},
                .size = {600, 80},
                .fontSize = 46});
    kit::Label(w, "Text", o,
               {.text = "A shovel, an empty bag and a long night ahead.",
                .anchor = kCentre,
                .position = {0, 60},
                .size = {580, 120},
                .fontSize = 30});
    Button* play = kit::UiButton(w, "Play", o,
                                 {.caption = "Play",
                                  .anchor = kBottom,
                                  .position = {0, 190},
                                  .size = {380, 110},
                                  .face = kButtonGreen});
    World* world = &w;
    play->onClick.AddListener([world] {
        world->Context<DigLoadRequest>().pending = true;
        world->LoadScene(kLoadSceneName);
    });
    Button* back = kit::UiButton(w, "Back", o,
                                 {.caption = "Back",
                                  .anchor = kBottom,
                                  .position = {0, 70},
                                  .size = {300, 80},
                                  .face = kButtonGrey});
    kit::HideOnClick(back, o);
    kit::HideOnClick(back, m.selection->ItemParent.get());
    kit::ShowOnClick(back, m.selection->DollModel.get());
    m.selection->ItemSelection = o;
}

// The menu's loading overlay: a full-screen bar that fills for about 8 s, then hides itself.
void BuildOverlay(MenuBuild& m) {
    World& w = m.world;
    // Sorting order 10 against the 0 of MenuCanvas keeps the cover in front of every menu panel,
    // whatever order the panels were created in.
    SceneObject* layer = kit::UiLayer(w, "OverlayCanvas", nullptr, 10);
    Image* cover = kit::Panel(w, "Loading", layer,
                              {.anchor = kCentre,
                               .size = {kCanvasWidth, kCanvasHeight},
                               .color = Color{0.03f, 0.03f, 0.05f, 1},
                               .shown = false});
    SceneObject* o = cover->object();
    kit::Label(w, "Title", o,
               {.text = "CELLBREAK",
                .anchor = kCentre,
                .position = {0, 160},
                .size = {1000, 120},
                .fontSize = 84,
                .color = kGold});
    // The anchor is given because the bar's default is the bottom edge. With the bar's centre at
    // -120 and a drop of 80, the percentage is centred at -200, below the middle of the screen.
    const kit::LoadingBarParts parts = kit::LoadingBar(w, o,
                                                       {.anchor = kCentre,
                                                        .position = {0, -120},
                                                        .size = {990, 34},
                                                        .label = PercentText(0, Loading::kPercentTextSize),
                                                        .labelDrop = 80});
    // The behaviour sits on the very object it is given as `loading`, so cover, bar and behaviour
    // start out hidden together and come up together when the cover is activated.
    auto* loading = o->AddComponent<Loading>();
    loading->SliderBar = parts.bar;
    loading->loadingText = parts.label;
    loading->loading = o;
    // Panel mode: the menu sets it too when it is created; stated here so the overlay never
    // tries to load a scene of its own.
    loading->isScene = false;
    // Menu and selection manager get the same overlay, so there is a single bar to show whichever
    // of them starts a wait.
    m.menu->Loading = o;
    m.selection->Loading = o;
}

// The menu's advert placements: the two main-menu ones, exit with the medium rectangle, the
// settings as "other", and the countdown before an interstitial when Play opens the chapters.
void BuildAdPlacements(MenuBuild& m) {
    // The second argument is a pointer to a member and picks which placement the panel stands for.
    // All four panels must exist by now, which is why this builder runs last.
    PlaceInterstitial(m.menu->MainMenupanel.get(), &ShowInterstitialAdsScipt::IsMainMenuOneAds);
    PlaceInterstitial(m.menu->Levelpanel.get(), &ShowInterstitialAdsScipt::IsMainMenuTwoAds);
    PlaceInterstitial(m.menu->Settingpanel.get(), &ShowInterstitialAdsScipt::IsGameOtherAds);
    PlaceInterstitial(m.menu->Exitpanel.get(), &ShowInterstitialAdsScipt::IsExitAds);
    PlaceMediumRectangle(m.menu->Exitpanel.get());
    SceneObject* countdown = BuildInterstitialCountdown(m.world, "AdCountdownCanvas");
    // The countdown is added next to the command already bound to the button, so one press both
    // sends "Playbtn" and shows the countdown. The check keeps a missing button from being
    // dereferenced.
    if (SceneObject* play = m.menu->MainMenupanel->FindChild("Playbtn"))
        kit::ShowOnClick(play->GetComponent<Button>(), countdown);
}

void BuildMenuScene(World& w, Scene& /*scene*/) {
    // The application's first scene holds the long-lived services object.
    EnsureServicesObject(w);

    // Read into a local before anything is built, so that a behaviour changing the setting during
    // the build cannot alter the branch at the end. A missing setting counts as 0 and opens the
    // main panel.
    const bool backToSelection = w.prefs().GetInt(keys::GamePlaySelection, 0) == 1;

    MenuBuild m{w};
    m.body->name = "PrisonerBody";
    m.face->name = "PrisonerFace";

    SceneObject* menuObject = kit::Empty(w, "Main_Menu");
    // Created ahead of all panels, because every command button binds to this pointer and the
    // builders store their objects in it.
    m.menu = menuObject->AddComponent<Main_Menu>();
    SceneObject* sound = kit::Empty(w, "SoundGame", menuObject);
    auto* source = sound->AddComponent<AudioSource>();
    // This source is for button sounds and must stay silent when the scene opens. The music source
    // below leaves the same setting at its default.
    source->playOnAwake = false;
    m.menu->SoundGame = source;
    m.menu->SoundClips = {AudioClip("ButtonClick", 0.3f), AudioClip("ButtonSelect", 0.6f)};
    auto* music = kit::Empty(w, "MenuMusic", menuObject)->AddComponent<AudioSource>();
    music->clip = AudioClip("MenuTheme", 84.f);
    music->loop = true;

    m.canvas = kit::UiLayer(w, "MenuCanvas", nullptr, 0);
    // The selection screen's behaviour sits on its panel, so each visit starts it afresh.
    Image* selectionLayer = kit::Panel(w, "CharacterSelectionPanel", m.canvas,
                                       {.anchor = kCentre,
                                        .size = {kCanvasWidth, kCanvasHeight},
                                        .color = kClear,
                                        .shown = false});
    selectionLayer->raycastTarget = false;  // the stage behind it stays in view
    SceneObject* selectionPanel = selectionLayer->object();
    kit::Label(w, "Title", selectionPanel,
               {.text = "Choose your prisoner",
                .anchor = kTop,
                .position = {0, -70},
                .size = {900, 80},
                .fontSize = 50});
    // Needed before BuildStage, which already stores the doll and the item props in it, although
    // the screen's controls are added only later in BuildSelection.
    m.selection = selectionPanel->AddComponent<SelectionManager>();

    // The order of these calls matters. The stage sets the line-up, doll and props that the level
    // and item panels wire up; the main screen creates the level panel that BuildLevelPanel fills;
    // the advert step needs the finished panels.
    BuildStage(m);
    BuildMainScreen(m);
    BuildModePanel(m);
    BuildLevelPanel(m);
    BuildSettings(m);
    BuildExit(m);
    BuildSelection(m, selectionPanel);
    BuildItemSelection(m);
    BuildOverlay(m);
    BuildAdPlacements(m);

    // Back from the dig game through "HomeCallSelection": the prisoner selection is open
    // instead of the main panel, which "CharacterBack" and "ModeBack" bring back.
    if (backToSelection) {
        // The panels are switched directly and no menu command is sent. The podium stage has to be
        // activated as well, since it is a separate 3D object and would otherwise stay hidden
        // behind the open selection screen.
        m.menu->MainMenupanel->SetActive(false);
        selectionPanel->SetActive(true);
        m.menu->SelectionPlayer->SetActive(true);
    }
}

}  // namespace

void RegisterMenuScene(World& world) {
    // This only registers the builder; nothing is created until it is called. The lambda captures
    // nothing and receives the World as an argument, so each call builds its objects afresh and
    // carries nothing over from an earlier visit.
    world.RegisterScene(
        kMenuSceneName, [](World& w, Scene& s) { BuildMenuScene(w, s); }, 0.5f);
}

}  // namespace cb
