#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"

namespace foundation {
class StoreCoder;
}

// The run-time state at the moment of a crash.
class RvACMState {
 public:
  static constexpr const char* kAppActiveKey = "APP_ACTIVE";
  static constexpr const char* kLaunchNumKey = "LAUNCH_NUM";
  static constexpr const char* kOutOfMemoryNumKey = "OUT_OF_MEMORY_NUM";
  static constexpr const char* kAppRunTimeKey = "APP_RUN_TIME";
  static constexpr const char* kCrashTimeKey = "APP_CRASH_TIME";

  bool blnAppActive = false;    // in the foreground and receiving events
  int32_t nLaunchNum = 0;       // returns to the foreground since the crash controller was made
  int32_t nOutOfMemoryNum = 0;  // kept and archived; nothing changes it
  double nAppRunTime = 0;       // the launch, whole seconds since 1970
  double nCrashTime = 0;        // the crash, whole seconds since 1970; 0 until then

  void encodeWithCoder(foundation::StoreCoder& coder) const;
  static RvACMState initWithCoder(const foundation::StoreCoder& coder);
  // A line feed, then "KEY:value \n" per field.
  std::string description() const;
  bool operator==(const RvACMState&) const = default;
};

// Facts about the application and the device.
class RvACMAppInfo {
 public:
  static constexpr const char* kIDKey = "INCIDENT_IDENTIFIER";
  static constexpr const char* kDeviceAppHashKey = "CRASH_REPORTER_KEY";
  static constexpr const char* kMachineKey = "HARDWARE_MODEL";
  static constexpr const char* kProcessKey = "PROCESS";
  static constexpr const char* kPathKey = "PATH";
  static constexpr const char* kIdentifierKey = "IDENTIFIER";
  static constexpr const char* kVersionKey = "VERSION";
  static constexpr const char* kCodeTypeKey = "CODE_TYPE";
  static constexpr const char* kParentProcessKey = "PARENT_PROCESS";
  static constexpr const char* kOSVersionKey = "OS_VERSION";
  static constexpr const char* kReportVersionKey = "REPORT_VERSION";

  std::optional<std::string> strID;
  std::optional<std::string> strDeviceAppHash;  // never filled
  std::optional<std::string> strMachine;
  std::optional<std::string> strProcess;
  std::optional<std::string> strPath;
  std::optional<std::string> strIdentifier;
  std::optional<std::string> strVersion;
  std::optional<std::string> strCodeType;
  std::optional<std::string> strParentProcess;
  std::optional<std::string> strOSVerion;
  std::optional<std::string> strReportVersion;

  // Every field gathered now. Not for a signal handler: it allocates.
  static RvACMAppInfo init();

  void encodeWithCoder(foundation::StoreCoder& coder) const;
  static RvACMAppInfo initWithCoder(const foundation::StoreCoder& coder);
  // The eleven fields in archive order; absent texts read "(null)".
  std::string description() const;
  bool operator==(const RvACMAppInfo&) const = default;
};

// What crashed, with its call stack, innermost frame first.
class RvACMException {
 public:
  static constexpr const char* kTypeKey = "EXCEPTION_TYPE";
  static constexpr const char* kDescKey = "EXCEPTION_CODES";
  static constexpr const char* kCallStackKey = "CALL_STACK";

  std::optional<std::string> strType;
  std::optional<std::string> strDesc;
  std::optional<std::vector<std::string>> arrCallStack;

  void encodeWithCoder(foundation::StoreCoder& coder) const;
  static RvACMException initWithCoder(const foundation::StoreCoder& coder);
  // The call stack as a list: "(\n    frame,\n    frame\n)".
  std::string description() const;
  bool operator==(const RvACMException&) const = default;
};

// One crash, kept until the statistics service accepted it.
class RvACrashMessage {
 public:
  static constexpr const char* kClassName = "RvACrashMessage";
  static constexpr const char* kStateKey = "STATE";
  static constexpr const char* kAppInfoKey = "APP_INFO";
  static constexpr const char* kExceptionKey = "EXCEPTION";

  RvACMState objState;
  RvACMAppInfo objAppInfo;
  RvACMException objException;

  void encodeWithCoder(foundation::StoreCoder& coder) const;
  static RvACrashMessage initWithCoder(const foundation::StoreCoder& coder);

  double getLuanchTime() const;
  double getCrashTime() const;
  // "NULL" for a time of 0 or below, else the service's date text.
  std::string getLuanchTimeString() const;
  std::string getCrashTimeString() const;
  // The text when it has a character, else "NULL".
  std::string getCrashType() const;
  std::string getCrashDesc() const;
  // Every frame followed by " \n"; "NULL" for none.
  std::string getCrashCallstack() const;
  // The descriptions of the facts, the exception and the state, joined.
  std::string getCrashInfomation() const;

  bool operator==(const RvACrashMessage&) const = default;
};
