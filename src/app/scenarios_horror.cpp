// Built-in scenarios of horror mode: the level advance and its wrap after level 10, the key and
// the locked cell door of level 0, level 0 played by its story steps, the kit's lives, the
// keeper's catch and his check of a hiding place, and the kit's save and continue.
#include <string>

#include "app/scenario.h"
#include "content/horror_scene.h"
#include "foundation/pref_keys.h"
#include "horror/auto_type.h"
#include "horror/enemy.h"
#include "horror/game_controll.h"
#include "horror/hide_place.h"
#include "horror/horror_game_manager.h"
#include "horror/player_controller.h"
#include "interaction/door.h"
#include "interaction/inventory.h"
#include "interaction/lock.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/rigidbody.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using Play = ScriptSteps;

// The cell door of the level being played, or null.
Door* CellDoor(ScenarioRunner& r) {
    // A missing object and an object without a Door both come back as null, so callers need a
    // single test. The pointer belongs to the loaded scene and has to be fetched again after a
    // load.
    SceneObject* o = r.Resolve("Level0/CellDoor");
    return o ? o->GetComponent<Door>() : nullptr;
}

// Starts one level below the wrap so that a single run covers both outcomes of finishing a level.
// Finishing 9 stores 10 and reloads the play scene, while finishing 10 stores 0 and leaves for the
// horror menu.
ScenarioResult LevelAdvance(ScenarioRunner& r) {
    Play play(r);
    // The keys must be unset on entry, so this has to run before the script writes Currentlevel
    // itself. A value left by an earlier run stops the scenario here instead of skewing its later
    // checks.
    if (!play.RequireUnset({keys::Currentlevel, keys::ModeSelect})) return play.result();
    // Currentlevel is written before the load because the scene takes the level to play from the
    // store. Written afterwards, it would leave Level9 inactive.
    if (!play.All({"pref Currentlevel int 9", "load GamePlay_Horror", "wait 1", "expect active Levels/Level9 true"}))
        return play.result();
    r.Say("Level 9, the roof.");
    // The end of the level's story (horror-level-0 plays a story through).
    if (!play.All({"call HorrorGameManager.Success_Call", "expect active Complete_panel true"})) return play.result();
    r.Say("The story's end calls Success_Call: the level is complete.");
    if (!play.All({"click Complete_panel/Next", "frames 2", "expect pref Currentlevel == 10",
                   "expect scene GamePlay_Horror", "wait 1", "expect active Levels/Level10 true"}))
        return play.result();
    // Fetched after the reload, since a manager taken before the click on Next would belong to the
    // scene that was replaced. Checking CurrentLevel as well as the stored 10 shows that the new
    // scene really took the counter over.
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

// Follows the door's lock and its two sides in detail and skips through the story. The order is
// fixed by the level: the dialogue has to end before the drawer counts, the drawer has to open
// before the key can be taken, and the key has to be in hand before the lock turns.
ScenarioResult DoorKey(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::Currentlevel, keys::ModeSelect})) return play.result();
    if (!play.All({"load GamePlay_Horror", "wait 1.5", "expect active Levels/Level0 true"})) return play.result();
    Door* door = CellDoor(r);
    Inventory* hand = r.world().FindObjectOfType<Inventory>();
    // Result code 2 means the scene lacks something the scenario needs to run at all, while code 1
    // in the checks below means the game behaved differently than expected.
    if (!door || !hand) return {2, "level 0 has no cell door or the player no hand"};
    if (!door->locked) return {1, "the cell door is not locked at the start"};
    r.Say("Level 0: locked in cell A.");

    // The wake-up dialogue skipped through; the drawer arms the key (horror-level-0 reads it all).
    for (int line = 0; line < 4; ++line)
        if (!play.All({"call AutoType._okbtncall", "frames 2"})) return play.result();
    // The dialogue's end fades the screen out and in: the play is back once the fade is gone.
    if (!play.All({"expect active FindTheKey true", "wait 1.5", "goto FindTheKey/Drawer", "look FindTheKey/Drawer", "press Interact",
                   "wait 1.2", "goto OutOfTheCell/Key", "look OutOfTheCell/Key", "press Interact", "frames 2",
                   "expect active HandAnchor/Key true"}))
        return play.result();
    r.Say("Took the key from the desk drawer (item " + std::to_string(hand->CurrentItemID) + ").");

    // Side B of the leaf faces the cell and side A the corridor. The side the player uses decides
    // the state the door takes, so the goto and the look must name the same side.
    if (!play.All({"goto CellDoor/Leaf/SideB", "look CellDoor/Leaf/SideB", "press Interact", "frames 2",
                   "expect active HandAnchor/Key false"}))
        return play.result();
    // Unlocking and opening are separate presses. After the first one the door must be unlocked
    // yet still shut, and the hand must be empty, which CurrentItemID shows as -1.
    if (door->locked || door->IsOpen() || hand->CurrentItemID != -1)
        return {1, "the key did not unlock the closed door, or stayed in the hand"};
    r.Say("The key turns in the lock and is used up; the door is still shut.");

    if (!play.All({"press Interact", "wait 1"})) return play.result();
    // The door's state is 0 when shut, 2 when opened from side B and 1 when opened from side A. A
    // plain check for "open" would miss a leaf that swings the wrong way.
    if (door->state != 2) return {1, "the door did not open from the cell side (state " + std::to_string(door->state) + ")"};
    r.Say("Opened it from the cell (side B).");

    // Looking at the lintel over the doorway lines the player up with the opening before he walks
    // forward. The position check then needs x to be at least 4.2 past the level's origin: with an
    // origin at x = 100, a player stopped at 103.9 fails and one at 104.5 passes.
    if (!play.All({"look CellA/WallEast_Lintel", "axis Vertical 1 2"})) return play.result();
    if (SceneObject* body = r.world().FindWithTag("Player"); !body || body->position().x < HorrorLevelOrigin(0).x + 4.2f)
        return {1, "the player did not walk through the open doorway"};
    r.Say("Walked through into the corridor.");

    // From the corridor the same leaf is first shut, giving state 0, then opened again, giving 1
    // where the cell side gave 2. The look is repeated before the second press because the leaf
    // has moved in between.
    if (!play.All({"goto CellDoor/Leaf/SideA", "look CellDoor/Leaf/SideA", "press Interact", "wait 1"})) return play.result();
    if (door->state != 0) return {1, "the door did not close from the corridor"};
    if (!play.All({"look CellDoor/Leaf/SideA", "press Interact", "wait 1"})) return play.result();
    if (door->state != 1) return {1, "the door did not open from the corridor (side A)"};
    r.Say("Closed it and opened it again from the corridor (side A).");

    // The bottle is checked in two places after the drop: its copy at the hand goes inactive and
    // the one in the level is active again. The item ID is tested too, since a hidden model alone
    // would not prove that the hand is empty.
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
    // Each link may be missing: the panel, its AutoType or the text widget. The result is a copy
    // of the text, so it stays valid while the panel goes on typing.
    SceneObject* o = r.Resolve(panel);
    AutoType* talk = o ? o->GetComponent<AutoType>() : nullptr;
    return talk && talk->MyText ? talk->MyText->text : std::string();
}

