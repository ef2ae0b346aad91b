#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/user/KVProfileStores.h"

// The application host's requests around the user's profile: the profile
// with the band settings and the bound devices, the upload of what was
// edited on the phone (profile with avatar, then the band settings), the
// bound-device list, the push registration, the update check, the login tag
// and feedback with the zipped log. Every request needs the app token;
// completions are those of KVBaseNetworkTask and pass every failure through
// unchanged. Local stores change only on success; the band's stores are
// reached through KVProfileBandStores, a bound scale through
// KVBoundScaleReceiver when one is registered. No state: make one per use.
class KVProfileNetworkTask : public KVBaseNetworkTask {
 public:
  static constexpr const char* kProfilePath = "v1/user/users/devices.json";
  static constexpr const char* kBindsPath = "v1/device/binds.json";
  static constexpr const char* kUsersPath = "v1/user/users.json";
  static constexpr const char* kDevicesPath = "v1/user/devices.json";
  static constexpr const char* kUpgradePath = "v1/upgrade/upgrade.json";
  static constexpr const char* kLoginTagPath = "v1/statis/logintag.json";
  static constexpr const char* kFeedbackPath = "v1/user/log.json";
  static constexpr const char* kNoProfileChanges = "没有个人信息上传";
  static constexpr const char* kNoDeviceChanges = "没有设备信息上传";
  static constexpr const char* kFeedbackSent = "反馈成功";
  static constexpr const char* kFeedbackFailed = "反馈失败,请重试";
  static constexpr const char* kNotLoggedIn = "not logined!!";

  // --- requests
  void getProfileWithCompeletion(Completion completion);
  void getUserWatchBindInfoWithCompeletion(Completion completion);
  void getUserBindedDeviceListWithCompeletion(Completion completion);
  // The profile upload, then (on its success) the band-settings upload; the
  // completion gets the failed profile upload or the band-settings result.
  void updateInfoWithCompeletion(Completion completion);
  void updateProfileWithCompeletion(Completion completion);
  void updateDeviceWithCompeletion(Completion completion);
  void updateProfileRegidWithUseridCallback(const std::string& regid, const std::string& userid, Completion completion);
  void forceUpdateWithCompeletion(Completion completion);
  void addLoginTagWithDeviceIdWithCallBack(const std::string& deviceId, Completion completion);
  // With `logFileChecked` the log goes along as a ZIP archive (deleted after
  // either outcome); without it no archive is made or sent.
  void sendFeedbackWithQuestionContacLogFileCheckedCallback(const std::string& question, const std::string& contact,
                                                            bool logFileChecked, Completion completion);

  // --- taking answers into the local stores
  static void saveInfoWithDict(const base::json& data);
  // Only members of the right type are taken; the others keep their value.
  static void saveUserInfoWithDict(const base::json& userInfo);
  static void saveDeviceInfoWithDict(const base::json& deviceInfo);
  static void saveWatchBindInfoWithDict(const base::json& data);
  static void parseBindedRecordWithArr(const base::json& list);

  // --- pure parts
  // "deviceinfo" as the band stores take it.
  static KVProfileDeviceInfo deviceInfoFromDict(const base::json& deviceInfo);
  // The text with its percent escapes replaced; nothing when they do not
  // decode to UTF-8.
  static std::optional<std::string> dataDecodedString(const std::string& text);
  // The short version's parts as one number, each part x 1000 ("2.1.5" ->
  // 2001005); a part's leading digits count (none reads 0); the code stops
  // growing at the largest 64-bit value.
  static int64_t versionCodeOf(const std::string& version);
  static int64_t getVersionCode();
  // A copy with device identifiers and addresses and the user's identifier
  // masked, for logs.
  static base::json maskedForLog(const base::json& value);
};
