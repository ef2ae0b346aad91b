/*
 * Holds one user's bound-scale record in memory and mirrors it in that user's preference suite.
 * The constructor loads the suite once; after that getters answer from memory, while the saving
 * setters change the field under mutex_, release the lock and then write the key.
 * defaultScaleInfo() replaces the shared record when the signed-in user's id no longer matches it.
 * The two service dictionaries are held as JSON text, which is parsed again on each access.
 */
#include "scalecontrol/KVScaleInfo.h"

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSStringHex.h"
#include "platform/Preferences.h"

namespace {

// These strings name values already stored in users' suites. Changing one makes loadConfigStore
// read the old value as absent.
constexpr const char* kHasBindedScale = "hasBindedScale";
constexpr const char* kBindedScaleMACAddr = "bindedScaleMACAddr";
constexpr const char* kPeripheralUUID = "bindedScaleOriginUUID";
constexpr const char* kDeviceId = "MC_scale_deviceid";
constexpr const char* kFirmwareV = "MC_scale_firmwareV";
constexpr const char* kBindDate = "Scale_bindDate";
constexpr const char* kLastSyncDate = "scaleLastSyncDate";
constexpr const char* kBabyModeSafeAlert = "babyModeSafeAlert";
constexpr const char* kAutomerge = "automerge";
constexpr const char* kSysServiceDict = "sysServiceDict";
constexpr const char* kSysServiceConfigDict = "sysServiceConfigDict";

constexpr size_t kMacDigits = 12;
constexpr size_t kDeviceIdDigits = 16;
constexpr size_t kMacTailFrom = 10;

std::string currentUserId() { return KVUserInfo::defaultUserInfo()->getUserId(); }

base::SharedInstance<KVScaleInfo>& sharedSlot() {
  // Allocated and never freed, so the slot stays usable while other static objects are destroyed
  // at exit.
  static auto* slot =
      new base::SharedInstance<KVScaleInfo>([] { return std::make_shared<KVScaleInfo>(currentUserId()); });
  return *slot;
}

std::mutex& switchMutex() {  // makes one record per user change
  static auto* m = new std::mutex;
  return *m;
}

// Dates are stored as a number of seconds since 1970, the form saveDate writes. A value of another
// type counts as no date.
std::optional<base::Date> dateOf(const std::optional<base::json>& value) {
  if (!value || !value->is_number()) return std::nullopt;
  return base::Date{value->get<double>()};
}

// Guarantees that the cached text is a JSON object, even when the key is absent or holds another
// type.
std::string objectTextOr(const std::optional<base::json>& dict) {
  return dict && dict->is_object() ? dict->dump() : "{}";
}

base::json parsedObject(const std::string& text) {
  // The false argument turns parse exceptions off. Malformed text then gives a discarded value,
  // which is not an object, and so becomes {}.
  base::json dict = base::json::parse(text, nullptr, false);
  return dict.is_object() ? dict : base::json::object();
}

}  // namespace

std::shared_ptr<KVScaleInfo> KVScaleInfo::defaultScaleInfo() {
  // Held across the comparison and the replacement, so two threads arriving after a user change
  // get the same new record.
  std::lock_guard lock(switchMutex());
  auto info = sharedSlot().get();
  const std::string userId = currentUserId();
  // A caller that kept an earlier pointer still holds the earlier user's record and suite. Ask for
  // the record again after a sign-in instead of keeping it.
  if (info->userId() == userId) return info;
  // Another user signed in: their own suite, never the previous user's record.
  info = std::make_shared<KVScaleInfo>(userId);
  sharedSlot().set(info);
  return info;
}

void KVScaleInfo::resetForTesting() { sharedSlot().reset(); }

// userId_ has to be set before load(), because getUserDefaults() picks the suite by it. Virtual
// calls made from here resolve to KVScaleInfo's own versions, not to those of a subclass.
KVScaleInfo::KVScaleInfo(std::string userId) : userId_(std::move(userId)) { load(); }

std::string KVScaleInfo::storeFileName() const { return "ScaleInfoConfigStore"; }

platform::Preferences* KVScaleInfo::getUserDefaults() const { return suiteForUser(userId_); }

void KVScaleInfo::load() { loadConfigStore(); }

