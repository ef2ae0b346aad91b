/*
 * Puts maps, each store behind its own mutex, in place of the platform's keychain and preferences.
 * The first call of stores() builds both objects and installs them, so a target calls it before
 * the code it exercises touches either store. From then on that code works on them through the
 * platform interfaces, and the target reaches the same two objects through the returned reference.
 * Its clear() drops what an input stored and leaves the installation in place.
 */
#pragma once

// The keychain and preference suites in memory, for fuzz targets that check
// what is stored rather than the disk: installed once, cleared for each input.
// Any thread.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/Keychain.h"
#include "platform/Preferences.h"

namespace fuzzing {

class MemoryKeychain final : public platform::Keychain {
 public:
  base::Status setData(const base::Bytes& value, const std::string& service, const std::string& account,
                       const std::string& group) override {
    std::lock_guard lock(mutex_);
    // Storing under a triple that exists replaces its bytes. An empty value is still an item, so
    // reading it succeeds.
    items_[{service, account, group}] = value;
    return {};
  }
  base::Result<base::Bytes> data(const std::string& service, const std::string& account,
                                 const std::string& group) override {
    std::lock_guard lock(mutex_);
    auto it = items_.find({service, account, group});
    if (it == items_.end()) return base::Error{kErrorDomain, kErrorItemNotFound, "no item"};
    return it->second;
  }
  base::Status remove(const std::string& service, const std::string& account, const std::string& group) override {
    std::lock_guard lock(mutex_);
    // Removing an absent item is an error, the same one that reading it gives, so a second removal
    // in a row fails.
    if (items_.erase({service, account, group}) == 0) return base::Error{kErrorDomain, kErrorItemNotFound, "no item"};
    return {};
  }
  void clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

 private:
  std::mutex mutex_;  // guards items_
  std::map<std::tuple<std::string, std::string, std::string>, base::Bytes> items_;
};

class MemoryPreferences final : public platform::Preferences {
 public:
  explicit MemoryPreferences(std::string name = {}) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  std::optional<base::json> objectForKey(const std::string& key) const override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // A stored value hides the default registered for its key: with a default of 1 and a stored 5
    // the answer is 5, and 1 again once the 5 is removed.
    if (it != values_.end()) return it->second;
    auto registered = registered_.find(key);
    if (registered == registered_.end()) return std::nullopt;
    return registered->second;
  }
  base::json dictionaryRepresentation() const override {
    std::lock_guard lock(mutex_);
    base::json all = base::json(registered_);
    // Stored values go in last so that they win, as in objectForKey. An object replaces the
    // default whole; their members are not merged.
    all.update(base::json(values_));
    return all;
  }
  bool setObjectForKey(const base::json& value, const std::string& key) override {
    std::lock_guard lock(mutex_);
    if (value.is_null()) {
      // Storing null is a removal, so the key falls back to its registered default instead of
      // reading as null.
      values_.erase(key);
    } else {
      values_[key] = value;
    }
    return true;
  }
  bool removeObjectForKey(const std::string& key) override {
    std::lock_guard lock(mutex_);
    values_.erase(key);
    return true;
  }
  bool synchronize() override { return true; }
  void registerDefaults(const base::json& defaults) override {
    if (!defaults.is_object()) return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults.items()) registered_[key] = value;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
    registered_.clear();
  }

 private:
  std::string name_;
  mutable std::mutex mutex_;  // guards values_ and registered_
  std::map<std::string, base::json> values_;
  std::map<std::string, base::json> registered_;
};

struct Stores {
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();

  Stores() {
    platform::Keychain::install(keychain);
    auto shared = preferences;
    // The suite handed in is ignored and each one gets this same object, so a key written through
    // two suites is a single entry.
    platform::Preferences::installWrapper([shared](platform::Preferences&) { return shared; });
  }
  void clear() {
    keychain->clear();
    preferences->clear();
  }
};

inline Stores& stores() {
  static Stores* s = new Stores();  // installed for the life of the process
  return *s;
}

}  // namespace fuzzing
