/*
 * Fetches and uploads the user's profile, bound devices and feedback, and spreads the server's
 * answers over the local stores. Answer handlers capture the caller's completion rather than the
 * task, and pass the data to parsers that update KVUserInfo, the band stores and the scale
 * receiver before the completion runs. Local edits wait in two change records, one for the profile
 * and one for the band. updateInfoWithCompeletion sends the first and then the second, clearing
 * each once its step reports success.
 */
#include "cloud/user/KVProfileNetworkTask.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Format.h"
#include "cloud/KeyMask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSStringURLCoder.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace {

// Plain concatenation: the slash between host and path has to come from one of the two.
std::string url(const char* path) { return KVNetworkCommon::appServerHost() + path; }

// Null and members of another type count as missing.
std::optional<std::string> textOf(const base::json& dict, const char* key) {
  // On a JSON value that is no object, find answers end(), so such a value reads as a missing
  // member.
  auto found = dict.find(key);
  if (found == dict.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Fractions are cut toward zero: 3.9 gives 3 and -3.9 gives -3. A number sent as text, such as
// "3", counts as missing.
std::optional<int64_t> integerOf(const base::json& dict, const char* key) {
  auto found = dict.find(key);
  if (found == dict.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // Casting a double outside the int64_t range is undefined. The bound lies just under the limit
    // of about 9.22e18, and NaN and infinities are turned away first.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  return std::nullopt;
}

// Whole numbers are accepted too. Going through float changes most fractions slightly: 70.1 comes
// back as about 70.0999985, so don't compare the result with the server's number for equality.
std::optional<double> realOf(const base::json& dict, const char* key) {
  auto found = dict.find(key);
  if (found == dict.end() || !found->is_number()) return std::nullopt;
  // The profile keeps what a single-precision number holds.
  return static_cast<double>(found->get<float>());
}

// An empty object counts as absent, so an empty deviceinfo takes the same path in saveInfoWithDict
// as a missing one.
bool isObjectWithKeys(const base::json& data, const char* key) {
  auto found = data.find(key);
  return found != data.end() && found->is_object() && !found->empty();
}

// The device's identifiers and addresses, and the user's identifier.
bool isIdentifierKey(std::string_view key) {
  // The match is exact and case-sensitive, and the same identifier appears under several
  // spellings; a new spelling is matched only once it is added here.
  return key == "deviceid" || key == "mac" || key == "imei" || key == "deviceID" || key == "deviceMacAddr" ||
         key == "userid" || key == "userId" || key == "user_id";
}

// No watch record is stored as "not bound", the same as a record with another status.
void updateWatchInfo(KVProfileBandStores& stores, const std::optional<KVBoundDeviceRecord>& watch) {
  stores.updateWatchHasBind(watch && watch->bindedStatus == 1);
}

void updateBandInfo(KVProfileBandStores& stores, const KVBoundDeviceRecord& band) {
  // A bound band without an address is handled as unbound: identifier, address and sync date are
  // cleared together, so no partial identity is stored.
  if (band.bindedStatus == 1 && !band.deviceMacAddr.empty()) {
    stores.updateBandIdentity(band.deviceID, band.deviceMacAddr, band.lastSyncDate);
  } else {
    stores.updateBandIdentity("", "", std::nullopt);
  }
}

// Unbinding is passed on as well, as false in the first argument. The local shared_ptr keeps the
// receiver alive during the call even if the registered one changes meanwhile.
void updateScaleInfo(const KVBoundDeviceRecord& scale) {
  // Until the scale layer registers its record, the registry alone keeps it.
  std::shared_ptr<KVBoundScaleReceiver> receiver = KVBoundScaleReceiver::current();
  if (receiver)
    receiver->updateScaleInfo(scale.bindedStatus == 1, scale.deviceMacAddr, scale.deviceID, scale.lastSyncDate);
}

void logBindDevices(const base::json& data) {
  KVLogger::dbgWithFormat("Bind Devices:%@", KVProfileNetworkTask::maskedForLog(data).dump());
}

}  // namespace

// --- requests

void KVProfileNetworkTask::getProfileWithCompeletion(Completion completion) {
  GETParametersNeedAppTokenCompeletion(
      url(kProfilePath), base::json{{"devicetype", "0"}}, true,
      [completion](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
        // Logged before the success check, so a failed answer's data shows up too.
        logBindDevices(data);
        // Saving comes before the completion, so the caller finds the stores already updated when
        // it is told of success.
        if (success) saveInfoWithDict(data);
        if (completion) completion(success, message, data, code);
      });
}

// Sends the same request as getProfileWithCompeletion but uses only the bind list, so the user
// profile and its pending changes are left alone.
void KVProfileNetworkTask::getUserWatchBindInfoWithCompeletion(Completion completion) {
  GETParametersNeedAppTokenCompeletion(
      url(kProfilePath), base::json{{"devicetype", "0"}}, true,
      [completion](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
        logBindDevices(data);
        if (success) saveWatchBindInfoWithDict(data);
        if (completion) completion(success, message, data, code);
      });
}

void KVProfileNetworkTask::getUserBindedDeviceListWithCompeletion(Completion completion) {
  GETParametersNeedAppTokenCompeletion(
      url(kBindsPath), base::json{{"device_type", 0}}, true,
      [completion](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
        // Here the answer itself is the list, while the profile answer holds it under "bindinfo".
        // A successful answer of another shape stores nothing and is still reported as a success.
        if (success && data.is_array()) parseBindedRecordWithArr(data);
        if (completion) completion(success, message, data, code);
      });
}

// With both change records empty no request is sent: the profile step answers success with null
// data, the device step then does the same, and the caller receives true with kNoDeviceChanges.
void KVProfileNetworkTask::updateInfoWithCompeletion(Completion completion) {
  updateProfileWithCompeletion([completion](bool success, const std::optional<std::string>& message,
                                            const base::json& data, int64_t code) {
    // A failed profile upload keeps both change records for the next attempt.
    if (!success) {
      if (completion) completion(success, message, data, code);
      return;
    }
    auto profile = KVUserInfo::defaultUserInfo();
    // Data is null when there was no profile change to upload, so the members are read only from
    // an object.
    if (data.is_object()) {
      if (std::optional<std::string> icon = textOf(data, "icon_url")) profile->updateUserIconURL(*icon);
      if (std::optional<int64_t> created = integerOf(data, "create_time")) profile->updateUserCreateTime(*created);
    }
    profile->removeSysServiceUsersDict();
    if (!profile->saveToFile()) KVERR("the profile was not saved");
    // The handler holds no task, so a new one sends the second step.
    KVProfileNetworkTask().updateDeviceWithCompeletion(
        [completion](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
          // If this step fails, the profile record is already cleared and the band record remains;
          // without new profile edits, the next attempt uploads only the band changes.
          if (success) KVProfileBandStores::current()->removeSysServiceBandDict();
          if (completion) completion(success, message, data, code);
        });
  });
}

void KVProfileNetworkTask::updateProfileWithCompeletion(Completion completion) {
  auto profile = KVUserInfo::defaultUserInfo();
  std::map<std::string, std::string> changes = profile->getSysServiceUsersDict();
  // Nothing to send counts as success, with code 1, which lets updateInfoWithCompeletion go on to
  // the device step.
  if (changes.empty()) {
    if (completion) completion(true, std::string(kNoProfileChanges), nullptr, 1);
    return;
  }
  base::json fields = {{"devicetype", "0"}};
  for (const auto& [key, value] : changes) {
    // The picture travels as the file part, so its entry is no form field. It still counts as a
    // change: a record holding only "icon" is not empty and starts the upload.
    if (key != "icon") fields[key] = value;
  }
  const std::string icon = platform::Files::documentsDirectory() + "/" + profile->getUserId() + "/icon.jpg";
  base::json file = {
      {"filename", "icon.jpg"}, {"filepath", icon}, {"filetype", "image/jpeg"}, {"fileservicename", "icon"}};
  UploadFileParametersCompeletionFileDict(url(kUsersPath), fields, std::move(completion), file);
}

void KVProfileNetworkTask::updateDeviceWithCompeletion(Completion completion) {
  std::map<std::string, std::string> changes = KVProfileBandStores::current()->getSysServiceBandDict();
  if (changes.empty()) {
    if (completion) completion(true, std::string(kNoDeviceChanges), nullptr, 1);
    return;
  }
  // Parentheses matter: braces would make nlohmann build an array around the object. The changes
  // then travel as one JSON text in a single field, so a record of a = 1 is sent as params with
  // the value {"a":"1"}.
  base::json params(changes);
  POSTParametersNeedAppTokenCompeletion(url(kDevicesPath), base::json{{"devicetype", "0"}, {"params", params.dump()}},
                                        true, std::move(completion));
}

void KVProfileNetworkTask::updateProfileRegidWithUseridCallback(const std::string& regid, const std::string& userid,
                                                                Completion completion) {
  POSTParametersNeedAppTokenCompeletion(url(kUsersPath), base::json{{"userid", userid}, {"regid", regid}}, true,
                                        std::move(completion));
}

void KVProfileNetworkTask::forceUpdateWithCompeletion(Completion completion) {
  GETParametersNeedAppTokenCompeletion(
      url(kUpgradePath), base::json{{"versioncode", getVersionCode()}, {"app_type", "ios"}, {"app_channel", "ios"}},
      true, std::move(completion));
}

void KVProfileNetworkTask::addLoginTagWithDeviceIdWithCallBack(const std::string& deviceId, Completion completion) {
  const std::string userId = KVUserInfo::defaultUserInfo()->getUserId();
  // Without a user nothing is sent, and the completion runs before this method returns.
  if (userId.empty()) {
    if (completion) completion(false, std::string(kNotLoggedIn), nullptr, 0);
    return;
  }
  base::json parameters = {{"imei", deviceId}, {"userid", userId}};
  // Only the logged copy is masked; the request below still carries the real identifiers.
  KVLOG(base::stringWithFormat("upload login tag paramters: %@", maskedForLog(parameters).dump()));
  POSTParametersNeedAppTokenCompeletion(url(kLoginTagPath), parameters, true, std::move(completion));
}

void KVProfileNetworkTask::sendFeedbackWithQuestionContacLogFileCheckedCallback(const std::string& question,
                                                                                const std::string& contact,
                                                                                bool logFileChecked,
                                                                                Completion completion) {
  auto profile = KVUserInfo::defaultUserInfo();
  base::json fields = base::json::object();
  // The pending profile changes are copied first, so the fixed fields below win where a key is the
  // same. The record is only read here and stays for the next profile upload.
  for (const auto& [key, value] : profile->getSysServiceUsersDict()) fields[key] = value;
  fields["contact"] = contact;
  fields["content"] = question;
  fields["appversion"] = KVNetworkCommon::appSystemVersion();
  fields["fitfwversion"] = KVProfileBandStores::current()->prettyBandFirmwareVersion();
  fields["shoesfwversion"] = "";
  fields["phonemodel"] = "iPhone";
  fields["phonesystem"] = "iOS";

  // Makes the upload's handler for one archive path, "" meaning there is none. The archive is
  // deleted after success and failure alike. The server's message and code are replaced by a fixed
  // text and 0, so the caller learns the outcome from the success flag.
  auto answer = [completion](const std::string& archive) {
    return [completion, archive](bool success, const std::optional<std::string>&, const base::json& data, int64_t) {
      if (!archive.empty()) {
        std::error_code error;
        // The error_code form reports a failed delete instead of throwing inside the answer
        // handler; a file that is already gone is not an error.
        std::filesystem::remove(archive, error);
        if (error) KVERR(base::stringWithFormat("feedback archive not deleted: %@", error.message()));
      }
      if (completion) completion(success, std::string(success ? kFeedbackSent : kFeedbackFailed), data, 0);
    };
  };
  if (!logFileChecked) {
    // No archive: an empty file description adds no file part.
    UploadFileParametersCompeletionFileDict(url(kFeedbackPath), fields, answer(""), base::json::object());
    return;
  }
  // For user 42 the name is iOS_42_, the day and .zip, so a second report on the same day uses the
  // same path.
  const std::string name = base::stringWithFormat(
      "iOS_%@_%@.zip", profile->getUserId(), base::Calendar::format(platform::Clock::current().now(), "yyyy-MM-dd"));
  const std::string path = platform::Files::documentsDirectory() + "/" + name;
  // Has to be set before the handler below copies the fields, or the upload would go without it.
  fields["log_file_name"] = name;
  // The upload starts from the packager's completion because it sends the archive found at that
  // path. Everything is captured by copy, since this method may have returned by then.
  KVLogger::packageWithNameCompeletion(path, [fields, name, path, answer] {
    base::json file = {{"filename", name},
                       {"filepath", path},
                       {"filetype", "application/octet-stream"},
                       {"fileservicename", "log_file"}};
    KVProfileNetworkTask().UploadFileParametersCompeletionFileDict(url(kFeedbackPath), fields, answer(path), file);
  });
}

// --- taking answers

void KVProfileNetworkTask::saveInfoWithDict(const base::json& data) {
  if (!data.is_object()) return;
  if (isObjectWithKeys(data, "userinfo")) saveUserInfoWithDict(data["userinfo"]);
  if (isObjectWithKeys(data, "deviceinfo")) {
    saveDeviceInfoWithDict(data["deviceinfo"]);
  } else {
    // A missing, empty or malformed device section leads to the default alarm clocks instead of a
    // parse.
    KVProfileBandStores::current()->addDefaultAlarmClocksAndSave();
  }
  auto bindings = data.find("bindinfo");
  // An empty list still goes through and reaches the stores; a missing or null one leaves the
  // bindings as they are.
  if (bindings != data.end() && bindings->is_array()) parseBindedRecordWithArr(*bindings);
}

void KVProfileNetworkTask::saveUserInfoWithDict(const base::json& userInfo) {
  if (!userInfo.is_object()) return;
  const std::optional<std::string> nickName = textOf(userInfo, "nick_name");
  const std::optional<std::string> iconUrl = textOf(userInfo, "icon_url");
  const std::optional<std::string> birthday = textOf(userInfo, "birthday");
  const std::optional<std::string> city = textOf(userInfo, "city");
  const std::optional<std::string> country = textOf(userInfo, "country");
  const std::optional<int64_t> createTime = integerOf(userInfo, "create_time");
  const std::optional<int64_t> lastLoginTime = integerOf(userInfo, "last_login_time");
  const std::optional<int64_t> gender = integerOf(userInfo, "gender");
  const std::optional<int64_t> career = integerOf(userInfo, "careerType");
  const std::optional<double> weight = realOf(userInfo, "weight");
  const std::optional<double> height = realOf(userInfo, "height");

  auto profile = KVUserInfo::defaultUserInfo();
  // Only members that were present with the expected type are written, so a partial answer keeps
  // the other local values.
  if (nickName) profile->updateUserNickName(*nickName);
  if (iconUrl) profile->updateUserIconURL(*iconUrl);
  if (city) profile->updateUserCity(*city);
  if (country) profile->updateUserCountry(*country);
  if (birthday) profile->updateUserBrithday(*birthday);
  // Missing, the local gender and career stay rather than turning into 0.
  if (career) profile->updateUserCareer(*career);
  if (gender) profile->updateUserGender(*gender);
  if (height) profile->updateUserHeight(*height);
  if (weight) profile->updateUserWeight(*weight);
  if (createTime) profile->updateUserCreateTime(*createTime);
  if (lastLoginTime) profile->updateUserLastLoginTime(*lastLoginTime);
  // This drops the whole change record, edits not yet uploaded included, so upload pending edits
  // before fetching the profile if the server is to get them.
  profile->removeSysServiceUsersDict();
  if (!profile->saveToFile()) KVERR("the profile was not saved");
}

// The alarms arrive as percent-escaped JSON text: %5B%7B%7D%5D decodes to [{}] and gives one
// alarm, an empty object. If decoding or parsing fails, the list stays empty and the other members
// are kept.
KVProfileDeviceInfo KVProfileNetworkTask::deviceInfoFromDict(const base::json& deviceInfo) {
  KVProfileDeviceInfo info;
  if (!deviceInfo.is_object()) return info;
  info.goalStepsCount = integerOf(deviceInfo, "goalStepsCount");
  info.way = textOf(deviceInfo, "way");
  info.inComingCallNotifyTime = textOf(deviceInfo, "inComingCallNotifyTime");
  std::optional<std::string> alarms = textOf(deviceInfo, "alarm_clock");
  std::optional<std::string> decoded = alarms ? dataDecodedString(*alarms) : std::nullopt;
  if (alarms && !decoded) KVERR("alarm_clock does not decode");
  if (decoded && !decoded->empty()) {
    // With exceptions off, bad text yields a discarded value; is_array() is false for it, so it
    // ends in the log branch below.
    base::json list = base::json::parse(*decoded, nullptr, false);
    if (list.is_array()) {
      for (const base::json& element : list) {
        // Other elements are skipped without failing the list: [{"a":1},5] gives one alarm.
        if (element.is_object()) info.alarmClocks.push_back(element);
      }
    } else {
      KVERR("alarm_clock is no JSON list");
    }
  }
  return info;
}

void KVProfileNetworkTask::saveDeviceInfoWithDict(const base::json& deviceInfo) {
  KVProfileBandStores::current()->saveDeviceInfo(deviceInfoFromDict(deviceInfo));
}

void KVProfileNetworkTask::saveWatchBindInfoWithDict(const base::json& data) {
  if (!data.is_object()) return;
  auto bindings = data.find("bindinfo");
  if (bindings == data.end() || !bindings->is_array()) return;
  std::shared_ptr<KVProfileBandStores> stores = KVProfileBandStores::current();
  // The stores take the whole list, but of the devices picked from it only the watch is passed on
  // here.
  KVBoundDevices bound = stores->updateServerBindList(*bindings);
  updateWatchInfo(*stores, bound.watch);
}

void KVProfileNetworkTask::parseBindedRecordWithArr(const base::json& list) {
  if (!list.is_array()) return;
  std::shared_ptr<KVProfileBandStores> stores = KVProfileBandStores::current();
  KVBoundDevices bound = stores->updateServerBindList(list);
  // A band or scale without a record is not updated, while the watch flag is written on every
  // call.
  if (bound.band) updateBandInfo(*stores, *bound.band);
  if (bound.scale) updateScaleInfo(*bound.scale);
  updateWatchInfo(*stores, bound.watch);
}

// --- pure parts

std::optional<std::string> KVProfileNetworkTask::dataDecodedString(const std::string& text) {
  return NSStringURLCoder::decodeFromPercentEscapeString(text);
}

// Reads the parts as digits in base 1000: "2.10.3" goes 2, 2010, 2010003. The number of parts
// matters, as "2.1" gives 2001 but "2.1.0" gives 2001000, so only versions with equally many parts
// compare well. Parts should stay under 1000: "1.1000" and "2.0" both give 2000.
int64_t KVProfileNetworkTask::versionCodeOf(const std::string& version) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t code = 0;
  size_t start = 0;
  // The <= lets an empty last part count as 0: "1." gives 1000, and an empty version runs once and
  // gives 0.
  while (start <= version.size()) {
    size_t end = version.find('.', start);
    if (end == std::string::npos) end = version.size();
    int64_t part = 0;
    // A part ends at its first non-digit, so "3b2" counts as 3 and "b3" as 0. The cast is needed
    // because isdigit is undefined for negative char values.
    for (size_t i = start; i < end && std::isdigit(static_cast<unsigned char>(version[i])); ++i) {
      const int digit = version[i] - '0';
      // Tested before multiplying, since signed overflow is undefined; a part that grows too large
      // stays at the maximum.
      part = part > (kMax - digit) / 10 ? kMax : part * 10 + digit;
    }
    // The same guard for the total: once it reaches the maximum, further parts leave it there.
    code = code > (kMax - part) / 1000 ? kMax : code * 1000 + part;
    start = end + 1;
  }
  return code;
}

int64_t KVProfileNetworkTask::getVersionCode() { return versionCodeOf(KVNetworkCommon::appShortVersion()); }

// The bind list and the login tag are logged through here, so isIdentifierKey decides for both
// which keys are masked.
base::json KVProfileNetworkTask::maskedForLog(const base::json& value) {
  return cloud::maskKeys(value, &isIdentifierKey);
}
