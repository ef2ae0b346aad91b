/*
 * Stores a task's inputs and gives them out as copies, with the mutex held for each single read or
 * write. Options live in a map of variants; the typed readers go through valueForKey and then
 * check the stored type. Nothing ties two calls together, so fields that must agree should be set
 * before the task is run. The description is assembled from the public getters.
 */
#include "ble/core/BLESendData.h"

#include "base/Format.h"
#include "ble/core/BLEPeripheralModal.h"
#include "foundation/LogMask.h"
#include "platform/ble/Gatt.h"

namespace {

// Picks the Printer overload for the type held, so each alternative of BLEOptionValue needs an
// overload of its own.
std::string optionDescription(const BLEOptionValue& v) {
  struct Printer {
    std::string operator()(bool b) const { return b ? "1" : "0"; }
    std::string operator()(int64_t n) const { return std::to_string(n); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const std::vector<platform::ble::Uuid>& uuids) const {
      std::string out = "(";
      // The separator goes before each item but the first: A and B print as "(A, B)", an empty
      // list as "()".
      for (size_t i = 0; i < uuids.size(); ++i) out += (i ? ", " : "") + uuids[i].toString();
      return out + ")";
    }
    // A fixed marker rather than the task's own description, which prints its options in turn; a
    // task holding itself as an option would recurse without end.
    std::string operator()(const std::shared_ptr<BLETask>& t) const { return t ? "<BLETask>" : "(null)"; }
    std::string operator()(const std::shared_ptr<platform::ble::Characteristic>& c) const {
      return c ? c->uuid().toString() : "(null)";
    }
  };
  return std::visit(Printer{}, v);
}

}  // namespace

// The returned pointer shares ownership, so the peripheral stays alive for the caller even if
// another thread replaces it.
std::shared_ptr<BLEPeripheralModal> BLESendData::pInfo() const {
  std::lock_guard lock(mutex_);
  return pInfo_;
}

void BLESendData::setPInfo(std::shared_ptr<BLEPeripheralModal> pInfo) {
  std::lock_guard lock(mutex_);
  pInfo_ = std::move(pInfo);
}

std::shared_ptr<platform::ble::Service> BLESendData::service() const {
  std::lock_guard lock(mutex_);
  return service_;
}

void BLESendData::setService(std::shared_ptr<platform::ble::Service> service) {
  std::lock_guard lock(mutex_);
  service_ = std::move(service);
}

std::shared_ptr<platform::ble::Characteristic> BLESendData::characteristic() const {
  std::lock_guard lock(mutex_);
  return characteristic_;
}

void BLESendData::setCharacteristic(std::shared_ptr<platform::ble::Characteristic> characteristic) {
  std::lock_guard lock(mutex_);
  characteristic_ = std::move(characteristic);
}

void BLESendData::setValueForKey(BLEOptionValue value, const std::string& key) {
  std::lock_guard lock(mutex_);
  mDict_[key] = std::move(value);
}

void BLESendData::removeValueForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  mDict_.erase(key);
}

std::optional<BLEOptionValue> BLESendData::valueForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = mDict_.find(key);
  if (it == mDict_.end()) return std::nullopt;
  return it->second;
}

// Copies the whole map, so the caller can iterate without the lock and doesn't see later changes.
std::map<std::string, BLEOptionValue> BLESendData::mDict() const {
  std::lock_guard lock(mutex_);
  return mDict_;
}

namespace {
// get_if matches the exact alternative and converts nothing: an option stored as int64_t 1 reads
// as none when asked for as bool.
template <typename T>
std::optional<T> typed(const std::optional<BLEOptionValue>& v) {
  if (!v) return std::nullopt;
  if (const T* p = std::get_if<T>(&*v)) return *p;
  return std::nullopt;
}
}  // namespace

std::optional<bool> BLESendData::boolForKey(const std::string& key) const { return typed<bool>(valueForKey(key)); }

