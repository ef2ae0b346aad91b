/*
 * Delays the steps of a workout on the main queue and decides, when each falls due, whether it
 * runs, waits for the resume or is dropped.
 */
#include "screens/training/detail/WorkoutSteps.h"

#include <utility>

#include "platform/Dispatch.h"

namespace screens::training::detail {

void WorkoutSteps::later(std::function<void()> step) {
  std::weak_ptr<State> weak = state_;
  const uint64_t generation = state_->generation;
  // The generation is captured by value: a step queued under 4 finds 5 after drop() and does
  // nothing.
  platform::mainQueue().after(kStepDelay, [weak, generation, playing = isPlaying, step = std::move(step)] {
    auto state = weak.lock();
    if (!state || state->stopped || state->generation != generation) return;
    if (!playing || playing()) {
      step();
    } else {
      // Paused within the second: the step waits for the resume.
      state->pending = step;
    }
  });
}

void WorkoutSteps::drop() {
  ++state_->generation;
  state_->pending = nullptr;
}

void WorkoutSteps::resume() {
  // The slot is emptied before the step runs, so whatever the step leaves pending is not wiped
  // afterwards.
  if (std::function<void()> step = std::exchange(state_->pending, nullptr)) step();
}

void WorkoutSteps::stop() {
  state_->stopped = true;
  drop();
}

}  // namespace screens::training::detail
