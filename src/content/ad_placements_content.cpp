/*
 * Attaches advert components to panels and builds the countdown overlay that comes before an
 * interstitial. The two placing functions just add a component and set one flag on it; the request
 * itself is left to that component. The builder creates the bar and text first, then hands both to
 * InterstitialMatching.
 */
#include "content/ad_placements_content.h"

#include "content/kit.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

using namespace kit::anchors;
using namespace kit::palette;

void PlaceInterstitial(SceneObject* panel, bool ShowInterstitialAdsScipt::*placement) {
    auto* ads = panel->AddComponent<ShowInterstitialAdsScipt>();
    // The member pointer picks which flag is raised, so one function serves every placement; the
    // other flags keep their defaults.
    ads->*placement = true;
}

void PlaceMediumRectangle(SceneObject* panel) {
    panel->AddComponent<ShowMediumRectangle>()->IsShowMedium = true;
}

SceneObject* BuildInterstitialCountdown(World& w, std::string layerName) {
    SceneObject* layer = kit::UiLayer(w, std::move(layerName), nullptr, 50);
    Image* cover = kit::Panel(w, "InterstitialMatching", layer,
                              {.anchor = kCentre,
                               .size = {kCanvasWidth, kCanvasHeight},
                               .color = Color{0, 0, 0, 0.8f},
                               .shown = false});
    SceneObject* o = cover->object();
    kit::Label(w, "Title", o,
               {.text = "Advert coming up", .position = {0, 200}, .size = {900, 90}, .fontSize = 56});
    auto* bar = kit::Empty(w, "SliderBar", o)->AddComponent<Slider>();
    bar->anchor = kCentre;
    bar->size = {900, 50};
    bar->interactable = false;  // it counts; the player does not drag it
    bar->raycastTarget = false;  // drawn as a gauge, with no knob to drag
    Text* text = kit::Label(w, "loadingTxt", o,
                            {.text = "0", .position = {0, -140}, .size = {600, 150}, .fontSize = 60});
    auto* countdown = o->AddComponent<InterstitialMatching>();
    countdown->SliderBar = bar;
    countdown->loadingTxt = text;
    // Returns the cover, not its layer: the cover starts hidden and carries the countdown, with
    // the bar and text as its children.
    return o;
}

}  // namespace cb
