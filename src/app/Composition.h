#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>  // the launch notification is held by value

#include "base/Json.h"
#include "base/Result.h"
#include "push/RvPushNetWorkBaseUtils.h"
#include "push/RvPushXmppCategoryNSData.h"

class KVAppDelegate;
namespace platform {
class Clock;
class Keychain;
}  // namespace platform
namespace platform::ble {
class SimulatedCentral;
}
namespace platform::health {
class HealthStore;
}

namespace app {

// The material the development cloud's loopback push server works with.
RvPushAesMaterial loopbackPushCipherMaterial();

// What differs between the executable, the demo and the tests at start-up.
// Every field has a default that keeps what is already in place, so a test
// names only what its world needs.
struct StartUpOptions {
  // The folder holding documents, caches and preferences; empty keeps the
  // current root.
  std::string homeFolder;
  // The log file; empty: the logger stays off and messages reach the console
  // only. Relative paths are under the documents folder.
  std::string logFile;

  // Platform services; null keeps the installed one.
  std::shared_ptr<platform::Clock> clock;
  std::shared_ptr<platform::Keychain> keychain;
  std::shared_ptr<platform::health::HealthStore> healthStore;
  // The central whose peripherals the Bluetooth layer sees; null keeps the
  // platform's default.
  std::shared_ptr<platform::ble::SimulatedCentral> central;
  // Whether the application is in the background now (the band controller
  // asks before it reconnects); empty answers "in the foreground".
  std::function<bool()> appIsOnBackground;

  // Points every cloud client at this address ("http://host:port", no final
  // "/"); empty keeps the shipped hosts. The development start-up passes its
  // loopback cloud's address here.
  std::string cloudBaseUrl;

  // Asks the health store for sharing once, as the first launch does.
  bool requestHealthSharing = true;

  // Where the push client's service lives; none keeps the installed
  // addresses. The development start-up passes its loopback HTTPS service.
  std::optional<RvPushServiceConfig> pushService;

  // The push client's fixed cipher material: without it every enciphered
  // action of the long connection is dropped. The default is the loopback
  // push server's (the development cloud's), which takes the vector given here.
  RvPushAesMaterial pushCipherMaterial = loopbackPushCipherMaterial();

  // The launch: a tapped push message that started the process, and the
  // patch service (none: the launch asks for no patch; no key: none is taken).
  std::optional<base::json> launchRemoteNotification;
  std::string patchServiceBaseUrl;
  std::string patchPublicKeyPem;

  // The application's id at the partner's open platform and the OAuth2
  // redirect address registered for it (settings of the application).
  std::string partnerAppKey = "5230117402958361047";
  std::string partnerRedirectURL = "https://tarlin.app/partner/oauth";
  // The application's ids at WeChat, Weibo, QQ and Facebook (settings of the
  // application; Facebook's also goes into the bundle's information, where
  // its library reads it). An empty one leaves its platform unregistered.
  std::string wechatAppId;
  std::string weiboAppKey;
  std::string qqAppId;
  std::string facebookAppId;
};

// The one place where the application's parts are wired together as they
// ship: the platform services, then each subsystem in layer order, each handed
// the services of the layers above it that it declared an interface for, then
// the screens (Screens.h). The development start-up (tools/devworld) starts
// the loopback cloud and the simulated devices around it; the executable, the
// demo, the gallery and the tests start the application through one of the two.
//
// The last step is the application's launch (the delegate's steps: logger,
// task worker, network monitor, window, push registration, run store,
// patches), run once on the main thread.
//
// One composition at a time: it owns process-wide state (the logger, the
// registered hooks). Destroying it stops what it started (the logger); hooks
// stay until the next start-up replaces them (tests reset them between tests).
class Composition {
 public:
  static base::Result<std::unique_ptr<Composition>> startUp(StartUpOptions options);
  ~Composition();
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  const StartUpOptions& options() const { return options_; }
  // The address every cloud client uses; empty when they keep the shipped hosts.
  const std::string& cloudBaseUrl() const { return options_.cloudBaseUrl; }
  // The log file's full path; empty when logging to a file is off.
  const std::string& logFilePath() const { return logFilePath_; }
  // The application delegate, with its record.
  const std::shared_ptr<KVAppDelegate>& appDelegate() const { return appDelegate_; }

 private:
  explicit Composition(StartUpOptions options);

  base::Status startPlatform();
  void startFoundation();
  base::Status startCloud();
  void startBandData();
  void startBluetooth();
  void startBand();
  // The unbind and firmware-upgrade operations the band controller drives.
  void registerBandOperations();
  void startScale();
  void startUi();
  void startSocial();
  void startSport();
  void startPush();
  void startShell();

  StartUpOptions options_;
  std::string logFilePath_;
  std::shared_ptr<KVAppDelegate> appDelegate_;
};

}  // namespace app
