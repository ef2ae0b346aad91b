/*
 * Measures time spans and turns spans and recorded points into JSON and back, with a text form for
 * values and descriptions. Each archive carries its class name, and unarchive checks that name
 * before it reads a field. After that, reading is lenient: a missing or mistyped field falls back
 * to none or 0, so one bad field does not cost the whole point.
 */
#include "stats/RvAPointLocalModel.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Clock.h"

namespace {

double nowSeconds() { return platform::Clock::current().now().secondsSince1970; }

std::optional<std::string> textAt(const base::json& values, const char* key) {
  auto found = values.find(key);
  if (found == values.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

int32_t intAt(const base::json& values, const char* key) {
  auto found = values.find(key);
  // A fraction such as 2.5 is not an integer and reads as 0. So does 3000000000, which is above
  // INT32_MAX and would change its value in the cast.
  if (found == values.end() || !found->is_number_integer()) return 0;
  const int64_t value = found->get<int64_t>();
  return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

double doubleAt(const base::json& values, const char* key) {
  auto found = values.find(key);
  // Integers count as numbers too, so a time stored as 5 reads as 5.0.
  return found == values.end() || !found->is_number() ? 0 : found->get<double>();
}

// Takes JSON of every kind, so unarchive may be handed a number or a list and answers none.
bool isArchiveOf(const base::json& values, const char* className) {
  if (!values.is_object()) return false;
  auto found = values.find("class");
  return found != values.end() && found->is_string() && *found == className;
}

}  // namespace

double RvATimeModel::start() { return nStart = nowSeconds(); }
double RvATimeModel::end() { return nEnd = nowSeconds(); }

double RvATimeModel::getTimeInterval() const {
  // 0 means unset, so a span still open gives -1. Start 100 with end 130 gives 30, with end 100
  // gives 0, and with end 90 gives -1, as can happen when the clock is set back.
  if (nStart == 0 || nEnd == 0 || nEnd < nStart) return -1;
  return nEnd - nStart;
}

std::string RvATimeModel::description() const { return base::stringWithFormat("start:%f end:%f", nStart, nEnd); }

// A braced list of pairs that each begin with a text becomes a JSON object, not an array.
base::json RvATimeModel::archive() const { return {{"class", kClassName}, {kStartKey, nStart}, {kEndKey, nEnd}}; }

std::optional<RvATimeModel> RvATimeModel::unarchive(const base::json& values) {
  if (!isArchiveOf(values, kClassName)) return std::nullopt;
  RvATimeModel span;
  span.nStart = doubleAt(values, kStartKey);
  span.nEnd = doubleAt(values, kEndKey);
  return span;
}

base::json RvAPointLocalModel::archive() const {
  base::json values{{"class", kClassName},
                    {kPointTypeKey, nPointType},
                    {kUploadTypeKey, nUploadType},
                    {kSendFlagKey, nSendFlag},
                    {kTimeKey, nTime}};
  // A missing text is left out rather than written as empty, so that unarchive can tell the two
  // apart.
  if (strKey) values[kKeyKey] = *strKey;
  if (strCategory) values[kCategoryKey] = *strCategory;
  // The variant holds one alternative, so at most one of these four lines writes; an empty value
  // leaves no entry and reads back as empty.
  if (const auto* text = std::get_if<std::string>(&objValue)) values[kValueKey] = *text;
  if (const auto* integer = std::get_if<int64_t>(&objValue)) values[kValueKey] = *integer;
  if (const auto* number = std::get_if<double>(&objValue)) values[kValueKey] = *number;
  if (const auto* span = std::get_if<RvATimeModel>(&objValue)) values[kValueKey] = span->archive();
  if (dicParam && dicParam->is_object() && !dicParam->empty()) values[kParamKey] = *dicParam;
  return values;
}

std::optional<RvAPointLocalModel> RvAPointLocalModel::unarchive(const base::json& values) {
  if (!isArchiveOf(values, kClassName)) return std::nullopt;
  RvAPointLocalModel point;
  point.nPointType = intAt(values, kPointTypeKey);
  point.nUploadType = intAt(values, kUploadTypeKey);
  point.nSendFlag = intAt(values, kSendFlagKey);
  point.strKey = textAt(values, kKeyKey);
  point.strCategory = textAt(values, kCategoryKey);
  point.nTime = doubleAt(values, kTimeKey);
  // The JSON kind alone decides which alternative comes back: 5 returns as int64_t, 5.5 as double,
  // and an object only if it is an archived span.
  if (auto value = values.find(kValueKey); value != values.end()) {
    if (value->is_string()) {
      point.objValue = value->get<std::string>();
    } else if (value->is_number_integer() && !(value->is_number_unsigned() && *value > INT64_MAX)) {
      // Only integers that fit arrive here. 9223372036854775808 is one above INT64_MAX and goes on
      // to the double branch.
      point.objValue = value->get<int64_t>();
    } else if (value->is_number()) {
      point.objValue = value->get<double>();
    } else if (std::optional<RvATimeModel> span = RvATimeModel::unarchive(*value)) {
      point.objValue = *span;
    }
  }
  if (auto param = values.find(kParamKey); param != values.end() && param->is_object() && !param->empty()) {
    point.dicParam = *param;
  }
  return point;
}

// Uploads send this text as an item's value and tell pages apart by it, so a change of format also
// changes what the service receives.
std::string RvAPointLocalModel::valueText(const RvAPointValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<int64_t>(&value)) return std::to_string(*integer);
  if (const auto* number = std::get_if<double>(&value)) return base::stringWithFormat("%@", *number);
  if (const auto* span = std::get_if<RvATimeModel>(&value)) return span->description();
  return "(null)";
}

std::string RvAPointLocalModel::description() const {
  return base::stringWithFormat("category:%@ key:%@, value:%@ (type:%d upload:%d time:%f)-(flag:%d) param:%@",
                                strCategory.value_or("(null)"), strKey.value_or("(null)"), valueText(objValue),
                                nPointType, nUploadType, nTime, nSendFlag,
                                dicParam ? base::stringWithFormat("%@", *dicParam) : std::string("(null)"));
}
