/*
 * Reads, writes and compares the discovery lists, marks and cache times kept on disk for the
 * signed-in user. Every file operation asks filePath for its location first, which is where a
 * foreign key or a missing user stops it. Lists then pass through the list document codec, while
 * marks and times share readArrayFile and writeArrayFile. There are two ways to save a list: the
 * poller's save replaces it outright, and save-if-changed first compares cached ids with received
 * ones. Templates and std::visit let one implementation serve the four entry types.
 */
#include "discovery/KVDiscoveryDataManager.h"

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "discovery/detail/RecordValues.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Files.h"

namespace {

namespace d = discovery::detail;

void say(const std::string& line) { platform::Console::write("discovery: " + line); }

template <class Item>
std::vector<Item> entriesOf(const base::json& records) {
  std::optional<KVDiscoveryList> list = discovery::listFromRecords(records, Item::kListKey);
  if (!list) return {};
  // std::get throws when the variant holds another alternative, so listFromRecords must yield a
  // vector of Item for Item::kListKey.
  return std::get<std::vector<Item>>(std::move(*list));
}

template <class Item>
std::vector<base::json> entryIds(const std::vector<Item>& entries) {
  std::vector<base::json> ids;
  for (const Item& entry : entries) {
    // An id of 0 is what a record without a usable id gets, so it identifies nothing. Entries with
    // ids 7, 0 and 9 give [7, 9], which can make the result shorter than the list.
    if (entry.itemId() != 0) ids.push_back(entry.itemId());
  }
  return ids;
}

template <class Item>
int64_t idSum(const std::vector<Item>& entries) {
  // Unsigned: a hostile list's ids wrap rather than overflow.
  uint64_t sum = 0;
  for (const Item& entry : entries) sum += static_cast<uint64_t>(entry.itemId());
  // The cast back completes the wrap: the largest int64_t plus 1 comes out as the smallest one.
  // Ids of 0 add nothing, so they need no filter here.
  return static_cast<int64_t>(sum);
}

std::vector<base::json> idsOfList(const KVDiscoveryList& list) {
  return std::visit([](const auto& entries) { return entryIds(entries); }, list);
}

// Takes the optional as the cache read returns it, so a list that is not cached sums to 0 just as
// an empty one would.
int64_t idSumOfList(const std::optional<KVDiscoveryList>& list) {
  if (!list) return 0;
  return std::visit([](const auto& entries) { return idSum(entries); }, *list);
}

// Keeps the id in the JSON type the server sent, so "7" stays a text and 7 a number. Unlike
// entryIds it does not convert the record to an entry and does not drop an id of 0.
std::vector<base::json> recordIdsOfKey(const base::json& records, std::string_view key) {
  std::vector<base::json> ids;
  const char* idKey = discovery::recordIdKeyOf(key);
  if (idKey == nullptr || !records.is_array()) return ids;
  for (const base::json& record : records) {
    if (const base::json* id = d::member(record, idKey)) ids.push_back(*id);
  }
  return ids;
}

template <class Item>
std::vector<base::json> recordIds(const base::json& records) {
  return recordIdsOfKey(records, Item::kListKey);
}

// (id, change time) of every cached entry.
std::vector<std::pair<int64_t, int64_t>> stamps(const KVDiscoveryList& list) {
  // The generic lambda needs itemId() and lastUpdateTime on each entry type in the variant, and
  // must return the same type for all of them, as std::visit requires.
  return std::visit(
      [](const auto& entries) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& entry : entries) out.emplace_back(entry.itemId(), entry.lastUpdateTime);
        return out;
      },
      list);
}

}  // namespace

KVDiscoveryDataManager& KVDiscoveryDataManager::shareInstance() {
  // Created on first use and never deleted, so the reference stays usable while other static
  // objects are being destroyed at exit.
  static KVDiscoveryDataManager* instance = new KVDiscoveryDataManager();
  return *instance;
}

