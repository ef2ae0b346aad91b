#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// An older record of the user identity kept in the standard preferences
// ("userid", "dataMigrationVersion", "isLoginFetchData"). It is the default
// user of KVBaseConfigUDStore's suites. Any thread.
class KVProductInfo {
 public:
  // Created and loaded once.
  static KVProductInfo& defaultProductInfo();
  // Tests: the next use loads again from the current preferences.
  static void resetForTesting();

  // Reads the three keys. A login fetch that never finished (the flag still
  // set) leaves no trustworthy user: the id is stored empty and the flag cleared.
  void load();
  // Empty stores the empty text.
  void updateUserId(const std::string& userId);
  std::string getUserId() const;
  void startLoginFetchData();
  void endLoginFetchData();
  bool isLoginFetchData() const;
  int64_t migrationVer() const;
  // Whether "user.sqlite" exists in the documents folder.
  bool hasExsitUserSqliteFile() const;

 private:
  KVProductInfo() = default;
  static KVProductInfo& instance();
  void ensureLoaded();

  mutable std::mutex mutex_;  // guards the fields below
  bool loaded_ = false;
  bool isLoginFetchData_ = false;
  std::string userid_;
  int64_t migrationVer_ = 0;
};
