#pragma once

// The steps of `tarlin demo`, each printing what its layer did. They run in
// order off the main thread (which delivers replies); each returns false on
// failure.
namespace demo {

bool setUpHome();            // a fresh home folder under a temporary root, logger and task system
bool startCloud();           // the loopback development cloud, every client pointed at it
bool analyseDay();           // one simulated day of band minutes through the analysis library
bool measureBody();          // a scale reading through the body-composition calculator
void tearDown();

}  // namespace demo