std::optional<std::string> KVDiscoveryDataManager::dataDocumentFilePathWithKey(const std::string& name) const {
  const std::string userFolder = KVUserInfo::defaultUserInfo()->getUserIDDirPath();
  if (userFolder.empty()) return std::nullopt;
  // No separator is inserted before the folder name, so the user's path has to end in a slash:
  // "/u/42/" with the name "data" gives "/u/42/RecoveryDataConfig/data".
  return userFolder + kFolderName + "/" + name;
}

std::optional<std::string> KVDiscoveryDataManager::filePath(const char* folder, const std::string& key,
                                                            const char* refusal) const {
  // The key becomes the file name, so it is checked before any path is built. Reads pass a null
  // refusal and stay quiet; writes and removals pass a phrase that opens the console line.
  if (!discovery::isListKey(key)) {
    if (refusal) say(base::stringWithFormat("%s refused: \"%@\" names no list", refusal, key));
    return std::nullopt;
  }
  std::optional<std::string> base = dataDocumentFilePathWithKey(folder);
  if (!base) {
    if (refusal) say(base::stringWithFormat("%s of %@ refused: nobody is signed in", refusal, key));
    return std::nullopt;
  }
  return *base + "/" + key;
}

std::optional<KVDiscoveryList> KVDiscoveryDataManager::getRecoveryDataConfigWithKey(const std::string& key) const {
  std::optional<std::string> path = filePath(kDataFolder, key, nullptr);
  if (!path) return std::nullopt;
  base::Result<std::string> text = platform::Files::readFile(*path);
  if (!text.ok()) {
    // A missing file is the normal state before the first save, so it is not logged; other read
    // errors are.
    if (text.error().code != platform::Files::kErrorNotFound) say(text.error().toString());
    return std::nullopt;
  }
  base::Result<KVDiscoveryList> list = discovery::decodeListDocument(text.value(), key);
  if (!list.ok()) {
    say(list.error().message);
    return std::nullopt;
  }
  // An empty list that was saved reads back as no list, so callers need to handle only nullopt and
  // a list with entries.
  if (discovery::listSize(list.value()) == 0) return std::nullopt;
  return std::move(list).value();
}

std::optional<base::json> KVDiscoveryDataManager::readArrayFile(const char* folder, const std::string& key) const {
  std::optional<std::string> path = filePath(folder, key, nullptr);
  if (!path) return std::nullopt;
  base::Result<std::string> text = platform::Files::readFile(*path);
  if (!text.ok()) {
    if (text.error().code != platform::Files::kErrorNotFound) say(text.error().toString());
    return std::nullopt;
  }
  base::json array = base::parseJson(text.value());
  // Only the outer array is checked. The elements may be of any JSON kind, and the readers of
  // marks and times turn them into numbers with d::integerValue.
  if (!array.is_array()) {
    say(base::stringWithFormat("%@/%@ is no array; read as nothing", folder, key));
    return std::nullopt;
  }
  return array;
}

bool KVDiscoveryDataManager::writeArrayFile(const char* folder, const std::string& key, const base::json& array) {
  std::optional<std::string> path = filePath(folder, key, "writing the file");
  if (!path) return false;
  base::Status written = platform::Files::writeFileAtomically(*path, array.dump());
  if (!written.ok()) say(written.error().toString());
  return written.ok();
}

bool KVDiscoveryDataManager::writeList(const KVDiscoveryList& list) {
  // The key comes from the list's own type, not from the caller, so the file name and the entries
  // in it cannot disagree.
  const std::string key = discovery::listKeyOf(list);
  std::optional<std::string> path = filePath(kDataFolder, key, "saving the list");
  if (!path) return false;
  // A failed write leaves the previous list whole (an atomic replacement).
  base::Status written = platform::Files::writeFileAtomically(*path, discovery::encodeListDocument(list));
  if (!written.ok()) say(written.error().toString());
  return written.ok();
}