void KVScaleInfo::loadConfigStore() {
  platform::Preferences* suite = getUserDefaults();
  // The readers tolerate a null suite: texts, dates and flags then take the same values as when
  // their keys are absent.
  auto text = [suite](const char* key) {
    return checkStringNull(suite != nullptr ? suite->stringForKey(key) : std::nullopt);
  };
  auto object = [suite](const char* key) { return suite != nullptr ? suite->objectForKey(key) : std::nullopt; };
  // Accepts a boolean or a number, where 0 is false and anything else true. A missing key or
  // another type gives the caller's default: babyModeSafeAlert stored as 0 reads false, but with
  // no key it reads true.
  auto flag = [&object](const char* key, bool absent) {
    auto v = object(key);
    if (!v) return absent;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return absent;
  };
  std::lock_guard lock(mutex_);
  hasBindedScale_ = text(kHasBindedScale);
  bindedScaleMACAddr_ = text(kBindedScaleMACAddr);
  peripheralUUID_ = text(kPeripheralUUID);
  deviceId_ = text(kDeviceId);
  firmwareV_ = text(kFirmwareV);
  bindDate_ = dateOf(object(kBindDate));
  lastSyncDate_ = dateOf(object(kLastSyncDate));
  babyModeSafeAlert_ = flag(kBabyModeSafeAlert, true);
  automerge_ = flag(kAutomerge, false);
  updateSysServiceDict_ = objectTextOr(dictWithKey(kSysServiceDict));
  updateSysServiceConfigDict_ = objectTextOr(dictWithKey(kSysServiceConfigDict));
  if (suite != nullptr) suite->synchronize();
}

void KVScaleInfo::saveText(const char* key, const std::string& value) { saveInfoWithKeyValue(key, value); }

void KVScaleInfo::saveDate(const char* key, const std::optional<base::Date>& date) {
  // No date is handed on as JSON null, which is how the key gets removed.
  saveInfoWithKeyValue(key, date ? base::json(date->secondsSince1970) : base::json());
}

void KVScaleInfo::updateScaleHasBind(bool bound) {
  // "1" is the one text hasBindedScaleBool() takes as bound. Unbound is written as an empty text,
  // not as "0".
  const std::string value = bound ? "1" : "";
  {
    std::lock_guard lock(mutex_);
    hasBindedScale_ = value;
  }
  saveText(kHasBindedScale, value);
}

// The field must be one that mutex_ guards, since it is assigned under that lock. Only a missing
// value is skipped; an empty string is a real value that overwrites both memory and suite.
void KVScaleInfo::updateText(std::string& field, const char* key, const std::optional<std::string>& value) {
  if (!value) return;
  {
    std::lock_guard lock(mutex_);
    field = *value;
  }
  // Saved after the lock is released, so readers do not wait for the preference write.
  saveText(key, *value);
}

void KVScaleInfo::updateScaleMacAddr(const std::optional<std::string>& mac) {
  updateText(bindedScaleMACAddr_, kBindedScaleMACAddr, mac);
}

void KVScaleInfo::updateScaleDeviceId(const std::optional<std::string>& deviceId) {
  updateText(deviceId_, kDeviceId, deviceId);
}

void KVScaleInfo::updateBindScalePeripheralUUID(const std::optional<std::string>& identifier) {
  updateText(peripheralUUID_, kPeripheralUUID, identifier);
}

void KVScaleInfo::updateScaleFirmwareV(const std::optional<std::string>& firmware) {
  updateText(firmwareV_, kFirmwareV, firmware);
}

void KVScaleInfo::updateBindScaleDate(const std::optional<base::Date>& date) {
  {
    std::lock_guard lock(mutex_);
    bindDate_ = date;
  }
  saveDate(kBindDate, date);
}

void KVScaleInfo::updateLastSyncDate(const std::optional<base::Date>& date) {
  {
    std::lock_guard lock(mutex_);
    lastSyncDate_ = date;
  }
  saveDate(kLastSyncDate, date);
}

void KVScaleInfo::updateBabyModeSafeAlert(bool alert) {
  {
    std::lock_guard lock(mutex_);
    babyModeSafeAlert_ = alert;
  }
  saveInfoWithKeyValue(kBabyModeSafeAlert, alert);
}

void KVScaleInfo::updateAutomerge(bool automerge) {
  base::json config;
  {
    std::lock_guard lock(mutex_);
    automerge_ = automerge;
    // Parsing, changing and storing the dictionary happen under one lock, so its other entries
    // survive and no concurrent update is lost. For example, {"a":1} becomes
    // {"a":1,"automerge":true}. The copy in config is what gets saved once the lock is gone.
    config = parsedObject(updateSysServiceConfigDict_);
    config[kAutomerge] = automerge;
    updateSysServiceConfigDict_ = config.dump();
  }
  saveInfoWithKeyValue(kAutomerge, automerge);
  saveDictWithKeyDict(kSysServiceConfigDict, config);
}

void KVScaleInfo::updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(
    bool bound, const std::optional<std::string>& mac, const std::optional<std::string>& deviceId,
    const std::optional<std::string>& identifier, const std::optional<std::string>& firmware) {
  // Each setter takes mutex_ itself, and it is not recursive, so this method must not hold it. The
  // five changes are therefore not one atomic step: a reader in between can see the new bound flag
  // beside the old MAC.
  updateScaleHasBind(bound);
  updateScaleMacAddr(mac);
  updateScaleDeviceId(deviceId);
  updateBindScalePeripheralUUID(identifier);
  updateScaleFirmwareV(firmware);
}