std::optional<std::string> BLESendData::stringForKey(const std::string& key) const {
  return typed<std::string>(valueForKey(key));
}

std::optional<std::vector<platform::ble::Uuid>> BLESendData::uuidsForKey(const std::string& key) const {
  return typed<std::vector<platform::ble::Uuid>>(valueForKey(key));
}

// A missing key, another type and a stored null pointer all come back as nullptr; valueForKey
// tells them apart.
std::shared_ptr<BLETask> BLESendData::taskForKey(const std::string& key) const {
  return typed<std::shared_ptr<BLETask>>(valueForKey(key)).value_or(nullptr);
}

std::shared_ptr<platform::ble::Characteristic> BLESendData::characteristicForKey(const std::string& key) const {
  return typed<std::shared_ptr<platform::ble::Characteristic>>(valueForKey(key)).value_or(nullptr);
}

base::Bytes BLESendData::dataValue() const {
  std::lock_guard lock(mutex_);
  return dataValue_;
}

void BLESendData::setDataValue(base::Bytes value) {
  std::lock_guard lock(mutex_);
  dataValue_ = std::move(value);
}

std::optional<base::Date> BLESendData::dateValue() const {
  std::lock_guard lock(mutex_);
  return dateValue_;
}

void BLESendData::setDateValue(std::optional<base::Date> value) {
  std::lock_guard lock(mutex_);
  dateValue_ = value;
}

// Copies the std::any; when it holds a shared_ptr, as objValueAs expects, the object itself is
// shared and mutex_ doesn't cover it.
std::any BLESendData::objValue() const {
  std::lock_guard lock(mutex_);
  return objValue_;
}

void BLESendData::setObjValue(std::any value) {
  std::lock_guard lock(mutex_);
  objValue_ = std::move(value);
}

int64_t BLESendData::intValue() const {
  std::lock_guard lock(mutex_);
  return intValue_;
}

void BLESendData::setIntValue(int64_t value) {
  std::lock_guard lock(mutex_);
  intValue_ = value;
}

bool BLESendData::boolValue() const {
  std::lock_guard lock(mutex_);
  return boolValue_;
}

void BLESendData::setBoolValue(bool value) {
  std::lock_guard lock(mutex_);
  boolValue_ = value;
}

std::string BLESendData::strValue() const {
  std::lock_guard lock(mutex_);
  return strValue_;
}

void BLESendData::setStrValue(std::string value) {
  std::lock_guard lock(mutex_);
  strValue_ = std::move(value);
}

std::vector<int64_t> BLESendData::arrayValue() const {
  std::lock_guard lock(mutex_);
  return arrayValue_;
}

void BLESendData::setArrayValue(std::vector<int64_t> value) {
  std::lock_guard lock(mutex_);
  arrayValue_ = std::move(value);
}

std::string BLESendData::description() const {
  // Each getter locks on its own and std::mutex isn't recursive, so mutex_ must not be held in
  // this method. The local pointers keep the objects alive while they are printed.
  auto p = pInfo();
  auto s = service();
  auto c = characteristic();
  std::string dict = "{";
  for (const auto& [k, v] : mDict()) {
    std::string value = optionDescription(v);
    // Has to come before the value is appended, or the plain address would end up in the
    // description.
    if (k == kScanSpecifiedMACADDR) value = foundation::maskedIdentity(value);
    // The text starts as "{", so a size above 1 means an entry is already there and a comma is
    // due.
    dict += (dict.size() > 1 ? ", " : "") + k + " = " + value;
  }
  dict += "}";
  return base::stringWithFormat(
      "[BLESendData]: pInfo:[%@] Service:[%@] Charact:[%@] mDict:[%@]", p ? p->description() : std::string("(null)"),
      s ? s->uuid().toString() : std::string("(null)"), c ? c->uuid().toString() : std::string("(null)"), dict);
}
