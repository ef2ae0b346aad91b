#pragma once

#include <string_view>

// The account client's diagnostic switch: while on, the ID service client and
// the token handler write their diagnostics to the platform console (never a
// credential). Off at start; the application turns it on at launch.
// Thread safe.
class KVIDDebugManager {
 public:
  static KVIDDebugManager& sharedInstance();

  static void enableDebug(bool enable);
  static bool enableDebug();

  // Writes `text` to the console when the switch is on.
  static void log(std::string_view text);
  // Whether log writes anything now (the switch is on and the console takes
  // lines): callers put a long text together only then.
  static bool listening();
};