// Plays the level as its story has it, reading each dialogue line and checking that a later step
// stays inactive until the one before it is done. Where the door scenario tests the lock and both
// sides of the door, this one tests the order of the steps.
ScenarioResult LevelZero(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::Currentlevel, keys::ModeSelect})) return play.result();
    constexpr const char kDialog[] = "Level0/StoryCanvas/Dialog";
    // The controls must be hidden while the dialogue runs, and WakeUp must already be inactive,
    // which shows that the first step has fired and will not start the dialogue again.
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
        // Compared after the OK button shows, because a line still being typed holds just its
        // first letters and would differ from the full text.
        if (DialogueText(r, kDialog) != talk->Conversation[static_cast<size_t>(line)])
            return {1, "line " + std::to_string(line) + " reads \"" + DialogueText(r, kDialog) + "\""};
        r.Say("  " + talk->Conversation[static_cast<size_t>(line)]);
        if (!play("click Level0/StoryCanvas/Dialog/okBt")) return play.result();
    }
    // The wait of 1.5 has to come before the objective is compared, as that text is typed out as
    // well and would be incomplete right after the dialogue closes.
    if (!play.All({"expect active Level0/StoryCanvas/Dialog false", "expect active ControlPlayer true",
                   "expect active FindTheKey true", "expect active OutOfTheCell false", "wait 1.5",
                   "expect text FindTheKey/ObjectiveCanvas/Objective/obtext \"Open the desk drawer\""}))
        return play.result();
    r.Say("The dialogue's end gives control back and types the objective: open the desk drawer.");

    // Two checks bracket the delay: 0.5 s after the press OutOfTheCell must still be inactive, and
    // at 0.5 + 0.7 = 1.2 s it must be active. A change to the drawer's delay has to stay between
    // these two or the waits must change with it.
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

    // Complete_panel is checked to be inactive once the player is through the doorway, so its
    // later appearance is owed to the walk to Dest and not to leaving the cell.
    if (!play.All({"look CellA/WallEast_Lintel", "axis Vertical 1 2", "expect active Complete_panel false",
                   "look OutOfTheCell/Dest", "axis Vertical 1 5", "expect active Complete_panel true"}))
        return play.result();
    r.Say("Down the corridor into the exit, the last step: level 0 complete.");
    return {};
}

