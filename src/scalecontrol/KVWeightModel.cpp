/*
 * Builds a snapshot of one member's weight data for display. initWithMemberId() loads the member
 * and the records, takes the current figures from the last record, works out the differences to
 * the previous weighing and to the goal, and then extracts one series per figure. The code relies
 * on the records being ordered oldest first: back() is the latest, and the series run in reverse.
 * The model does not follow later changes to the tables.
 */
#include "scalecontrol/KVWeightModel.h"

#include <cstdlib>

#include "foundation/KVUserInfo.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/KVWeightUnitHelper.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"

namespace {

// Used by memberWeightGoal() only; weightGoalOfMember() falls back to the user's own weight
// instead.
constexpr double kDefaultGoalKg = 50;

// One figure of every record, latest first.
template <typename V, typename Get>
std::vector<V> series(const std::vector<KVBodyfat>& records, Get get) {
  // Walks the records backwards: weights stored as 60, 61, 62 come out as 62, 61, 60.
  std::vector<V> out;
  out.reserve(records.size());
  for (auto it = records.rbegin(); it != records.rend(); ++it) out.push_back(get(*it));
  return out;
}

int64_t calendarAge(const std::string& birthday) {
  const scale::Environment& env = scale::environment();
  // Reading stops at the first non-digit, so "1990-05-01" gives 1990. The birth year itself counts
  // as one: in 2024 the result is 35, whatever the month and day.
  const int64_t birthYear = std::strtoll(birthday.c_str(), nullptr, 10);
  return env.toLocal(env.now()).year - birthYear + 1;
}

}  // namespace

KVWeightModel KVWeightModel::initWithMemberId(const std::string& memberId) {
  KVWeightModel model;
  model.member = KVFamilyMemberHandler::familyMemberWithMemberId(memberId);
  model.bodyFatArrary = KVBodyfatHandler::bodyfatsWithMemberID(memberId);
  // With no records, the current figures, the suggestion and the two comparisons keep the model's
  // initial values.
  if (!model.bodyFatArrary.empty()) {
    const KVBodyfat& latest = model.bodyFatArrary.back();
    model.BMIValue = latest.bmiValue();
    model.BFRValue = latest.bodyfatPercentage();
    model.muscleRateValue = latest.musclePercentage();
    model.boneMassValue = latest.boneValue();
    model.waterContentValue = latest.waterPercentage();
    model.visceralFatValue = latest.visceralValue();
    // The displayed weight goes through the unit helper, while the comparisons and the weight
    // series below use the record's weight directly.
    model.weight = KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(latest.weight());
    model.suggestionModel = KVDayDetailSuggestPercentDispose::getBodyfatSuggestionIdVersion(
        latest.suggestionId().value_or(""), latest.suggestionV().value_or(""));
  }
  // A default member stands in for an unknown id so that the name, gender and birthday can be
  // read; model.member itself stays empty.
  const KVFamilyMember person = model.member.value_or(KVFamilyMember());
  model.memberName = person.nickname();
  model.memberGender = person.gender();
  // Must come before the comparisons, because compareWeightGoalWithCurrentWeight() reads
  // weightGoal.
  model.weightGoal = weightGoalOfMember(model.member);
  model.memberAge = calendarAge(person.birthday());
  if (!model.bodyFatArrary.empty()) {
    const double latestKg = model.bodyFatArrary.back().weight();
    model.weightCompareLastTime = model.compareLastWeightWithCurrentWeight(latestKg);
    model.weightCompareGoal = model.compareWeightGoalWithCurrentWeight(latestKg);
  }
  model.allWeightRecords = model.allWeight();
  model.allBMIRecords = model.allBMI();
  model.allBFRRecords = model.allBFR();
  model.allMuscleRateRecords = model.allMuscle();
  model.allBoneRateRecords = model.allBone();
  model.allWaterRateRecords = model.allWater();
  model.allVisceralRateRecords = model.allVisceral();
  model.allCreateTime = model.allCreateTimeSeries();
  return model;
}

std::optional<KVBodyfat> KVWeightModel::latestWeighingOfMember(const std::string& memberId) {
  std::vector<KVBodyfat> records = KVBodyfatHandler::bodyfatsWithMemberID(memberId);
  // Only the latest record is considered: if its BMI is not positive, the result is empty, even
  // when an older record has one. Written as a negated comparison, the test rejects NaN too.
  if (records.empty() || !(records.back().bmiValue() > 0)) return std::nullopt;
  return records.back();
}

double KVWeightModel::weightGoalOfMember(const std::optional<KVFamilyMember>& member) {
  // A goal of zero or less counts as not set.
  if (member && member->weightGoal() > 0) return member->weightGoal();
  return KVUserInfo::defaultUserInfo()->getUserWeight();
}

double KVWeightModel::compareLastWeightWithCurrentWeight(double kg) const {
  // The size is unsigned, so without this check the index size() - 2 would wrap around for fewer
  // than two records.
  if (bodyFatArrary.size() < 2) return 0;
  // Expects the latest weight as kg and subtracts the record before it: with 61 and 62.5 stored,
  // 62.5 gives 1.5, a gain.
  return kg - bodyFatArrary[bodyFatArrary.size() - 2].weight();
}

double KVWeightModel::compareWeightGoalWithCurrentWeight(double kg) const {
  // A single record gives 0 here as well, whatever the goal. From two records on, 60 against a
  // goal of 55 gives 5, and a negative result means below the goal.
  if (bodyFatArrary.size() < 2) return 0;
  return kg - weightGoal;
}

double KVWeightModel::memberWeightGoal() const {
  const double stored = member ? member->weightGoal() : 0;
  // A missing member and an unset goal are treated alike: both pass 50 kg to the unit helper.
  return KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(stored > 0 ? stored : kDefaultGoalKg);
}

// This and the series below walk the same records in the same order, so one index means the same
// weighing in each. Filtering records in just one of them would break that match.
std::vector<base::Date> KVWeightModel::allCreateTimeSeries() const {
  return series<base::Date>(bodyFatArrary, [](const KVBodyfat& r) { return r.time(); });
}
std::vector<double> KVWeightModel::allWeight() const {
  return series<double>(bodyFatArrary, [](const KVBodyfat& r) { return r.weight(); });
}
std::vector<double> KVWeightModel::allBMI() const {
  return series<double>(bodyFatArrary, [](const KVBodyfat& r) { return r.bmiValue(); });
}
std::vector<double> KVWeightModel::allBFR() const {
  return series<double>(bodyFatArrary, [](const KVBodyfat& r) { return r.bodyfatPercentage(); });
}
std::vector<double> KVWeightModel::allMuscle() const {
  return series<double>(bodyFatArrary, [](const KVBodyfat& r) { return r.musclePercentage(); });
}
std::vector<double> KVWeightModel::allBone() const {
  return series<double>(bodyFatArrary, [](const KVBodyfat& r) { return r.boneValue(); });
}
std::vector<double> KVWeightModel::allWater() const {
  return series<double>(bodyFatArrary, [](const KVBodyfat& r) { return r.waterPercentage(); });
}
std::vector<int64_t> KVWeightModel::allVisceral() const {
  return series<int64_t>(bodyFatArrary, [](const KVBodyfat& r) { return r.visceralValue(); });
}
