#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "scale/KVBodyfatSuggestion.h"
#include "scalecontrol/KVBodyfat.h"
#include "scalecontrol/KVFamilyMember.h"

// What the weight screens show of one family member, built once from the
// stored member and records and not updated afterwards. The latest record is
// the last in storage order; the series run latest first, aligned index by
// index. Only `weight` is in the user's unit; every other weight is in
// kilograms.
class KVWeightModel {
 public:
  static KVWeightModel initWithMemberId(const std::string& memberId);
  // The goal in kilograms the weight screens and the profile forms show for a
  // member: the stored goal, or for a member without one (0) the signed-in
  // user's weight, which the forms show in the target-weight row until a goal
  // is picked. A difference to a goal of 0 would be the weight itself.
  static double weightGoalOfMember(const std::optional<KVFamilyMember>& member);
  // The member's latest weighing as the weight screens show it (the last
  // record in storage order), when it has a BMI: the weight and BMI other
  // screens show for that person, so one person has one BMI at a time.
  static std::optional<KVBodyfat> latestWeighingOfMember(const std::string& memberId);

  // `kg` minus the weight of the record before the latest; 0 with fewer
  // than two records.
  double compareLastWeightWithCurrentWeight(double kg) const;
  // `kg` minus the member's goal; 0 with fewer than two records.
  double compareWeightGoalWithCurrentWeight(double kg) const;
  // The goal in the user's unit; 50 kg in that unit when none is stored.
  double memberWeightGoal() const;

  // The series, each built afresh from bodyFatArrary.
  std::vector<base::Date> allCreateTimeSeries() const;
  std::vector<double> allWeight() const;
  std::vector<double> allBMI() const;
  std::vector<double> allBFR() const;
  std::vector<double> allMuscle() const;
  std::vector<double> allBone() const;
  std::vector<double> allWater() const;
  std::vector<int64_t> allVisceral() const;

  std::optional<KVFamilyMember> member;  // nothing when the id is not stored
  std::vector<KVBodyfat> bodyFatArrary;
  std::string memberName;
  int64_t memberGender = 0;
  int64_t memberAge = 0;  // current calendar year minus birth year plus one
  double weight = 0;      // user's unit
  double weightCompareLastTime = 0;
  double weightCompareGoal = 0;
  double BMIValue = 0;
  double BFRValue = 0;
  double muscleRateValue = 0;
  double boneMassValue = 0;
  double waterContentValue = 0;
  int64_t visceralFatValue = 0;
  double weightGoal = 0;  // kilograms, weightGoalOfMember of the member
  std::optional<KVBodyfatSuggestion> suggestionModel;
  std::vector<double> allWeightRecords;
  std::vector<double> allBMIRecords;
  std::vector<double> allBFRRecords;
  std::vector<double> allMuscleRateRecords;
  std::vector<double> allBoneRateRecords;
  std::vector<double> allWaterRateRecords;
  std::vector<int64_t> allVisceralRateRecords;
  std::vector<base::Date> allCreateTime;
};
