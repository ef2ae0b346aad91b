#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/Json.h"

// A span of time, seconds since 1970; 0 while unset.
class RvATimeModel {
 public:
  static constexpr const char* kClassName = "RvATimeModel";
  static constexpr const char* kStartKey = "START";
  static constexpr const char* kEndKey = "END";

  double nStart = 0;
  double nEnd = 0;

  // Set the field to the clock's now and answer it.
  double start();
  double end();
  // -1 unless both are set and the end is not before the start; else end - start.
  double getTimeInterval() const;
  // "start:%f end:%f".
  std::string description() const;

  base::json archive() const;
  // None unless `values` is an archived time span.
  static std::optional<RvATimeModel> unarchive(const base::json& values);

  bool operator==(const RvATimeModel&) const = default;
};

// What a point holds: nothing, a text, a number or a time span.
using RvAPointValue = std::variant<std::monostate, std::string, int64_t, double, RvATimeModel>;

// The kinds of points.
enum RvAPointType : int32_t {
  kRvAPointNumericProperty = 0,
  kRvAPointTextProperty = 1,
  kRvAPointCalculatedEvent = 2,
  kRvAPointCountedEvent = 3,
  kRvAPointDuration = 4,  // nothing records it; uploads leave it out
  kRvAPointPageView = 5,
  kRvAPointSession = 6,
  kRvAPointBaseFact = 7,
};

// One recorded property, event, page view, session or base fact, waiting in
// the point pool until an upload is accepted.
class RvAPointLocalModel {
 public:
  static constexpr const char* kClassName = "RvAPointLocalModel";
  static constexpr const char* kPointTypeKey = "POINT_TYPE";
  static constexpr const char* kUploadTypeKey = "UPLOAD_TYPE";
  static constexpr const char* kSendFlagKey = "SEND_FLAG";
  static constexpr const char* kKeyKey = "KEY";
  static constexpr const char* kCategoryKey = "CATEGORY";
  static constexpr const char* kValueKey = "VALUE";
  static constexpr const char* kParamKey = "PARAM";
  static constexpr const char* kTimeKey = "TIME";

  int32_t nPointType = 0;
  int32_t nUploadType = 0;  // 1: recording asked for a send at once
  int32_t nSendFlag = 0;    // 1 once handed to an upload
  std::optional<std::string> strKey;
  std::optional<std::string> strCategory;
  RvAPointValue objValue;
  std::optional<base::json> dicParam;  // a dictionary
  double nTime = 0;                    // the recording, seconds since 1970

  // The parameters only when they are a dictionary with an entry.
  base::json archive() const;
  // None unless `values` is an archived point; fields of the wrong kind read
  // as none or 0.
  static std::optional<RvAPointLocalModel> unarchive(const base::json& values);

  // The value as "%@" writes it: texts as they are, numbers as the shortest
  // text that reads back, a span as its description; "(null)" for nothing.
  static std::string valueText(const RvAPointValue& value);
  std::string description() const;

  bool operator==(const RvAPointLocalModel&) const = default;
};
