/*
 * Polls the server for which discovery lists changed, fetches those one after another and posts a
 * notification once new data is saved. The reply becomes updateArray_, a work list where a
 * non-zero status means still to do; each entry is set to 0 once handled, and the scan starts
 * again until none is left. Each fetch continues the scan from its completion, so a pass can cross
 * threads, and its state is kept under mutex_. passRunning_ admits one pass at a time, so every
 * way out of a pass has to reach endPass.
 */
#include "discovery/KVDiscoveryNetWorkLogic.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryNetwork.h"
#include "discovery/detail/RecordValues.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/web/WebImageDownloader.h"

namespace {

void sayDiscovery(const std::string& line) { platform::Console::write("discovery: " + line); }

// True only when the network is known to be down; while the status is still undetermined, requests
// go ahead.
bool knownUnreachable() {
  return platform::Reachability::sharedManager().networkReachabilityStatus() ==
         platform::Reachability::kStatusNotReachable;
}

base::SharedInstance<KVDiscoveryNetWorkLogic>& slot() {
  static auto* instance = new base::SharedInstance<KVDiscoveryNetWorkLogic>();
  return *instance;
}

}  // namespace

std::shared_ptr<KVDiscoveryNetWorkLogic> KVDiscoveryNetWorkLogic::sharedLogic() { return slot().get(); }

void KVDiscoveryNetWorkLogic::resetForTesting() { slot().reset(); }

bool KVDiscoveryNetWorkLogic::isNewUserLogin() const {
  std::lock_guard lock(mutex_);
  return isNewUserLogin_;
}

void KVDiscoveryNetWorkLogic::setIsNewUserLogin(bool isNewUserLogin) {
  std::lock_guard lock(mutex_);
  isNewUserLogin_ = isNewUserLogin;
}

std::vector<KVDiscoveryNetWorkLogicItem> KVDiscoveryNetWorkLogic::updateArray() const {
  std::lock_guard lock(mutex_);
  return updateArray_;
}

bool KVDiscoveryNetWorkLogic::hasNewItem() const {
  std::lock_guard lock(mutex_);
  return hasNewItem_;
}

int64_t KVDiscoveryNetWorkLogic::index() const {
  std::lock_guard lock(mutex_);
  return index_;
}

bool KVDiscoveryNetWorkLogic::isPassRunning() const {
  std::lock_guard lock(mutex_);
  return passRunning_;
}

// Starts a pass, unless a new user is logging in, the network is known to be down or another pass
// runs.
void KVDiscoveryNetWorkLogic::kvDiscoveryNetWorkUpdateData() {
  {
    std::lock_guard lock(mutex_);
    if (isNewUserLogin_) return;
    if (knownUnreachable()) return;
    if (passRunning_) {
      sayDiscovery("a pass is running; the poll is ignored");
      return;
    }
    // Set under the same lock as the test above, so two simultaneous polls can't both start a
    // pass.
    passRunning_ = true;
  }
  const std::string updateArray = KVDiscoveryDataManager::shareInstance().getRecoveryDataLastUpdateNew().dump();
  // The completion holds a weak pointer, so a waiting request doesn't keep this object alive, and
  // a reply that comes after its end is dropped.
  std::weak_ptr<KVDiscoveryNetWorkLogic> weak = weak_from_this();
  KVDiscoveryNetwork().tlDiscoveryGetUpdateListWithBlock(
      updateArray, [weak](bool success, const std::string&, const base::json& data, int64_t) {
        if (auto self = weak.lock()) self->updateReplied(success, data);
      });
}

void KVDiscoveryNetWorkLogic::updateReplied(bool success, const base::json& data) {
  if (!success) {
    // Nothing changes: the cached lists and marks stay.
    endPass();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    newContent_ = false;
    savedLists_ = 0;
    hasNewItem_ = false;
    fetchedTypes_.clear();
    // A new number for this pass; fetches carry it along so that fetched can recognise a reply
    // from another pass.
    ++pass_;
  }
  saveUpdateArrayWith(data);
  kvDiscoveryNetWorkUpdate();
}