// Counts the lives down by calling CatchPlayer directly, so the result does not depend on where
// the keeper walks. Two catches must respawn the player, and the third must end the game without
// another life screen.
ScenarioResult KitLives(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::HasSaveGame, keys::SceneName})) return play.result();
    // HasSaveGame is set to 1 before the game starts, so the 0 expected at the end cannot simply
    // be the state the store began in.
    if (!play.All({"pref HasSaveGame int 1", "load MainMenu_HorrorKit", "click MenuCanvas/NewGame", "wait 3",
                   "expect scene GamePlay_HorrorKit", "expect text lifesCountScreen/Count \"3\"", "wait 3.5",
                   "expect active lifesCountScreen false"}))
        return play.result();
    GameControll* gc = r.world().FindObjectOfType<GameControll>();
    if (!gc || !gc->player) return {2, "the kit level has no game control with a player"};
    r.Say("New game: three lives, the player free on the spawn point.");

    // The game starts with 3 lives, so the two rounds expect 2 and then 1. The catch that takes
    // the last life follows the loop because it leads to the game over panel instead of a respawn.
    for (int lives = 2; lives >= 1; --lives) {
        if (!play.All({"call GameControll.CatchPlayer", "wait 4.5", "expect active lifesCountScreen true"}))
            return play.result();
        if (!play("expect text lifesCountScreen/Count \"" + std::to_string(lives) + "\"")) return play.result();
        // The lock is tested on both sides of the life screen: set while the count shows, and
        // cleared 3.5 s later when the screen has gone. Testing just the end would let a player
        // move behind the screen unnoticed.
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

// --- the keeper -------------------------------------------------------------------------------

Enemy* Keeper(ScenarioRunner& r, const char* path) {
    SceneObject* o = r.Resolve(path);
    return o ? o->GetComponent<Enemy>() : nullptr;
}

// The keeper's lastSawPoint holds the zero vector while he has noticed nothing. The squared length
// is compared, so 1e-10 stands for a distance of 0.00001: (0, 0, 0) counts as none, while (0.001,
// 0, 0), with a square of 1e-6, is a point.
bool IsNone(Vec3 v) { return v.SqrMagnitude() < 1e-10f; }

// The key from the kit cell's desk unlocks the cell door (and is used up), the door opens from
// inside; with `newGame`, a new game past its life screen first.
bool OutOfTheCell(Play& play, bool newGame = true) {
    // Pass false when a kit game is already running past its life screen, as the save scenario
    // does after losing a life. Starting a new game there would throw that lost life away. A
    // failed step is kept in the caller's Play, so the caller can return play.result() when this
    // gives false.
    if (newGame && !play.All({"load MainMenu_HorrorKit", "click MenuCanvas/NewGame", "wait 3",
                              "expect scene GamePlay_HorrorKit", "wait 3.5", "expect active lifesCountScreen false"}))
        return false;
    // The first Interact at the door spends the key and unlocks it, and the second one opens it.
    // The two frames and the check between them keep the second press from landing before the key
    // is gone.
    return play.All({"goto Level/Key", "look Level/Key", "press Interact", "frames 2", "expect active HandAnchor/Key true",
                     "goto CellDoor/Leaf/SideB", "look CellDoor/Leaf/SideB", "press Interact", "frames 2",
                     "expect active HandAnchor/Key false", "press Interact", "wait 1"});
}

// Leads the keeper through his senses in order: unaware, hearing, seeing, chasing, catching. Each
// stage is checked before the next is awaited, so a keeper who skips a stage fails the run at that
// point.
ScenarioResult StalkerCatch(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::HasSaveGame, keys::SceneName, keys::LoadGame})) return play.result();
    if (!play.All({"load MainMenu_HorrorKit", "click MenuCanvas/NewGame", "wait 3", "expect scene GamePlay_HorrorKit",
                   "wait 3.5", "expect active lifesCountScreen false"}))
        return play.result();
    Enemy* keeper = Keeper(r, "Level/Stalker");
    GameControll* gc = r.world().FindObjectOfType<GameControll>();
    if (!keeper || !gc || !gc->player) return {2, "the kit level has no keeper or no game control with a player"};
    if (keeper->seePlayer || keeper->chasePlayer || !IsNone(keeper->lastSawPoint))
        return {1, "the keeper noticed the player in his locked cell"};
    if (keeper->wpID < 1) return {1, "the keeper is not on his round"};
    r.Say("The keeper walks his round in the hall (waypoint " + std::to_string(keeper->wpID) +
          "); the player is locked in his cell.");
    // The key from the desk unlocks the cell door; it stays shut while the keeper walks.
    if (!play.All({"goto Level/Key", "look Level/Key", "press Interact", "frames 2", "expect active HandAnchor/Key true",
                   "goto CellDoor/Leaf/SideB", "look CellDoor/Leaf/SideB", "press Interact", "frames 2",
                   "expect active HandAnchor/Key false"}))
        return play.result();
    // Where his round takes him next is his own random choice: the door opens once he walks
    // off toward the hall's far end, his back to the cell, so the player closes in behind him
    // on any seed (facing the cell he would see the player first: sight always wins).
    auto walking_away = [&] {
        // The waypoint index is checked against both ends before it is used, and a keeper with
        // magnit below 0.5 is not counted as walking. His target must lie more than 3 further
        // along x: from x = 10 a waypoint at 12 is refused and one at 14 accepted.
        const int wp = keeper->wpID;
        if (wp < 1 || wp >= static_cast<int>(keeper->wayPoints.size()) || keeper->magnit < 0.5f) return false;
        const SceneObject* target = keeper->wayPoints[static_cast<size_t>(wp)].get();
        return target && target->position().x > keeper->gameObject().position().x + 3.f;
    };
    if (!r.WaitUntil(walking_away, 60)) return {1, "the keeper's round never took him off toward the far end"};
    if (keeper->seePlayer || !IsNone(keeper->lastSawPoint)) return {1, "the keeper noticed the player in his cell"};
    if (!play.All({"press Interact", "wait 1"})) return play.result();
    // Checked again after the door has opened, so that a point heard later can be put down to the
    // footsteps and not to the door.
    if (keeper->seePlayer || !IsNone(keeper->lastSawPoint)) return {1, "the keeper noticed the cell door open"};

    // Out into the hall, upright and walking, toward the keeper.
    bool heard = false;
    // The player walks in steps of 0.1, at most 40 of them, and looks at the keeper again before
    // each one because the keeper keeps moving. The loop also ends when the player is seen.
    for (int step = 0; step < 40 && !heard && !keeper->seePlayer; ++step) {
        if (!play.All({"look Level/Stalker", "axis Vertical 1 0.1"})) return play.result();
        // Hearing counts when a point is set while seePlayer is still false. If he sees the player
        // first, heard stays false and the scenario fails below, even though the keeper did notice
        // him.
        heard = !IsNone(keeper->lastSawPoint) && !keeper->seePlayer;
    }
    if (!heard) return {1, "the keeper did not hear the player walk close"};
    r.Say("He hears the footsteps behind him and turns to the sound.");

    if (!r.WaitUntil([&] { return keeper->chasePlayer; }, 6)) return {1, "the keeper did not see and chase the player"};
    r.Say("He sees the player and gives chase.");
    if (!r.WaitUntil([&] { return keeper->catchPlayerState == Enemy::kCaughtInOpen; }, 10))
        return {1, "the keeper did not catch the player"};
    if (!gc->player->locked) return {1, "the caught player is free"};
    r.Say("Caught: the player is locked and turned to the keeper's face.");
    if (!play.All({"wait 4.5", "expect active lifesCountScreen true", "expect text lifesCountScreen/Count \"2\""}))
        return play.result();
    if (!play.All({"wait 3.5", "expect active lifesCountScreen false"})) return play.result();
    // Both halves of the respawn matter: the player must be able to move, and the keeper must be
    // back in kHunting. A keeper left in the caught state would otherwise go unnoticed here.
    if (gc->player->locked || keeper->catchPlayerState != Enemy::kHunting)
        return {1, "the respawn did not free the player and set the keeper hunting again"};
    r.Say("A life is lost: two left, the player back in his cell and the keeper hunting again.");
    return {};
}

