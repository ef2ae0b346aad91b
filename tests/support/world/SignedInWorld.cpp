/*
 * Starts a new development world before a test and drops it afterwards.
 */
#include "support/world/SignedInWorld.h"

#include <utility>

#include "platform/Dispatch.h"

namespace tarlin::test {

void SignedInWorld::SetUp() {
  devworld::WorldOptions options;
  options.runRecordedOnce = true;
  auto started = devworld::DataWorld::start(std::move(options));
  // A failed start leaves SetUp here, before value() is read; world_ stays null.
  ASSERT_TRUE(started.ok()) << started.error().toString();
  world_ = std::move(started.value());
}

void SignedInWorld::TearDown() {
  // Queued work runs while the world still exists.
  platform::runUntilIdle();
  world_.reset();
}

std::vector<KVBandDataModel> SignedInWorld::storedDays() const {
  auto days = KVBandDataModel::allModels();
  EXPECT_TRUE(days.ok());
  return days.ok() ? days.value() : std::vector<KVBandDataModel>{};
}

}  // namespace tarlin::test
