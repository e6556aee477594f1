#pragma once
// The passing trains: two train sets take turns on the track. The trains' path movers call
// SoundSetStop at a station stop, SoundSetResume when they leave and SetNew 13 s after that,
// which shows the other set.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

namespace cb {

class SplinePathMover;

class TrainSystem : public GameBehaviour {
    CB_BEHAVIOUR(TrainSystem)
    CB_OPS(TrainSystem, SetNew, SoundSetStop, SoundSetResume)

public:
    static Ref<TrainSystem> instance;

    // --- scene content -----------------------------------------------------------------------
    std::vector<Ref<SceneObject>> Trains;  // the train sets, at least 2
    std::vector<AudioClip> voices;         // 0 running, 1 stopping; on this object's source
    // --- state -------------------------------------------------------------------------------
    int trainval = 0;  // which set comes next: 0 or 2 set 0, 1 set 1

    // --- timings the path movers' schedules follow ---------------------------------------------
    static constexpr float kStationStopSeconds = 10.f;  // stop, then resume
    static constexpr float kNextTrainSeconds = 13.f;    // resume, then SetNew

    // --- operations --------------------------------------------------------------------------
    void SetNew();
    void SoundSetStop();
    void SoundSetResume();

    // --- station stops ----------------------------------------------------------------------
    // Makes `mover` stop at its point `point`: each time it gets there, StationStop runs on the
    // train system published at that moment (none: the train passes through).
    static void AddStationStop(SplinePathMover& mover, int point);
    // Pauses the mover with the stopping sound; 10 s later it goes on with the running sound,
    // and 13 s after that the other train set comes (SetNew).
    void StationStop(SplinePathMover& mover);

    void OnEnable() override;

private:
    Routine StationStopRoutine(Ref<SplinePathMover> mover);
    void ShowOnly(size_t set);
    void PlayVoice(size_t index);
};

}  // namespace cb
