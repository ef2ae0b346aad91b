/*
 * Hands out dispatch queues by short name from one process-wide map guarded by a mutex. A request
 * takes the lock, looks up the prefixed name and creates a queue only when the lookup misses, so
 * later callers share it. The map holds a reference to each queue until the test reset empties it.
 */
#include "ble/core/BLEQueueManager.h"

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"

BLEQueueManager& BLEQueueManager::shareManager() {
  static auto* manager = base::withResetHook(new BLEQueueManager, &BLEQueueManager::resetForTesting);
  return *manager;
}

std::shared_ptr<platform::DispatchQueue> BLEQueueManager::getQueueWithName(const std::string& shortName) {
  if (shortName.empty()) return nullptr;
  BLEQueueManager& m = shareManager();
  std::lock_guard lock(m.mutex_);
  // Asked for by every task: the name is put together directly.
  auto it = m.allQueues_.find("kv.ble." + shortName);
  if (it != m.allQueues_.end()) return it->second;
  return m.createQueue(shortName);
}

std::shared_ptr<platform::DispatchQueue> BLEQueueManager::createQueue(const std::string& shortName) {
  // Must give the same text as the key searched in getQueueWithName: "orScale" yields
  // "kv.ble.orScale" in both. If they differed, each request would make a new queue.
  std::string fullName = base::stringWithFormat("kv.ble.%@", shortName);
  auto queue = platform::DispatchQueue::create(fullName);
  KVLOG(base::stringWithFormat("[BLE QUEUE] start: %@", fullName));
  allQueues_[fullName] = queue;
  return queue;
}

bool BLEQueueManager::isOnMainThreadOrQueue() { return platform::isMainThread(); }

std::vector<std::string> BLEQueueManager::allQueueNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, queue] : allQueues_) names.push_back(name);
  return names;
}

void BLEQueueManager::resetForTesting() {
  // Declared outside the locked block, so the map's references are dropped after the mutex is
  // released.
  std::map<std::string, std::shared_ptr<platform::DispatchQueue>> gone;
  {
    BLEQueueManager& m = shareManager();
    std::lock_guard lock(m.mutex_);
    gone.swap(m.allQueues_);
  }
  for (const auto& [name, queue] : gone) KVLOG(base::stringWithFormat("[BLE QUEUE] finish: %@", name));
}
