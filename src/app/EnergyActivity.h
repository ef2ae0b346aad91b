#pragma once

namespace app {

// Fills the energy library's activity source: today's steps from the band
// data's query layer, today's GPS run distance from the phone runs in the run
// store since local midnight (until the home timeline's own sum exists).
void registerEnergyActivity();

}  // namespace app
