#pragma once
// MainMenus: the horror kit's main menu. It starts a new game or continues the saved one (the
// continue button works only while "HasSaveGame" is 1) by naming the level in "SceneName" and
// loading "LoadScene", and edits the master volume and the look sensitivity, which the level's
// game control applies when it starts. A fresh installation gets both settings written with
// their defaults (volume 1, sensitivity 50) as soon as the menu opens.
//
// For the level builder: bind the new-game and continue buttons to StartGame 0 and 1, both
// sliders' value changes to Configure (the volume slider ranges 0..1, the sensitivity slider
// covers 50).

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Button;
class Slider;

class MainMenus : public GameBehaviour {
    CB_BEHAVIOUR(MainMenus)
    CB_OPS(MainMenus, StartGame, QuitGame, Configure)
public:
    static constexpr float kStartDelay = 2.f;  // scaled seconds from the press to the load

    std::string levelSceneName;  // the level a new or continued game starts
    Ref<Button> continueButton;
    Ref<Slider> volumeSlider;
    Ref<Slider> sensitivitySlider;

    void Awake() override;

    // 0 starts a new game, 1 continues the saved one; other values do nothing.
    void StartGame(int state);
    void QuitGame();
    // Stores both sliders' values.
    void Configure();

private:
    Routine StartLevel(int loadGame);
};

}  // namespace cb
