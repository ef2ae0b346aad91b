#pragma once

namespace app {

// The home timeline's services, before any screen: the builder reads the
// login manager's signed-in state; the goal-reached observer is made (which
// brings both goals up to date) and hears the band controller's states first;
// the goal store tells it of every stored step or calorie goal. Main thread.
void registerHomeTimeline();

}  // namespace app
