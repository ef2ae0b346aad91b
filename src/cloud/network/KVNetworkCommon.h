#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The environment whose hosts the makers' cloud requests use.
enum KVApiEnvironment : int64_t {
  KVApiEnvironmentStaging = 0,
  KVApiEnvironmentLive = 1,
  KVApiEnvironmentCustom = 2,
};

// The base URLs of the makers' cloud (the application host and the run host,
// each with a CN and a US form, per environment) and the client facts the
// request layers put into headers and parameters. Class-level only.
//
// The environment lives in memory: live at start, switched by the laboratory
// screen; the custom entry starts as a copy of the live one. Any thread may
// read; the environment and the custom hosts are guarded, so a switch is seen
// whole by the next request built.
class KVNetworkCommon {
 public:
  // The US field of the current entry for login region 2, else the CN field.
  static std::string appServerHost();
  static std::string appRunServerHost();
  // The named field of the current entry, whatever the region.
  static std::string getApiRequestUrl();
  static std::string getApiUSRequestUrl();
  static std::string getApiRunRequestUrl();
  static std::string getApiUSRunRequestUrl();

  // The live entry's four hosts, in setCustomUrls order, whatever the
  // environment (the laboratory's defaults).
  static std::vector<std::string> liveEntryUrls();

  static int64_t getEnv();
  // Values other than 0, 1 and 2 are ignored.
  static void setEnv(int64_t environment);
  // Application CN, application US, run CN, run US. Each must fit the 128-byte
  // field of the table (at most 127 bytes, no zero byte); anything else is
  // refused whole: false, and the custom entry stays as it was.
  static bool setCustomUrls(const std::vector<std::string>& urls);

  // The login region (1 CN, 2 US) the login manager stores under
  // "KVIDLoginRegion" in the standard preferences; 0 when missing.
  static int64_t currentLoginRegion();

  static std::string appShortVersion();
  // The bundle's "KVVersionCode" (text or number); the bundle version
  // (KVAppCommon::appBuildVersion) when the bundle carries none.
  static std::string appPlistKVVersionCode();
  static std::string appSystemVersion();
  // Milliseconds since 1970 as text without decimals ("%.0f").
  static std::string currentTimeMillisString();
  // Whole seconds since 1970 ("%ld").
  static std::string currentTimeSecondsString();
  // The system time zone's name, e.g. "Asia/Shanghai".
  static std::string curTimeZone();
  // The interface language: "app_language" of the "Localizable" table.
  static std::string appLanguageStr();
  // The current locale's region code ("CN"), "" when the locale has none.
  static std::string currentCountryCode();
  // True on the tablet interface idiom; this build targets the phone.
  static bool isPadIdiom();

  // Tests: the live environment and a custom entry equal to the live one.
  static void resetForTesting();
};
