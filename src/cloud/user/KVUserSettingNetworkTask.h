#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"
#include "base/Result.h"
#include "cloud/network/KVBaseNetworkTask.h"

class KVUserSetting;

// The user's settings entries on the application host, "v1/UserSettings":
// read (GET) and write (POST "settingslist"). Every request asks for the app
// token; completions are those of KVBaseNetworkTask. A successful read stores
// the user's settings row and writes today's goals into the goal history; the
// read's data is the row's dictionary ({"unit", "goal", "userID"}).
class KVUserSettingNetworkTask : public KVBaseNetworkTask {
 public:
  static constexpr const char* kUserEntryPrefix = "korva.zentrix.tarlin.user";
  static constexpr const char* kUnitEntryName = "korva.zentrix.tarlin.user.unit";
  static constexpr const char* kGoalEntryName = "korva.zentrix.tarlin.user.goal";
  static constexpr const char* kPath = "v1/UserSettings";

  static TaskPtr sessionDataTaskWithSettingEntryNameModeCompeletion(const std::string& entryName,
                                                                    const std::string& mode, Completion completion);
  // POSTs the compact JSON text of `settingsList` as "settingslist".
  static TaskPtr sessionDataTaskWithSettingsListCompeletion(const base::json& settingsList, Completion completion);
  // The unit entry: "distance" (0, 1), "weight" (0 to 2), "height" (0, 1),
  // in that order, stopping at the first code out of range.
  static TaskPtr sessionDataTaskWithDistanceWeightHeightCompeletion(int64_t distance, int64_t weight, int64_t height,
                                                                    Completion completion);
  static TaskPtr sessionDataTaskWithStepGoalConsumptionGoalShowTypeCompeletion(int64_t step, int64_t consumption,
                                                                               int64_t showType, Completion completion);
  // Sends the profile's goals; on success writes them into the goal history
  // and the settings row.
  static TaskPtr uploadGoalToServer();

  static base::json parametersWithDict(const base::json& dict);
  static std::string stringWithInteger(int64_t value);

  // The "settingslist" texts of the unit and goal writes.
  static std::string unitSettingsListText(int64_t distance, int64_t weight, int64_t height);
  static std::string goalSettingsListText(int64_t step, int64_t consumption, int64_t showType);
  // The settings row a read's data stands for: entries missing or not JSON
  // read as -1 in every field of theirs.
  [[nodiscard]] static base::Result<KVUserSetting> settingFromReadData(const base::json& data,
                                                                       const std::string& userID);

 private:
  static TaskPtr postSettingsListText(const std::string& text, Completion completion);
};
