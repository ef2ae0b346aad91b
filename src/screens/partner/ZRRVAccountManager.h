#pragma once

#include <string>

// The sign-in module's memory of the last account signed in: the standard
// preferences' "ZRRVAccount". Any thread.
class ZRRVAccountManager {
 public:
  static constexpr const char* kAccountKey = "ZRRVAccount";
  // An empty account is ignored; another is stored and written at once.
  static void saveUserAccount(const std::string& account);
  // The stored account; "" when none (or one that is not a text) is stored.
  static std::string userAccount();
};
