/*
 * Builds tasks for the scale room and connects them to the shared fill and register helpers. One
 * process-wide support record holds the two makers; the setters write it, and fillProfile and
 * doRegister pass it on, so install the makers before running a task.
 */
#include "ble/core/BLEScaleTask.h"

#include "base/SharedInstance.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLEProfileCenter.h"
#include "ble/core/detail/BLETaskKind.h"

namespace {

constexpr const char* kScaleRoomType = "orScale";

ble::detail::TaskKindSupport& scaleKind() {
  static auto* kind = base::withResetHook(new ble::detail::TaskKindSupport, [] {
    BLEScaleTask::setProfileCenterMaker(nullptr);
    BLEScaleTask::setRoomMaker(nullptr);
  });
  return *kind;
}

}  // namespace

BLEScaleTask::BLEScaleTask() { manifest().setRoomType(kScaleRoomType); }

// The constructor is protected, so std::make_shared can't reach it.
std::shared_ptr<BLEScaleTask> BLEScaleTask::getTask() { return std::shared_ptr<BLEScaleTask>(new BLEScaleTask()); }

std::shared_ptr<BLEScaleTask> BLEScaleTask::getTaskbyActionType(const std::string& action) {
  auto task = getTask();
  task->setTask(action);
  return task;
}

void BLEScaleTask::setTask(const std::string& action) {
  // Overwrites a limit set earlier with setWaitTime, so a custom limit has to come after this
  // call.
  manifest().setLastTime(timeLimitForAction(action));
  manifest().setActionType(action);
}

int64_t BLEScaleTask::timeLimitForAction(const std::string& action) {
  // rfind at position 0 is a prefix test: "scaleCharacter.a" gives 10, while "scaleCharacter"
  // without the dot gives 3.
  if (action == "scaleDiscoverService" || action.rfind("scaleCharacter.", 0) == 0) return 10;
  return 3;
}

bool BLEScaleTask::fillProfile() { return ble::detail::fillWithKind(scaleKind(), *this); }

void BLEScaleTask::doRegister() { ble::detail::registerWithKind(scaleKind(), shared_from_this(), kScaleRoomType); }

void BLEScaleTask::setProfileCenterMaker(ProfileCenterMaker maker) {
  std::lock_guard lock(scaleKind().mutex);
  scaleKind().makeProfileCenter = std::move(maker);
}

void BLEScaleTask::setRoomMaker(RoomMaker maker) {
  std::lock_guard lock(scaleKind().mutex);
  scaleKind().makeRoom = std::move(maker);
}
