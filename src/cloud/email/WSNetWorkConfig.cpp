/*
 * Holds the engine's settings behind one mutex and returns them by value, so a caller keeps a
 * snapshot that later setters do not change. Most settings are plain stored fields; the session
 * configuration is assembled from WSNetWorkTool's values and the environment's channel when it is
 * first asked for. The environment therefore has to be set before that first call if the "channel"
 * header is to match it.
 */
#include "cloud/email/WSNetWorkConfig.h"

#include "base/SharedInstance.h"
#include "cloud/email/WSNetWorkTool.h"

namespace {

base::SharedInstance<WSNetWorkConfig>& sharedConfig() {
  // Allocated once and never deleted, so the holder can still be used by code that runs during
  // static destruction.
  static auto* shared = new base::SharedInstance<WSNetWorkConfig>;
  return *shared;
}

}  // namespace

std::shared_ptr<WSNetWorkConfig> WSNetWorkConfig::sharedInstance() { return sharedConfig().get(); }

void WSNetWorkConfig::resetSharedInstance() { sharedConfig().reset(); }

std::string WSNetWorkConfig::baseURL() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The read changes state, which is why baseURL is not const: with environment 3 the switch goes
  // off, and a later setEnableDebug(true) lasts only until the next call here.
  if (environmentConfig_ > WSEnvironmentInHouse) enableDebug_ = false;
  return environmentConfig_ == WSEnvironmentDevelopment ? hosts_.staging : hosts_.production;
}

std::string WSNetWorkConfig::channelFor(uint64_t environment) {
  switch (environment) {
    case WSEnvironmentDevelopment:
      return "Development";
    case WSEnvironmentAdHoc:
      return "AddHoc";
    case WSEnvironmentInHouse:
      return "InHouse";
    default:
      return "AppStore";
  }
}

std::string WSNetWorkConfig::channel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return channelFor(environmentConfig_);
}

WSSessionConfiguration WSNetWorkConfig::sessionConfiguration() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sessionConfiguration_) {
    WSSessionConfiguration configuration;
    // channelFor is called instead of channel() because mutex_ is already held here and is not
    // recursive; channel() would lock it again.
    configuration.HTTPAdditionalHeaders = {
        {"callid", WSNetWorkTool::callid()},
        {"country", WSNetWorkTool::countryCode()},
        {"timezone", WSNetWorkTool::systemTimeZone()},
        {"lang", WSNetWorkTool::systemLanguage()},
        {"channel", channelFor(environmentConfig_)},
        {"appplatform", WSNetWorkTool::deviceType()},
        {"cv", WSNetWorkTool::appShortVersion()},
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
    };
    sessionConfiguration_ = std::move(configuration);
  }
  return *sessionConfiguration_;
}

void WSNetWorkConfig::setSessionConfiguration(const WSSessionConfiguration& configuration) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the whole configuration, common headers included; set before the first read, it keeps
  // the default headers from being built.
  sessionConfiguration_ = configuration;
}

uint64_t WSNetWorkConfig::environmentConfig() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return environmentConfig_;
}

void WSNetWorkConfig::setEnvironmentConfig(uint64_t environment) {
  std::lock_guard<std::mutex> lock(mutex_);
  environmentConfig_ = environment;
}

bool WSNetWorkConfig::enableDebug() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return enableDebug_;
}

void WSNetWorkConfig::setEnableDebug(bool enable) {
  std::lock_guard<std::mutex> lock(mutex_);
  enableDebug_ = enable;
}

WSNetWorkConfig::Hosts WSNetWorkConfig::hosts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hosts_;
}

void WSNetWorkConfig::setHosts(const Hosts& hosts) {
  std::lock_guard<std::mutex> lock(mutex_);
  hosts_ = hosts;
}