// Plays the same hiding twice, up to the moment the keeper stands at the bed, and lets the rounds
// differ just there. The check must catch a player who stays and must not catch one who has left.
ScenarioResult Hide(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::Currentlevel, keys::ModeSelect})) return play.result();
    if (!play("pref Currentlevel int 7")) return play.result();
    // Twice: the first time the player stays under the bed, the second he slips out.
    for (int round = 0; round < 2; ++round) {
        const bool stay = round == 0;
        if (!play.All({"load GamePlay_Horror", "wait 1", "expect active Levels/Level7 true", "goto Level7/Bed2"}))
            return play.result();
        // These pointers are taken anew in both rounds, because the load at the top of the loop
        // replaces the scene and the objects of the round before are gone.
        Enemy* keeper = Keeper(r, "Level7/Stalker");
        SceneObject* bedObject = r.Resolve("Level7/Bed2");
        HidePlace* bed = bedObject ? bedObject->GetComponent<HidePlace>() : nullptr;
        PlayerController* player = r.world().FindObjectOfType<PlayerController>();
        // The letters added to the message name what was found: k for the keeper, b for the bed, p
        // for the player. A message ending in "bp" therefore means that the keeper is the one
        // missing.
        if (!keeper || !bed || !player) return {2, std::string("level 7 has no keeper, no bed \"Bed2\" or no player") + (keeper?"k":"") + (bed?"b":"") + (player?"p":"")};
        // The player must be seen before he hides. The scenario is about a keeper who watched the
        // bed being taken, and hiding unseen would leave him with no reason to come and check it.
        if (!r.WaitUntil([&] { return keeper->seePlayer; }, 40))
            return {1, "the keeper's round never brought the player into his sight"};
        r.Say("In the infirmary, by a bed: the keeper on his round sees the player.");
        if (!play.All({"look Level7/Bed2", "press Interact", "frames 1"})) return play.result();
        if (player->hidePlace.get() != bed) return {1, "the player did not get under the bed"};
        if (keeper->playerHidePlace.get() != bed) return {1, "the keeper was not told of the bed he saw the player take"};
        r.Say("The player crawls under the bed in his sight; the keeper comes to check it.");
        // searchState 2 is the keeper standing at the bed. Both rounds wait for it, since slipping
        // out earlier would test his approach and not the check itself.
        if (!r.WaitUntil([&] { return keeper->searchState == 2; }, 20)) return {1, "the keeper did not stand at the bed"};
        r.Say("He stands by the bed and waits.");
        if (stay) {
            // A patrol pause still pending from his search may end during the check and start
            // it over, so the catch can come a wait later.
            if (!r.WaitUntil([&] { return keeper->catchPlayerState == Enemy::kCaughtInBed; }, 12))
                return {1, "the keeper's check did not find the player under the bed"};
            r.Say("The check finds him: dragged out from under the bed.");
            if (!play.All({"wait 5.5", "expect active Fail_Panel true", "click Fail_Panel/Restart", "frames 2"}))
                return play.result();
            r.Say("Caught in a story level: the level is failed; try again.");
            continue;
        }
        if (!play.All({"press Unhide", "frames 1"})) return play.result();
        if (player->hidePlace) return {1, "the player did not leave the bed"};
        if (!r.WaitUntil([&] { return keeper->searchState != 2; }, 5)) return {1, "the keeper's check did not end"};
        const NavMeshAgent* agent = keeper->agent.get();
        // The check's end turns his agent on, or the round it gives way to does a frame later.
        if (!r.WaitUntil([&] { return agent && agent->enabled(); }, 1) || keeper->catchPlayerState != Enemy::kHunting)
            return {1, "the keeper caught a player who had left the bed, or stands still"};
        r.Say("He slipped out during the wait: the check finds the bed empty and the keeper walks on.");
    }
    return {};
}

