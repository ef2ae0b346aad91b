#pragma once

#include <cstdint>
#include <string>

// Names of signals in crash records.
class RvACrashUtil {
 public:
  // "signal:%d -->" directly followed by the signal's description for 1 to
  // 22, by nothing for any other number.
  static std::string signalString(int32_t signal);
  // The description alone ("" outside 1 to 22); a static text, safe in a
  // signal handler.
  static const char* signalDescription(int32_t signal);
};
