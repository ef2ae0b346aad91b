#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace screens::training::detail {

// The steps of a workout that come a second after another (the first
// introduction, the one after the half-way notice, the rest screen, the next
// action or the finish): each runs then if the workout plays, else it waits
// for the resume, so a workout never sticks. Main thread only.
class WorkoutSteps {
 public:
  static constexpr double kStepDelay = 1;

  // Asked when a step is due; set before the first step.
  std::function<bool()> isPlaying;

  // Runs `step` kStepDelay from now, or keeps it for resume().
  void later(std::function<void()> step);
  // Another action was prepared: the steps of the one before never run.
  void drop();
  // The step that waited for the resume runs now.
  void resume();
  // The player is released: no step runs again.
  void stop();
  bool hasPending() const { return static_cast<bool>(state_->pending); }

 private:
  struct State {
    uint64_t generation = 0;
    bool stopped = false;
    std::function<void()> pending;
  };
  // Shared with the steps on the queue, which may come after the player is gone.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace screens::training::detail