// The kit's door, padlock and keys as the scenario leaves them before saving, and after.
struct KitState {
    // The defaults are values the checks reject: a door that cannot be found keeps -1, which is
    // neither the open state 2 nor the lock count 0. A missing object thus fails the comparison
    // instead of passing as restored.
    int cellDoorState = -1;
    bool cellDoorLocked = true;
    int officeLocks = -1;
    bool officeLeafFree = false;  // the leaf swings on physics once its last lock opened
    bool keyThere = false;
    bool padlockKeyThere = false;
    bool padlockOpen = false;

    static KitState Read(ScenarioRunner& r) {
        KitState k;
        auto door = [&](const char* path) -> Door* {
            SceneObject* o = r.Resolve(path);
            return o ? o->GetComponent<Door>() : nullptr;
        };
        if (Door* cell = door("Level/CellDoor")) {
            k.cellDoorState = cell->state;
            k.cellDoorLocked = cell->locked;
        }
        if (Door* office = door("Level/OfficeDoor")) {
            k.officeLocks = office->locksCount;
            // A leaf that is not kinematic is moved by physics, which is how the office door
            // swings free. No Rigidbody on the door's object reads as not free.
            const Rigidbody* leaf = office->object()->GetComponent<Rigidbody>();
            k.officeLeafFree = leaf && !leaf->isKinematic;
        }
        auto there = [&](const char* name) {
            // An object can still resolve after it has been destroyed, so both tests are needed. A
            // key that is gone and a key marked destroyed both count as used up.
            const SceneObject* o = r.Resolve(name);
            return o && !o->destroyed();
        };
        k.keyThere = there("Key");
        k.padlockKeyThere = there("PadlockKey");
        if (SceneObject* o = r.Resolve("Level/Padlock"))
            if (const Lock* lock = o->GetComponent<Lock>()) k.padlockOpen = lock->isOpen;
        return k;
    }
};

