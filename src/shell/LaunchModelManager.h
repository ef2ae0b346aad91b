#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Json.h"

// One promotional splash: shown while startTime <= now < endTime (seconds
// since 1970).
struct LaunchModel {
  std::string launchID;
  std::string bgImgUrl;
  int64_t startTime = 0;
  int64_t endTime = 0;
  bool operator==(const LaunchModel&) const = default;
};

// The stored campaigns: "lauchModel.plist" in the documents folder, a
// dictionary by identifier of {"launchID", "bgImgUrl", "startTime",
// "endTime"}; each image in the web image cache's disk store under
// "lauchImgKey" + identifier, expiring at the campaign's end (the cache's
// other entries keep their own ages). Every operation reads the file afresh;
// a missing or unreadable file is an empty store, and an entry of the wrong
// shape reads with empty texts and zero times (so it counts as expired).
// Main thread.
class LaunchModelManager {
 public:
  static constexpr const char* kFileName = "lauchModel.plist";
  static constexpr const char* kImageKeyPrefix = "lauchImgKey";

  static std::string modelPlistPath();
  static std::string imageKey(const std::string& launchID) { return kImageKeyPrefix + launchID; }

  // `image`: the encoded image (PNG or JPEG) as downloaded.
  void insertLaunchModelWithImage(const LaunchModel& model, std::string_view image);
  void deleteLaunchModelWithID(const std::string& launchID);
  // The campaign to show now (latest start; among equal starts the last in
  // the store's order); expired campaigns are deleted on the way.
  std::optional<LaunchModel> getLaunchModelToShowFromFile();
  bool isNewModel(const std::string& launchID);
  // Deletes every stored campaign not in `ids` (none: all).
  void deleteInvalidModelFromNewIDs(const std::optional<std::vector<std::string>>& ids);
  static base::json creatDicFromModel(const LaunchModel& model);
  std::vector<LaunchModel> getModelsFromPlist();
  std::vector<std::string> getModelIDsFromPlist();
};
