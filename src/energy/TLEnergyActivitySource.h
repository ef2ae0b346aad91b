#pragma once

#include <cstdint>
#include <memory>

// Today's activity that energy is made of, read from the subsystems below the
// energy library: the composition root installs the implementation at
// start-up. Main thread.
class TLEnergyActivitySource {
 public:
  virtual ~TLEnergyActivitySource();

  // Today's total steps, 0 without a record for today.
  virtual int64_t stepsToday() = 0;
  // The sum of today's GPS runs recorded by the phone (local midnight to
  // now), in whole metres. A sum above 1,000 m records the mission "1000002".
  virtual int64_t rundistenceToday() = 0;

  // Null uninstalls. Forgotten between tests.
  static void install(std::shared_ptr<TLEnergyActivitySource> source);
  // Null until installed: no activity is known, and none converts.
  static std::shared_ptr<TLEnergyActivitySource> installed();
};
