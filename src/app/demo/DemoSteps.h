#pragma once

#include <cstdint>
#include <vector>

namespace devcloud {
class DevCloud;
}

// The steps of `tarlin demo`, each printing what its layer did. They run in
// order off the main thread (which delivers replies); each returns false on
// failure.
namespace demo {

// One day of 3-byte band minutes: asleep until 07:00, then walks and a run.
std::vector<uint8_t> simulatedDay();

bool setUpHome();            // a fresh home folder under a temporary root, logger and task system
bool startCloud();           // the loopback development cloud, every client pointed at it, start-up wiring
devcloud::DevCloud& developmentCloud();  // after startCloud
bool analyseDay();           // one simulated day of band minutes through the analysis library
bool measureBody();          // a scale reading through the body-composition calculator
void tearDown();

}  // namespace demo
