#pragma once

#include <cstdint>
#include <string>

// The push client's fixed and configured parameters, all class-level and
// callable from any thread. A property-list value that is missing, not text
// or empty reads as "" (the service flag as "debug").
class RvPushSDKCoreParam {
 public:
  static std::string getSDKVersion();  // "2.0.150610"
  // "online" when "RvSDKRun" is a text that reads "online" in any letter case, else "debug".
  static std::string getServiceURLFlag();
  // The production service (true) or the sandbox (false).
  static bool isDistribution();
  static std::string getAppID();             // "RvSDKAppID"
  static std::string getAppToken();          // "RvSDKAppKey"
  static std::string getAppSecretIOS();      // "RvSDKAppSecretIOS"
  static std::string getAppSecretANDROID();  // "RvSDKAppSecretANDROID"
  static std::string getAppPackageName();    // "CFBundleIdentifier"
  static std::string getAppVersion();        // the bundle (build) version
  // The persistent device identifier of the installation.
  static std::string getDeviceID();
  static std::string getDeviceIMEI();
  static std::string getDeviceModel();
  // "ios" followed directly by the system version ("ios9.3.2"); "ios" when it is empty.
  static std::string getDevicePlatform();
  // The first preferred language.
  static std::string getSystemLanguage();
  // The stored connection resource; on first use "ip" and six random decimal
  // digits, made once (also under concurrent first use) and stored.
  static std::string getResourceID();
  // The push service's XMPP domain: a deployment setting, "xmpp.rvpush.ravoni.com"
  // unless set (an empty text restores it).
  static std::string getXMPPDomain();
  static void setXMPPDomain(std::string domain);
  // The long connection's port: a deployment setting, 5222 unless set (0
  // restores it).
  static uint16_t getXMPPPort();
  static void setXMPPPort(uint16_t port);
};
