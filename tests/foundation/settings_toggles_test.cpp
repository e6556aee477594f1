/*
 * Sends toggle commands by name to a small world and checks two things: which face of a button
 * shows, and what the setting behind it became. Screen builds the objects, passes commands to
 * RunToggleCommand and turns the outcome into short strings for the tests to compare. Known
 * commands must return true, even with no faces or source to act on; unknown ones must return
 * false and change nothing.
 */
#include "foundation/settings_toggles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

// A screen's three toggles (both faces of each shown at first) and its effects source.
struct Screen {
    std::vector<Ref<SceneObject>> Faces(const char* name) {
        return {world.CreateObject(std::string(name) + "0"),
                world.CreateObject(std::string(name) + "1")};
    }
    bool Run(std::string_view command) {
        return RunToggleCommand(world, command, {music, sound, vibration, effects});
    }
    // Which face of `list` shows: "0", "1", "both" or "none".
    static std::string Shown(const std::vector<Ref<SceneObject>>& list) {
        // Reads two entries, so it must not be given the empty lists used in the last test.
        const bool first = list[0]->activeSelf(), second = list[1]->activeSelf();
        return first && second ? "both" : first ? "0" : second ? "1" : "none";
    }
    // Every setting a toggle can touch, in one line.
    std::string Settings() {
        // std::to_string writes six decimals, so 1.0 becomes "1.000000" and its first three
        // characters give "1.0". An unwritten vibrate_ prints as unset, which keeps it apart from
        // a stored 0.
        return "volume " + std::to_string(world.audio().listenerVolume()).substr(0, 3) +
               ", effects " + (effects->enabled() ? "on" : "off") + ", vibrate_ " +
               (world.prefs().HasKey(keys::vibrate_)
                    ? std::to_string(world.prefs().GetInt(keys::vibrate_))
                    : "unset") +
               ", vibrations " + std::to_string(world.device().vibrationCount());
    }

    // Must stay the first member: members are initialised in declaration order, and those below
    // create their objects in it.
    World world;
    std::vector<Ref<SceneObject>> music = Faces("Musicbtn");
    std::vector<Ref<SceneObject>> sound = Faces("soundbtn");
    std::vector<Ref<SceneObject>> vibration = Faces("Viberation");
    Ref<AudioSource> effects = world.CreateObject("SoundGame")->AddComponent<AudioSource>();
};

TEST(SettingsTogglesTest, EachPairSwapsItsOwnFacesAndSwitchesItsOwnSetting) {
    struct Case {
        const char* first;
        const char* second;
        // A pointer to member lets the table pick a list before any Screen exists.
        std::vector<Ref<SceneObject>> Screen::* faces;
        const char* afterFirst;
        const char* afterSecond;
    };
    // The vibration count stays at 1 after VibrateOff: switching on vibrates once, switching off
    // only stores 0.
    const Case cases[] = {
        {"MusicOn", "Musicoff", &Screen::music,
         "volume 0.0, effects on, vibrate_ unset, vibrations 0",
         "volume 1.0, effects on, vibrate_ unset, vibrations 0"},
        {"SoundOn", "SoundOff", &Screen::sound,
         "volume 1.0, effects off, vibrate_ unset, vibrations 0",
         "volume 1.0, effects on, vibrate_ unset, vibrations 0"},
        {"Vibrate_On", "VibrateOff", &Screen::vibration,
         "volume 1.0, effects on, vibrate_ 1, vibrations 1",
         "volume 1.0, effects on, vibrate_ 0, vibrations 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        auto screen = std::make_unique<Screen>();
        // Has to be a reference, not a copy, because the check below skips this list by its
        // address.
        const auto& own = (*screen).*c.faces;
        auto others_untouched = [&] {
            for (const auto* list : {&screen->music, &screen->sound, &screen->vibration})
                if (list != &own) {
                    EXPECT_EQ(Screen::Shown(*list), "both");
                }
        };
        EXPECT_TRUE(screen->Run(c.first));
        EXPECT_EQ(Screen::Shown(own), "1");
        EXPECT_EQ(screen->Settings(), c.afterFirst);
        others_untouched();
        EXPECT_TRUE(screen->Run(c.second));
        EXPECT_EQ(Screen::Shown(own), "0");
        EXPECT_EQ(screen->Settings(), c.afterSecond);
        others_untouched();
    }
}

TEST(SettingsTogglesTest, OtherNamesChangeNothing) {
    // Near misses in letter case, underscore and trailing space: a name must match exactly.
    for (const char* name : {"musicOn", "MusicOff", "Soundon", "VibrateOn", "Vibrate_Off",
                             "MusicOn ", "", "PauseCall"}) {
        SCOPED_TRACE(name);
        Screen screen;
        const std::string before = screen.Settings();
        EXPECT_FALSE(screen.Run(name));
        for (const auto* list : {&screen.music, &screen.sound, &screen.vibration})
            EXPECT_EQ(Screen::Shown(*list), "both");
        EXPECT_EQ(screen.Settings(), before);
    }
}

TEST(SettingsTogglesTest, MissingFacesOrSourceStillSwitchTheSetting) {
    Screen screen;
    const std::vector<Ref<SceneObject>> none;
    const Ref<AudioSource> no_source;
    // The three commands add up on one screen, so the line below checks their effects together.
    for (const char* command : {"MusicOn", "SoundOn", "Vibrate_On"})
        EXPECT_TRUE(RunToggleCommand(screen.world, command, {none, none, none, no_source}));
    // The effects source is not this call's: it stays on.
    EXPECT_EQ(screen.Settings(), "volume 0.0, effects on, vibrate_ 1, vibrations 1");
}

}  // namespace
}  // namespace cb
