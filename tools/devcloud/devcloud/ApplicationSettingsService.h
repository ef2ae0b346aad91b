#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace devcloud {

class DevCloud;

// The makers' cloud application settings, entries kept in memory (name ->
// the entry's value as JSON text, the same for every account):
//
//   GET /v1/ApplicationSettings   settingentryname, mode, and the dependence
//                                 flags -> the envelope, data {entry name:
//                                 text}: with mode "Range" every entry whose
//                                 name starts with settingentryname, else that
//                                 entry alone (absent ones are left out)
//   GET /apps/com.korva.borvale/settings   settingName, mode, flags -> the
//                                 same dictionary as plain JSON
//
// Both need a live app token in the "apptoken" header (the envelope route
// answers code 0 with the ID error object, the plain one 401 with that
// object); a missing entry name answers code 2 or 400. The flags are only
// recorded with the request. Replies are settable per test through the
// cloud's handlers. Thread-safe.
class ApplicationSettingsService {
 public:
  static constexpr const char* kPath = "/v1/ApplicationSettings";
  static constexpr const char* kNewPath = "/apps/com.korva.borvale/settings";

  static std::shared_ptr<ApplicationSettingsService> install(DevCloud& cloud);

  void setEntry(const std::string& name, const std::string& text);
  void removeEntry(const std::string& name);
  // The entries answered for `name` in `mode`.
  std::map<std::string, std::string> entriesFor(const std::string& name, const std::string& mode) const;

 private:
  mutable std::mutex mutex_;  // guards entries_
  std::map<std::string, std::string> entries_;
};

}  // namespace devcloud
