#pragma once

namespace platform::ui {

// Asks for the layout and display passes over every window's tree at the
// end of the current turn of the main loop (installs the turn-end hook on
// first use).
void schedulePasses();
// Runs them now: layout top down, then display.
void runPasses();

}  // namespace platform::ui
