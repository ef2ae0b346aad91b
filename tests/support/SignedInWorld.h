#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "banddata/KVBandDataModel.h"
#include "base/Bytes.h"
#include "base/Date.h"
#include "support/BandLogicWorld.h"

namespace devcloud {
class BandDataService;
}
namespace platform::health {
class InMemoryHealthStore;
}

namespace tarlin::test {

// The world a screen opens on: a user signed in on the development cloud, the
// simulated band bound to that user, and a week of the band's days (six whole
// days and today up to now) synchronised through the controller and the
// standard pipeline: stored, analysed, exported to the health store and sent
// to the cloud. Every day is the same simulated day (weekDay()).
class SignedInWorld : public BandLogicWorld {
 protected:
  static constexpr int kDays = 7;
  // Steps of one whole simulated day: three walks and a run.
  static constexpr int64_t kStepsOfADay = 30 * 105 + 30 * 165 + 30 * 100;

  void SetUp() override;
  void TearDown() override;

  // One day of 3-byte minutes: asleep until 07:00 (light and deep phases),
  // then awake with a walk at 08:00, a run at 12:00 and a walk at 18:00.
  static base::Bytes weekDay();
  // The first day of the week (local midnight); the last is today.
  base::Date firstDay() const { return firstDay_; }
  // The stored days, oldest first.
  std::vector<KVBandDataModel> storedDays() const;

  std::shared_ptr<devcloud::BandDataService> bandData_;
  std::shared_ptr<platform::health::InMemoryHealthStore> health_;

 private:
  base::Date firstDay_;
};

}  // namespace tarlin::test
