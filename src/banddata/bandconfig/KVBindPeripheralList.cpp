/*
 * Turns the cloud's binding list and the archived one into records, and answers which band, scale
 * or watch is bound now. Both sources pass through the same tolerant JSON readers, so a wrongly
 * typed field becomes 0 or unset rather than an exception. Order carries the meaning: the cloud's
 * list is sorted by update time, added records go at the end, and lookups start from the back. The
 * list can be unset as well as empty, and the archive keeps that difference.
 */
#include "banddata/bandconfig/KVBindPeripheralList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "foundation/NSStringHex.h"

namespace {

using base::json;

constexpr const char* kListKey = "bandlist";

base::SharedInstance<KVBindPeripheralList>& sharedSlot() {
  static auto* slot = new base::SharedInstance<KVBindPeripheralList>(
      [] { return KVBindPeripheralList::loadFromFile<KVBindPeripheralList>(); });
  return *slot;
}

const json* present(const json& dict, const char* key) {
  if (!dict.is_object()) return nullptr;
  auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return nullptr;
  return &*it;
}

int64_t wholeSeconds(double value) {
  double t = std::trunc(value);
  if (!(t > -9.2e18) || !(t < 9.2e18)) return 0;
  return static_cast<int64_t>(t);
}

// A number, or a text that starts with one (as cloud replies carry them).
std::optional<double> numberValue(const json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos) return std::nullopt;
    double parsed = 0;
    // from_chars accepts no leading blanks, hence the search above, and stops at the first
    // character that does not fit: " 12.5s" gives 12.5, while "abc" or "+5" gives none.
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), parsed);
    if (ec != std::errc()) return std::nullopt;
    return parsed;
  }
  return std::nullopt;
}

// Missing and unreadable values give 0, so a caller cannot tell them from a real 0; optionalInt
// keeps the two apart.
int64_t integerValue(const json& dict, const char* key) {
  const json* v = present(dict, key);
  if (v == nullptr) return 0;
  return wholeSeconds(numberValue(*v).value_or(0));
}

std::optional<double> optionalNumber(const json& dict, const char* key) {
  const json* v = present(dict, key);
  if (v == nullptr) return std::nullopt;
  return numberValue(*v);
}

std::optional<std::string> optionalText(const json& dict, const char* key) {
  const json* v = present(dict, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  // An id sent as a bare number is kept as its digits: 12345 becomes "12345". Fractions and
  // booleans give none.
  if (v->is_number_integer()) return v->dump();
  return std::nullopt;
}

std::optional<int64_t> optionalInt(const json& dict, const char* key) {
  std::optional<double> v = optionalNumber(dict, key);
  if (!v) return std::nullopt;
  return wholeSeconds(*v);
}

}  // namespace

KVBindPeripheralRecord::KVBindPeripheralRecord() : deviceID(std::string()), deviceMacAddr(std::string()) {}

KVBindPeripheralRecord KVBindPeripheralRecord::initWithServerDict(const base::json& dict) {
  KVBindPeripheralRecord record;
  record.source = integerValue(dict, "device_source");
  record.type = integerValue(dict, "device_type");
  record.deviceID = optionalText(dict, "deviceid");
  // Undoes the constructor's empty text: without a "mac" text the field must be unset, because
  // bandPeriphralRecord refuses an empty MAC but accepts an unset one.
  record.deviceMacAddr.reset();
  if (const json* mac = present(dict, "mac"); mac != nullptr && mac->is_string()) {
    record.deviceMacAddr = NSStringHexData::getKVPeripheralMacAddrStr(mac->get<std::string>());
  }
  record.bindedDate = static_cast<double>(integerValue(dict, "app_time"));
  record.bindedStatus = integerValue(dict, "binding_status");
  record.lastSyncDate = optionalNumber(dict, "last_sync_data_time");
  record.updateDate = optionalNumber(dict, "last_update_time");
  return record;
}