// Replaces the work list as a whole. A reply that is no array gives an empty one, so the pass then
// ends without a fetch or a notification.
void KVDiscoveryNetWorkLogic::saveUpdateArrayWith(const base::json& updateReply) {
  std::vector<KVDiscoveryNetWorkLogicItem> entries;
  if (updateReply.is_array()) {
    for (const base::json& element : updateReply) {
      if (auto entry = KVDiscoveryNetWorkLogicItem::initWithDictionary(element)) {
        entries.push_back(*entry);
      } else {
        sayDiscovery(base::stringWithFormat("skipped an update entry that is no one-entry object: %@", element));
      }
    }
  }
  std::lock_guard lock(mutex_);
  updateArray_ = std::move(entries);
}

// Takes the first entry still to do. With statuses 0, 2, 1 it starts at position 1; once that is
// set to 0, the next scan finds position 2.
void KVDiscoveryNetWorkLogic::kvDiscoveryNetWorkUpdate() {
  while (true) {
    KVDiscoveryNetWorkLogicItem entry;
    {
      std::lock_guard lock(mutex_);
      auto next = std::find_if(updateArray_.begin(), updateArray_.end(),
                               [](const KVDiscoveryNetWorkLogicItem& e) { return e.status != 0; });
      if (next == updateArray_.end()) break;
      entry = *next;
      if (entry.status == 1) newContent_ = true;
      hasNewItem_ = true;
      // startFetch reads this position to know which entry to mark, so it has to be set before the
      // call.
      index_ = next - updateArray_.begin();
    }
    // A fetch continues the pass from its completion (which may even run
    // before startFetch returns); an entry handled without one is marked
    // already and the scan goes on here, a loop rather than recursion: a
    // reply may hold thousands of entries.
    if (startFetch(entry.type, entry.status)) return;
  }
  bool complete = false;
  {
    std::lock_guard lock(mutex_);
    complete = hasNewItem_;
  }
  // The pass ends before the notification goes out, so an observer that polls at once isn't turned
  // away by this pass.
  endPass();
  if (complete) kvDiscoveryNetWorkUpdateCompleted();
}

void KVDiscoveryNetWorkLogic::kvDiscoveryNetWorkWithTypeWithComparedStatus(int64_t type, int64_t status) {
  if (!startFetch(type, status)) kvDiscoveryNetWorkUpdate();
}

// Returns true when a request was sent and its completion will go on with the pass. False means
// the entry is already marked and the caller has to go on itself; mixing these up would stall the
// pass or scan twice.
bool KVDiscoveryNetWorkLogic::startFetch(int64_t type, int64_t status) {
  using Fetch = void (KVDiscoveryNetwork::*)(KVDiscoveryNetwork::Block);
  Fetch fetch = nullptr;
  const char* listKey = nullptr;
  bool prefetch = false;
  switch (type) {
    case KVDiscoveryActivityItem::kUpdateType:
      fetch = &KVDiscoveryNetwork::tlDiscoveryGetActivityList;
      listKey = KVDiscoveryActivityItem::kListKey;
      prefetch = true;
      break;
    case KVDiscoveryBannerItem::kUpdateType:
      fetch = &KVDiscoveryNetwork::tlDiscoveryGetBannerList;
      listKey = KVDiscoveryBannerItem::kListKey;
      prefetch = true;
      break;
    case KVDiscoveryShopItem::kUpdateType:
      fetch = &KVDiscoveryNetwork::tlDiscoveryGetShoppingList;
      listKey = KVDiscoveryShopItem::kListKey;
      break;
    default:
      break;
  }
  uint64_t pass = 0;
  size_t position = 0;
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    pass = pass_;
    position = static_cast<size_t>(index_);
    // A type counts as fetched from the moment it is asked for, whether or not the request
    // succeeds, so a repeated entry isn't tried again in this pass.
    again = fetch && std::find(fetchedTypes_.begin(), fetchedTypes_.end(), type) != fetchedTypes_.end();
    if (fetch && !again) fetchedTypes_.push_back(type);
    // The one fetch of a type stands for all its entries: new content when any has it.
    for (const auto& entry : updateArray_) {
      // If a type is listed with status 2 and later with 1, the first entry's fetch is already
      // saved with status 1.
      if (entry.type == type && entry.status == 1) status = 1;
    }
  }
  if (!fetch || again) {
    // The outside services (2) are not fetched here; an unknown type is
    // skipped like them rather than stall the pass.
    if (type != KVDiscoveryServiceItem::kUpdateType) {
      sayDiscovery(base::stringWithFormat(
          again ? "the list of type %lld was fetched in this pass already" : "skipped the unknown list type %lld",
          static_cast<long long>(type)));
    }
    kvDiscoveryUpdateArrayItemStatus(position);
    return false;
  }
  // mutex_ has been released by now: the completion may run at once, and fetched takes the lock
  // itself.
  std::weak_ptr<KVDiscoveryNetWorkLogic> weak = weak_from_this();
  (KVDiscoveryNetwork().*fetch)([weak, pass, position, listKey, status, prefetch](bool success, const std::string&,
                                                                                  const base::json& data, int64_t) {
    if (auto self = weak.lock()) self->fetched(pass, position, listKey, status, prefetch, success, data);
  });
  return true;
}

