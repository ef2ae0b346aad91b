// Drives scale tasks, filled by the scale profile centre, against a scripted
// scale whose read values and notifications are arbitrary bytes, and checks
// what the scale room makes of them: a read hands over exactly the value
// read; notifications keep the latest value and reach their watchers
// unchanged; a wait for data ends with the latest value when it holds bytes
// and fails otherwise; the console never shows the scale's serial number or
// system id unmasked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "BleFuzzWorld.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLETask.h"
#include "ble/profile/ScaleCommand.h"
#include "ble/profile/ScaleGatt.h"
#include "ble/scale/BLESProfileCenter.h"
#include "platform/Console.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using platform::ble::Uuid;
using G = ScaleGatt;

struct Read {
  const char* action;
  Uuid uuid;
  bool identifying;  // the scale's serial number and its system id (which holds the address)
};
const Read kReads[] = {
    {"read.serialNumber", G::kSerialNumber, true},
    {"read.firmwareV", G::kSoftwareRevision, false},
    {"read.deviceId", G::kSystemId, true},
    {"read.PnpId", G::kPnpId, false},
    {"read.leparam", G::kConnectionParameters, false},
    {"read.lowbattery", G::kLowBattery, false},
    {"read.test", G::kTestSwitch, false},
    {BLESProfileCenter::kReadCurrentTime, G::kCurrentTime, false},
};

// The channels a scale notifies on, with the task that switches each on, the
// watch that follows it and the wait for data on it, where they exist.
struct Channel {
  Uuid uuid;
  const char* notify;
  const char* watch;
  const char* wait;
};
const Channel kChannels[] = {
    {G::kMeasurement, "notify.realtimedata", "watch.realtimedata", nullptr},
    {G::kHistory, "notify.syncData", "watch.syncData", "wait.syncData"},
    {G::kFirmwareControl, "notify.fw", "watch.fw", "wait.fwStatus"},
    {G::kConnectionParameters, "notify.leparam", nullptr, nullptr},
    {G::kLowBattery, "notify.lowbattery", "watch.lowbattery", nullptr},
};

struct Scale {
  fuzzing::BleFuzzWorld world{
      fuzzing::scaleServices(),
      {"scaleDiscoverService", "scaleCharacter.discover0", "scaleCharacter.discover1", "scaleCharacter.discover2"},
      true};
  fuzzing::Watched watched;
  std::vector<std::shared_ptr<BLETask>> watches;

  Scale() {
    for (const Channel& channel : kChannels) {
      auto on = world.task(channel.notify);
      on->setSDValueForKey(true, kEnableNotify);
      check(world.run(on));
      if (!channel.watch) continue;
      auto watch = world.task(channel.watch);
      watch->setSDValueForKey(true, kEnableNotifyWatcher);
      Uuid uuid = channel.uuid;
      watch->keepSubscription(watch->receivedata().watchSignal().subscribeNext(
          [this, uuid](const BLEWatchValue& v) { watched.add(uuid, v); }));
      check(world.run(watch));
      watches.push_back(watch);
    }
  }
};

Scale& scale() {
  static Scale* s = new Scale();
  return *s;
}

void readStep(Scale& s, fuzzing::Bytes& in) {
  const Read& read = kReads[in.byte() % std::size(kReads)];
  const base::Bytes value = in.take(in.byte() % 24);
  check(s.world.device().setValue(read.uuid, value));

  platform::ConsoleCapture console = platform::Console::capture();
  auto task = s.world.task(read.action);
  check(s.world.run(task));
  check(task->receivedata().data() == value);
  if (read.identifying && !value.empty()) check(console.text().find(base::describeBytes(value)) == std::string::npos);
}

void notifyStep(Scale& s, fuzzing::Bytes& in) {
  const Channel& channel = kChannels[in.byte() % std::size(kChannels)];
  std::vector<base::Bytes> packets;
  for (int n = in.byte() % 8; n > 0; --n) packets.push_back(in.take(in.byte() % 21));
  for (const base::Bytes& packet : packets) check(s.world.device().notify(channel.uuid, packet));
  s.world.settle();

  const base::Bytes latest = packets.empty() ? base::Bytes{} : packets.back();
  auto slot = s.world.room()->notifySlot(channel.uuid);
  check(slot.has_value());
  const auto* kept = std::get_if<base::Bytes>(&*slot);
  check(kept != nullptr && *kept == latest);
  if (channel.watch) check(s.watched.of(channel.uuid) == packets);
  if (!channel.wait) return;
  auto task = s.world.task(channel.wait);
  const bool ended = s.world.run(task);
  check(ended == !latest.empty());
  if (ended) check(task->receivedata().data() == latest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ConsoleCapture quiet = platform::Console::capture();
  Scale& s = scale();
  fuzzing::Bytes in(data, size);
  readStep(s, in);
  // A read of a notifying characteristic is filed as its latest value too:
  // the notifications start from empty slots.
  s.world.room()->resetNotify(nullptr);
  s.watched.clear();
  notifyStep(s, in);
  return 0;
}
