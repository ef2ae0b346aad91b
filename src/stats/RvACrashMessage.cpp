/*
 * Turns one crash record into archive entries, back again, and into the text reported for it.
 * RvACrashMessage holds three parts, and each part encodes into a coder of its own whose values
 * are nested under one key of the record. Reading takes the same path in reverse and fills gaps
 * with none or zero instead of failing. The description methods label fields with the archive's
 * own key names, and getCrashInfomation joins them, so a changed key alters both the stored
 * records and the reported text.
 */
#include "stats/RvACrashMessage.h"

#include <unistd.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "foundation/KVAppCommon.h"
#include "foundation/StoreCoder.h"
#include "platform/BundleInfo.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "stats/RvStatCoreParam.h"
#include "stats/RvStatDateUtil.h"

namespace {

// Absence alone becomes "(null)"; a present but empty text stays empty, unlike in presentOrNull,
// which folds both cases into one.
std::string objectText(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

std::string line(const char* key, const std::string& value) { return std::string(key) + ":" + value + " \n"; }

// Six decimals: 1700000000 becomes "1700000000.000000", 17 characters. A value too long for the
// buffer is cut at 63 characters, not written past its end.
std::string doubleText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// An absent text leaves its key out of the archive, which keeps it distinct from an empty text,
// which is written.
void encodeText(foundation::StoreCoder& coder, const std::optional<std::string>& text, const char* key) {
  if (text) coder.encodeString(*text, key);
}

std::string presentOrNull(const std::optional<std::string>& text) { return text && !text->empty() ? *text : "NULL"; }

// Zero is the default of both time fields and stands for no time recorded, so it is caught before
// formatting; value_or covers a formatter that yields no text.
std::string timeString(double seconds) {
  if (seconds <= 0) return "NULL";
  return RvStatDateUtil::stringFromTTL(seconds).value_or("NULL");
}

// The choice is made when the code is built, so it names the instruction set of the binary and not
// necessarily of the processor: an x86_64 build run under translation still reports "x86_64".
const char* architectureName() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "i386";
#elif defined(__arm__)
  return "armv7";
#else
  return "unknown";
#endif
}

}  // namespace

// Writes all five fields, defaults included, because none of them has an absent state.
void RvACMState::encodeWithCoder(foundation::StoreCoder& coder) const {
  coder.encodeBool(blnAppActive, kAppActiveKey);
  coder.encodeInt64(nLaunchNum, kLaunchNumKey);
  coder.encodeInt64(nOutOfMemoryNum, kOutOfMemoryNumKey);
  coder.encodeDouble(nAppRunTime, kAppRunTimeKey);
  coder.encodeDouble(nCrashTime, kCrashTimeKey);
}

// The fallbacks equal the member initialisers, so when none of the keys can be read the result
// equals a default-constructed state. Keep the two in step when a default changes.
RvACMState RvACMState::initWithCoder(const foundation::StoreCoder& coder) {
  RvACMState state;
  state.blnAppActive = coder.decodeBool(kAppActiveKey).value_or(false);
  // The counters are archived as 64-bit numbers and narrowed here; what encodeWithCoder wrote came
  // from an int32_t and so fits.
  state.nLaunchNum = static_cast<int32_t>(coder.decodeInt64(kLaunchNumKey).value_or(0));
  state.nOutOfMemoryNum = static_cast<int32_t>(coder.decodeInt64(kOutOfMemoryNumKey).value_or(0));
  state.nAppRunTime = coder.decodeDouble(kAppRunTimeKey).value_or(0);
  state.nCrashTime = coder.decodeDouble(kCrashTimeKey).value_or(0);
  return state;
}

// A default state starts "\nAPP_ACTIVE:NO \nLAUNCH_NUM:0 \n"; the leading line feed sets this
// block off from the text joined before it.
std::string RvACMState::description() const {
  return "\n" + line(kAppActiveKey, blnAppActive ? "YES" : "NO") + line(kLaunchNumKey, std::to_string(nLaunchNum)) +
         line(kOutOfMemoryNumKey, std::to_string(nOutOfMemoryNum)) + line(kAppRunTimeKey, doubleText(nAppRunTime)) +
         line(kCrashTimeKey, doubleText(nCrashTime));
}