// Changes several things in a kit game, saves, continues and compares. The lives, the cell door,
// the padlock and the keys are all moved away from their starting values first, so a level that
// merely started afresh could not pass.
ScenarioResult SaveContinue(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::HasSaveGame, keys::SceneName, keys::LoadGame})) return play.result();
    // The wait of 8 covers one whole catch as the lives scenario splits it: 4.5 until the life
    // screen shows and 3.5 until it has gone. The count text is still read afterwards, when the
    // screen is inactive.
    if (!play.All({"load MainMenu_HorrorKit", "click MenuCanvas/NewGame", "wait 3", "expect scene GamePlay_HorrorKit",
                   "wait 3.5", "call GameControll.CatchPlayer", "wait 8", "expect text lifesCountScreen/Count \"2\"",
                   "expect active lifesCountScreen false"}))
        return play.result();
    r.Say("A new kit game; caught once: two lives left.");
    if (!OutOfTheCell(play, false)) return play.result();
    r.Say("The key from the desk unlocks the cell door and is used up; the door opens from inside.");
    // PuzzleReward.Apply is called directly in place of playing the puzzle, and it has to come
    // first because the padlock key is taken right after it.
    if (!play.All({"call PuzzleReward.Apply", "goto Level/PadlockKey", "look Level/PadlockKey", "press Interact",
                   "frames 2", "expect active HandAnchor/PadlockKey true", "goto Level/Padlock", "look Level/Padlock",
                   "press Interact", "frames 2", "expect active HandAnchor/PadlockKey false"}))
        return play.result();
    const KitState before = KitState::Read(r);
    // The state before saving is checked too. If the door or the padlock had never changed, the
    // comparison after continuing would prove nothing about the save.
    if (before.cellDoorState != 2 || before.cellDoorLocked || before.keyThere)
        return {1, "the cell door is not unlocked and open from inside, or the key is still there"};
    if (before.officeLocks != 0 || !before.padlockOpen || before.padlockKeyThere)
        return {1, "the padlock did not open with its key, or the key is still there"};
    r.Say("The puzzle's key opens the office padlock: the office door swings free.");

    if (!play.All({"press Pause", "frames 1", "expect active pausePanel true", "click pausePanel/SaveExit", "wait 3",
                   "expect pref HasSaveGame == 1", "expect scene MainMenu"}))
        return play.result();
    r.Say("Saved through the pause panel's exit; back in the main menu.");

    // The way out's interstitial plays over the kit's menu and takes every press until it ends.
    if (!play.All({"load MainMenu_HorrorKit", "wait 6", "expect advert none", "click MenuCanvas/Continue", "wait 3", "expect scene GamePlay_HorrorKit",
                   "expect log \"GameLoaded!\"", "expect text lifesCountScreen/Count \"2\"", "frames 2"}))
        return play.result();
    const KitState after = KitState::Read(r);
    // Looked up again because continuing loaded a new scene. The life count is read from the game
    // control as well as from the screen, so a correct label over a wrong counter is caught.
    GameControll* gc = r.world().FindObjectOfType<GameControll>();
    if (!gc || gc->lifeCount != 2) return {1, "the continued game does not have the two lives saved"};
    if (after.cellDoorState != 2 || after.cellDoorLocked)
        return {1, "the cell door did not come back unlocked and open from inside"};
    if (after.officeLocks != 0 || !after.officeLeafFree)
        return {1, "the office door did not come back free of its padlock"};
    if (after.keyThere || after.padlockKeyThere) return {1, "a used-up key is back in the level"};
    if (!after.padlockOpen) return {1, "the padlock came back shut"};
    r.Say("Continued: the open cell door, the opened padlock, the used keys and the two lives are as saved.");
    return {};
}

}  // namespace

std::vector<BuiltinScenario> HorrorScenarios() {
    // Each row gives the name, a description and the function to run. The scenarios start by
    // demanding that certain stored keys are unset, so a new one that writes preferences should
    // list the keys it relies on in the same way.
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
        {"horror-stalker-catch", "the kit's keeper patrols, hears the player walk close, chases and catches him; a life is lost",
         StalkerCatch},
        {"horror-save-continue",
         "the kit level: caught once, the cell door unlocked and opened, the padlock opened, saved through the pause "
         "panel's exit; continued, all of it and the two lives come back",
         SaveContinue},
        {"horror-hide", "level 7: hiding in a bed in the keeper's sight, his check finds the player (the level fails); "
                        "slipping out during the wait, it does not", Hide},
    };
}

}  // namespace cb
