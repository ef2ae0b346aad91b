#include "scale/KVBodyfatSuggestionHandler.h"

#include <cstdlib>

#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/KVScaleIndexStandard.h"
#include "scale/ScaleEnvironment.h"

std::optional<KVBodyfatSuggestion> KVBodyfatSuggestionHandler::getSuggestionIdAndVersion(
    const scale::BodyfatRecordFigures& record, const scale::MemberProfile& member) {
  // The multi-measurement rule is not built: as the rows are laid out it never yields an
  // advice, so the single-measurement pattern decides.
  return KVDayDetailSuggestPercentDispose::getBodyfatSuggestWithTypeStringMultipleMeasurement(
      bodyfatNeedMatchValue(record, member), false);
}

std::string KVBodyfatSuggestionHandler::bodyfatNeedMatchValue(const scale::BodyfatRecordFigures& record,
                                                              const scale::MemberProfile& member) {
  const auto& env = scale::environment();
  const int64_t birthYear = std::strtoll(member.birthday.c_str(), nullptr, 10);
  const int64_t age = env.toLocal(env.now()).year - birthYear + 1;
  auto code = [&](int64_t itemType, double number) {
    return static_cast<uint64_t>(KVScaleIndexStandard::getMatchValueWithGenderAgeWeightItemTypeNumber(
               member.gender, age, record.weight, itemType, number)) &
           0xFF;
  };
  uint64_t pattern = code(BodyIndexItemTypeWater, record.waterPercentage) << 40 |
                     code(BodyIndexItemTypeBone, record.boneValue) << 32 |
                     code(BodyIndexItemTypeVisceral, static_cast<double>(record.visceralValue)) << 24 |
                     code(BodyIndexItemTypeMuscle, record.musclePercentage) << 16 |
                     code(BodyIndexItemTypeBodyfat, record.bodyfatPercentage) << 8 |
                     code(BodyIndexItemTypeBMI, record.bmiValue);
  return std::to_string(pattern);
}
