#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/Bytes.h"
#include "base/Json.h"
#include "ble/profile/ScaleReading.h"
#include "scale/ScaleWeightUnit.h"

// One weighing of the body scale, parsed from its 13-byte reading (ScaleReading).
//
// Parsing never fails: the flags say what happened (`isRestartData` for a short or empty
// payload, `isDirtyData` for an unbelievable history time, `isOverWeight`), and consumers
// filter on them.
class ScaleDataModel {
 public:
  static constexpr size_t kReadingLength = ScaleReading::kLength;
  static constexpr uint16_t kOverWeightRaw = ScaleReading::kOverWeightRaw;

  ScaleWeightUnit wUnit = ScaleWeightUnit::kilogram;  // unit of `weight`
  int64_t dbId = 0;                                   // row id when the reading comes from storage
  std::string rvId;                                   // account id of the owner
  int64_t ownerMemberId = 0;                          // family member, 0 until assigned
  std::string deviceId;
  double time = 0;   // seconds since 1970
  std::string date;  // local "yyyy-MM-dd"
  int64_t deviceType = 1;
  float weight = 0;     // in `wUnit`
  float impedance = 0;  // raw impedance field
  float kgWeight = 0;
  float fatRate = 0;
  float muscleRate = 0;
  float boneWeight = 0;
  float metabolism = 0;
  float visceralFat = 0;
  float bodyWaterRate = 0;
  bool isFromServer = false;
  uint8_t scaleDUnits = 0;
  int64_t mesure = 0;      // raw weight field as received
  bool isAdvData = false;  // advertisement or live notification: lenient time rules
  bool isBabyModeMidData = false;
  bool isBabyModeData = false;
  bool isManualData = false;
  bool isLeaveScale = false;
  bool isStableData = false;
  bool isKg = false;
  bool isJin = false;
  bool isRestartData = false;
  bool isOverWeight = false;
  bool isDirtyData = false;

  // A history record (strict time rules).
  static ScaleDataModel parseWeightData(const base::Bytes& data);
  // An advertisement's service data, a live notification or a bind-scan reading.
  static ScaleDataModel parseWeightAdvData(const base::Bytes& data);

  // Fills this model from a reading. A time before 2014 or more than an hour ahead of now
  // makes a history record dirty; an advertisement takes the current time instead.
  void parseData(const base::Bytes& data);
  void parseData(const uint8_t* data, size_t size);

  // `wUnit` from the flags: jin, else kilogram when flagged, else pound.
  void setWeightUnit();
  // `wUnit` from a scale display-unit byte: 16 jin, 1 pound, anything else kilogram.
  void setWeightUnitWith(uint8_t displayUnit);
  // `kgWeight` from `weight` and `wUnit`.
  void fillWeightToKG();
  std::string unitString() const;

  // Same time exactly and kilogram weights less than 0.01 apart. Kilograms, not `weight`:
  // two readings of one weighing in different units are the same reading.
  bool isEqual(const ScaleDataModel& other) const;
  std::string description() const;

  // {"dbId", "memberId", "weightKg", "timestamp"}; "memberId" is skipped when absent or null.
  static ScaleDataModel scaleDataFromDynamicJson(const base::json& json);
  base::json prepareJsonForDynamic() const;
  base::json prepareScaleDataForServerSync() const;
  base::json prepareScaleDataForServerDelete() const;
};

std::ostream& operator<<(std::ostream& os, const ScaleDataModel& model);
