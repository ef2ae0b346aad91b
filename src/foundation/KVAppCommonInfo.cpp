/*
 * Keeps one shared object of upload flags and a test host, and maps it to and from the archive of
 * the current user. The object is loaded on demand through a shared slot, and the base class
 * drives initWithCoder on load and encodeWithCoder on save. Accessors take the store's recursive
 * mutex, so they can run on any thread and also inside a load or save that already holds it. A
 * setter changes memory only; the new value reaches the file at the next saveToFile.
 */
#include "foundation/KVAppCommonInfo.h"

#include "base/SharedInstance.h"

#include <mutex>

namespace {

// These names are the keys inside the archive. A renamed key would no longer be found in existing
// files, and its field would fall back to false or "".
constexpr const char* kDeviceInfoKey = "IOSDeviceInfoUploadSuccess";
constexpr const char* kBandInfoKey = "BandInfoUploadSuccess";
constexpr const char* kAllBandDataKey = "AllBandDataUploadSuccess";
constexpr const char* kTestHostKey = "testhost";

base::SharedInstance<KVAppCommonInfo>& sharedSlot() {
  static auto* slot =
      new base::SharedInstance<KVAppCommonInfo>([] { return KVAppCommonInfo::loadFromFile<KVAppCommonInfo>(); });
  return *slot;
}

}  // namespace

std::shared_ptr<KVAppCommonInfo> KVAppCommonInfo::defaultAppCommonInfo() { return sharedSlot().get(); }

// The file path is built from the user id in the preferences at the moment of loading, so the new
// id has to be stored before this call.
void KVAppCommonInfo::reloadFromFile() { sharedSlot().remake(); }

void KVAppCommonInfo::resetForTesting() { sharedSlot().reset(); }

std::string KVAppCommonInfo::storeFileName() { return "AppCommonInfo"; }
std::string KVAppCommonInfo::classStoreFileName() const { return storeFileName(); }

void KVAppCommonInfo::clear() {
  std::lock_guard lock(storeMutex());
  testhost_.clear();
  uploadSuccessIOSDeviceInfo_ = false;
  uploadSuccessBandInfo_ = false;
  uploadSuccessAllBandData_ = false;
}

void KVAppCommonInfo::initWithCoder(const foundation::StoreCoder& coder) {
  KVBaseConfigStore::initWithCoder(coder);
  // loadFromPath already holds this mutex when it calls here; the second lock succeeds only
  // because the mutex is recursive.
  std::lock_guard lock(storeMutex());
  // A key absent from the archive gives the default, so a file written before a flag existed still
  // loads.
  uploadSuccessIOSDeviceInfo_ = coder.decodeBool(kDeviceInfoKey).value_or(false);
  uploadSuccessBandInfo_ = coder.decodeBool(kBandInfoKey).value_or(false);
  uploadSuccessAllBandData_ = coder.decodeBool(kAllBandDataKey).value_or(false);
  testhost_ = coder.decodeString(kTestHostKey).value_or("");
  // This switch has no key in the archive, so a load turns it off instead of reading it.
  appDebugBindInfo_ = false;
}

void KVAppCommonInfo::encodeWithCoder(foundation::StoreCoder& coder) const {
  KVBaseConfigStore::encodeWithCoder(coder);
  std::lock_guard lock(storeMutex());
  // Booleans are archived as numbers.
  coder.encodeInt64(uploadSuccessIOSDeviceInfo_ ? 1 : 0, kDeviceInfoKey);
  coder.encodeInt64(uploadSuccessBandInfo_ ? 1 : 0, kBandInfoKey);
  coder.encodeInt64(uploadSuccessAllBandData_ ? 1 : 0, kAllBandDataKey);
  coder.encodeString(testhost_, kTestHostKey);
}

void KVAppCommonInfo::updateDebugTestHost(const std::string& host) { setTesthost(host); }

std::string KVAppCommonInfo::getDebugTestHost() {
  std::lock_guard lock(storeMutex());
  if (!testhost_.empty() && testhost_.back() != '/') testhost_ += "/";
  return testhost_;
}

void KVAppCommonInfo::updateUploadIOSDeviceInfo(bool uploaded) { setUploadSuccessIOSDeviceInfo(uploaded); }
void KVAppCommonInfo::updateUploadBandInfo(bool uploaded) { setUploadSuccessBandInfo(uploaded); }
// Fetching all band data shares one field with the upload setter below, and
// isFetchSuccessAllBandData reads that same field.
void KVAppCommonInfo::updateFetchAllBandData(bool fetched) { setUploadSuccessAllBandData(fetched); }

bool KVAppCommonInfo::isUploadSuccessIOSDeviceInfo() const {
  std::lock_guard lock(storeMutex());
  return uploadSuccessIOSDeviceInfo_;
}

void KVAppCommonInfo::setUploadSuccessIOSDeviceInfo(bool value) {
  std::lock_guard lock(storeMutex());
  uploadSuccessIOSDeviceInfo_ = value;
}

bool KVAppCommonInfo::isUploadSuccessBandInfo() const {
  std::lock_guard lock(storeMutex());
  return uploadSuccessBandInfo_;
}

void KVAppCommonInfo::setUploadSuccessBandInfo(bool value) {
  std::lock_guard lock(storeMutex());
  uploadSuccessBandInfo_ = value;
}

bool KVAppCommonInfo::isFetchSuccessAllBandData() const {
  std::lock_guard lock(storeMutex());
  return uploadSuccessAllBandData_;
}

void KVAppCommonInfo::setUploadSuccessAllBandData(bool value) {
  std::lock_guard lock(storeMutex());
  uploadSuccessAllBandData_ = value;
}

bool KVAppCommonInfo::appSignForWithoutUpgradeFW() const {
  std::lock_guard lock(storeMutex());
  return appSignForWithoutUpgradeFW_;
}

void KVAppCommonInfo::setAppSignForWithoutUpgradeFW(bool value) {
  std::lock_guard lock(storeMutex());
  appSignForWithoutUpgradeFW_ = value;
}

bool KVAppCommonInfo::appDebugBindInfo() const {
  std::lock_guard lock(storeMutex());
  return appDebugBindInfo_;
}

void KVAppCommonInfo::setAppDebugBindInfo(bool value) {
  std::lock_guard lock(storeMutex());
  appDebugBindInfo_ = value;
}

std::string KVAppCommonInfo::testhost() const {
  std::lock_guard lock(storeMutex());
  return testhost_;
}

void KVAppCommonInfo::setTesthost(const std::string& host) {
  std::lock_guard lock(storeMutex());
  testhost_ = host;
}
