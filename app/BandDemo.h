#pragma once

namespace devcloud {
class DevCloud;
}

// The band steps of `tarlin demo`, on the simulated band of the Bluetooth
// step and the development cloud, with a signed-in user. They wait for the
// band and the cloud, so they run off the main thread.
namespace demo {

// Binds the simulated band to the user (the cloud answers the bind requests)
// and prints the bound band's identity.
bool bindBand();
// Gives the band a backlog of days, synchronises it with progress, and prints
// each day as analysed, exported to the health store and uploaded.
bool synchroniseBand(devcloud::DevCloud& cloud);

}  // namespace demo
