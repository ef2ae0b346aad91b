#pragma once

#include <functional>
#include <memory>
#include <string>

namespace screens::devices::detail {

// What the band settings rows write to the band: find band's vibration with
// its one-second lock, the wear position stored and written, and the hidden
// advertising switch. Owns the lock; what the screen shows around a write is
// the screen's, through the steps it passes. Main thread only; the writes go
// on the band's queues.
class BandActions {
 public:
  static constexpr const char* kHand = "HAND";
  static constexpr const char* kNecklace = "NECKLACE";
  static constexpr const char* kBroadcastStateKey = "BLEBroadcastState";
  static constexpr double kFindBandLock = 1;

  struct FindSteps {
    std::function<void()> started;   // the lock taken, before the write is queued
    std::function<void()> vibrated;  // on the main queue after the write
    std::function<void()> unlocked;  // kFindBandLock seconds after the start, the lock released
  };

  bool isFinding() const { return *finding_; }
  // Vibrates the connected band once on "queue.band.vibrate"; nothing while
  // locked or not connected.
  void findBand(FindSteps steps);
  // "HAND" or "NECKLACE", stored with the flag that it waits for the band;
  // written on "queue.band" while connected, the flag cleared once the band
  // took it. Anything else is ignored.
  static void setWearPosition(const std::string& position);
  // The band's advertising while connected, toggled, stored and shown in a
  // notice once the band took it.
  static void toggleBroadcast();

 private:
  // Shared with the unlock step, which may come after the screen is gone.
  std::shared_ptr<bool> finding_ = std::make_shared<bool>(false);
};

}  // namespace screens::devices::detail
