// The dig scene's shop panel, phone and tool selection screen, hung on the empty parents the
// dig scene leaves for them ("Shoppanel", "Phone", "ToolScreen").
//
//   Shoppanel   MyShop with three tabs over three screens: the shovel list (ShovelShop), the
//               drill list (DrillShop) and the money screen with the coin offers. The shop
//               zone of the cell shows it; selecting an item closes it.
//   Phone       MobileManagement: a home screen leading to the chapter, shovel and drill
//               screens, whose entries are granted after a rewarded advert.
//   ToolScreen  ToolSelectionManager: one tool picture at a time with its price.
// Two buttons on the on-screen control layer open the phone and the tool screen.

#include <string>

#include "content/dig_scene.h"
#include "content/kit.h"
#include "content/menu_scene.h"
#include "dig/auto_off.h"
#include "dig/drill_shop.h"
#include "dig/mobile_management.h"
#include "dig/my_shop.h"
#include "dig/score_game.h"
#include "dig/shovel_shop.h"
#include "foundation/scene_refs.h"
#include "menus/tool_selection_manager.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using namespace kit::anchors;
using namespace kit::palette;
using namespace menu_catalogue;

// Builds the dig scene's menus in code and wires them to the components that run them.
// RegisterDigShopContent hands ExtendDigScene to the dig scene, and that function runs one builder
// for each parent it was given. A builder puts the controlling component on the parent first, then
// creates the child widgets, stores them in the component's lists and binds clicks to its
// operations by name. Position in those lists is the shared key: index i has to mean the same
// item, tab or screen throughout. Prices and choices are passed on here, while buying and
// selecting are left to the components.
static_assert(kDrillCount == kDigDrillModelCount, "one shop entry per drill model of the hand");
// kToolCount sizes kToolNames and drives the loop in BuildToolScreen, so a tool added on one side
// alone stops the build instead of leaving the screen and the cell with different lists.
static_assert(kToolCount == kDigToolCount, "one tool screen entry per tool model of the cell");

constexpr Color kCard{0.15f, 0.18f, 0.24f, 0.9f};

// The shop and the phone share the shovel and drill names, so a change shows in both. If a count
// grows without a new name, the array still compiles with a null at its end, and BuildPhone would
// then construct a std::string from null.
const char* const kShovelNames[kShovelCount] = {"Rusty shovel", "Steel shovel", "Golden shovel"};
const char* const kDrillNames[kDrillCount] = {"Hand drill", "Power drill", "Diamond drill"};
const char* const kToolNames[kToolCount] = {"Shovel", "Spade", "Pickaxe", "Golden shovel"};
const char* const kChapterNames[kChapterCount] = {"Prison yard", "Quarry", "Rail yard",
                                                  "Night shift"};
// The grants of the rewarded adverts (the rewarded-advert behaviour, found by type when pressed).
constexpr const char kRewardedAds[] = "RewardedVideoAdz";

// A screen: a transparent holder filling its parent, below the title row.
SceneObject* Screen(World& w, std::string name, SceneObject* parent, Vec2 size, bool shown) {
    // The holder sits 50 units below the parent's centre, which leaves the top strip free for the
    // title and tabs. Showing or hiding the returned object switches the whole screen, since its
    // contents are added as children.
    Image* holder = kit::Panel(
        w, std::move(name), parent,
        {.anchor = kCentre, .position = {0, -50}, .size = size, .color = kClear, .shown = shown});
    // The holder is invisible but large, so it must not take clicks meant for something beneath
    // it.
    holder->raycastTarget = false;
    return holder->object();
}

// --- the shop panel ------------------------------------------------------------------------------

