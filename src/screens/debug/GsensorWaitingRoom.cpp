/*
 * Prefixes the given name and fetches that queue: "data" asks BLEQueueManager for
 * "waitingRoom-data".
 */
#include "screens/debug/GsensorWaitingRoom.h"

#include "base/Format.h"
#include "ble/core/BLEQueueManager.h"

std::shared_ptr<platform::DispatchQueue> GsensorWaitingRoom::getWaitingQueue(const std::string& name) {
  return BLEQueueManager::getQueueWithName(base::stringWithFormat("%@-%@", "waitingRoom", name));
}