// Leaving unset fields out lets initWithCoder read them back as unset; 0 and empty text are
// written and come back as such.
base::json KVBindPeripheralRecord::encodeWithCoder() const {
  json archive = json::object();
  if (source) archive["source"] = *source;
  if (type) archive["type"] = *type;
  if (deviceID) archive["deviceID"] = *deviceID;
  if (deviceMacAddr) archive["deviceMacAddr"] = *deviceMacAddr;
  if (bindedDate) archive["bindedDate"] = *bindedDate;
  if (bindedStatus) archive["bindedStatus"] = *bindedStatus;
  if (lastSyncDate) archive["lastSyncDate"] = *lastSyncDate;
  if (updateDate) archive["updateDate"] = *updateDate;
  return archive;
}

KVBindPeripheralRecord KVBindPeripheralRecord::initWithCoder(const base::json& archive) {
  KVBindPeripheralRecord record;
  record.source = optionalInt(archive, "source");
  record.type = optionalInt(archive, "type");
  record.deviceID = optionalText(archive, "deviceID");
  record.deviceMacAddr = optionalText(archive, "deviceMacAddr");
  record.bindedDate = optionalNumber(archive, "bindedDate");
  record.bindedStatus = optionalInt(archive, "bindedStatus");
  record.lastSyncDate = optionalNumber(archive, "lastSyncDate");
  record.updateDate = optionalNumber(archive, "updateDate");
  return record;
}

std::optional<base::Date> KVBindPeripheralRecord::dateBindedDate() const {
  int64_t seconds = wholeSeconds(bindedDate.value_or(0));
  if (seconds == 0) return std::nullopt;
  return base::Date{static_cast<double>(seconds)};
}

std::optional<base::Date> KVBindPeripheralRecord::dateLastSyncDate() const {
  if (wholeSeconds(lastSyncDate.value_or(0)) == 0) return dateBindedDate();
  // An unset value counted as 0 above, so one is set here; unlike the bind date, it keeps its
  // fraction.
  return base::Date{*lastSyncDate};
}

int KVBindPeripheralRecord::compareUpdateDateWithPeripherial(const KVBindPeripheralRecord& other) const {
  double mine = updateDate.value_or(0);
  double theirs = other.updateDate.value_or(0);
  if (mine < theirs) return -1;
  if (mine > theirs) return 1;
  return 0;
}

std::shared_ptr<KVBindPeripheralList> KVBindPeripheralList::defaultPeripheralList() { return sharedSlot().get(); }

void KVBindPeripheralList::reloadFromFile() { sharedSlot().remake(); }

void KVBindPeripheralList::resetForTesting() { sharedSlot().reset(); }

std::string KVBindPeripheralList::storeFileName() { return "BindPeripherals"; }
std::string KVBindPeripheralList::classStoreFileName() const { return storeFileName(); }

// encodeWithCoder leaves an unset list out, so reading that archive gives an unset list again; an
// empty one would be archived as an empty array.
void KVBindPeripheralList::clear() {
  std::lock_guard lock(storeMutex());
  bandList_.reset();
}

void KVBindPeripheralList::initWithCoder(const foundation::StoreCoder& coder) {
  KVBaseConfigStore::initWithCoder(coder);
  std::lock_guard lock(storeMutex());
  bandList_.reset();
  std::optional<base::json> list = coder.decodeJson(kListKey);
  if (!list || !list->is_array()) return;
  std::vector<KVBindPeripheralRecord> records;
  for (const json& archive : *list) {
    // Elements that are not objects are skipped, as they would become records with every field
    // unset.
    if (archive.is_object()) records.push_back(KVBindPeripheralRecord::initWithCoder(archive));
  }
  bandList_ = std::move(records);
}

void KVBindPeripheralList::encodeWithCoder(foundation::StoreCoder& coder) const {
  KVBaseConfigStore::encodeWithCoder(coder);
  std::lock_guard lock(storeMutex());
  if (!bandList_) return;
  json list = json::array();
  for (const KVBindPeripheralRecord& record : *bandList_) list.push_back(record.encodeWithCoder());
  coder.encodeJson(list, kListKey);
}

