#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

// Values kept per user in the standard preferences: each key holds one object
// from a user identifier to that user's value, so several accounts share a
// key. An empty key or user identifier neither stores nor reads anything.
// Preferences write through at once; `syncWrite` also asks them to write
// again what an earlier failed write left unwritten. Any thread.
class RPQNPreferenceUtil {
 public:
  // A value sets the user's entry; none removes it (an emptied object stays
  // under the key, and the next store starts a fresh one).
  static void setKeyValueUserIdSyncWrite(const std::string& key, const std::optional<base::json>& value,
                                         const std::string& userId, bool syncWrite);
  static std::optional<base::json> getKeyUserId(const std::string& key, const std::string& userId);
  static void setLongLongKeyValueUserIdSyncWrite(const std::string& key, int64_t value, const std::string& userId,
                                                 bool syncWrite);
  // The entry as a 64-bit integer: a number as it is (a fraction cut), a text
  // by its leading decimal digits; 0 when missing.
  static int64_t getLongLongKeyUserId(const std::string& key, const std::string& userId);
};
