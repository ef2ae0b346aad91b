#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "discovery/KVDiscoveryList.h"

// The signed-in user's discovery cache: one file per list with the list's
// entries, a new-item mark per list and a cache time per list, under
// "RecoveryDataConfig" in the user's folder:
//   data/<list key>          the list's document (KVDiscoveryList.h)
//   redDotStatus/<list key>  the marks, a JSON array of booleans; the mark is
//                            the last element (for the outside services one
//                            element per cached service)
//   cache_time/<list key>    a JSON array of integers; the time is the last
//                            element, whole seconds since 1970
// Nothing is kept in memory: every read goes to the disk, every write
// replaces the whole file atomically (creating the folders it needs).
//
// Only the four list keys name files: any other key reads nothing and writes
// nothing. Without a signed-in user every read answers nothing and every
// write is refused with a console line (never a path outside a user's
// folder). A missing, damaged or unreadable file reads as nothing: no list,
// mark not set, the default cache time (a damaged one with a console line).
//
// No locks: file work is synchronous on the caller's thread (the screens and
// the poller on the main thread, the start of a poll on the caller's).
class KVDiscoveryDataManager {
 public:
  static constexpr const char* kFolderName = "RecoveryDataConfig";
  static constexpr const char* kDataFolder = "data";
  static constexpr const char* kRedDotFolder = "redDotStatus";
  static constexpr const char* kCacheTimeFolder = "cache_time";
  // 2001-01-01 00:00:00 UTC: the cache time of a list that has none.
  static constexpr int64_t kDefaultCacheTime = 978307200;

  // The process's one store (it holds no state).
  static KVDiscoveryDataManager& shareInstance();

  // --- reading
  // The cached list of `key`; nothing when there is none or it is empty.
  std::optional<KVDiscoveryList> getRecoveryDataConfigWithKey(const std::string& key) const;
  // The list's new-item mark: the last element of its mark file, set when not 0.
  bool getRecoveryShowRedDotStatus(const std::string& key) const;
  // The per-service marks of "tlDiscoveryThirdPartItem"; nothing without a file.
  std::optional<std::vector<bool>> getRecoveryServiceRedDotStatus() const;
  // What the poller sends: [{"type": 4, "total_id": banner id sum},
  // {"type": 3, ...campaigns}, {"type": 5, ...shop entries}]; 0 for a list not cached.
  base::json getRecoveryDataLastUpdateNew() const;
  // The folder `name` in "RecoveryDataConfig" of the user's folder; nothing
  // without a signed-in user.
  std::optional<std::string> dataDocumentFilePathWithKey(const std::string& name) const;

  // --- writing
  // The poller's save: the records' entries replace the cached list (no
  // comparison: the server said it changed); status exactly 1 on the
  // campaign or shop list also writes the mark [true], whether or not the
  // list was written. Whether the list was written.
  bool saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(const base::json& records, const std::string& key,
                                                            int64_t status);
  // Replaces the mark file; whether it was written.
  bool setRecoveryRedDotStatusWithKey(const std::vector<bool>& marks, const std::string& key);

  // --- operations no caller uses
  // Save-if-changed: writes only when the comparison below is not 0; the
  // comparison when written, 0 when not written or the write failed.
  int saveRecoveryDataConfigInfoWithKey(const base::json& records, const std::string& key);
  // The cached ids of `key` against the records' ids; 0 for another key.
  int needSaveRecoveryDataConfigInfoWithKey(const base::json& records, const std::string& key) const;
  // 1 when fewer ids are cached than received, -1 when more; with as many, 0
  // when every received id is among the cached ones, else 1. Ids compare as
  // JSON values: a text id never equals a number.
  static int compareDiscoveryDataWithIdSavedArrayWithGetArray(const std::vector<base::json>& savedIds,
                                                              const std::vector<base::json>& receivedIds);
  // Save-if-changed of "baners", "services", "activities" and "shoppings"
  // (each only when present) under their list keys, in that order.
  void kvDiscoverySaveDataList(const base::json& dictionary);
  // Removes the cached list; whether a file was removed.
  bool deleteRecoveryDataConfigWithKey(const std::string& key);
  // One flag per received record, in order: true when no cached entry has its
  // id or the one that has it another "last_update_time". Then the cached
  // list is removed and the records stored by save-if-changed. With nothing
  // cached every flag is true and the records are stored. Nothing (and
  // nothing stored) when a cached list cannot be removed or `key` is none of
  // the four lists.
  std::optional<std::vector<bool>> judgeAndSaveServiceRecoveryDataConfigWithDataWithKey(const base::json& records,
                                                                                        const std::string& key);
  bool saveRecoveryDataCacheTimeWithCacheTimeWithKey(int64_t cacheTime, const std::string& key);
  // kDefaultCacheTime when none is stored.
  int64_t getSaveCacheTimeInDocumentsWithKey(const std::string& key) const;
  // True when none of the four lists has a stored cache time.
  bool getRecoveryCacheTimeNewStatus() const;
  // Now, whole seconds since 1970.
  static int64_t getCurrentTimeInterval();
  // [{"type", "cache_time"}] for the types 4, 2, 3 and 5, in that order.
  base::json getRecoveryDataLastUpdate() const;
  // The keys (decimal texts) of the update reply's entries whose status is 1,
  // in reply order; elements that are not one-entry objects are skipped.
  static std::vector<std::string> kvDiscoveryUpdateList(const base::json& updateReply);
  // The raw arrays of the mark and cache-time files; nothing without one.
  std::optional<base::json> getRecoveryRedDotDataConfigWithKey(const std::string& key) const;
  std::optional<base::json> getRecoveryCacheDataWithKey(const std::string& key) const;

