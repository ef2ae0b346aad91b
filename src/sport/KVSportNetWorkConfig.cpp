/*
 * Keeps one set of settings for the process behind a single mutex, which the getters and setters
 * hold while they touch a field, so strings are handed out as copies. The region alone is backed
 * by the preferences: its getter loads it lazily and its setter writes it through. The other
 * values live in memory and start at 0 or unset.
 */
#include "sport/KVSportNetWorkConfig.h"

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "platform/Preferences.h"

namespace {

constexpr const char* kRegionKey = "KVSportHostRegionKey";

}  // namespace

KVSportNetWorkConfig& KVSportNetWorkConfig::shareInstance() {
  // Allocated once and not deleted here, so the reference stays usable while other statics are
  // destroyed at exit.
  static auto* config = base::withResetHook(new KVSportNetWorkConfig, &KVSportNetWorkConfig::resetForTesting);
  return *config;
}

void KVSportNetWorkConfig::resetForTesting() {
  KVSportNetWorkConfig& config = shareInstance();
  std::lock_guard<std::mutex> lock(config.mutex_);
  // The stored preference is left alone, so the next region() reads it again.
  config.region_ = kRegionNotRead;
  config.environment_ = 0;
  config.uuidIdentifier_.reset();
  config.appName_.reset();
  config.source_.reset();
}

uint64_t KVSportNetWorkConfig::region() {
  std::lock_guard<std::mutex> lock(mutex_);
  // While no integer is stored the field keeps kRegionNotRead: the caller gets that value and the
  // next call looks again.
  if (region_ == kRegionNotRead) {
    auto stored = platform::Preferences::standard().objectForKey(kRegionKey);
    if (stored && stored->is_number_integer()) region_ = stored->get<uint64_t>();
  }
  return region_;
}

void KVSportNetWorkConfig::setRegion(uint64_t region) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Field and preference change under one lock, so two threads setting different regions cannot
  // leave them disagreeing.
  region_ = region;
  platform::Preferences& defaults = platform::Preferences::standard();
  defaults.setObjectForKey(region, kRegionKey);
  defaults.synchronize();
}

uint64_t KVSportNetWorkConfig::environment() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return environment_;
}

void KVSportNetWorkConfig::setEnvironment(uint64_t environment) {
  std::lock_guard<std::mutex> lock(mutex_);
  environment_ = environment;
}

std::optional<std::string> KVSportNetWorkConfig::uuidIdentifier() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uuidIdentifier_;
}

void KVSportNetWorkConfig::setUuidIdentifier(std::optional<std::string> value) {
  std::lock_guard<std::mutex> lock(mutex_);
  uuidIdentifier_ = std::move(value);
}

std::optional<std::string> KVSportNetWorkConfig::appName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appName_;
}

void KVSportNetWorkConfig::setAppName(std::optional<std::string> value) {
  std::lock_guard<std::mutex> lock(mutex_);
  appName_ = std::move(value);
}

std::optional<std::string> KVSportNetWorkConfig::source() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return source_;
}

void KVSportNetWorkConfig::setSource(std::optional<std::string> value) {
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = std::move(value);
}
