#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "foundation/KVUnitTypes.h"
#include "support/ui/ScreenWorld.h"

class KVAlertView;
namespace devcloud {
class DevCloud;
}

namespace weighttest {

// One stored weighing, in kilograms and percentages.
struct Weighing {
  double kg = 70;
  double fat = 20;
  double bmi = 22;
  double muscle = 38;
  double bone = 3;
  double water = 55;
  int64_t visceral = 8;
};

// The development world signed in (fixed text metrics, string keys answering
// themselves), with helpers that store members and their weighings in the
// demo user's tables and set the user's weight unit (kilograms again after
// the test).
class WeightWorld : public ::testing::Test {
 protected:
  WeightWorld();
  // Without the band's week, the scale's bind, its weighings and the run:
  // the demo user signed in with a complete profile on the loopback cloud.
  struct SignedInOnly {};
  explicit WeightWorld(SignedInOnly);
  ~WeightWorld() override;

  // A member (gender 1 is a man), stored locally, created now unless a
  // creation time is given.
  static void storeMember(const std::string& memberId, const std::string& nickname, int64_t gender = 1,
                          double weightGoal = 65, const std::string& birthday = "1990-05",
                          std::optional<double> createTime = std::nullopt);
  // A member added through the cloud's members route (so the cloud knows it),
  // stored locally as the service stores it; its member id.
  std::string addMemberThroughCloud(const std::string& nickname);
  // The cloud's weight-record path of a member.
  static std::string weightRecordsPath(const std::string& memberId);
  // Weighings oldest first, one a day up to `newest`, a second apart per
  // member so no two members share a record time.
  static std::vector<base::Date> storeWeighings(const std::string& memberId, const std::vector<Weighing>& weighings,
                                                double newest, const std::string& adviceId = "");
  // An advice row of the current language for the records that name its id.
  static void storeAdvice(const std::string& adviceId, const std::string& title, const std::string& content);
  static void useUnit(KVWeightUnit unit);
  static std::vector<std::string> events();
  // The application's alert shown last (in its own window); null when none shows.
  static std::shared_ptr<KVAlertView> shownAlert();
  // Taps the shown alert's button (0 cancel, 1 the other) and lets it fade;
  // false when none shows.
  bool answerShownAlert(long index);
  // Closes every alert still shown: their windows outlive the test's world.
  void closeAlerts();
  // The weighings' time base: midday two days before the test clock's now.
  static double newestTime();

  devcloud::DevCloud& cloud() const;

  tarlin::test::ScreenWorld world;
};

}  // namespace weighttest
