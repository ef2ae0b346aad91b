#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/Bytes.h"
#include "base/Subject.h"
#include "base/Subscription.h"

namespace platform {
class DispatchQueue;
}

// Starts and stops the band's raw acceleration stream through named band
// tasks, keeps the link busy while it runs (the keep-connection command
// every 60 s), checks each notification's running index and turns every
// sample into a text "(x,y,z)" on sensorSubject.
//
// The Bluetooth operations wait synchronously: call them off the main thread
// (the test screen uses GsensorWaitingRoom's queues). A step that fails is
// written to the console and the steps taken before it are undone; nothing
// is shown to the user. The band profile has no encoding for the sensor
// actions, so with the shipped profile every start ends at its first step.
class GsensorOperating : public std::enable_shared_from_this<GsensorOperating> {
 public:
  static constexpr double kKeepConnectionInterval = 60;
  static constexpr int64_t kStopWaitTime = 5;

  static std::shared_ptr<GsensorOperating> defaultInstance();

  // "notify.sensor" with the text "data" and the flag; NO with a console line.
  bool startSensorDataNotify(bool on);
  // Notification on, watch, enable; on success the keep-alive starts.
  bool startSensorData();
  void keepConnectionIntervalForSensorData();
  // Disable (retried once), then notification off and watch ended.
  bool stopSensorData();
  void stopSensorDataWatch();
  // One notification's bytes; any thread.
  void handleSensorRealData(const base::Bytes& data);

  const base::Subject<std::string>& sensorSubject() const { return sensorSubject_; }
  bool keepConnectionForSensorData() const { return keepConnectionForSensorData_.load(); }
  int64_t lastSensorDataIndex() const;
  // Whether a watch subscription is held.
  bool isWatching() const;

  GsensorOperating();

 private:
  void endSubscription();
  void scheduleKeepConnection();

  base::Subject<std::string> sensorSubject_;
  std::atomic<bool> keepConnectionForSensorData_{false};
  mutable std::mutex mutex_;  // guards the two fields below
  base::Subscription sensorDispose_;
  int64_t lastSensorDataIndex_ = 0;
  std::shared_ptr<platform::DispatchQueue> keepAliveQueue_;
};
