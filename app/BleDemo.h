#pragma once

#include <memory>

namespace blesim {
class SimulatedBand;
}

// The Bluetooth step of `tarlin demo`: finds the simulated band, connects,
// prints its device information, battery and statistics, then reads the
// simulated scale's clock. The Bluetooth tasks wait on a worker queue of
// their own.
namespace demo {

bool exploreBluetooth();
// The simulated band of the demo's simulated central (after exploreBluetooth).
std::shared_ptr<blesim::SimulatedBand> simulatedBand();

}  // namespace demo