bool KVDiscoveryDataManager::getRecoveryShowRedDotStatus(const std::string& key) const {
  std::optional<base::json> marks = getRecoveryRedDotDataConfigWithKey(key);
  // The empty check has to come before back(), which is undefined on an empty array. Marks [0, 3]
  // read as set and [3, 0] as not set.
  return marks && !marks->empty() && d::integerValue(&marks->back()) != 0;
}

// A file holding an empty array gives an empty vector, which differs from the nullopt of a missing
// file.
std::optional<std::vector<bool>> KVDiscoveryDataManager::getRecoveryServiceRedDotStatus() const {
  std::optional<base::json> marks = getRecoveryRedDotDataConfigWithKey(KVDiscoveryServiceItem::kListKey);
  if (!marks) return std::nullopt;
  std::vector<bool> out;
  for (const base::json& mark : *marks) out.push_back(d::integerValue(&mark) != 0);
  return out;
}

base::json KVDiscoveryDataManager::getRecoveryDataLastUpdateNew() const {
  base::json out = base::json::array();
  // The outside services take no part.
  const std::pair<int64_t, const char*> lists[] = {
      {KVDiscoveryBannerItem::kUpdateType, KVDiscoveryBannerItem::kListKey},
      {KVDiscoveryActivityItem::kUpdateType, KVDiscoveryActivityItem::kListKey},
      {KVDiscoveryShopItem::kUpdateType, KVDiscoveryShopItem::kListKey}};
  for (const auto& [type, key] : lists) {
    // Each pass reads and decodes one list file. The inner braces become a JSON object because
    // both pairs start with a string. With only banners 3 and 5 cached, the result is total_id 8
    // for type 4 and 0 for types 3 and 5.
    out.push_back({{"type", type}, {"total_id", idSumOfList(getRecoveryDataConfigWithKey(key))}});
  }
  return out;
}

bool KVDiscoveryDataManager::saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(const base::json& records,
                                                                                  const std::string& key,
                                                                                  int64_t status) {
  bool written = false;
  // No merge takes place: cached entries that are absent from the records are gone after the
  // write.
  if (std::optional<KVDiscoveryList> list = discovery::listFromRecords(records, key)) {
    written = writeList(*list);
  } else {
    say(base::stringWithFormat("the records of %@ are no list; nothing saved", key));
  }
  // Banners and services get no mark on this path, whatever the status is.
  const bool marked = key == KVDiscoveryActivityItem::kListKey || key == KVDiscoveryShopItem::kListKey;
  if (status == 1 && marked) (void)setRecoveryRedDotStatusWithKey({true}, key);
  return written;
}

// Replaces all earlier marks, so a caller that changes one service's mark must pass the marks of
// the others too.
bool KVDiscoveryDataManager::setRecoveryRedDotStatusWithKey(const std::vector<bool>& marks, const std::string& key) {
  return writeArrayFile(kRedDotFolder, key, base::json(marks));
}

int KVDiscoveryDataManager::compareDiscoveryDataWithIdSavedArrayWithGetArray(
    const std::vector<base::json>& savedIds, const std::vector<base::json>& receivedIds) {
  // The counts decide before any id is looked at: saved [1, 2, 3] against received [1, 9] gives
  // -1, although 9 is new.
  if (savedIds.size() < receivedIds.size()) return 1;
  if (savedIds.size() > receivedIds.size()) return -1;
  // A set: lists run to thousands of entries.
  const std::set<base::json> saved(savedIds.begin(), savedIds.end());
  // With equal counts only membership matters, not order: saved [1, 2] against received [2, 1]
  // gives 0, against [2, 3] gives 1.
  for (const base::json& id : receivedIds) {
    // JSON order compares numbers of any kind by value (1 and 1.0 are one
    // id) and never equates a text with a number.
    if (saved.count(id) == 0) return 1;
  }
  return 0;
}

