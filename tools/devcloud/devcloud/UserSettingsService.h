#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace devcloud {

class DevCloud;

// The makers' cloud user settings, "/v1/UserSettings", with the envelope:
//
//   GET  settingentryname, mode  -> data {entry name: the entry object as JSON
//                                   text}: with mode "Range" every entry whose
//                                   name starts with settingentryname, else
//                                   that entry alone (absent ones are left out)
//   POST settingslist            -> stores each member (an entry name whose
//                                   value is an object) as the account's entry;
//                                   data null
//
// Both need a live app token in the "apptoken" header (else code 0 with the
// ID error object); a missing settingentryname or a settingslist that is not
// an object of objects answers code 2. Entries are kept per account, in
// memory. Thread-safe.
class UserSettingsService {
 public:
  // Adds the routes as built-in behaviour of `cloud`; the routes share the
  // returned service's state.
  static std::shared_ptr<UserSettingsService> install(DevCloud& cloud);

  // An entry of the account, as the compact JSON text of its object.
  void setEntry(const std::string& userId, const std::string& name, const std::string& objectText);
  std::map<std::string, std::string> entries(const std::string& userId) const;

 private:
  mutable std::mutex mutex_;                                           // guards entries_
  std::map<std::string, std::map<std::string, std::string>> entries_;  // user id -> name -> text
};

}  // namespace devcloud
