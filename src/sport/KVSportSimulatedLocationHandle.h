#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sport/KVSportLocationSimulationItem.h"

// Replays recorded fixes at a desk: the fixes of a replay file (a JSON array
// of KVSportLocationSimulationItem dictionaries), handed out one per real fix
// and stamped 5.1 s apart from the handle's creation. Main thread only.
class KVSportSimulatedLocationHandle {
 public:
  static constexpr double kReplayInterval = 5.1;  // seconds
  static constexpr const char* kReplayResource = "gpstest";
  static constexpr const char* kReplayType = "txt";

  // Empty list, index 0, startTime now.
  KVSportSimulatedLocationHandle();

  // Reads the bundle resource "gpstest.txt".
  void loadSimulationLocations();
  // Reads a replay file: a file that is missing or not JSON leaves the list
  // empty, an element that is not a well-formed fix is skipped; each says why
  // on the console.
  void loadSimulationLocationsFromFile(const std::string& path);

  // The next fix, stamped startTime + index x 5.1 (index after the step); none
  // after the last.
  std::optional<KVSportLocationSimulationItem> currentItem();

  double startTime() const { return startTime_; }
  const std::vector<KVSportLocationSimulationItem>& simulationLocationItems() const { return items_; }
  int64_t index() const { return index_; }

 private:
  double startTime_;
  std::vector<KVSportLocationSimulationItem> items_;
  int64_t index_ = 0;
};