void KVBindPeripheralList::updateServerBindList(const base::json& list) {
  std::vector<KVBindPeripheralRecord> records;
  if (list.is_array()) {
    for (const json& element : list) records.push_back(KVBindPeripheralRecord::initWithServerDict(element));
  }
  // Stable, so records with equal times keep the cloud's order and the last of them counts as the
  // latest. An unset time compares as 0: times 300, unset, 100 come out as unset, 100, 300.
  // Parsing and sorting finish before the lock is taken.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.compareUpdateDateWithPeripherial(b) < 0; });
  std::lock_guard lock(storeMutex());
  bandList_ = std::move(records);
}

// Nothing is sorted here: the new record becomes the latest by position, whatever its updateDate.
void KVBindPeripheralList::addPeripheralRecord(const KVBindPeripheralRecord& record) {
  std::lock_guard lock(storeMutex());
  if (!bandList_) bandList_.emplace();
  bandList_->push_back(record);
}

std::optional<KVBindPeripheralRecord> KVBindPeripheralList::lastUpdatePeriphralRecord() const {
  std::lock_guard lock(storeMutex());
  if (!bandList_ || bandList_->empty()) return std::nullopt;
  return bandList_->back();
}

// The status is left to the callers: filtering for bound records here would let an old bind show
// through a later unbind. An unset type or source never equals a number, so such records are
// passed over.
std::optional<KVBindPeripheralRecord> KVBindPeripheralList::latestRecordOfKind(
    int64_t type, std::initializer_list<int64_t> sources) const {
  std::lock_guard lock(storeMutex());
  if (!bandList_) return std::nullopt;
  for (auto it = bandList_->rbegin(); it != bandList_->rend(); ++it) {
    if (it->type == type && std::find(sources.begin(), sources.end(), it->source) != sources.end()) return *it;
  }
  return std::nullopt;
}

std::optional<KVBindPeripheralRecord> KVBindPeripheralList::bandPeriphralRecord() const {
  // If a bound band record is followed by an unbound one, the unbound one is picked and the answer
  // is none, although the earlier record is still in the list.
  auto r = latestRecordOfKind(KVBindPeripheralRecord::kTypeBand, {KVBindPeripheralRecord::kSourceBand});
  // Only the empty text is refused: a record without any MAC passes.
  if (!r || r->bindedStatus != KVBindPeripheralRecord::kStatusBound || r->deviceMacAddr == std::string()) {
    return std::nullopt;
  }
  return r;
}

// Both sources compete in one walk, so an unbind with source 101 supersedes an earlier bound
// record with source 1.
std::optional<KVBindPeripheralRecord> KVBindPeripheralList::scalePeriphralRecord() const {
  // The cloud's list names the scale source 1; the scale's own bind writes 101.
  auto r = latestRecordOfKind(KVBindPeripheralRecord::kTypeScale,
                              {KVBindPeripheralRecord::kSourceScale, KVBindPeripheralRecord::kSourceScaleDevice});
  if (!r || r->bindedStatus != KVBindPeripheralRecord::kStatusBound) return std::nullopt;
  return r;
}

std::optional<KVBindPeripheralRecord> KVBindPeripheralList::watchPeriphralRecord() const {
  auto r = latestRecordOfKind(KVBindPeripheralRecord::kTypeWatch, {KVBindPeripheralRecord::kSourceWatch});
  if (!r || r->bindedStatus != KVBindPeripheralRecord::kStatusBound) return std::nullopt;
  return r;
}

// The status is part of the match, so an older bound record is found even when a later one unbinds
// the same device. The lookups by kind above tell what is bound now.
std::optional<KVBindPeripheralRecord> KVBindPeripheralList::findRecentlyRecordWithSourceTypeDeviceIDBindedStatus(
    int64_t source, int64_t type, const std::string& deviceId, int64_t status) const {
  std::lock_guard lock(storeMutex());
  if (!bandList_) return std::nullopt;
  for (auto it = bandList_->rbegin(); it != bandList_->rend(); ++it) {
    if (it->source == source && it->type == type && it->bindedStatus == status && it->deviceID == deviceId) return *it;
  }
  return std::nullopt;
}

// A copy taken under the lock, so the caller can walk it while other threads change the list.
std::optional<std::vector<KVBindPeripheralRecord>> KVBindPeripheralList::bandList() const {
  std::lock_guard lock(storeMutex());
  return bandList_;
}
