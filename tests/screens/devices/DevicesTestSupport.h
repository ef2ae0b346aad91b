#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Helpers the band screens' tests share. Main thread.
namespace devices::test {

// The band screens' interface files and classes, and the help page's, into
// registries that hold only the kit (a screen world without the development
// world).
void registerDevicesScreensAlone();
// Usage events are dropped until the analytics library started.
void startAnalytics();
// The usage events recorded from `from` on, as "<name> k=v ...".
std::vector<std::string> events(size_t from = 0);
// Runs the main queue in steps of 0.05 s of virtual time until `done`
// answers true or `seconds` passed; whether it did.
bool runUntil(const std::function<bool()>& done, double seconds = 120);

}  // namespace devices::test
