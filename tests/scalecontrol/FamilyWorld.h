#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Error.h"
#include "base/Json.h"
#include "devcloud/FamilyService.h"
#include "foundation/KVUnitTypes.h"
#include "scale/KVBodyfatSuggestion.h"
#include "support/MakersCloudFixture.h"

namespace scalecontroltest {

// What a completion was called with, and how often.
struct Outcome {
  int calls = 0;
  base::json reply;
  std::optional<base::Error> error;
  bool onMainThread = false;
  // A hook run inside the completion, to see the tables as the caller does.
  std::function<void()> inside;
};

// A user signed in at the loopback cloud with a database of their own, the
// advice lists reading the local advice table, and a scale world with a
// chosen weight unit and language 2. Restores the scale's defaults after.
class FamilyWorld : public tarlin::test::MakersCloudTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A stored member dictionary as the family form would send it.
  static base::json memberDictionary(const std::string& memberId, const std::string& nickname,
                                     double createTime = 1000);
  // An advice row of the current language for the pattern `value`.
  static KVBodyfatSuggestion adviceRow(const std::string& value, const std::string& id, const std::string& version);

  // A completion that records into `outcome`.
  static std::function<void(const base::json&, const std::optional<base::Error>&)> record(
      const std::shared_ptr<Outcome>& outcome);
  // Pumps until the completion ran (and a little longer, to catch a second call).
  static bool finished(const std::shared_ptr<Outcome>& outcome);
  // The requests whose path is `path`.
  std::vector<devcloud::Request> requestsTo(const std::string& path) const;
  // "/users/<the signed-in user>/" followed by `rest`.
  std::string userPath(const std::string& rest) const;

  bool signInAtSetUp_ = true;
  KVWeightUnit weightUnit = KVWeightUnit::kilogram;
  devcloud::IdLogin login_;
  std::shared_ptr<devcloud::FamilyService> family_;
};

}  // namespace scalecontroltest