RvACMAppInfo RvACMAppInfo::init() {
  const int pid = static_cast<int>(::getpid());
  RvACMAppInfo info;
  info.strID = RvStatCoreParam::getDeviceID();
  info.strMachine = RvStatCoreParam::getSysCTL("hw.machine");
  info.strProcess = base::stringWithFormat("%@ [%d]", platform::Device::processName(), pid);
  info.strPath = platform::Files::bundleResourceDirectory() + "/" +
                 platform::BundleInfo::stringForKey("CFBundleExecutable").value_or("");
  // The fallback is stored as a real text, so it is archived, whereas an absent identifier would
  // be left out; both print the same in description.
  info.strIdentifier = platform::BundleInfo::stringForKey("CFBundleIdentifier").value_or("(null)");
  // Short version 1.2 with build 34 gives "1.2 (34)".
  info.strVersion = base::stringWithFormat("%@ (%@)", KVAppCommon::appShortVersion(), KVAppCommon::appBuildVersion());
  info.strCodeType = architectureName();
  info.strParentProcess =
      base::stringWithFormat("%@ [%@]", RvStatCoreParam::getProcessName(), base::stringWithFormat("%d", pid));
  info.strOSVerion =
      base::stringWithFormat("%@ %@ (%@)", RvStatCoreParam::getSysCTL("kern.ostype"), platform::Device::systemVersion(),
                             RvStatCoreParam::getSysCTL("kern.osversion"));
  info.strReportVersion = "104";
  return info;
}

// The keys must pair up with those in initWithCoder; a field missed on either side is lost on the
// round trip without any error.
void RvACMAppInfo::encodeWithCoder(foundation::StoreCoder& coder) const {
  encodeText(coder, strID, kIDKey);
  encodeText(coder, strDeviceAppHash, kDeviceAppHashKey);
  encodeText(coder, strMachine, kMachineKey);
  encodeText(coder, strProcess, kProcessKey);
  encodeText(coder, strPath, kPathKey);
  encodeText(coder, strIdentifier, kIdentifierKey);
  encodeText(coder, strVersion, kVersionKey);
  encodeText(coder, strCodeType, kCodeTypeKey);
  encodeText(coder, strParentProcess, kParentProcessKey);
  encodeText(coder, strOSVerion, kOSVersionKey);
  encodeText(coder, strReportVersion, kReportVersionKey);
}

RvACMAppInfo RvACMAppInfo::initWithCoder(const foundation::StoreCoder& coder) {
  RvACMAppInfo info;
  info.strID = coder.decodeString(kIDKey);
  info.strDeviceAppHash = coder.decodeString(kDeviceAppHashKey);
  info.strMachine = coder.decodeString(kMachineKey);
  info.strProcess = coder.decodeString(kProcessKey);
  info.strPath = coder.decodeString(kPathKey);
  info.strIdentifier = coder.decodeString(kIdentifierKey);
  info.strVersion = coder.decodeString(kVersionKey);
  info.strCodeType = coder.decodeString(kCodeTypeKey);
  info.strParentProcess = coder.decodeString(kParentProcessKey);
  info.strOSVerion = coder.decodeString(kOSVersionKey);
  info.strReportVersion = coder.decodeString(kReportVersionKey);
  return info;
}

std::string RvACMAppInfo::description() const {
  return "\n" + line(kIDKey, objectText(strID)) + line(kDeviceAppHashKey, objectText(strDeviceAppHash)) +
         line(kMachineKey, objectText(strMachine)) + line(kProcessKey, objectText(strProcess)) +
         line(kPathKey, objectText(strPath)) + line(kIdentifierKey, objectText(strIdentifier)) +
         line(kVersionKey, objectText(strVersion)) + line(kCodeTypeKey, objectText(strCodeType)) +
         line(kParentProcessKey, objectText(strParentProcess)) + line(kOSVersionKey, objectText(strOSVerion)) +
         line(kReportVersionKey, objectText(strReportVersion));
}

void RvACMException::encodeWithCoder(foundation::StoreCoder& coder) const {
  encodeText(coder, strType, kTypeKey);
  encodeText(coder, strDesc, kDescKey);
  // An empty list is still written, as [], and comes back as an empty list, so it stays distinct
  // from no call stack.
  if (arrCallStack) coder.encodeJson(*arrCallStack, kCallStackKey);
}

