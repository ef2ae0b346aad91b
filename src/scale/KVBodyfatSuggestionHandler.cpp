/*
 * Turns a weight record into the pattern text that the advice lists are searched with.
 * getSuggestionIdAndVersion first tries the comparison with an earlier record of the member;
 * whenever that yields nothing, it packs the record's own figures into one number and searches the
 * single-measurement list with it. The class keeps no state of its own: the rule row and the
 * advice come from KVDayDetailSuggestPercentDispose, which also marks the returned row as given,
 * so asking twice for the same record can give different advice.
 */
#include "scale/KVBodyfatSuggestionHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/KVScaleIndexStandard.h"
#include "scale/ScaleEnvironment.h"
#include "scale/detail/TextParts.h"

std::optional<KVBodyfatSuggestion> KVBodyfatSuggestionHandler::getSuggestionIdAndVersion(
    const scale::BodyfatRecordFigures& record, const scale::MemberProfile& member,
    const std::vector<scale::BodyfatRecordFigures>& memberRecords) {
  if (auto advice = matchMultiplebodyfatSuggestion(record, memberRecords)) return advice;
  return KVDayDetailSuggestPercentDispose::getBodyfatSuggestWithTypeStringMultipleMeasurement(
      bodyfatNeedMatchValue(record, member), false);
}

std::optional<KVBodyfatSuggestion> KVBodyfatSuggestionHandler::matchMultiplebodyfatSuggestion(
    const scale::BodyfatRecordFigures& record, const std::vector<scale::BodyfatRecordFigures>& memberRecords) {
  std::optional<KVBodyfatSuggestion> rule = KVDayDetailSuggestPercentDispose::getNeedMatchMultipeBodyfatSuggestion();
  // The whole value must read as 0 while its second character is a digit: "d7;..." reads as 0 and
  // gives 7 days, whereas "07;..." reads as 7 and is turned down here. The length test also keeps
  // the access to the second character in range.
  if (!rule || std::strtoll(rule->value.c_str(), nullptr, 10) != 0 || rule->value.size() < 4) return std::nullopt;
  const char days = rule->value[1];
  if (days < '0' || days > '9') return std::nullopt;
  auto earlier = recordNeedMatchBodyfatWithRecordArrayMatchDay(memberRecords, days - '0');
  if (!earlier || !matchLastDataWithValueNewBodyfatNeedMatchFat(rule->value, record, *earlier)) return std::nullopt;
  return KVDayDetailSuggestPercentDispose::getBodyfatSuggestWithTypeStringMultipleMeasurement(rule->value, true);
}

std::optional<scale::BodyfatRecordFigures> KVBodyfatSuggestionHandler::recordNeedMatchBodyfatWithRecordArrayMatchDay(
    const std::vector<scale::BodyfatRecordFigures>& records, int64_t matchDay) {
  if (records.empty()) return std::nullopt;
  double latest = records.front().time.secondsSince1970;
  for (const auto& r : records) latest = std::max(latest, r.time.secondsSince1970);
  // The days are counted back from the latest stored record, not from the new one or the clock.
  // With a latest time of 1000000 and 7 days the target is 395200, and times from 391600 to 398800
  // are accepted, both ends included.
  const double target = latest - 86400.0 * static_cast<double>(matchDay);
  std::optional<scale::BodyfatRecordFigures> found;
  for (const auto& r : records) {
    if (std::fabs(r.time.secondsSince1970 - target) > 3600) continue;
    // The records may come in any order; of two with the same time the one met first stays.
    if (!found || r.time.secondsSince1970 > found->time.secondsSince1970) found = r;
  }
  return found;
}

bool KVBodyfatSuggestionHandler::matchBitValueMatchIndexNewBodyfatNeedMatchFat(
    const std::string& part, size_t matchIndex, const scale::BodyfatRecordFigures& newBodyfat,
    const scale::BodyfatRecordFigures& needMatchFat) {
  const std::vector<std::string> numbers = scale::detail::splitText(part, ',');
  if (numbers.size() != 5) return false;
  const int64_t flag = std::strtoll(numbers[3].c_str(), nullptr, 10);
  const double delta = std::strtod(numbers[4].c_str(), nullptr);
  double now = 0, before = 0;
  switch (matchIndex) {
    case 1:
      now = newBodyfat.musclePercentage, before = needMatchFat.musclePercentage;
      break;
    case 2:
      now = newBodyfat.bodyfatPercentage, before = needMatchFat.bodyfatPercentage;
      break;
    case 3:
      now = newBodyfat.weight, before = needMatchFat.weight;
      break;
    default:
      return false;
  }
  // The flag bits are alternatives, so one hit is enough: flag 5 with delta 2 accepts an unchanged
  // figure or one that fell by exactly 2. The first three numbers of the part are not looked at
  // here.
  if ((flag & 1) && now == before) return true;
  if ((flag & 4) && now - before == -delta) return true;
  if ((flag & 2) && now - before == delta) return true;
  return false;
}

bool KVBodyfatSuggestionHandler::matchLastDataWithValueNewBodyfatNeedMatchFat(
    const std::string& value, const scale::BodyfatRecordFigures& newBodyfat,
    const scale::BodyfatRecordFigures& needMatchFat) {
  const std::vector<std::string> parts = scale::detail::splitText(value, ';');
  if (parts.size() < 5) return false;
  int matched = 0;
  for (size_t i = 1; i < parts.size(); ++i) {
    matched += matchBitValueMatchIndexNewBodyfatNeedMatchFat(parts[i], i, newBodyfat, needMatchFat);
  }
  return matched == 4;
}

std::string KVBodyfatSuggestionHandler::bodyfatNeedMatchValue(const scale::BodyfatRecordFigures& record,
                                                              const scale::MemberProfile& member) {
  const auto& env = scale::environment();
  const int64_t birthYear = std::strtoll(member.birthday.c_str(), nullptr, 10);
  // Only the year in front of the "-" is read, so the month has no influence: "1990-05" gives 35
  // throughout 2024.
  const int64_t age = env.toLocal(env.now()).year - birthYear + 1;
  auto code = [&](int64_t itemType, double number) {
    // Cutting the code to one byte keeps it from spilling into the neighbouring figure, and the
    // unsigned 64-bit type makes the shifts by up to 40 bits valid.
    return static_cast<uint64_t>(KVScaleIndexStandard::getMatchValueWithGenderAgeWeightItemTypeNumber(
               member.gender, age, record.weight, itemType, number)) &
           0xFF;
  };
  // Code 1 for water and 2 for BMI with zeros between give 1099511627778. At most 48 bits are
  // used, so the text reads back exactly as a signed 64-bit integer when the lists are compared.
  uint64_t pattern =
      code(BodyIndexItemTypeWater, record.waterPercentage) << 40 | code(BodyIndexItemTypeBone, record.boneValue) << 32 |
      code(BodyIndexItemTypeVisceral, static_cast<double>(record.visceralValue)) << 24 |
      code(BodyIndexItemTypeMuscle, record.musclePercentage) << 16 |
      code(BodyIndexItemTypeBodyfat, record.bodyfatPercentage) << 8 | code(BodyIndexItemTypeBMI, record.bmiValue);
  return std::to_string(pattern);
}
