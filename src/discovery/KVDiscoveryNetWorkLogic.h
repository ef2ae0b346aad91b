#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Json.h"
#include "discovery/KVDiscoveryNetWorkLogicItem.h"

// The update poller: sends the server what the cache holds (the last-update
// list), fetches each list the reply says changed, in reply order, stores it
// (KVDiscoveryDataManager's poller save), prefetches the banner and campaign
// images, and when a pass with a non-zero status saved at least one list
// posts "kvDiscoveryNewItem" with {"newUser": whether a status was exactly 1}
// on the default centre.
//
// A pass: the update request; then per changed entry the fetch of its list
// (3 campaigns, 4 banners, 5 shop entries; the outside services, 2, and
// types it does not know are marked handled without a fetch); a failed
// fetch skips its list. A list type seen twice in a reply is fetched once,
// with status 1 when any of its entries has it. A
// poll while a pass runs is ignored (a console line), so a completion always
// belongs to the pass and entry it was sent for.
//
// Threads: kvDiscoveryNetWorkUpdateData may be called on any thread and sends
// the update request from there; every later step runs on the main queue,
// where the client's completions arrive. The image prefetch runs on the
// global pool. A mutex guards the state. Completions hold a weak handle:
// those of a poller that was reset are dropped.
class KVDiscoveryNetWorkLogic : public std::enable_shared_from_this<KVDiscoveryNetWorkLogic> {
 public:
  static constexpr const char* kNewItemNotification = "kvDiscoveryNewItem";
  static constexpr const char* kNewUserKey = "newUser";
  // Images prefetched per list at most: a hostile list must not start
  // thousands of downloads.
  static constexpr size_t kMaxPrefetchedImages = 64;

  // The shared poller, made on first use.
  static std::shared_ptr<KVDiscoveryNetWorkLogic> sharedLogic();
  // Tests: the next sharedLogic() is a new poller.
  static void resetForTesting();

  // Starts a pass unless polling is suspended (isNewUserLogin), the network
  // is known to be unreachable (status 0; undetermined does not stop it) or
  // a pass runs. Returns at once.
  void kvDiscoveryNetWorkUpdateData();
  bool isNewUserLogin() const;
  void setIsNewUserLogin(bool isNewUserLogin);

  // The steps of a pass (main queue).
  // The update reply's entries replace updateArray (elements that are no
  // one-entry objects are skipped with a console line).
  void saveUpdateArrayWith(const base::json& updateReply);
  // Handles the next entry with a non-zero status, or completes the pass.
  void kvDiscoveryNetWorkUpdate();
  // Fetches and stores the list of `type`; other types are marked handled.
  void kvDiscoveryNetWorkWithTypeWithComparedStatus(int64_t type, int64_t status);
  // Sets the status of the entry at `position` to 0 (nothing past the end).
  void kvDiscoveryUpdateArrayItemStatus(size_t position);
  // Posts the notification when the pass met a change and saved a list.
  void kvDiscoveryNetWorkUpdateCompleted();
  // Asks the shared image downloader for `url` on the global pool; nothing
  // for an empty address or while the network is known to be unreachable.
  static void loadDiscoveryImageDataWithUrl(const std::string& url);

  // The state, read back.
  std::vector<KVDiscoveryNetWorkLogicItem> updateArray() const;
  bool hasNewItem() const;
  int64_t index() const;
  bool isPassRunning() const;

  // Plain properties that nothing reads or sets.
  bool reloadRedDot = false;
  int64_t cacheTime = 0;

 private:
  void updateReplied(bool success, const base::json& data);
  // Starts the fetch of the entry at index; false when the entry was marked
  // handled without one.
  bool startFetch(int64_t type, int64_t status);
  void fetched(uint64_t pass, size_t position, const char* listKey, int64_t status, bool prefetch, bool success,
               const base::json& records);
  void endPass();

  mutable std::mutex mutex_;  // guards every field below
  std::vector<KVDiscoveryNetWorkLogicItem> updateArray_;
  bool hasNewItem_ = false;
  int64_t index_ = 0;
  bool isNewUserLogin_ = false;
  bool passRunning_ = false;
  uint64_t pass_ = 0;  // counts passes, so a completion knows its own
  // The pass's new-content flag and saved-list count.
  bool newContent_ = false;
  int64_t savedLists_ = 0;
  std::vector<int64_t> fetchedTypes_;
};
