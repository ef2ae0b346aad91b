#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ble/core/BLETask.h"

class BLEProfileCenter;
class BLEOperatingRoom;

// A task of the band: room "orBand". The band profile centre and the band
// room belong to the band layer, which installs how to make them at start-up;
// without them a band task is refused ("fill profile error").
class BLEBandTask : public BLETask {
 public:
  using ProfileCenterMaker = std::function<std::unique_ptr<BLEProfileCenter>()>;
  using RoomMaker = std::function<std::shared_ptr<BLEOperatingRoom>()>;

  static std::shared_ptr<BLEBandTask> getTask();
  static std::shared_ptr<BLEBandTask> getTaskbyActionType(const std::string& action);
  // Sets the action and its time limit.
  void setTask(const std::string& action);
  // "discoverService" 15 s, "bandCharacter.discover0" 10, "wait.Notify" and
  // "notify.Notify" 5, "notify.SyncData" 8, any other action 3.
  static int64_t timeLimitForAction(const std::string& action);

  bool fillProfile() override;
  void doRegister() override;

  static void setProfileCenterMaker(ProfileCenterMaker maker);
  static void setRoomMaker(RoomMaker maker);

 protected:
  BLEBandTask();
};
