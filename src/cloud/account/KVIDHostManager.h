#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

// The cache of accounts' home hosts at the ID service (host key -> host
// address), kept in the standard preferences under "KVIDHostKeys". It only
// grows. Thread safe: two sign-ins may prepare on background queues at once.
class KVIDHostManager {
 public:
  static constexpr const char* kHostKeysKey = "KVIDHostKeys";

  // Reads the stored dictionary (an empty one when there is none).
  void loadAllHosts();
  // Sets the entry and writes the whole dictionary back; false when either
  // text is empty or the preferences could not be written.
  bool saveHostURLKey(const std::string& host, const std::string& key);
  // The cached host; nothing for an empty or unknown key.
  std::optional<std::string> hostWithKey(const std::string& key) const;
  std::map<std::string, std::string> dict() const;

 private:
  mutable std::mutex mutex_;  // guards dict_ and its stored copy
  std::map<std::string, std::string> dict_;
};
