#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class BLEOperatingRoom;
class BLEProfileCenter;
class BLETask;

namespace ble::detail {

// How the tasks of one kind reach their profile centre and their room.
struct TaskKindSupport {
  std::mutex mutex;  // guards the makers, and the lookup-create-register of the room
  std::function<std::unique_ptr<BLEProfileCenter>()> makeProfileCenter;
  std::function<std::shared_ptr<BLEOperatingRoom>()> makeRoom;
};

// Fills the task through a fresh profile centre of the kind; NO without one.
bool fillWithKind(TaskKindSupport& kind, BLETask& task);
// Hands the task to the registered room of `roomType`, creating and
// registering one first; without a room the task fails at once.
void registerWithKind(TaskKindSupport& kind, const std::shared_ptr<BLETask>& task, const std::string& roomType);

}  // namespace ble::detail