int KVDiscoveryDataManager::needSaveRecoveryDataConfigInfoWithKey(const base::json& records,
                                                                  const std::string& key) const {
  if (!discovery::isListKey(key)) return 0;
  std::optional<KVDiscoveryList> cached = getRecoveryDataConfigWithKey(key);
  // A list that is not cached counts as having no ids, so one received id is enough for 1, while
  // no received ids give 0.
  std::vector<base::json> savedIds = cached ? idsOfList(*cached) : std::vector<base::json>{};
  return compareDiscoveryDataWithIdSavedArrayWithGetArray(savedIds, recordIdsOfKey(records, key));
}

int KVDiscoveryDataManager::saveRecoveryDataConfigInfoWithKey(const base::json& records, const std::string& key) {
  std::optional<KVDiscoveryList> list = discovery::listFromRecords(records, key);
  if (!list) return 0;
  // The comparison sees ids only. Records with the same ids but new texts or times give 0 and are
  // not written; judgeAndSaveServiceRecoveryDataConfigWithDataWithKey gets round this by removing
  // the cached list first.
  const int comparison = needSaveRecoveryDataConfigInfoWithKey(records, key);
  if (comparison == 0) return 0;
  return writeList(*list) ? comparison : 0;
}

void KVDiscoveryDataManager::kvDiscoverySaveDataList(const base::json& dictionary) {
  const std::pair<const char*, const char*> lists[] = {{"baners", KVDiscoveryBannerItem::kListKey},
                                                       {"services", KVDiscoveryServiceItem::kListKey},
                                                       {"activities", KVDiscoveryActivityItem::kListKey},
                                                       {"shoppings", KVDiscoveryShopItem::kListKey}};
  for (const auto& [name, key] : lists) {
    // A name that is absent leaves that list's file as it was. The result is dropped, so a failed
    // save of one list does not stop the next.
    if (const base::json* records = d::member(dictionary, name)) (void)saveRecoveryDataConfigInfoWithKey(*records, key);
  }
}

bool KVDiscoveryDataManager::deleteRecoveryDataConfigWithKey(const std::string& key) {
  std::optional<std::string> path = filePath(kDataFolder, key, "removing the list");
  if (!path) return false;
  base::Status removed = platform::Files::fileSystem().removeFile(*path);
  // A file that was not there is no error worth a console line, but the answer is still false,
  // because nothing was removed.
  if (!removed.ok() && removed.error().code != platform::Files::kErrorNotFound) say(removed.error().toString());
  return removed.ok();
}

std::optional<std::vector<bool>> KVDiscoveryDataManager::judgeAndSaveServiceRecoveryDataConfigWithDataWithKey(
    const base::json& records, const std::string& key) {
  const char* idKey = discovery::recordIdKeyOf(key);
  if (idKey == nullptr || !records.is_array()) return std::nullopt;
  std::optional<KVDiscoveryList> cached = getRecoveryDataConfigWithKey(key);
  std::vector<bool> flags;
  for (const base::json& record : records) {
    // Starts as true, which covers both the case without a cached list and an id that no cached
    // entry has.
    bool changed = true;
    if (cached) {
      const int64_t id = d::recordInteger(record, idKey);
      const int64_t time = d::recordInteger(record, "last_update_time");
      // The first cached entry with the id decides. With (5, 100) cached, a record with id 5 and
      // time 100 gives false, id 5 with time 200 gives true, and id 6 gives true. The pairs are
      // rebuilt for every record, so the work grows with records times cached entries.
      for (const auto& [cachedId, cachedTime] : stamps(*cached)) {
        if (cachedId == id) {
          changed = cachedTime != time;
          break;
        }
      }
    }
    flags.push_back(changed);
  }
  // Must come after the flags are computed and before the save. With ids 1 and 2 cached and
  // received again with newer times, save-if-changed would find 0 and write nothing; once the file
  // is gone it finds 1 and writes. Empty records just remove the cached list.
  if (cached && !deleteRecoveryDataConfigWithKey(key)) return std::nullopt;
  (void)saveRecoveryDataConfigInfoWithKey(records, key);
  return flags;
}

