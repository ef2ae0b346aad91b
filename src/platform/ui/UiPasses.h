#pragma once

#include <functional>

namespace platform::ui {

// Asks for the layout and display passes over every window's tree at the
// end of the current turn of the main loop (installs the turn-end hook on
// first use).
void schedulePasses();
// Runs them now: layout top down, then display, then the work queued by
// afterPasses (in order; work it queues waits for the next pass).
void runPasses();
// Queues `work` for the end of the current turn's passes, after layout and
// display: where the platform tells animations that they started.
void afterPasses(std::function<void()> work);

}  // namespace platform::ui
