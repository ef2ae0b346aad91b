/*
 * Makes band tasks and connects them to one process-wide record that holds the makers of the
 * profile centre and the room. The setters replace a maker under the record's mutex, while filling
 * and registering a task pass the record to the helpers shared by task kinds.
 */
#include "ble/core/BLEBandTask.h"

#include "base/SharedInstance.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLEProfileCenter.h"
#include "ble/core/detail/BLETaskKind.h"

namespace {

constexpr const char* kBandRoomType = "orBand";

ble::detail::TaskKindSupport& bandKind() {
  // Created on first use. The hook clears both makers through the setters, which call this
  // function again, so it must not run before this initialisation is complete.
  static auto* kind = base::withResetHook(new ble::detail::TaskKindSupport, [] {
    BLEBandTask::setProfileCenterMaker(nullptr);
    BLEBandTask::setRoomMaker(nullptr);
  });
  return *kind;
}

}  // namespace

BLEBandTask::BLEBandTask() { manifest().setRoomType(kBandRoomType); }

std::shared_ptr<BLEBandTask> BLEBandTask::getTask() { return std::shared_ptr<BLEBandTask>(new BLEBandTask()); }

std::shared_ptr<BLEBandTask> BLEBandTask::getTaskbyActionType(const std::string& action) {
  auto task = getTask();
  task->setTask(action);
  return task;
}

void BLEBandTask::setTask(const std::string& action) {
  manifest().setLastTime(timeLimitForAction(action));
  manifest().setActionType(action);
}

// Names are matched whole: "notify.Notify" gets 5, but another "notify." action without its own
// entry falls through to 3.
int64_t BLEBandTask::timeLimitForAction(const std::string& action) {
  if (action == "discoverService") return 15;
  if (action == "bandCharacter.discover0") return 10;
  if (action == "wait.Notify" || action == "notify.Notify") return 5;
  if (action == "notify.SyncData") return 8;
  return 3;
}

bool BLEBandTask::fillProfile() { return ble::detail::fillWithKind(bandKind(), *this); }

// shared_from_this needs a task already owned by a shared_ptr, which getTask provides.
void BLEBandTask::doRegister() { ble::detail::registerWithKind(bandKind(), shared_from_this(), kBandRoomType); }

void BLEBandTask::setProfileCenterMaker(ProfileCenterMaker maker) {
  std::lock_guard lock(bandKind().mutex);
  bandKind().makeProfileCenter = std::move(maker);
}

void BLEBandTask::setRoomMaker(RoomMaker maker) {
  std::lock_guard lock(bandKind().mutex);
  bandKind().makeRoom = std::move(maker);
}