void KVDiscoveryNetWorkLogic::fetched(uint64_t pass, size_t position, const char* listKey, int64_t status,
                                      bool prefetch, bool success, const base::json& records) {
  {
    std::lock_guard lock(mutex_);
    // A reply of another pass, or one that comes after the end, must neither mark an entry nor
    // continue the scan: `position` refers to the work list of its own pass.
    if (pass != pass_ || !passRunning_) return;
  }
  // A list counts as saved only if the data manager accepts it; a refused save is handled like a
  // failed request, with no count and no images.
  if (success && KVDiscoveryDataManager::shareInstance().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(
                     records, listKey, status)) {
    {
      std::lock_guard lock(mutex_);
      ++savedLists_;
    }
    if (prefetch) {
      size_t asked = 0;
      for (const base::json& record : records) {
        const base::json* url = discovery::detail::member(record, "bg_img_url");
        if (url == nullptr || !url->is_string() || url->get_ref<const std::string&>().empty()) continue;
        // Checked after the URL test, so records without an image don't use up the limit, and the
        // line is written only if at least one more image was left out.
        if (asked == kMaxPrefetchedImages) {
          sayDiscovery(base::stringWithFormat("prefetched the first %llu images of %@ only",
                                              static_cast<unsigned long long>(kMaxPrefetchedImages),
                                              std::string(listKey)));
          break;
        }
        loadDiscoveryImageDataWithUrl(url->get<std::string>());
        ++asked;
      }
    }
  }
  // Failed or not: the entry is handled and the pass goes on.
  kvDiscoveryUpdateArrayItemStatus(position);
  // Called without the lock, since the scan takes it again and may send the next request.
  kvDiscoveryNetWorkUpdate();
}

// The bounds check turns a position outside the current work list into a no-op.
void KVDiscoveryNetWorkLogic::kvDiscoveryUpdateArrayItemStatus(size_t position) {
  std::lock_guard lock(mutex_);
  if (position < updateArray_.size()) updateArray_[position].status = 0;
}

void KVDiscoveryNetWorkLogic::kvDiscoveryNetWorkUpdateCompleted() {
  bool post = false;
  bool newContent = false;
  {
    std::lock_guard lock(mutex_);
    // Needs both an entry to handle and a saved list. A reply with nothing but a service entry of
    // status 1 sets hasNewItem_ and newContent_, yet saves no list, so nothing is posted.
    post = hasNewItem_ && savedLists_ >= 1;
    newContent = newContent_;
  }
  if (!post) return;
  base::NotificationCenter::defaultCenter().postNotificationName(kNewItemNotification,
                                                                 base::json{{kNewUserKey, newContent}});
}

// Reachability is tested when the block runs, not when it is queued, so a connection lost in
// between stops the remaining downloads. The pass doesn't wait for the images.
void KVDiscoveryNetWorkLogic::loadDiscoveryImageDataWithUrl(const std::string& url) {
  platform::globalAsync([url] {
    if (url.empty() || knownUnreachable()) return;
    platform::web::WebImageDownloader::shared().downloadImage(url);
  });
}

void KVDiscoveryNetWorkLogic::endPass() {
  std::lock_guard lock(mutex_);
  passRunning_ = false;
}
