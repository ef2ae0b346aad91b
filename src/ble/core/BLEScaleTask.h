#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ble/core/BLETask.h"

class BLEProfileCenter;
class BLEOperatingRoom;

// A task of the scale: room "orScale". The scale profile centre and the scale
// room are installed by the scale layer; without them a scale task is refused
// ("fill profile error").
class BLEScaleTask : public BLETask {
 public:
  using ProfileCenterMaker = std::function<std::unique_ptr<BLEProfileCenter>()>;
  using RoomMaker = std::function<std::shared_ptr<BLEOperatingRoom>()>;

  static std::shared_ptr<BLEScaleTask> getTask();
  static std::shared_ptr<BLEScaleTask> getTaskbyActionType(const std::string& action);
  void setTask(const std::string& action);
  // "scaleDiscoverService" and every "scaleCharacter." action 10 s, else 3.
  static int64_t timeLimitForAction(const std::string& action);

  bool fillProfile() override;
  void doRegister() override;

  static void setProfileCenterMaker(ProfileCenterMaker maker);
  static void setRoomMaker(RoomMaker maker);

 protected:
  BLEScaleTask();
};
