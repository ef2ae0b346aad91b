/*
 * Carries a user's unit and goal settings between the settings endpoint, the local settings row
 * and the goal history. A read turns two named entries into one KVUserSetting, saves it, and only
 * then records today's goals. Writes run the other way: the typed senders build an ordered JSON
 * text and hand it to one shared POST. Of the writes, uploadGoalToServer alone supplies a
 * completion of its own, which updates the history and the row once the server has accepted the
 * goals.
 */
#include "cloud/user/KVUserSettingNetworkTask.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "cloud/network/KVNetworkCommon.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "cloud/user/KVUserSetting.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"

namespace {

std::string url() { return KVNetworkCommon::appServerHost() + KVUserSettingNetworkTask::kPath; }

// An entry of a read: its JSON text (an object given as is is taken too);
// nothing when absent or not a JSON object.
std::optional<base::json> entryObject(const base::json& data, const char* name) {
  if (!data.is_object()) return std::nullopt;
  auto it = data.find(name);
  if (it == data.end()) return std::nullopt;
  base::json value = *it;
  // An entry arrives as text inside the JSON, so its members need a second parse before they can
  // be read. The object check that follows also turns away texts such as "5" or "[1]".
  if (value.is_string()) value = base::parseJson(value.get<std::string>());
  if (!value.is_object()) return std::nullopt;
  return value;
}

// The row is stored, then today's goals go into the history in this order.
void storeRead(KVUserSetting& setting, const KVBaseNetworkTask::Completion& completion) {
  // Saving comes first so that a failed save returns before the history is touched; otherwise the
  // history could hold goals the row lacks.
  base::Status saved = setting.saveToDB();
  if (!saved.ok()) {
    KVERR(base::stringWithFormat("cannot store the user settings: %@", saved.error()));
    if (completion) completion(false, saved.error().message, base::json(), -1);
    return;
  }
  if (const auto& goal = setting.goal()) {
    base::Date now = platform::Clock::current().now();
    // -1 marks an entry the server did not have and 0 is what an unset field reads, so neither may
    // replace today's goal. For showType 0 is a real code, hence only -1 is held back below.
    if (goal->step() != -1 && goal->step() != 0) KVUserGoalHandler::updateStepGoalOnDate(goal->step(), now);
    if (goal->showType() != -1) KVUserGoalHandler::updateDefaultGoalOnDate(goal->showType(), now);
    if (goal->consumption() != -1 && goal->consumption() != 0) {
      KVUserGoalHandler::updateConsumptionGoalOnDate(goal->consumption(), now);
    }
  }
  // The caller gets "ok" and 1 from here in place of the server's own message and code.
  if (completion) completion(true, std::string("ok"), setting.dictionary(), 1);
}

}  // namespace

KVBaseNetworkTask::TaskPtr KVUserSettingNetworkTask::sessionDataTaskWithSettingEntryNameModeCompeletion(
    const std::string& entryName, const std::string& mode, Completion completion) {
  KVUserSettingNetworkTask task;
  base::json parameters = parametersWithDict({{"settingentryname", entryName}, {"mode", mode}});
  // The callback holds a copy of the completion and nothing of the local task, which ends with
  // this function.
  return task.GETParametersNeedAppTokenCompeletion(
      url(), parameters, true,
      [completion](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
        if (!success) {
          if (completion) completion(success, message, data, code);
          return;
        }
        base::Result<KVUserSetting> setting = settingFromReadData(data, KVUserInfo::defaultUserInfo()->getUserId());
        if (!setting.ok()) {
          KVERR(base::stringWithFormat("%@解析错误%@", "KVUserSetting", setting.error().message));
          // The request itself succeeded, so success stays true and the server's message and code
          // are kept; null data is what tells the caller that nothing was stored.
          if (completion) completion(true, message, base::json(), code);
          return;
        }
        storeRead(setting.value(), completion);
      });
}