  // --- conversions: one entry per object record, in order (KVDiscoveryList.h)
  static std::vector<KVDiscoveryBannerItem> discoveryBannerArrayToItemWithArray(const base::json& records);
  static std::vector<KVDiscoveryServiceItem> discoveryServiceArrayToItemWithArray(const base::json& records);
  static std::vector<KVDiscoveryActivityItem> discoveryActivityArrayToItemWithArray(const base::json& records);
  static std::vector<KVDiscoveryShopItem> discoveryShoppingArrayToItemWithArray(const base::json& records);
  // Nothing for a key that names none of the four lists.
  static std::optional<KVDiscoveryList> managerDataArrayToItemWithArrayWithKey(const base::json& records,
                                                                               const std::string& key);

  // --- ids. Of server records: the values of the record id key as they
  // stand, null and missing skipped. Of cached entries: the ids as numbers,
  // 0 skipped.
  static std::vector<base::json> discoveryTranslateBannerArrayToIdWithArray(const base::json& records);
  static std::vector<base::json> discoveryTranslateBannerArrayToIdWithArray(
      const std::vector<KVDiscoveryBannerItem>& entries);
  static std::vector<base::json> discoveryTranslateServiceArrayToIdWithArray(const base::json& records);
  static std::vector<base::json> discoveryTranslateServiceArrayToIdWithArray(
      const std::vector<KVDiscoveryServiceItem>& entries);
  static std::vector<base::json> discoveryTranslateActivityArrayToIdWithArray(const base::json& records);
  static std::vector<base::json> discoveryTranslateActivityArrayToIdWithArray(
      const std::vector<KVDiscoveryActivityItem>& entries);
  static std::vector<base::json> discoveryTranslateShoppingArrayToIdWithArray(const base::json& records);
  static std::vector<base::json> discoveryTranslateShoppingArrayToIdWithArray(
      const std::vector<KVDiscoveryShopItem>& entries);
  // The sum of the non-zero ids of cached entries (wrapping as 64-bit integers).
  static int64_t discoveryBannerIdSumWithSavedBannerArray(const std::vector<KVDiscoveryBannerItem>& entries);
  static int64_t discoveryServiceIdSumWithSavedServiceArray(const std::vector<KVDiscoveryServiceItem>& entries);
  static int64_t discoveryActivityIdSumWithSavedActivityArray(const std::vector<KVDiscoveryActivityItem>& entries);
  static int64_t discoveryShoppingIdSumWithSavedShoppingArray(const std::vector<KVDiscoveryShopItem>& entries);

  // Plain fields that nothing reads or sets.
  bool bannerUpdate = false;
  bool activityUpdate = false;
  bool shoppingUpdate = false;

 private:
  // The file of `key` in the folder `name`; nothing (with a console line
  // when `refusal` is given) without a user or for a key of no list.
  std::optional<std::string> filePath(const char* folder, const std::string& key, const char* refusal) const;
  std::optional<base::json> readArrayFile(const char* folder, const std::string& key) const;
  bool writeArrayFile(const char* folder, const std::string& key, const base::json& array);
  bool writeList(const KVDiscoveryList& list);
};
