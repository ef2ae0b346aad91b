#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scale/KVBodyfatSuggestion.h"

namespace scale {

// The figures of a new weight record that the advice is chosen for.
struct BodyfatRecordFigures {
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
  // The record's pattern, matched against the single-measurement list: an advice picked
  // at random among the matching ones not yet given in this round, or nothing.
  static std::optional<KVBodyfatSuggestion> getSuggestionIdAndVersion(const scale::BodyfatRecordFigures& record,
                                                                      const scale::MemberProfile& member);
  // The pattern number as decimal text: the band codes of water (bits 40-47), bone
  // (32-39), visceral fat (24-31), muscle (16-23), body fat (8-15) and BMI (0-7), for the
  // member's gender and the calendar age (current year minus birth year plus one).
  static std::string bodyfatNeedMatchValue(const scale::BodyfatRecordFigures& record,
                                           const scale::MemberProfile& member);
};
