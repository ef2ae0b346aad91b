/*
 * Runs the band's raw acceleration stream by waiting on named band tasks one after another.
 * Starting turns notification on, subscribes to the watch, enables the sensor and then begins a
 * repeating keep-connection command; stopping disables the sensor first and takes the rest down
 * after it. Packets arrive through the subscription, are decoded and index-checked, and leave as
 * texts on sensorSubject. The mutex covers the subscription and the last index, while an atomic
 * flag alone decides whether the keep-connection command goes on.
 */
#include "screens/debug/GsensorOperating.h"

#include <utility>
#include <variant>
#include <vector>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLETaskOptions.h"
#include "foundation/KVLogger.h"
#include "foundation/NSDataHexDump.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "screens/debug/GsensorNotification.h"

namespace {

void say(const std::string& line) { platform::Console::write(line); }

// "<0100ff0f 0100>": the bytes in groups of four, as data prints itself.
std::string describe(const base::Bytes& data) {
  const std::string hex = NSDataHexDump::hexval(data);
  std::string out = "<";
  // Eight hex digits are four bytes; substr shortens the last group by itself when fewer remain.
  for (size_t i = 0; i < hex.size(); i += 8) {
    if (i > 0) out += ' ';
    out += hex.substr(i, 8);
  }
  return out + ">";
}

}  // namespace

std::shared_ptr<GsensorOperating> GsensorOperating::defaultInstance() {
  static auto* slot = new base::SharedInstance<GsensorOperating>();
  return slot->get();
}

GsensorOperating::GsensorOperating() : keepAliveQueue_(platform::DispatchQueue::create("gsensor.keepalive")) {}

int64_t GsensorOperating::lastSensorDataIndex() const {
  std::lock_guard lock(mutex_);
  return lastSensorDataIndex_;
}

bool GsensorOperating::isWatching() const {
  std::lock_guard lock(mutex_);
  return sensorDispose_.isActive();
}

void GsensorOperating::endSubscription() {
  base::Subscription old;
  {
    // Moving the subscription out under the lock means that of two threads ending it at once, only
    // one gets the live one.
    std::lock_guard lock(mutex_);
    old = std::move(sensorDispose_);
  }
  // Outside the lock: a value in delivery takes it.
  old.unsubscribe();
}

bool GsensorOperating::startSensorDataNotify(bool on) {
  auto task = BLEBandTask::getTaskbyActionType("notify.sensor");
  task->setSDStringValue("data")->setSDBoolValue(on);
  if (task->beWait()) return true;
  say("set notify error.");
  return false;
}

bool GsensorOperating::startSensorData() {
  say("start sensor data.");
  {
    // The stream is expected to begin at index 1, which follows 0.
    std::lock_guard lock(mutex_);
    lastSensorDataIndex_ = 0;
  }
  endSubscription();

  if (!startSensorDataNotify(true)) {
    say("....");
    return false;
  }

  auto watch = BLEBandTask::getTaskbyActionType("watch.sensor");
  watch->setSDBoolValue(true)->setSDValueForKey(true, kEnableNotifyWatcher);
  std::weak_ptr<GsensorOperating> weak = weak_from_this();
  // Subscribed before the watch task is waited for, so the handler is in place when the first
  // packet comes. Both callbacks hold the object weakly, because it owns the subscription that
  // holds them.
  base::Subscription subscription = watch->receivedata().watchSignal().subscribeNextCompleted(
      [weak](const BLEWatchValue& value) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<base::Bytes> packets;
        // A watch value may carry one packet or a list of them; a value of another kind leaves the
        // list empty and is passed over.
        if (const auto* bytes = std::get_if<base::Bytes>(&value)) packets.push_back(*bytes);
        if (const auto* list = std::get_if<std::vector<base::Bytes>>(&value)) packets = *list;
        for (const base::Bytes& packet : packets) {
          say("got sensor data: " + describe(packet));
          self->handleSensorRealData(packet);
        }
      },
      [weak] {
        if (auto self = weak.lock()) self->endSubscription();
      });
  {
    std::lock_guard lock(mutex_);
    sensorDispose_ = std::move(subscription);
  }
  // From here on a failure also has to undo the earlier steps: notification goes off and the
  // subscription ends before false is returned.
  if (!watch->beWait()) {
    say("watch failed.");
    (void)startSensorDataNotify(false);
    endSubscription();
    return false;
  }

  auto enable = BLEBandTask::getTaskbyActionType("write.enableSensor");
  enable->setSDBoolValue(true);
  if (!enable->beWait()) {
    say("start sensor data 1 failed.");
    (void)startSensorDataNotify(false);
    stopSensorDataWatch();
    endSubscription();
    return false;
  }

  // Set before scheduling, because the timer's callback returns at once when it finds the flag
  // false.
  keepConnectionForSensorData_.store(true);
  scheduleKeepConnection();
  return true;
}

