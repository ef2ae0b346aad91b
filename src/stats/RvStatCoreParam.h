#pragma once

#include <optional>
#include <string>

// What the statistics client knows about the application, the device and the
// network. All class-level and callable from any thread. A text answer is ""
// (never none) when its source gives nothing, unless said otherwise; only the
// channel is kept here, in memory for the process.
class RvStatCoreParam {
 public:
  // Replaces the channel (none forgets it); never persisted.
  static void setChannel(std::optional<std::string> channel);
  // None until setChannel.
  static std::optional<std::string> getChannel();

  // "online" when "RvSDKRun" reads "online" in any letter case, else "debug".
  static std::string getServiceURLFlag();
  static bool isDistribution();
  static std::string getSDKVersion();  // "2.1.150812"

  // "ios" followed directly by the system version ("ios9.3"); "ios" without one.
  static std::string getDevicePlatform();
  // The platform's persistent device identifier (40 lower-case hex digits).
  static std::string getDeviceID();
  // The same value: the phone's own serial numbers are never read.
  static std::string getDeviceIMEI();
  // The system value "hw.machine".
  static std::string getDeviceModel();
  // The named system value.
  static std::string getSysCTL(const std::string& name);
  // The parent process's command name (at most 16 characters); "unknown"
  // when the process table cannot be read.
  static std::string getProcessName();

  static std::string getAppPackageName();  // "CFBundleIdentifier"
  static std::string getAppID();           // "RvSDKAppID"
  // "RvSDKAppKey": a credential of the statistics service, sent in "app_key"
  // and never written to a log.
  static std::string getAppToken();
  static std::string getAppVersion();  // the bundle (build) version

  // "WIFI" on the local Wi-Fi network; otherwise, when the internet is
  // reachable, "MOBILE" on a system below version 7 and from 7 on the radio
  // technology without its "CTRadioAccessTechnology" prefix ("LTE"), "NULL"
  // when there is none; "NULL" offline.
  static std::string getNetType();
  // The first preferred language ("zh-Hans").
  static std::string getSystemLanguage();
  // The carrier's mobile country code followed by its network code ("46000");
  // each part only when there is one, so possibly "".
  static std::string getOperate();
};
