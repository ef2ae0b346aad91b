#pragma once

#include <cstdint>
#include <string>

// The sport engine's set-up entry; class-level only.
class KVSportSDK {
 public:
  // The sport network region: 1 for the US login region, else 0.
  static void setupRegion(uint64_t region);
  static void setupEnvironment(uint64_t environment);
  // Opens the run store "KVSportModel" with the bundled model in the given
  // folder (the signed-in user's folder under the documents folder), at
  // launch for a signed-in user and after every sign-in.
  static void setupStoreDirectoryURL(const std::string& directoryURL);
};