// One list of the shop: a card per item with its name, cost label, buy and select buttons.
void ItemList(World& w, SceneObject* screen, ToolShop& shop, const char* const* names,
              const int* prices, int count) {
    // Requires names and prices to hold at least count entries. One pass adds one element to each
    // of the shop's four lists, so costTexts, buyButtons, selectButtons and objectCosts stay in
    // step; skipping an item in just one of them would shift the later items.
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Three items land at x = -460, 0 and 460, and cards 420 wide leave gaps of 40. A fourth
        // would be centred at 920, outside the 1440 wide screen whose half width is 720, so a
        // longer list needs a new layout.
        const float x = -460.f + 460.f * static_cast<float>(i);
        kit::Panel(w, "Card" + n, screen,
                   {.anchor = kCentre, .position = {x, 0}, .size = {420, 560}, .color = kCard});
        // The sprite name is put together from the shop's type name and the index, so renaming a
        // shop type or reordering its items also changes which picture is looked up.
        kit::Picture(w, "Picture" + n, screen,
                     {.anchor = kCentre,
                      .position = {x, 120},
                      .size = {220, 220},
                      .sprite = "shop_item_" + std::string(shop.TypeName()) + n});
        kit::Label(w, "ItemName" + n, screen,
                   {.text = names[i],
                    .anchor = kCentre,
                    .position = {x, -30},
                    .size = {400, 50},
                    .fontSize = 34});
        shop.costTexts.push_back(kit::Label(w, "costTexts" + n, screen,
                                            {.text = std::to_string(prices[i]),
                                             .anchor = kCentre,
                                             .position = {x, -90},
                                             .size = {400, 50},
                                             .fontSize = 32,
                                             .color = kGold}));
        // The caption inside the buy button shows a locked item's cost.
        Button* buy = kit::UiButton(w, "buyButtons" + n, screen,
                                    {.caption = std::to_string(prices[i]),
                                     .anchor = kCentre,
                                     .position = {x, -190},
                                     .size = {300, 90},
                                     .face = kButtonGreen});
        shop.buyButtons.push_back(buy);
        // Select takes exactly the same place and size as the buy button, so the two are
        // alternatives and should not be visible together.
        Button* select = kit::UiButton(
            w, "selectButtons" + n, screen,
            {.caption = "Select", .anchor = kCentre, .position = {x, -190}, .size = {300, 90}});
        // The list starts with the buy button showing; the select button waits hidden until the
        // item's state calls for it.
        Hide(select->object());
        shop.selectButtons.push_back(select);
        // The number is kept beside the two texts made from it above. Those texts were formatted
        // once, so changing objectCosts later does not update them by itself.
        shop.objectCosts.push_back(prices[i]);
    }
}

// Fills the shop panel: sound and MyShop on the panel itself, then the title row, the tabs and the
// three screens. MyShop has to exist before the tabs, because their clicks are bound to it.
void BuildShop(World& w, SceneObject* panel) {
    auto* source = panel->AddComponent<AudioSource>();
    // Keeps the source silent when the scene starts; a shop sound should come from using the shop.
    source->playOnAwake = false;
    auto* shop = panel->AddComponent<MyShop>();
    shop->myclip = {AudioClip("ShopOpen", 0.6f), AudioClip("ShopTab", 0.3f),
                    AudioClip("CashRegister", 0.9f)};

    kit::Label(w, "Title", panel,
               {.text = "Tool shop",
                .anchor = kTopLeft,
                .position = {220, -60},
                .size = {400, 70},
                .fontSize = 46});
    // Between the tab row and the close button, clear of both.
    kit::Label(w, "ScoreGame", panel,
               {.text = "0",
                .anchor = kTopRight,
                .position = {-320, -60},
                .size = {200, 70},
                .fontSize = 44,
                .color = kGold})
        ->object()
        ->AddComponent<ScoreGame>();
    Button* close = kit::UiButton(w, "Close", panel,
                                  {.caption = "X",
                                   .anchor = kTopRight,
                                   .position = {-80, -60},
                                   .size = {100, 90},
                                   .face = kButtonRed});
    // Closing hides the whole panel, whichever tab is showing, and does not go through MyShop.
    kit::HideOnClick(close, panel);

    const char* tabs[3] = {"Shovels", "Drills", "Cash"};
    for (int i = 0; i < 3; ++i) {
        // The tabs sit at x = -215, 0 and 215; at 200 wide they are 15 apart.
        Button* tab = kit::UiButton(w, "TopScreens" + std::to_string(i), panel,
                                    {.caption = tabs[i],
                                     .anchor = kTop,
                                     .position = {-215.f + 215.f * static_cast<float>(i), -60},
                                     .size = {200, 80},
                                     .face = Color::White()});
        // The face is white, so the caption is darkened to stay readable. The check covers a
        // button without a caption.
        if (Text* caption = kit::Caption(*tab)) caption->color = Color{0.1f, 0.1f, 0.12f, 1};
        // The tab passes its own index, which must match the order of ShopScreens: 0 shovels, 1
        // drills, 2 money. The operation is named by a string, so the compiler will not notice a
        // renamed method.
        tab->onClick.Bind(shop, "SelectItemShop", i);
        shop->TopScreens.push_back(tab);
    }

    // Only the shovel list shows at first, as the shop opens on it.
    SceneObject* shovels = Screen(w, "ShopScreens0", panel, {1440, 760}, true);
    // The ShovelShop lives on the screen object itself, and ItemList fills it through the
    // reference. Names, prices and count must come from the same item kind, as nothing checks that
    // they match.
    ItemList(w, shovels, *shovels->AddComponent<ShovelShop>(), kShovelNames, kShovelPrices,
             kShovelCount);
    SceneObject* drills = Screen(w, "ShopScreens1", panel, {1440, 760}, false);
    ItemList(w, drills, *drills->AddComponent<DrillShop>(), kDrillNames, kDrillPrices, kDrillCount);

    // The money screen has no ToolShop component; its buttons go to the rewarded adverts instead.
    SceneObject* money = Screen(w, "ShopScreens2", panel, {1440, 760}, false);
    kit::Label(w, "Text", money,
               {.text = "Not enough cash. Watch a video for more:",
                .anchor = kCentre,
                .position = {0, 200},
                .size = {1200, 60},
                .fontSize = 36});
    // One advert button: its object name, its caption and the operation called on the
    // rewarded-advert behaviour. The grant text is also compared below to pick out the free offer,
    // through string_view because comparing two char pointers would compare addresses.
    struct Offer {
        const char* name;
        const char* caption;
        const char* grant;
    };
    const Offer offers[] = {
        {"CoinReward_1000", "+500", "CoinReward_1000"},
        {"CoinReward_2000", "+1000", "CoinReward_2000"},
        {"GameplayCoinReward", "+1000 (free)", "GameplayCoinReward"},
    };
    // Buttons are placed at x = -420, 0 and 420, which centres exactly three; at 360 wide they are
    // 60 apart.
    float x = -420;
    for (const Offer& o : offers) {
        Button* b = kit::UiButton(w, o.name, money,
                                  {.caption = o.caption,
                                   .anchor = kCentre,
                                   .position = {x, 0},
                                   .size = {360, 120},
                                   .face = kButtonGreen});
        b->onClick.BindByType(kRewardedAds, o.grant);
        // The free one asks for its advert offline too; the others need the internet.
        if (std::string_view(o.grant) != "GameplayCoinReward") kit::NeedsInternet(b);
        x += 420;
    }
    // Assigned once the three screens exist, in the same order as the tab captions, because a
    // tab's index selects from this list.
    shop->ShopScreens = {shovels, drills, money};
}