RvACMException RvACMException::initWithCoder(const foundation::StoreCoder& coder) {
  RvACMException exception;
  exception.strType = coder.decodeString(kTypeKey);
  exception.strDesc = coder.decodeString(kDescKey);
  // A list holding anything but texts reads as no call stack.
  if (std::optional<base::json> stack = coder.decodeJson(kCallStackKey); stack && stack->is_array()) {
    // Frames gather in a local list and reach the exception only after the last one has passed:
    // ["a", 5, "b"] stops at 5 and leaves arrCallStack absent, not holding "a".
    std::vector<std::string> frames;
    bool allTexts = true;
    for (const base::json& frame : *stack) {
      if (!frame.is_string()) {
        allTexts = false;
        break;
      }
      frames.push_back(frame.get<std::string>());
    }
    if (allTexts) exception.arrCallStack = std::move(frames);
  }
  return exception;
}

// No list prints "(null)" and an empty one prints "(\n)". Frames a and b give "(\n    a,\n
// b\n)", with a comma after all but the last.
std::string RvACMException::description() const {
  std::string stack = "(null)";
  if (arrCallStack) {
    stack = "(\n";
    for (size_t i = 0; i < arrCallStack->size(); ++i) {
      stack += "    " + (*arrCallStack)[i] + (i + 1 < arrCallStack->size() ? ",\n" : "\n");
    }
    stack += ")";
  }
  return "\n" + line(kTypeKey, objectText(strType)) + line(kDescKey, objectText(strDesc)) + line(kCallStackKey, stack);
}

void RvACrashMessage::encodeWithCoder(foundation::StoreCoder& coder) const {
  // Separate coders put the keys of each part in an object of its own, so the parts can't
  // overwrite one another's entries.
  foundation::StoreCoder state;
  objState.encodeWithCoder(state);
  coder.encodeJson(state.values(), kStateKey);
  foundation::StoreCoder appInfo;
  objAppInfo.encodeWithCoder(appInfo);
  coder.encodeJson(appInfo.values(), kAppInfoKey);
  foundation::StoreCoder exception;
  objException.encodeWithCoder(exception);
  coder.encodeJson(exception.values(), kExceptionKey);
}

RvACrashMessage RvACrashMessage::initWithCoder(const foundation::StoreCoder& coder) {
  RvACrashMessage message;
  // A missing part is read from a coder over JSON null, so one absent key does not make the whole
  // record unreadable.
  message.objState = RvACMState::initWithCoder(foundation::StoreCoder(coder.decodeJson(kStateKey).value_or(nullptr)));
  message.objAppInfo =
      RvACMAppInfo::initWithCoder(foundation::StoreCoder(coder.decodeJson(kAppInfoKey).value_or(nullptr)));
  message.objException =
      RvACMException::initWithCoder(foundation::StoreCoder(coder.decodeJson(kExceptionKey).value_or(nullptr)));
  return message;
}

// Plain seconds, for callers that do their own conversion, such as the upload form with its
// millisecond fields.
double RvACrashMessage::getLuanchTime() const { return objState.nAppRunTime; }
double RvACrashMessage::getCrashTime() const { return objState.nCrashTime; }
std::string RvACrashMessage::getLuanchTimeString() const { return timeString(objState.nAppRunTime); }
std::string RvACrashMessage::getCrashTimeString() const { return timeString(objState.nCrashTime); }
std::string RvACrashMessage::getCrashType() const { return presentOrNull(objException.strType); }
std::string RvACrashMessage::getCrashDesc() const { return presentOrNull(objException.strDesc); }

// The test is on the joined text, so an absent list and an empty one both give "NULL", while a
// single empty frame gives " \n".
std::string RvACrashMessage::getCrashCallstack() const {
  std::string text;
  if (objException.arrCallStack) {
    for (const std::string& frame : *objException.arrCallStack) text += frame + " \n";
  }
  return text.empty() ? "NULL" : text;
}

// The upload sends this text as its call stack field and also hashes it, so a change to a label,
// the order or the spacing in the three descriptions changes the hash for the same crash.
std::string RvACrashMessage::getCrashInfomation() const {
  return objAppInfo.description() + objException.description() + objState.description();
}
