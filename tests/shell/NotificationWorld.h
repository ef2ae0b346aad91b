#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"
#include "platform/notifications/LocalNotifications.h"
#include "support/world/SignedInWorld.h"

namespace tarlin::test {

// The signed-in week with a local notification centre of the test's own, on
// the test's clock: 2026-03-02 (a Monday) in Shanghai, the band synchronised
// up to 08:00 after a night that ended at 07:00 (sleepStop 420).
class NotificationWorld : public SignedInWorld {
 protected:
  void SetUp() override;

  // Today at that local time.
  static base::Date todayAt(int hour, int minute);
  static void setNow(base::Date date);
  static std::string today();
  static std::string userId();

  // The user information the register writes, with what the case changes.
  static base::json userInfo(int64_t type, std::optional<std::string> user, const std::string& day);
  // Puts a notification in the centre as an earlier run would have.
  void scheduleRaw(const base::json& info);
  // The kinds listed now, in order.
  std::vector<int64_t> listedKinds() const;

  // The band counts a walk from 08:00 to `until` (local today) at 112 steps a
  // minute; the clock moves to `until` and the band is synchronised. False
  // when the synchronisation fails.
  [[nodiscard]] bool walkUntilAndSynchronise(base::Date until);
  // Sends a band state as the controller does.
  static void bandState(int64_t state);

  std::shared_ptr<platform::notifications::SimulatedLocalNotificationCenter> center_;
};

}  // namespace tarlin::test
