#pragma once

#include <functional>

namespace tarlin::test {

// Moves the virtual clock in steps of `step` seconds until `done` holds or
// `seconds` have passed; true when it held. `advance` moves the clock by one
// step (platform::runFor when empty; a screen world passes its own, which
// also lays out and draws).
bool runUntil(const std::function<bool()>& done, double seconds, double step,
              const std::function<void(double)>& advance = {});

// Pumps the main queue until `done` holds or `seconds` of real time have
// passed; true when it held. For work outside the virtual clock's world
// (loopback sockets), during which virtual time stands still.
bool pumpUntil(const std::function<bool()>& done, double seconds);

}  // namespace tarlin::test
