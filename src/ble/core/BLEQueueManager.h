#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class DispatchQueue;
}

// The named serial queues of the Bluetooth stack, "kv.ble.<short name>":
// "queue.ble" for the central's callbacks, the room types for the room
// queues, and the controllers' own working queues. One queue per name for
// the life of the process. Thread safe.
class BLEQueueManager {
 public:
  static BLEQueueManager& shareManager();

  // The queue of that short name, created on first use; none for an empty
  // name. Two threads asking at once get the same queue.
  static std::shared_ptr<platform::DispatchQueue> getQueueWithName(const std::string& shortName);
  // YES on the main thread (the main queue runs there).
  static bool isOnMainThreadOrQueue();

  // The full names of the queues made so far.
  std::vector<std::string> allQueueNames() const;
  // Tests: forgets every queue (each is stopped once its last user lets go).
  static void resetForTesting();

 private:
  BLEQueueManager() = default;
  // With mutex_ held.
  std::shared_ptr<platform::DispatchQueue> createQueue(const std::string& shortName);

  mutable std::mutex mutex_;  // guards allQueues_
  std::map<std::string, std::shared_ptr<platform::DispatchQueue>> allQueues_;
};
