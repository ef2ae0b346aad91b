#pragma once

#include <string>

namespace platform {

// The persistent device identifier: one value per installation, made on first
// use (40 lower-case hexadecimal digits from the system's random source) and
// kept under the library folder, so every later call and every later run
// answers the same text. "" when it can be neither read nor kept. Callable
// from any thread; concurrent first calls get the same value.
class DeviceIdentifier {
 public:
  static std::string persistentIdentifier();
  // Whether `text` has the identifier's form.
  static bool isWellFormed(const std::string& text);
};

}  // namespace platform
