/*
 * Filters trigger contacts by the tag "Player" and passes them to one switch on `myType`, which
 * can also be run as an operation without any contact. No visit is recorded in a field; what stops
 * a zone from answering again is the state of its own object or collider.
 */
#include "horror/checkpoint_.h"

#include "platform/audio/audio.h"
#include "platform/core/error.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"

namespace cb {

namespace {
constexpr const char kLastLine[] = "This is LastCheckpoint";
}  // namespace

void Checkpoint_::OnTriggerEnter(Collider& other) {
    if (other.object()->tag() == "Player") InteractableResponse();
}

void Checkpoint_::InteractableResponse() {
    switch (myType) {
        case InteractableType::Checkpoint:
            log().Info("This is Checkpoint");
            PlayOwnSound();
            return;
        case InteractableType::LastCheckpoint:
        case InteractableType::Rescue:
            log().Info(kLastLine);
            gameObject().SetActive(false);
            _TaskAssign();
            return;
        case InteractableType::Fruits:
            log().Info(kLastLine);
            PlayOwnSound();
            // Turning off the collider instead of the whole object ends further pickups while the
            // zone and its AudioSource stay active.
            if (BoxCollider* box = gameObject().GetComponent<BoxCollider>()) box->SetEnabled(false);
            if (SceneObject* fruit = gameObject().GetChild(kFruitChild))
                fruit->SetActive(false);
            else
                Warn(log(), "Checkpoint_ \"", gameObject().name(), "\": no fruit (child ", kFruitChild, ")");
            return;
        case InteractableType::defaultCase:
            return;
    }
}

void Checkpoint_::_TaskAssign() {
    if (myTask != TaskType::Finish) log().Info(kLastLine);
}

void Checkpoint_::PlayOwnSound() {
    // A zone without an AudioSource stays silent.
    if (AudioSource* source = gameObject().GetComponent<AudioSource>()) source->Play();
}

}  // namespace cb
