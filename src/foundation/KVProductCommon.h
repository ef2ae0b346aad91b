#pragma once

#include <string>

// Paths of per-user files (the local database, model files).
class KVProductCommon {
 public:
  // "<documents>/<user id>/<fileName>" with the profile's user id
  // (KVUserInfo::getUserId); "<documents>/<fileName>" with nobody signed in.
  static std::string userHomePathWithFileName(const std::string& fileName);
};