// --- the phone -----------------------------------------------------------------------------------

Button* PhoneButton(World& w, std::string name, SceneObject* screen, std::string caption, int row,
                    Color face = kButtonBlue) {
    // Row 0 is at -60 and each further row is 115 lower, so buttons 95 high are 20 apart. Callers
    // start at row 1, at -175, which leaves the top to the screen title.
    return kit::UiButton(w, std::move(name), screen,
                         {.caption = std::move(caption),
                          .anchor = kTop,
                          .position = {0, -60.f - 115.f * static_cast<float>(row)},
                          .size = {400, 95},
                          .face = face});
}

// Builds the phone body, its animator and closing sound, then four screens. Screen 0 is home and 1
// to 3 are the lists, and SelectItem takes these same numbers.
void BuildPhone(World& w, SceneObject* phone) {
    Image* body = phone->AddComponent<Image>();
    body->anchor = kRight;
    body->anchoredPosition = {-330, 0};
    body->size = {520, 960};
    body->color = Color{0.05f, 0.05f, 0.06f, 1};  // the HUD must not show through

    AnimatorControllerDef def;
    def.AddState("Close", 0.8f);
    def.AddState("Open", 0.4f);
    // The phone starts in its closed state. The state names are plain strings, so a rename here
    // must be matched wherever they are played.
    def.defaultState = "Close";
    auto* animator =
        phone->AddComponent<Animator>(AnimatorController::Create(std::move(def), &w.log()));
    auto* closing = phone->AddComponent<AudioSource>();
    closing->clip = AudioClip("PhoneClose", 0.5f);
    closing->playOnAwake = false;
    auto* mobile = phone->AddComponent<MobileManagement>();
    mobile->Mobile = animator;

    const Vec2 screenSize{480, 800};
    SceneObject* home = Screen(w, "Screens0", phone, screenSize, true);
    kit::Label(
        w, "Title", home,
        {.text = "Phone", .anchor = kTop, .position = {0, 0}, .size = {440, 60}, .fontSize = 40});
    // Home must be pushed first: the Back buttons ask for index 0.
    mobile->Screens.push_back(home);
    const char* const sections[3] = {"Chapters", "Shovels", "Drills"};
    // i + 1 serves as both the row and the screen number, since 0 is home. Drills, with i = 2,
    // sits in row 3 and opens screen 3.
    for (int i = 0; i < 3; ++i)
        PhoneButton(w, sections[i], home, sections[i], i + 1)
            ->onClick.Bind(mobile, "SelectItem", i + 1);

    // Describes one list screen, so that a single loop can build chapters, shovels and drills
    // alike.
    struct Section {
        const char* title;
        const char* entry;  // entry object name prefix
        const char* pick;   // MobileManagement operation that notes the choice
        const char* grant;  // rewarded advert that grants it
        const char* const* names;
        int count;
    };
    // Must stay in the order of the home captions above: entry s becomes screen s + 1, the number
    // its home button asks for.
    const Section lists[3] = {
        {"Chapters", "Chapter", "SelectMode", "RewardModess", kChapterNames, kChapterCount},
        {"Shovels", "Shovel", "SelectShovel", "RewardShovels", kShovelNames, kShovelCount},
        {"Drills", "Drill", "SelectDrill", "RewardDrills", kDrillNames, kDrillCount},
    };
    for (int s = 0; s < 3; ++s) {
        const Section& l = lists[s];
        // Screens 2 and 3 (shovels, drills) also choose the kind of digging tool.
        SceneObject* screen =
            Screen(w, "Screens" + std::to_string(s + 1), phone, screenSize, false);
        kit::Label(w, "Title", screen,
                   {.text = l.title,
                    .anchor = kTop,
                    .position = {0, 0},
                    .size = {440, 60},
                    .fontSize = 40});
        for (int i = 0; i < l.count; ++i) {
            // The name is turned into a std::string first because two C strings cannot be joined
            // with +.
            Button* b = PhoneButton(w, l.entry + std::to_string(i), screen,
                                    std::string(l.names[i]) + " (video)", i + 1, kButtonGreen);
            // One press has two handlers. This one notes which entry was chosen; the grant bound
            // after it carries no index, so it depends on the choice noted here. Keep the pair
            // together and in this order.
            b->onClick.Bind(mobile, l.pick, i);
            b->onClick.BindByType(kRewardedAds, l.grant);
        }
        // Back follows the last entry. With four chapters it takes row 5, at -635, still within
        // the 800 high screen; longer lists soon run out of room.
        PhoneButton(w, "Back", screen, "Back", l.count + 1, kButtonGrey)
            ->onClick.Bind(mobile, "SelectItem", 0);
        // Pushed once per section, so this screen's index is s + 1.
        mobile->Screens.push_back(screen);
    }
    Button* close = kit::UiButton(w, "ClosePhone", phone,
                                  {.caption = "Close",
                                   .anchor = kBottom,
                                   .position = {0, 60},
                                   .size = {300, 80},
                                   .face = kButtonRed});
    // Closing goes through MobileManagement, which holds the animator, rather than hiding the
    // object directly as the shop's close button does.
    close->onClick.Bind(mobile, "ClosePhone");
}

