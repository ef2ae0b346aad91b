#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// The sport network settings of the process. The region survives restarts in
// the standard preferences under "KVSportHostRegionKey". Thread safe.
class KVSportNetWorkConfig {
 public:
  // All bits set: the region has not been read yet.
  static constexpr uint64_t kRegionNotRead = UINT64_MAX;

  static KVSportNetWorkConfig& shareInstance();

  // 0, or 1 for the US login region; read from the preference on first use.
  uint64_t region();
  // Stores the region and its preference (synchronised).
  void setRegion(uint64_t region);
  uint64_t environment() const;
  void setEnvironment(uint64_t environment);
  // Declared; nothing in the application assigns them.
  std::optional<std::string> uuidIdentifier() const;
  void setUuidIdentifier(std::optional<std::string> value);
  std::optional<std::string> appName() const;
  void setAppName(std::optional<std::string> value);
  std::optional<std::string> source() const;
  void setSource(std::optional<std::string> value);

  // Tests: back to "not read", nothing else set.
  static void resetForTesting();

 private:
  mutable std::mutex mutex_;  // guards every field
  uint64_t region_ = kRegionNotRead;
  uint64_t environment_ = 0;
  std::optional<std::string> uuidIdentifier_, appName_, source_;
};
