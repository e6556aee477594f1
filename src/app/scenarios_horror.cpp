// Built-in scenarios of horror mode: the level advance and its wrap after level 10, the key and
// the locked cell door of level 0, level 0 played by its story steps, and the kit's lives.
#include <string>

#include "app/scenario.h"
#include "content/horror_scene.h"
#include "foundation/pref_keys.h"
#include "horror/auto_type.h"
#include "horror/game_controll.h"
#include "horror/horror_game_manager.h"
#include "horror/player_controller.h"
#include "interaction/door.h"
#include "interaction/inventory.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using Play = ScriptSteps;

// The cell door of the level being played, or null.
Door* CellDoor(ScenarioRunner& r) {
    SceneObject* o = r.Resolve("Level0/CellDoor");
    return o ? o->GetComponent<Door>() : nullptr;
}

ScenarioResult LevelAdvance(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::Currentlevel, keys::ModeSelect})) return play.result();
    if (!play.All({"pref Currentlevel int 9", "load GamePlay_Horror", "wait 1", "expect active Levels/Level9 true"}))
        return play.result();
    r.Say("Level 9, the roof.");
    // The end of the level's story (horror-level-0 plays a story through).
    if (!play.All({"call HorrorGameManager.Success_Call", "expect active Complete_panel true"})) return play.result();
    r.Say("The story's end calls Success_Call: the level is complete.");
    if (!play.All({"click Complete_panel/Next", "frames 2", "expect pref Currentlevel == 10",
                   "expect scene GamePlay_Horror", "wait 1", "expect active Levels/Level10 true"}))
        return play.result();
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    if (!gm || gm->CurrentLevel != 10) return {1, "the reloaded scene does not play level 10"};
    r.Say("Next: the scene reloads with level 10, the gate.");
    if (!play.All({"call HorrorGameManager.Success_Call", "expect active Complete_panel true",
                   "click Complete_panel/Next", "frames 2", "expect pref Currentlevel == 0",
                   "expect scene MainMenu_Horror"}))
        return play.result();
    r.Say("Level 10 done: the counter wraps to 0 and the horror menu opens.");
    return {};
}

ScenarioResult DoorKey(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::Currentlevel, keys::ModeSelect})) return play.result();
    if (!play.All({"load GamePlay_Horror", "wait 1.5", "expect active Levels/Level0 true"})) return play.result();
    Door* door = CellDoor(r);
    Inventory* hand = r.world().FindObjectOfType<Inventory>();
    if (!door || !hand) return {2, "level 0 has no cell door or the player no hand"};
    if (!door->locked) return {1, "the cell door is not locked at the start"};
    r.Say("Level 0: locked in cell A.");

    // The wake-up dialogue skipped through; the drawer arms the key (horror-level-0 reads it all).
    for (int line = 0; line < 4; ++line)
        if (!play.All({"call AutoType._okbtncall", "frames 2"})) return play.result();
    if (!play.All({"expect active FindTheKey true", "goto FindTheKey/Drawer", "look FindTheKey/Drawer", "press Interact",
                   "wait 1.2", "goto OutOfTheCell/Key", "look OutOfTheCell/Key", "press Interact", "frames 2",
                   "expect active HandAnchor/Key true"}))
        return play.result();
    r.Say("Took the key from the desk drawer (item " + std::to_string(hand->CurrentItemID) + ").");

    if (!play.All({"goto CellDoor/Leaf/SideB", "look CellDoor/Leaf/SideB", "press Interact", "frames 2",
                   "expect active HandAnchor/Key false"}))
        return play.result();
    if (door->locked || door->IsOpen() || hand->CurrentItemID != -1)
        return {1, "the key did not unlock the closed door, or stayed in the hand"};
    r.Say("The key turns in the lock and is used up; the door is still shut.");

    if (!play.All({"press Interact", "wait 1"})) return play.result();
    if (door->state != 2) return {1, "the door did not open from the cell side (state " + std::to_string(door->state) + ")"};
    r.Say("Opened it from the cell (side B).");

    if (!play.All({"look CellA/WallEast_Lintel", "axis Vertical 1 2"})) return play.result();
    if (SceneObject* body = r.world().FindWithTag("Player"); !body || body->position().x < HorrorLevelOrigin(0).x + 4.2f)
        return {1, "the player did not walk through the open doorway"};
    r.Say("Walked through into the corridor.");

    if (!play.All({"goto CellDoor/Leaf/SideA", "look CellDoor/Leaf/SideA", "press Interact", "wait 1"})) return play.result();
    if (door->state != 0) return {1, "the door did not close from the corridor"};
    if (!play.All({"look CellDoor/Leaf/SideA", "press Interact", "wait 1"})) return play.result();
    if (door->state != 1) return {1, "the door did not open from the corridor (side A)"};
    r.Say("Closed it and opened it again from the corridor (side A).");

    if (!play.All({"goto Level0/Bottle", "look Level0/Bottle", "press Interact", "frames 2",
                   "expect active HandAnchor/Bottle true", "press Drop", "frames 2",
                   "expect active HandAnchor/Bottle false", "expect active Bottle true"}))
        return play.result();
    if (hand->CurrentItemID != -1) return {1, "the bottle is still held after the drop"};
    r.Say("Picked up a bottle and dropped it.");

    if (!play.All({"look OutOfTheCell/Dest", "axis Vertical 1 5", "expect active Complete_panel true"})) return play.result();
    r.Say("Down the corridor to the exit: level 0 complete.");
    return {};
}

