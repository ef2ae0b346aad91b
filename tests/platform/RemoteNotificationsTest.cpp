/*
 * Checks the simulated remote notification service and the shared slot it can be installed in. A
 * test registers, drains the main queue with runUntilIdle, and then reads the recorded
 * registrations and the tokens its handler received. Registering only queues the delivery, so the
 * drain must come before the tokens are checked.
 */
#include "platform/notifications/RemoteNotifications.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Dispatch.h"

namespace {

using platform::RemoteNotifications;
using platform::SimulatedRemoteNotifications;
using Path = SimulatedRemoteNotifications::Path;

TEST(SimulatedRemoteNotificationsTest, RecordsBothPathsWithTheirTypesAndDeliversTheTokenOnTheMainQueue) {
  SimulatedRemoteNotifications service;
  service.setDeviceToken(base::Bytes{0xab, 0x01});
  std::vector<base::Bytes> delivered;
  service.setDeviceTokenHandler([&](const base::Bytes& token) {
    EXPECT_TRUE(platform::isMainThread());
    delivered.push_back(token);
  });

  service.registerUserNotificationSettings(RemoteNotifications::kTypeBadge | RemoteNotifications::kTypeAlert);
  service.registerForRemoteNotifications();
  service.registerForRemoteNotificationTypes(RemoteNotifications::kTypeSound);
  EXPECT_TRUE(delivered.empty()) << "the token comes later, from the main queue";
  platform::runUntilIdle();

  // Three calls make two entries: the settings and the plain registration after them share one,
  // with badge and alert combined to 5, and the call with types adds sound as 2. Both ways of
  // registering deliver the token, hence two copies.
  EXPECT_EQ(service.registrations(),
            (std::vector<SimulatedRemoteNotifications::Registration>{{Path::Settings, 5}, {Path::Types, 2}}));
  EXPECT_EQ(delivered, (std::vector<base::Bytes>{{0xab, 0x01}, {0xab, 0x01}}));
  EXPECT_TRUE(service.isRegistered());

  service.unregisterForRemoteNotifications();
  EXPECT_FALSE(service.isRegistered());
  EXPECT_EQ(service.unregistrationCount(), 1);
}

TEST(SimulatedRemoteNotificationsTest, WithoutAHandlerNothingIsDeliveredAndTheTokenIsStable) {
  SimulatedRemoteNotifications service;
  EXPECT_EQ(service.deviceToken().size(), 32u);
  EXPECT_EQ(service.deviceToken(), service.deviceToken());
  service.registerForRemoteNotifications();
  platform::runUntilIdle();
  EXPECT_EQ(service.registrations().size(), 1u);

  service.setSystemVersion("7.1");
  EXPECT_EQ(service.systemVersion(), "7.1");
}

TEST(SimulatedRemoteNotificationsTest, InstallReplacesTheSharedServiceAndNullRestoresAFreshOne) {
  auto mine = std::make_shared<SimulatedRemoteNotifications>();
  RemoteNotifications::install(mine);
  EXPECT_EQ(&RemoteNotifications::shared(), mine.get());
  RemoteNotifications::install(nullptr);
  // The test still holds its own service, so a new one cannot have the same address.
  EXPECT_NE(&RemoteNotifications::shared(), mine.get());
  EXPECT_NE(dynamic_cast<SimulatedRemoteNotifications*>(&RemoteNotifications::shared()), nullptr);
}

}  // namespace
