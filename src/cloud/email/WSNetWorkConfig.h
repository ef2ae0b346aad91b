#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/HttpTypes.h"

// The URL session settings of the e-mail account request engine.
struct WSSessionConfiguration {
  long HTTPMaximumConnectionsPerHost = 4;
  double timeoutIntervalForRequest = 60;   // seconds, unless a request names its own
  double timeoutIntervalForResource = 90;  // seconds; no request runs longer
  bool allowsCellularAccess = true;
  // Sent with every request unless the request sets the field itself.
  platform::net::HttpHeaders HTTPAdditionalHeaders;
};

// Environments of the engine.
enum WSEnvironment : uint64_t {
  WSEnvironmentDevelopment = 0,
  WSEnvironmentAdHoc = 1,
  WSEnvironmentInHouse = 2,
  // any other value: the store build
};

// The engine's settings: environment, channel, diagnostic switch and the
// session configuration with the headers common to every request. One shared
// instance; every member is thread safe.
class WSNetWorkConfig {
 public:
  // The engine's own hosts. Deployment values: tests point them at the
  // loopback development cloud. The e-mail account requests name their own host.
  struct Hosts {
    std::string staging = "https://ws-staging.korva.example/";
    std::string production = "https://ws.korva.example/";
  };

  static std::shared_ptr<WSNetWorkConfig> sharedInstance();
  // Tests: a new instance on the next sharedInstance().
  static void resetSharedInstance();

  WSNetWorkConfig() = default;
  WSNetWorkConfig(const WSNetWorkConfig&) = delete;
  WSNetWorkConfig& operator=(const WSNetWorkConfig&) = delete;

  // The staging host in environment 0, else the production host. Read under
  // an environment other than 0, 1 or 2, it also switches diagnostics off.
  std::string baseURL();
  // "Development", "AddHoc", "InHouse" or "AppStore" by environment.
  std::string channel() const;

  // Built on first use and kept: its header values ("callid" included) stay
  // the same for the whole run.
  WSSessionConfiguration sessionConfiguration();
  void setSessionConfiguration(const WSSessionConfiguration& configuration);

  uint64_t environmentConfig() const;
  void setEnvironmentConfig(uint64_t environment);
  bool enableDebug() const;
  void setEnableDebug(bool enable);

  Hosts hosts() const;
  void setHosts(const Hosts& hosts);

 private:
  static std::string channelFor(uint64_t environment);

  mutable std::mutex mutex_;  // guards every field below
  bool enableDebug_ = true;
  uint64_t environmentConfig_ = WSEnvironmentDevelopment;
  std::optional<WSSessionConfiguration> sessionConfiguration_;
  Hosts hosts_;
};