bool KVDiscoveryDataManager::saveRecoveryDataCacheTimeWithCacheTimeWithKey(int64_t cacheTime, const std::string& key) {
  // Stores a one-element array, because the reader takes the last element of an array; earlier
  // times are not kept.
  return writeArrayFile(kCacheTimeFolder, key, base::json::array({cacheTime}));
}

int64_t KVDiscoveryDataManager::getSaveCacheTimeInDocumentsWithKey(const std::string& key) const {
  std::optional<base::json> times = getRecoveryCacheDataWithKey(key);
  // An empty array is treated like a missing file, which also keeps back() below from being called
  // on it.
  if (!times || times->empty()) return kDefaultCacheTime;
  return d::integerValue(&times->back());
}

bool KVDiscoveryDataManager::getRecoveryCacheTimeNewStatus() const {
  for (const char* key : discovery::kListKeys) {
    std::optional<base::json> times = getRecoveryCacheDataWithKey(key);
    // One list with a stored time settles the answer, so the remaining files are not read.
    if (times && !times->empty()) return false;
  }
  return true;
}

int64_t KVDiscoveryDataManager::getCurrentTimeInterval() {
  // Drops the fraction instead of rounding: 1000.9 gives 1000.
  return static_cast<int64_t>(std::trunc(platform::Clock::current().now().secondsSince1970));
}

base::json KVDiscoveryDataManager::getRecoveryDataLastUpdate() const {
  base::json out = base::json::array();
  const std::pair<int64_t, const char*> lists[] = {
      {KVDiscoveryBannerItem::kUpdateType, KVDiscoveryBannerItem::kListKey},
      {KVDiscoveryServiceItem::kUpdateType, KVDiscoveryServiceItem::kListKey},
      {KVDiscoveryActivityItem::kUpdateType, KVDiscoveryActivityItem::kListKey},
      {KVDiscoveryShopItem::kUpdateType, KVDiscoveryShopItem::kListKey}};
  for (const auto& [type, key] : lists) {
    // Unlike getRecoveryDataLastUpdateNew this covers the services and reports times instead of id
    // sums. A list without a stored time still gets its entry, with kDefaultCacheTime.
    out.push_back({{"type", type}, {"cache_time", getSaveCacheTimeInDocumentsWithKey(key)}});
  }
  return out;
}

std::vector<std::string> KVDiscoveryDataManager::kvDiscoveryUpdateList(const base::json& updateReply) {
  std::vector<std::string> types;
  if (!updateReply.is_array()) return types;
  for (const base::json& entry : updateReply) {
    // The object test comes first because key() below throws on an iterator of anything else. The
    // reply [{"4": 1}, {"3": 0}, {"5": 1, "2": 1}] gives ["4"]: the second has another status and
    // the third two members.
    if (!entry.is_object() || entry.size() != 1) continue;
    if (d::integerValue(&entry.begin().value()) == 1) types.push_back(entry.begin().key());
  }
  return types;
}

std::optional<base::json> KVDiscoveryDataManager::getRecoveryRedDotDataConfigWithKey(const std::string& key) const {
  return readArrayFile(kRedDotFolder, key);
}

std::optional<base::json> KVDiscoveryDataManager::getRecoveryCacheDataWithKey(const std::string& key) const {
  return readArrayFile(kCacheTimeFolder, key);
}