// --- the tool selection screen ------------------------------------------------------------------

void BuildToolScreen(World& w, SceneObject* host) {
    Image* body = host->AddComponent<Image>();
    body->anchor = kCentre;
    body->size = {1200, 820};
    body->color = kPanel;
    // Added before the widgets because the buttons below bind to it and its fields are filled as
    // they are made.
    auto* tools = host->AddComponent<ToolSelectionManager>();

    kit::Label(w, "Title", host,
               {.text = "Choose your tool",
                .anchor = kTop,
                .position = {0, -60},
                .size = {800, 70},
                .fontSize = 46});
    // The numbers say what they are: a coin before the cash, a caption over the price.
    kit::Picture(w, "cashIcon", host,
                 {.anchor = kTopLeft, .position = {80, -60}, .size = {56, 56}, .sprite = "coins"})
        ->raycastTarget = false;
    tools->cashText = kit::Label(w, "cashText", host,
                                 {.text = "0",
                                  .anchor = kTopLeft,
                                  .position = {230, -60},
                                  .size = {240, 60},
                                  .fontSize = 40,
                                  .color = kGold});
    Button* close = kit::UiButton(w, "Close", host,
                                  {.caption = "X",
                                   .anchor = kTopRight,
                                   .position = {-80, -60},
                                   .size = {100, 90},
                                   .face = kButtonRed});
    kit::HideOnClick(close, host);

    Image* shelf =
        kit::Panel(w, "Toolparent", host,
                   {.anchor = kCentre, .position = {0, 60}, .size = {560, 400}, .color = kClear});
    shelf->raycastTarget = false;
    tools->Toolparent = shelf->object();
    for (int i = 0; i < kToolCount; ++i) {
        // No position is given, so the pictures lie on top of one another in the shelf, and
        // showing two at once would overlap them.
        Image* model = kit::Picture(
            w, "toolModels" + std::to_string(i), shelf->object(),
            {.anchor = kCentre, .size = {360, 360}, .sprite = "tool_" + std::to_string(i)});
        // The name is a child of its picture, so it appears and disappears with it and needs no
        // list of its own.
        kit::Label(w, "Name", model->object(),
                   {.text = kToolNames[i],
                    .anchor = kBottom,
                    .position = {0, -10},
                    .size = {360, 50},
                    .fontSize = 34});
        // Every model starts hidden, and the manager decides which one to show.
        Hide(model->object());
        tools->toolModels.push_back(model->object());
        // prices[i] belongs to toolModels[i], so the two lists must grow together.
        tools->prices.push_back(kToolPrices[i]);
    }
    kit::UiButton(w, "PreviousTool", host,
                  {.caption = "<", .anchor = kLeft, .position = {120, 60}, .size = {120, 160}})
        ->onClick.Bind(tools, "PreviousTool");
    kit::UiButton(w, "NextTool", host,
                  {.caption = ">", .anchor = kRight, .position = {-120, 60}, .size = {120, 160}})
        ->onClick.Bind(tools, "NextTool");

    kit::Label(w, "priceCaption", host,
               {.text = "Price",
                .anchor = kBottom,
                .position = {-380, 250},
                .size = {240, 40},
                .fontSize = 28});
    tools->priceText = kit::Label(w, "priceText", host,
                                  {.text = "0",
                                   .anchor = kBottom,
                                   .position = {-380, 200},
                                   .size = {240, 60},
                                   .fontSize = 40,
                                   .color = kGold});
    Button* buy = kit::UiButton(w, "buyButton", host,
                                {.caption = "Buy",
                                 .anchor = kBottom,
                                 .position = {0, 190},
                                 .size = {300, 100},
                                 .face = kButtonGreen});
    buy->onClick.Bind(tools, "BuyTool");
    // The manager is given the objects of both buttons, not just their clicks, because Buy and
    // Select share one place and have to be swapped by showing and hiding.
    tools->buyButton = buy->object();
    Button* select = kit::UiButton(
        w, "selectButton", host,
        {.caption = "Select", .anchor = kBottom, .position = {0, 190}, .size = {300, 100}});
    select->onClick.Bind(tools, "SelectTool");
    tools->selectButton = select->object();
    kit::UiButton(w, "WatchUnlock", host,
                  {.caption = "Try it (video)",
                   .anchor = kBottom,
                   .position = {360, 190},
                   .size = {300, 100}})
        ->onClick.Bind(tools, "WatchUnlock");

    tools->lowCashText = kit::LowCashNotice(w, "lowCashText", host);
    tools->purchaseParticle = kit::PurchaseSparkle(w, "purchaseParticle", host, {600, 460});
}

