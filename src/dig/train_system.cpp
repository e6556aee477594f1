/*
 * Alternates the train sets and plays the sound that goes with each phase. Enabling the object
 * shows a set, and a station stop runs a routine that pauses the mover, lets it go on and finally
 * calls SetNew for the next set. trainval always points at the set to show next, so it is advanced
 * with each switch.
 */
#include "dig/train_system.h"

#include <string>

#include "foundation/scene_refs.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/spline_path_mover.h"

namespace cb {

Ref<TrainSystem> TrainSystem::instance;

void TrainSystem::OnEnable() {
    instance = this;
    // Every activation moves on by one set, not just the first.
    SetNew();
}

void TrainSystem::SetNew() {
    switch (trainval) {
        case 0:
        // Starting from 0, the sets shown are 0, 1, 0, 1 while trainval becomes 1, 2, 1, 2.
        case 2:  // wraps back to the first set
            ShowOnly(0);
            trainval = 1;
            break;
        case 1:
            ShowOnly(1);
            trainval = 2;
            break;
        default:
            break;
    }
}

void TrainSystem::SoundSetStop() { PlayVoice(1); }

void TrainSystem::SoundSetResume() { PlayVoice(0); }

void TrainSystem::AddStationStop(SplinePathMover& mover, int point) {
    // The event holds a weak handle, so it does not rely on the mover still being there.
    Ref<SplinePathMover> ref(&mover);
    mover.AddEventAtPoint(point, [ref] {
        TrainSystem* trains = instance.get();
        SplinePathMover* m = ref.get();
        if (trains && m) trains->StationStop(*m);
    });
}

void TrainSystem::StationStop(SplinePathMover& mover) {
    StartRoutine(StationStopRoutine(Ref<SplinePathMover>(&mover)), "StationStop");
}

Routine TrainSystem::StationStopRoutine(Ref<SplinePathMover> mover) {
    if (SplinePathMover* m = mover.get()) m->Pause();
    SoundSetStop();
    co_await WaitSeconds(kStationStopSeconds);
    // The mover may be gone after the wait; the sound and the switch to the next set follow
    // regardless.
    if (SplinePathMover* m = mover.get()) m->Resume();
    SoundSetResume();
    co_await WaitSeconds(kNextTrainSeconds);
    SetNew();
}

void TrainSystem::ShowOnly(size_t set) {
    // Everything is hidden first, so a set number beyond the list leaves no train showing, though
    // the running sound is still requested.
    for (const auto& train : Trains)
        if (SceneObject* o = train.get()) o->SetActive(false);
    if (set < Trains.size()) {
        if (SceneObject* o = Trains[set].get()) o->SetActive(true);
    } else {
        Warn(log(), "TrainSystem: no train set ", set);
    }
    PlayVoice(0);
}

void TrainSystem::PlayVoice(size_t index) {
    PlayClipAt(gameObject().GetComponent<AudioSource>(), voices, static_cast<long long>(index),
               log(), "TrainSystem: no train sound");
}

}  // namespace cb