std::string KVScaleInfo::getScaleMacAddr() const {
  std::lock_guard lock(mutex_);
  // The conversion applies to the returned text only; the stored MAC keeps the form it was given
  // in.
  return NSStringHexData::getKVPeripheralMacAddrStr(bindedScaleMACAddr_);
}

std::string KVScaleInfo::getScaleDeviceID() const {
  std::lock_guard lock(mutex_);
  return deviceId_;
}

std::string KVScaleInfo::getScalePeripheralUUID() const {
  std::lock_guard lock(mutex_);
  return peripheralUUID_;
}

std::string KVScaleInfo::getScaleFirmwareVersion() const {
  std::lock_guard lock(mutex_);
  return firmwareV_;
}

bool KVScaleInfo::hasBindedScaleBool() const {
  std::lock_guard lock(mutex_);
  return hasBindedScale_ == "1";
}

std::string KVScaleInfo::hasBindedScale() const {
  std::lock_guard lock(mutex_);
  return hasBindedScale_;
}

std::optional<base::Date> KVScaleInfo::getBindScaleDate() const {
  std::lock_guard lock(mutex_);
  return bindDate_;
}

std::optional<base::Date> KVScaleInfo::getLastSyncDate() const {
  std::lock_guard lock(mutex_);
  return lastSyncDate_;
}

bool KVScaleInfo::getBabyModeSafeAlert() const {
  std::lock_guard lock(mutex_);
  return babyModeSafeAlert_;
}

bool KVScaleInfo::getAutomerge() const {
  std::lock_guard lock(mutex_);
  return automerge_;
}

std::string KVScaleInfo::prettyScaleFirmwareVersion() const { return getScaleFirmwareVersion(); }

std::string KVScaleInfo::prettyScaleMacAddr() const {
  std::string mac;
  std::string deviceId;
  {
    // Both texts are copied under one lock, so they belong to the same moment, and the formatting
    // runs without it.
    std::lock_guard lock(mutex_);
    mac = bindedScaleMACAddr_;
    deviceId = deviceId_;
  }
  // A stored MAC of any other length is passed over in favour of the device id.
  if (mac.size() == kMacDigits) return NSStringHexData::getKVPrettyPeripheralMacAddrStr(mac);
  if (deviceId.size() < kDeviceIdDigits) return "";
  // Drops the digits at index 6 to 9. The device id "0123456789ABCDEF" gives "012345ABCDEF",
  // returned as "01:23:45:AB:CD:EF". A longer id gives a longer text, of which the loop uses the
  // first 12 characters.
  const std::string derived = deviceId.substr(0, 6) + deviceId.substr(kMacTailFrom);
  if (derived.size() < kMacDigits) return "";
  std::string out;
  for (size_t i = 0; i < kMacDigits; i += 2) {
    if (i > 0) out += ":";
    out += derived.substr(i, 2);
  }
  return out;
}

void KVScaleInfo::updateMermoryFWUpgradeFailedResult(bool failed) {
  std::lock_guard lock(mutex_);
  memFwUpgradeFailed_ = failed;
}

bool KVScaleInfo::getMemoryFWUpgradeFailedResult() const {
  std::lock_guard lock(mutex_);
  return memFwUpgradeFailed_;
}

base::json KVScaleInfo::getSysServiceDict() const {
  std::lock_guard lock(mutex_);
  // The caller gets a freshly parsed copy, so changing it does not change the record.
  return parsedObject(updateSysServiceDict_);
}

base::json KVScaleInfo::getSysServiceConfigDict() const {
  std::lock_guard lock(mutex_);
  return parsedObject(updateSysServiceConfigDict_);
}

void KVScaleInfo::removeSysServiceDict() {
  // The saved dictionaries stay in the suite, so a later load() reads them again. The automerge_
  // flag is not touched either.
  std::lock_guard lock(mutex_);
  updateSysServiceDict_ = "{}";
  updateSysServiceConfigDict_ = "{}";
}

void KVScaleInfo::clearMemoryData() {
  // These values match what loadConfigStore sets for absent keys, so a changed default has to be
  // changed in both places. userId_ stays, and later setters still write to the same user's suite.
  std::lock_guard lock(mutex_);
  hasBindedScale_.clear();
  bindedScaleMACAddr_.clear();
  peripheralUUID_.clear();
  deviceId_.clear();
  firmwareV_.clear();
  bindDate_.reset();
  lastSyncDate_.reset();
  babyModeSafeAlert_ = true;
  automerge_ = false;
  updateSysServiceDict_ = "{}";
  updateSysServiceConfigDict_ = "{}";
}
