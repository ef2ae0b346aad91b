#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"
#include "scale/HTBodyfatModel.h"
#include "scalecontrol/KVBodyfat.h"
class ScaleDataModel;

// Reads and writes the weight records (table "Bodyfat"). Class-level and
// synchronous; any thread. Member ids reach the database as bound values
// only. Failures answer NO or an empty list; nothing is logged or retried.
class KVBodyfatHandler {
 public:
  // A new, not uploaded record of the member: the reading's time (whole
  // seconds) and kilograms, the figures of `bodyfat` (zero without one), and
  // the advice chosen for the member's figures ("0" and "0" when none).
  static bool insertBodyfatWithScaleDataModelBodyfatModelMemberid(const ScaleDataModel& reading,
                                                                  const std::optional<HTBodyfatModel>& bodyfat,
                                                                  const std::string& memberid);
  // A record of the server's weight-record reply ("summary" as JSON text,
  // "generatedTime" in seconds, "memberId", "suggestionId", "suggestionV").
  // It replaces a local record of the same second, and is uploaded when its
  // summary names "uploaded" at all. Not stored (NO): a summary that is no
  // JSON object, a "generatedTime" that is not a positive number, or a
  // member of the wrong kind; such a copy would go back as a zero weight.
  static bool insertBodyfatWithServerData(const base::json& record);
  // Deletes, or marks uploaded, the record of the date's whole second.
  static bool deleteBodyfatWithDate(base::Date date);
  static bool updateUploadedOfBodyfatWithDate(base::Date date);
  // The member's records in storage order.
  static std::vector<KVBodyfat> bodyfatsWithMemberID(const std::string& memberId);
  // Each member's record with the greatest timestamp (not the greatest local
  // time text, which misorders records across a time-zone change), holding
  // only the member id, weight, body fat, muscle and time. Records without a
  // member id form one group.
  static std::vector<KVBodyfat> bodyfatsGroupByMemberIdLastRecords();
  static bool hasMemeberWeightRecords();
  // One dictionary per record not yet uploaded: "summary" (compact JSON of
  // "weight", "bodyFatRatio", "muscleRatio", "boneMass", "waterRatio",
  // "visceralFat"), "generatedTime" (seconds) and "deviceId" (the bound
  // scale's).
  static std::vector<base::json> bodyfatsUploadedForServer();
};
