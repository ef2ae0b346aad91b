#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "banddata/KVBandDataModel.h"
#include "base/Date.h"
#include "devworld/DataWorld.h"
#include "devworld/Steps.h"

namespace tarlin::test {

// The world a screen opens on, as a test fixture: the development world on
// the test's virtual clock (the demo user signed in with a complete profile,
// the simulated band bound and its week synchronised through the controller
// and the standard pipeline, the scale bound with its weighings, a recorded
// run, recorded once in the process), in a home folder of its own that goes
// with the test.
class SignedInWorld : public ::testing::Test {
 protected:
  static constexpr int kDays = devworld::kWeekDays;

  void SetUp() override;
  void TearDown() override;

  devworld::DataWorld& world() const { return *world_; }
  // The first day of the week (local midnight); the last is today.
  base::Date firstDay() const { return world_->firstDay(); }
  // The stored days, oldest first.
  std::vector<KVBandDataModel> storedDays() const;

 private:
  std::unique_ptr<devworld::DataWorld> world_;
};

}  // namespace tarlin::test
