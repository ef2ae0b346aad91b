/*
 * Keeps the voice prompt config in memory and moves it between a file and the run service.
 * KVSportRunConfigItem turns JSON text into two fields and back; KVSportRunSettings holds one such
 * item, loaded while the settings are built. A fetch replaces the item in memory only. A send
 * posts the item's text and writes the file once it succeeds, so a value changed through a setter
 * reaches the file by way of a successful send.
 */
#include "sport/KVSportRunSettings.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "platform/Files.h"
#include "sport/DictionaryKVSport.h"
#include "sport/KVSportPersistenceStack.h"

namespace {

// Used for reading and writing alike; renaming a key makes configs already saved under the old one
// read as off and 0.
constexpr const char* kVoiceStatus = "voiceStatus";
constexpr const char* kVoiceHz = "voiceHz";

// Allocated once and not deleted, so the holder stays usable while other statics are destroyed at
// exit.
base::SharedInstance<KVSportRunSettings>& shared() {
  static auto* instance = new base::SharedInstance<KVSportRunSettings>([] { return KVSportRunSettings::create(); });
  return *instance;
}

}  // namespace

KVSportRunConfigItem KVSportRunConfigItem::initWithJson(const std::optional<std::string>& json) {
  KVSportRunConfigItem item;
  item.loadFromJsonString(json);
  return item;
}

void KVSportRunConfigItem::loadFromJsonString(const std::optional<std::string>& json) {
  if (!json) {
    voiceSwitchOn = true;
    voiceHz = 1;
    return;
  }
  // Reset before parsing: a reused item must not keep old values when the text is no JSON object
  // or lacks a key.
  voiceSwitchOn = false;
  voiceHz = 0;
  const base::json config = base::parseJson(*json);
  if (!config.is_object()) return;
  if (auto it = config.find(kVoiceStatus); it != config.end()) {
    if (it->is_boolean()) voiceSwitchOn = it->get<bool>();
    if (it->is_number()) voiceSwitchOn = it->get<double>() != 0;
  }
  if (auto it = config.find(kVoiceHz); it != config.end() && it->is_number()) {
    // Read as a double first because converting an out-of-range double to int64_t is undefined.
    // The cast truncates, so 2.9 gives 2; a refused number leaves the 0 set above.
    const double hz = it->get<double>();
    // A number beyond 64 bits (or not finite) is no frequency.
    if (hz > -9.2e18 && hz < 9.2e18) voiceHz = static_cast<int64_t>(hz);
  }
}

const std::string& KVSportRunConfigItem::runConfigPath() {
  // An empty path is cached like a real one, and this item then neither reads nor writes a file.
  if (!runConfigPath_) {
    const std::string directory = KVSportPersistenceStack::sharedInstance()->storeDirectoryURL();
    runConfigPath_ = directory.empty() ? std::string() : (std::filesystem::path(directory) / kFileName).string();
  }
  return *runConfigPath_;
}

void KVSportRunConfigItem::loadFromLocal() {
  const std::string& path = runConfigPath();
  // The error_code overload keeps exists from throwing; a failed lookup counts as no file.
  std::error_code ignored;
  if (path.empty() || !std::filesystem::exists(path, ignored)) {
    loadFromJsonString(std::string());
    return;
  }
  auto text = platform::Files::readFile(path);
  loadFromJsonString(text.ok() ? std::optional<std::string>(text.value()) : std::nullopt);
}

std::string KVSportRunConfigItem::toJson() const {
  const base::json config = {{kVoiceStatus, voiceSwitchOn}, {kVoiceHz, voiceHz}};
  return kvSport_DictionaryToJsonStringTrimError(config, true).value_or("{}");
}

void KVSportRunConfigItem::saveToLocal() {
  const std::string& path = runConfigPath();
  if (path.empty()) return;
  // Ignored as the settings ignore it: the config stays in memory and the
  // next successful send writes it again.
  (void)platform::Files::writeFileAtomically(path, toJson());
}

std::shared_ptr<KVSportRunSettings> KVSportRunSettings::shareInstance() { return shared().get(); }

std::shared_ptr<KVSportRunSettings> KVSportRunSettings::create() {
  return std::shared_ptr<KVSportRunSettings>(new KVSportRunSettings());
}

KVSportRunSettings::KVSportRunSettings()
    : getConfigReqeust(std::make_shared<KVSportRunGetConfigReqeust>()),
      postConfigReqeust(std::make_shared<KVSportRunPostConfigReqeust>()) {
  configItem();
}

KVSportRunConfigItem& KVSportRunSettings::configItem() {
  if (!configItem_) {
    configItem_.emplace();
    configItem_->loadFromLocal();
  }
  return *configItem_;
}

void KVSportRunSettings::syncConfigFormServerComplateHandle(ComplateHandle handle) {
  std::weak_ptr<KVSportRunSettings> weak = weak_from_this();
  auto request = getConfigReqeust;
  // The closure holds the request strongly, to read its result, but the settings weakly, so a
  // pending fetch does not keep them alive. The handle runs after the new config is in place, and
  // also when the settings are gone.
  request->loadWithComplateHandle(
      [weak, request, handle](const std::shared_ptr<KVSportBaseRequest>&, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (self && !error) self->configItem_ = KVSportRunConfigItem::initWithJson(request->resultObject());
        if (handle) handle(error);
      });
}

void KVSportRunSettings::syncConfigToServerComplateHandle(ComplateHandle handle) {
  std::weak_ptr<KVSportRunSettings> weak = weak_from_this();
  // Filled before the load because the request's local check refuses a missing or empty config.
  postConfigReqeust->config = configItem().toJson();
  postConfigReqeust->loadWithComplateHandle(
      [weak, handle](const std::shared_ptr<KVSportBaseRequest>&, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (self && !error) self->configItem().saveToLocal();
        if (handle) handle(error);
      });
}
