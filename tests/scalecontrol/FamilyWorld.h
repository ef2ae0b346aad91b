#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Date.h"
#include "base/Json.h"
#include "foundation/KVUnitTypes.h"
#include "scale/KVBodyfatSuggestion.h"
#include "support/MakersCloudFixture.h"

namespace scalecontroltest {

// A user signed in at the loopback cloud with a database of their own, the
// advice lists reading the local advice table, and a scale world with a
// chosen weight unit and language 2. Restores the scale's defaults after.
class FamilyWorld : public cloudtest::MakersCloudTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A stored member dictionary as the family form would send it.
  static base::json memberDictionary(const std::string& memberId, const std::string& nickname,
                                     double createTime = 1000);
  // An advice row of the current language for the pattern `value`.
  static KVBodyfatSuggestion adviceRow(const std::string& value, const std::string& id, const std::string& version);

  KVWeightUnit weightUnit = KVWeightUnit::kilogram;
  devcloud::IdLogin login_;
};

}  // namespace scalecontroltest
