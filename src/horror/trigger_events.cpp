/*
 * The activated flag ties the two methods together: it blocks a second firing and lets LoadState
 * replay.
 */
#include "horror/trigger_events.h"

#include "horror/horror_game_manager.h"
#include "platform/physics/collider.h"

namespace cb {

void TriggerEvents::OnTriggerEnter(Collider& other) {
    if (activated || other.object()->tag() != "Player") return;
    if (HorrorGameManager* manager = HorrorGameManager::Instance.get()) manager->ChangedSprite();
    interactEvent.Invoke(*this);
    // Set after the event, so its handlers still read false.
    activated = true;
}

void TriggerEvents::LoadState() {
    if (activated) OnSaveEvent.Invoke(*this);
}

}  // namespace cb
