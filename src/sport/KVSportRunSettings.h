#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "sport/KVSportStatRequest.h"

// The run config: the voice prompt switch and frequency, kept as one line of
// JSON ({"voiceStatus", "voiceHz"}) in the file "RunConfig" of the run store's
// folder and exchanged with the run service as that same text.
class KVSportRunConfigItem {
 public:
  static constexpr const char* kFileName = "RunConfig";

  // A config filled by loadFromJsonString.
  static KVSportRunConfigItem initWithJson(const std::optional<std::string>& json);

  // None: switch on, frequency 1. A text: "voiceStatus" and "voiceHz" as
  // read, false and 0 for a missing key or a text that is not JSON.
  void loadFromJsonString(const std::optional<std::string>& json);
  // The file's text (none when it exists but cannot be read; the empty text
  // when there is no file).
  void loadFromLocal();
  // One-line JSON text.
  std::string toJson() const;
  std::string description() const { return toJson(); }
  // Atomic; a failed write is ignored (the in-memory config stays).
  void saveToLocal();
  // Fixed at first use: the run store's folder of that moment.
  const std::string& runConfigPath();

  bool isVoiceSwitchOn() const { return voiceSwitchOn; }

  bool voiceSwitchOn = false;
  int64_t voiceHz = 0;

 private:
  std::optional<std::string> runConfigPath_;
};

// The process-wide run options: the run type stamped on new runs, the run
// config (voice prompts) and two debug switches. Main queue only; request
// completions arrive there.
class KVSportRunSettings : public std::enable_shared_from_this<KVSportRunSettings> {
 public:
  using ComplateHandle = std::function<void(const std::optional<base::Error>& error)>;

  // Made on first use (the config loaded from its file); forgotten by the
  // tests' reset of shared instances.
  static std::shared_ptr<KVSportRunSettings> shareInstance();

  // Settings of their own (tests); the shared instance is one of these.
  static std::shared_ptr<KVSportRunSettings> create();

  // The held config; a new one loaded from its file when none is held.
  KVSportRunConfigItem& configItem();
  bool voiceSwitchOn() { return configItem().voiceSwitchOn; }
  // Does not write the file: only a successful send does.
  void setVoiceSwitchOn(bool on) { configItem().voiceSwitchOn = on; }
  int64_t voiceFrequency() { return configItem().voiceHz; }
  void setVoiceFrequency(int64_t hz) { configItem().voiceHz = hz; }

  // Fetches the config; a success replaces the one in memory (not the file).
  void syncConfigFormServerComplateHandle(ComplateHandle handle);
  // Sends the config; a success writes it to the file.
  void syncConfigToServerComplateHandle(ComplateHandle handle);

  uint64_t runType = 1;
  bool debugModel = false;
  bool simulateGPSPoint = false;
  std::shared_ptr<KVSportRunGetConfigReqeust> getConfigReqeust;
  std::shared_ptr<KVSportRunPostConfigReqeust> postConfigReqeust;

 private:
  KVSportRunSettings();

  std::optional<KVSportRunConfigItem> configItem_;
};
