#pragma once

namespace app {

// Fills the energy library's activity source: today's steps from the band
// data's query layer, today's GPS run distance from the home timeline's sum
// of the phone runs since local midnight.
void registerEnergyActivity();

}  // namespace app
