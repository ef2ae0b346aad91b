#pragma once

#include <memory>
#include <string>

namespace devworld {
class DataWorld;
}

// The development world for a benchmark: the virtual clock, a fresh home
// folder, the interface language ("zh-Hans" the tab bar, "en" the home screen
// alone), the demo user signed in with the week, and the main screen shown as
// after a complete profile's sign-in. Null with `failure` set when something
// could not start. Main thread, once per process.
std::unique_ptr<devworld::DataWorld> startBenchWorld(const std::string& language, std::string& failure);
