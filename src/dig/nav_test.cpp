/*
 * Reads the goal's position once per activation, so a goal that moves afterwards is not followed.
 */
#include "dig/nav_test.h"

#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"

namespace cb {

void NavTest::OnEnable() {
    SceneObject* goal = destination.get();
    auto* agent = gameObject().GetComponent<NavMeshAgent>();
    if (!goal || !agent) return;
    agent->SetDestination(goal->position());
}

}  // namespace cb