// The item type picks both the list key and the variant alternative in entriesOf. Records that
// form no list give an empty vector here, where managerDataArrayToItemWithArrayWithKey gives
// nullopt.
std::vector<KVDiscoveryBannerItem> KVDiscoveryDataManager::discoveryBannerArrayToItemWithArray(
    const base::json& records) {
  return entriesOf<KVDiscoveryBannerItem>(records);
}
std::vector<KVDiscoveryServiceItem> KVDiscoveryDataManager::discoveryServiceArrayToItemWithArray(
    const base::json& records) {
  return entriesOf<KVDiscoveryServiceItem>(records);
}
std::vector<KVDiscoveryActivityItem> KVDiscoveryDataManager::discoveryActivityArrayToItemWithArray(
    const base::json& records) {
  return entriesOf<KVDiscoveryActivityItem>(records);
}
std::vector<KVDiscoveryShopItem> KVDiscoveryDataManager::discoveryShoppingArrayToItemWithArray(
    const base::json& records) {
  return entriesOf<KVDiscoveryShopItem>(records);
}

std::optional<KVDiscoveryList> KVDiscoveryDataManager::managerDataArrayToItemWithArrayWithKey(const base::json& records,
                                                                                              const std::string& key) {
  return discovery::listFromRecords(records, key);
}

// Each list has two overloads, chosen by argument type: JSON records give the ids as sent, typed
// entries give non-zero integers.
std::vector<base::json> KVDiscoveryDataManager::discoveryTranslateBannerArrayToIdWithArray(const base::json& records) {
  return recordIds<KVDiscoveryBannerItem>(records);
}
std::vector<base::json> KVDiscoveryDataManager::discoveryTranslateBannerArrayToIdWithArray(
    const std::vector<KVDiscoveryBannerItem>& entries) {
  return entryIds(entries);
}
std::vector<base::json> KVDiscoveryDataManager::discoveryTranslateServiceArrayToIdWithArray(const base::json& records) {
  return recordIds<KVDiscoveryServiceItem>(records);
}
std::vector<base::json> KVDiscoveryDataManager::discoveryTranslateServiceArrayToIdWithArray(
    const std::vector<KVDiscoveryServiceItem>& entries) {
  return entryIds(entries);
}
std::vector<base::json> KVDiscoveryDataManager::discoveryTranslateActivityArrayToIdWithArray(
    const base::json& records) {
  return recordIds<KVDiscoveryActivityItem>(records);
}
std::vector<base::json> KVDiscoveryDataManager::discoveryTranslateActivityArrayToIdWithArray(
    const std::vector<KVDiscoveryActivityItem>& entries) {
  return entryIds(entries);
}
std::vector<base::json> KVDiscoveryDataManager::discoveryTranslateShoppingArrayToIdWithArray(
    const base::json& records) {
  return recordIds<KVDiscoveryShopItem>(records);
}
// Applies the same filter as the cached side of needSaveRecoveryDataConfigInfoWithKey, so its
// result fits as the savedIds of the comparison.
std::vector<base::json> KVDiscoveryDataManager::discoveryTranslateShoppingArrayToIdWithArray(
    const std::vector<KVDiscoveryShopItem>& entries) {
  return entryIds(entries);
}

int64_t KVDiscoveryDataManager::discoveryBannerIdSumWithSavedBannerArray(
    const std::vector<KVDiscoveryBannerItem>& entries) {
  return idSum(entries);
}
int64_t KVDiscoveryDataManager::discoveryServiceIdSumWithSavedServiceArray(
    const std::vector<KVDiscoveryServiceItem>& entries) {
  return idSum(entries);
}
int64_t KVDiscoveryDataManager::discoveryActivityIdSumWithSavedActivityArray(
    const std::vector<KVDiscoveryActivityItem>& entries) {
  return idSum(entries);
}
// For the cached shop entries this equals the total_id reported under type 5; an empty vector
// gives 0.
int64_t KVDiscoveryDataManager::discoveryShoppingIdSumWithSavedShoppingArray(
    const std::vector<KVDiscoveryShopItem>& entries) {
  return idSum(entries);
}