void GsensorOperating::scheduleKeepConnection() {
  std::weak_ptr<GsensorOperating> weak = weak_from_this();
  // A one-shot timer that holds the object weakly, so a pending one does not keep it alive.
  keepAliveQueue_->after(kKeepConnectionInterval, [weak] {
    if (auto self = weak.lock()) self->keepConnectionIntervalForSensorData();
  });
}

// Runs on the keep-alive queue and blocks it while the command is waited for. The next round is
// timed from the end of that wait: if the command takes 2 s, the commands start 62 s apart.
void GsensorOperating::keepConnectionIntervalForSensorData() {
  if (!keepConnectionForSensorData_.load()) return;
  const bool ok = BLEBandTask::getTaskbyActionType("write.syncToKeepConInterval")->beWait();
  say(base::stringWithFormat("write sync cmd to keep connection interval with success = %d", ok ? 1 : 0));
  // Asked again because stopSensorData may have cleared the flag during the wait; a failed write
  // does not end the rounds.
  if (keepConnectionForSensorData_.load()) scheduleKeepConnection();
}

// Clears the flag first, so a keep-connection timer that fires during the stop writes nothing. If
// both disable attempts fail it returns false before touching notification or watch.
bool GsensorOperating::stopSensorData() {
  keepConnectionForSensorData_.store(false);
  auto disable = [] {
    auto task = BLEBandTask::getTaskbyActionType("write.enableSensor");
    task->setWaitTime(kStopWaitTime)->setSDBoolValue(false);
    return task->beWait();
  };
  if (!disable()) {
    say("stop sensor data 0 failed.!!!!!!! 1 times");
    if (!disable()) {
      say("stop sensor data 0 failed.!!!!!!! 2 times");
      return false;
    }
  }
  (void)startSensorDataNotify(false);
  stopSensorDataWatch();
  return true;
}

void GsensorOperating::stopSensorDataWatch() {
  auto watch = BLEBandTask::getTaskbyActionType("watch.sensor");
  watch->setSDBoolValue(false)->setSDValueForKey(false, kEnableNotifyWatcher)->setSDValueForKey(false, kEnableNotify);
  (void)watch->beWait();
  // The local subscription ends whatever the band answered.
  endSubscription();
}

void GsensorOperating::handleSensorRealData(const base::Bytes& data) {
  auto decoded = GsensorNotification::decode(data);
  if (!decoded.ok()) {
    say("!!! error sensor data");
    return;
  }
  const GsensorNotification& n = decoded.value();
  bool continuous = true;
  {
    // Comparing and storing happen under one lock, so packets from two threads cannot mix their
    // indices. The received index is stored even after a gap: with 5 as the last, 8 is reported
    // and a following 9 is in order again.
    std::lock_guard lock(mutex_);
    if (n.index == GsensorNotification::kErrorIndex) {
      say("real sensor data error.");
    } else {
      continuous = GsensorNotification::isContinuous(n.index, lastSensorDataIndex_);
    }
    lastSensorDataIndex_ = n.index;
  }
  if (!continuous) say("sensor data notify index is not continous.!!!");
  // Sent outside the lock, so a subscriber may call lastSensorDataIndex. The logger gets the
  // unsigned words and the subject the signed values: a word of 0x0FFF is logged as 4095 and sent
  // as -1.
  for (const GsensorSample& s : n.samples) {
    KVLogger::dbgWithFormat("(%d,%d,%d)", int(s.rawX), int(s.rawY), int(s.rawZ));
    say("sensor data = " + base::json{{"x", s.x}, {"y", s.y}, {"z", s.z}}.dump());
    sensorSubject_.sendNext(base::stringWithFormat("(%d,%d,%d)", s.x, s.y, s.z));
  }
}
