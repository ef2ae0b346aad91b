#include "support/world/SignedInWorld.h"

#include "platform/Dispatch.h"

namespace tarlin::test {

void SignedInWorld::SetUp() {
  auto started = devworld::DataWorld::start({});
  ASSERT_TRUE(started.ok()) << started.error().toString();
  world_ = std::move(started.value());
}

void SignedInWorld::TearDown() {
  platform::runUntilIdle();
  world_.reset();
}

std::vector<KVBandDataModel> SignedInWorld::storedDays() const {
  auto days = KVBandDataModel::allModels();
  EXPECT_TRUE(days.ok());
  return days.ok() ? days.value() : std::vector<KVBandDataModel>{};
}

}  // namespace tarlin::test