// Any parent may be null, and its part is then skipped, so a scene can offer just some of these
// menus. parts.world is dereferenced at once and must be set.
void ExtendDigScene(const DigSceneParts& parts) {
    World& w = *parts.world;
    if (parts.shopPanel) BuildShop(w, parts.shopPanel);
    if (parts.phone) BuildPhone(w, parts.phone);
    if (parts.toolScreen) BuildToolScreen(w, parts.toolScreen);

    // The phone and the tool screen open from the control layer.
    if (parts.hud) {
        // An opener is made only when its target exists, so the control layer gets no button that
        // leads nowhere. The two sit side by side at x = -80 and -200, 20 apart.
        if (parts.phone) {
            Button* open = kit::UiButton(w, "PhoneButton", parts.hud,
                                         {.caption = "Phone",
                                          .anchor = kTopRight,
                                          .position = {-80, -190},
                                          .size = {100, 100}});
            kit::ShowOnClick(open, parts.phone);
        }
        if (parts.toolScreen) {
            Button* open = kit::UiButton(w, "ToolScreenButton", parts.hud,
                                         {.caption = "Kit",
                                          .anchor = kTopRight,
                                          .position = {-200, -190},
                                          .size = {100, 100}});
            kit::ShowOnClick(open, parts.toolScreen);
        }
    }
}

}  // namespace

// Builds nothing itself: it passes on a plain function pointer under a name, and the menus are
// created when the dig scene calls it with its parts.
void RegisterDigShopContent(World& world) {
    AddDigSceneExtension(world, "shop-phone-tools", &ExtendDigScene);
}

}  // namespace cb
