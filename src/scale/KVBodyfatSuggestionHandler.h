#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"

#include "scale/KVBodyfatSuggestion.h"

namespace scale {

// The figures of a new weight record that the advice is chosen for.
struct BodyfatRecordFigures {
  base::Date time;
  double weight = 0;  // kilograms
  double bmiValue = 0;
  int64_t visceralValue = 0;
  double boneValue = 0;
  double bodyfatPercentage = 0;
  double waterPercentage = 0;
  double musclePercentage = 0;
};

// What the advice needs of the record's family member.
struct MemberProfile {
  int64_t gender = 0;
  std::string birthday;  // "yyyy-MM"
};

}  // namespace scale

// Chooses the body-fat advice of a new weight record.
class KVBodyfatSuggestionHandler {
 public:
  // The multi-measurement rule over the member's stored records first; then the record's
  // pattern, matched against the single-measurement list: an advice picked at random among
  // the matching ones not yet given in this round, or nothing.
  static std::optional<KVBodyfatSuggestion> getSuggestionIdAndVersion(
      const scale::BodyfatRecordFigures& record, const scale::MemberProfile& member,
      const std::vector<scale::BodyfatRecordFigures>& memberRecords = {});

  // The rule is the first single-measurement row: its value reads as the integer 0, is at
  // least 4 characters long and its second character gives a number of days d. The earlier
  // record is the latest of the member's records within 3600 s of the latest record's time
  // less d days. The value's ";"-parts from the second on are "a,b,c,flag,delta" and compare
  // muscle %, body fat % and weight of the new and the earlier record; the rule holds when
  // exactly four parts match, and its value is then the pattern of the multi-measurement
  // list. Parts from the fourth on name no figure, so as the rows are laid out no advice
  // comes from this rule.
  static std::optional<KVBodyfatSuggestion> matchMultiplebodyfatSuggestion(
      const scale::BodyfatRecordFigures& record, const std::vector<scale::BodyfatRecordFigures>& memberRecords);
  static std::optional<scale::BodyfatRecordFigures> recordNeedMatchBodyfatWithRecordArrayMatchDay(
      const std::vector<scale::BodyfatRecordFigures>& records, int64_t matchDay);
  // Part `matchIndex` (1 muscle %, 2 body fat %, 3 weight) of the rule: flag bit 1 new equals
  // earlier; bit 4 new - earlier equals -delta; bit 2 new - earlier equals delta.
  static bool matchBitValueMatchIndexNewBodyfatNeedMatchFat(const std::string& part, size_t matchIndex,
                                                            const scale::BodyfatRecordFigures& newBodyfat,
                                                            const scale::BodyfatRecordFigures& needMatchFat);
  static bool matchLastDataWithValueNewBodyfatNeedMatchFat(const std::string& value,
                                                           const scale::BodyfatRecordFigures& newBodyfat,
                                                           const scale::BodyfatRecordFigures& needMatchFat);
  // The pattern number as decimal text: the band codes of water (bits 40-47), bone
  // (32-39), visceral fat (24-31), muscle (16-23), body fat (8-15) and BMI (0-7), for the
  // member's gender and the calendar age (current year minus birth year plus one).
  static std::string bodyfatNeedMatchValue(const scale::BodyfatRecordFigures& record,
                                           const scale::MemberProfile& member);
};
