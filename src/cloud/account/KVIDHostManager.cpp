/*
 * Keeps the host dictionary in memory and mirrors it to the preferences. Lookups read memory
 * alone, while a save rewrites the whole stored copy, so loading has to come before the first save
 * or earlier stored entries are lost.
 */
#include "cloud/account/KVIDHostManager.h"

#include <nlohmann/json.hpp>

#include "platform/Preferences.h"

void KVIDHostManager::loadAllHosts() {
  std::map<std::string, std::string> loaded;
  auto stored = platform::Preferences::standard().objectForKey(kHostKeysKey);
  if (stored && stored->is_object()) {
    for (auto it = stored->begin(); it != stored->end(); ++it) {
      if (it.value().is_string()) loaded[it.key()] = it.value().get<std::string>();
    }
  }
  // Built outside the lock, then moved in whole, replacing whatever was held.
  std::lock_guard<std::mutex> lock(mutex_);
  dict_ = std::move(loaded);
}

bool KVIDHostManager::saveHostURLKey(const std::string& host, const std::string& key) {
  if (host.empty() || key.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  dict_[key] = host;
  base::json stored = base::json::object();
  for (const auto& [k, v] : dict_) stored[k] = v;
  platform::Preferences& defaults = platform::Preferences::standard();
  defaults.setObjectForKey(stored, kHostKeysKey);
  // On failure the entry stays in memory, so lookups still find it.
  return defaults.synchronize();
}

std::optional<std::string> KVIDHostManager::hostWithKey(const std::string& key) const {
  if (key.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = dict_.find(key);
  if (it == dict_.end()) return std::nullopt;
  return it->second;
}

std::map<std::string, std::string> KVIDHostManager::dict() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dict_;
}
