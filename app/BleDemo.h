#pragma once

// The Bluetooth step of `tarlin demo`: finds the simulated band, connects,
// prints its device information, battery and statistics, then reads the
// simulated scale's clock. Runs on the main thread; the Bluetooth tasks wait
// on a worker queue of their own.
namespace demo {

bool exploreBluetooth();

}  // namespace demo
