#pragma once

#include <memory>
#include <string>

namespace platform {
class Preferences;
}

// One-off interface flags per user, in the preference suite
// "KVUserInteractionHistory" (apart from the standard preferences). A flag's
// key is the current user's id (the profile's) followed by the flag name, so
// every user on the phone has his own. Sign-out keeps them. Any thread.
class KVUserInteractionHistory {
 public:
  static KVUserInteractionHistory& shareInstance();

  // Opens the suite; the shared object calls it once.
  void initialize();
  // The current user's flag; false when never set.
  bool boolForKey(const std::string& key);
  // Stores the current user's flag and writes the suite to disk at once.
  void setBoolForKey(bool value, const std::string& key);

 private:
  KVUserInteractionHistory();
  static std::string userKey(const std::string& key);

  platform::Preferences* suite_ = nullptr;  // lives for the process
};