// The text a dialogue panel of the level shows, or "" when it has none.
std::string DialogueText(ScenarioRunner& r, const char* panel) {
    SceneObject* o = r.Resolve(panel);
    AutoType* talk = o ? o->GetComponent<AutoType>() : nullptr;
    return talk && talk->MyText ? talk->MyText->text : std::string();
}

ScenarioResult LevelZero(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::Currentlevel, keys::ModeSelect})) return play.result();
    constexpr const char kDialog[] = "Level0/StoryCanvas/Dialog";
    if (!play.All({"load GamePlay_Horror", "wait 1", "expect active Level0/StoryCanvas/Dialog true",
                   "expect active ControlPlayer false", "expect active Level0/WakeUp false"}))
        return play.result();
    r.Say("Level 0: waking in cell A, the first step at the spawn point starts the dialogue; the controls hide.");
    SceneObject* panel = r.Resolve(kDialog);
    AutoType* talk = panel ? panel->GetComponent<AutoType>() : nullptr;
    if (!talk) return {2, "level 0 has no wake-up dialogue"};
    for (int line = 0; line <= talk->totalconvers; ++line) {
        // Each line types letter by letter; the OK button shows once it is typed.
        if (!r.WaitUntil([&] { return talk->okBt && talk->okBt->activeSelf(); }, 10))
            return {1, "line " + std::to_string(line) + " never finished typing"};
        if (DialogueText(r, kDialog) != talk->Conversation[static_cast<size_t>(line)])
            return {1, "line " + std::to_string(line) + " reads \"" + DialogueText(r, kDialog) + "\""};
        r.Say("  " + talk->Conversation[static_cast<size_t>(line)]);
        if (!play("click Level0/StoryCanvas/Dialog/okBt")) return play.result();
    }
    if (!play.All({"expect active Level0/StoryCanvas/Dialog false", "expect active ControlPlayer true",
                   "expect active FindTheKey true", "expect active OutOfTheCell false", "wait 1.5",
                   "expect text FindTheKey/ObjectiveCanvas/Objective/obtext \"Open the desk drawer\""}))
        return play.result();
    r.Say("The dialogue's end gives control back and types the objective: open the desk drawer.");

    if (!play.All({"goto FindTheKey/Drawer", "look FindTheKey/Drawer", "press Interact", "wait 0.5",
                   "expect active OutOfTheCell false", "wait 0.7", "expect active OutOfTheCell true"}))
        return play.result();
    r.Say("The drawer opens; a second later the key and the exit are armed.");

    if (!play.All({"goto OutOfTheCell/Key", "look OutOfTheCell/Key", "press Interact", "frames 2",
                   "expect active HandAnchor/Key true", "goto CellDoor/Leaf/SideB", "look CellDoor/Leaf/SideB",
                   "press Interact", "frames 2", "expect active HandAnchor/Key false", "press Interact", "wait 1"}))
        return play.result();
    Door* door = CellDoor(r);
    if (!door || door->state == 0) return {1, "the key did not open the cell door"};
    r.Say("The key unlocks the cell door, and it opens.");

    if (!play.All({"look CellA/WallEast_Lintel", "axis Vertical 1 2", "expect active Complete_panel false",
                   "look OutOfTheCell/Dest", "axis Vertical 1 5", "expect active Complete_panel true"}))
        return play.result();
    r.Say("Down the corridor into the exit, the last step: level 0 complete.");
    return {};
}

ScenarioResult KitLives(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::HasSaveGame, keys::SceneName})) return play.result();
    if (!play.All({"pref HasSaveGame int 1", "load MainMenu_HorrorKit", "click MenuCanvas/NewGame", "wait 3",
                   "expect scene GamePlay_HorrorKit", "expect text lifesCountScreen/Count \"3\"", "wait 3.5",
                   "expect active lifesCountScreen false"}))
        return play.result();
    GameControll* gc = r.world().FindObjectOfType<GameControll>();
    if (!gc || !gc->player) return {2, "the kit level has no game control with a player"};
    r.Say("New game: three lives, the player free on the spawn point.");

    for (int lives = 2; lives >= 1; --lives) {
        if (!play.All({"call GameControll.CatchPlayer", "wait 4.5", "expect active lifesCountScreen true"}))
            return play.result();
        if (!play("expect text lifesCountScreen/Count \"" + std::to_string(lives) + "\"")) return play.result();
        if (!gc->player->locked) return {1, "the player is free during the life screen"};
        if (!play.All({"wait 3.5", "expect active lifesCountScreen false"})) return play.result();
        if (gc->player->locked) return {1, "the player was not respawned"};
        r.Say("Caught: " + std::to_string(lives) + (lives == 1 ? " life" : " lives") + " left, respawned.");
    }
    if (!play.All({"call GameControll.CatchPlayer", "wait 4.5", "expect active gameOverPanel true",
                   "expect pref HasSaveGame == 0", "expect active lifesCountScreen false"}))
        return play.result();
    r.Say("Caught a third time: game over, and the save is dropped.");
    return {};
}

}  // namespace

std::vector<BuiltinScenario> HorrorScenarios() {
    return {
        {"horror-level-advance", "finish story level 9 (level 10 loads), then level 10 (the counter wraps to 0, the horror menu)",
         LevelAdvance},
        {"horror-door-key",
         "level 0: take the key, unlock the cell door, use it from both sides, pick up and drop a bottle, reach the exit",
         DoorKey},
        {"horror-level-0",
         "level 0 by its story: the wake-up dialogue, the drawer, the key and the cell door, the exit completes it",
         LevelZero},
        {"horror-kit-lives", "the kit level with 3 lives: two catches respawn, the third is game over", KitLives},
    };
}

}  // namespace cb