KVBaseNetworkTask::TaskPtr KVUserSettingNetworkTask::sessionDataTaskWithSettingsListCompeletion(
    const base::json& settingsList, Completion completion) {
  return postSettingsListText(settingsList.dump(), std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVUserSettingNetworkTask::postSettingsListText(const std::string& text,
                                                                          Completion completion) {
  KVUserSettingNetworkTask task;
  // The list travels as one string value under "settingslist", not as nested JSON, which is why
  // the callers dump it first.
  return task.POSTParametersNeedAppTokenCompeletion(url(), parametersWithDict({{"settingslist", text}}), true,
                                                    std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVUserSettingNetworkTask::sessionDataTaskWithDistanceWeightHeightCompeletion(
    int64_t distance, int64_t weight, int64_t height, Completion completion) {
  return postSettingsListText(unitSettingsListText(distance, weight, height), std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVUserSettingNetworkTask::sessionDataTaskWithStepGoalConsumptionGoalShowTypeCompeletion(
    int64_t step, int64_t consumption, int64_t showType, Completion completion) {
  return postSettingsListText(goalSettingsListText(step, consumption, showType), std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVUserSettingNetworkTask::uploadGoalToServer() {
  auto profile = KVUserInfo::defaultUserInfo();
  // The goals are copied before sending, so the completion records the values that were sent even
  // if the profile changes meanwhile.
  auto step = static_cast<int64_t>(profile->stepGoal());
  auto consumption = static_cast<int64_t>(profile->consumptionGoal());
  int64_t headline = profile->defaultGoalType();
  // The request carries only 1 or 0 for the headline, while the history below gets the profile's
  // code itself: a headline of 3 is sent as 0 and recorded as 3.
  return sessionDataTaskWithStepGoalConsumptionGoalShowTypeCompeletion(
      step, consumption, headline == 1 ? 1 : 0,
      [step, consumption, headline](bool success, const std::optional<std::string>&, const base::json&, int64_t) {
        if (!success) return;
        base::Date now = platform::Clock::current().now();
        KVUserGoalHandler::updateStepGoalOnDate(step, now);
        KVUserGoalHandler::updateConsumptionGoalOnDate(consumption, now);
        KVUserGoalHandler::updateDefaultGoalOnDate(headline, now);
        KVUserSetting setting = KVUserSetting::shareInstance();
        // This is a copy of the row's goal, so the new numbers reach the row only through setGoal;
        // its showType stays as stored.
        if (auto goal = setting.goal()) {
          goal->setStep(step);
          goal->setConsumption(consumption);
          setting.setGoal(goal);
        }
        // shareInstance may have answered a new empty row, and the user id is the table's primary
        // key, so it has to be set before saving.
        setting.setUserID(KVUserInfo::defaultUserInfo()->getUserId());
        base::Status saved = setting.saveToDB();
        // No caller's completion exists here, so a failed save is only logged; the history entries
        // written above remain.
        if (!saved.ok()) KVERR(base::stringWithFormat("cannot store the goal setting: %@", saved.error()));
      });
}

base::json KVUserSettingNetworkTask::parametersWithDict(const base::json& dict) {
  // Anything but an object, null included, becomes an empty object, so the request always gets
  // named parameters.
  return dict.is_object() ? dict : base::json::object();
}

std::string KVUserSettingNetworkTask::stringWithInteger(int64_t value) {
  return base::stringWithFormat("%ld", static_cast<long>(value));
}

std::string KVUserSettingNetworkTask::unitSettingsListText(int64_t distance, int64_t weight, int64_t height) {
  // ordered_json keeps insertion order, where the plain json type would sort the names. Codes 1,
  // 3, 0 give an entry of {"distance":"1"}, as weight 3 also shuts out the valid height; distance
  // 2 gives {}.
  nlohmann::ordered_json entry = nlohmann::ordered_json::object();
  // Members in this order; the list ends at the first code out of range.
  if (distance == 0 || distance == 1) {
    entry["distance"] = stringWithInteger(distance);
    if (weight >= 0 && weight <= 2) {
      entry["weight"] = stringWithInteger(weight);
      if (height == 0 || height == 1) entry["height"] = stringWithInteger(height);
    }
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::object();
  list[kUnitEntryName] = std::move(entry);
  return list.dump();
}

std::string KVUserSettingNetworkTask::goalSettingsListText(int64_t step, int64_t consumption, int64_t showType) {
  // Unlike the unit text, no value is range checked and all three members are written: 8000, 300,
  // 0 give {"step":"8000","consumption":"300","showType":"0"} under the goal entry's name.
  nlohmann::ordered_json entry = nlohmann::ordered_json::object();
  entry["step"] = stringWithInteger(step);
  entry["consumption"] = stringWithInteger(consumption);
  entry["showType"] = stringWithInteger(showType);
  nlohmann::ordered_json list = nlohmann::ordered_json::object();
  list[kGoalEntryName] = std::move(entry);
  return list.dump();
}

base::Result<KVUserSetting> KVUserSettingNetworkTask::settingFromReadData(const base::json& data,
                                                                          const std::string& userID) {
  // Each entry falls back on its own, so a read with only a goal keeps that goal and gets -1 for
  // the three unit codes. The fallback replaces whole entries; a member missing from an entry that
  // is present is not filled in here.
  base::json unit =
      entryObject(data, kUnitEntryName).value_or(base::json{{"distance", "-1"}, {"weight", "-1"}, {"height", "-1"}});
  base::json goal =
      entryObject(data, kGoalEntryName).value_or(base::json{{"step", "-1"}, {"consumption", "-1"}, {"showType", "-1"}});
  return KVUserSetting::initWithDictionary(base::json{{"unit", unit}, {"goal", goal}, {"userID", userID}});
}
