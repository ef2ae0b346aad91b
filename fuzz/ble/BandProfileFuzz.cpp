// Drives band tasks, filled by the band profile centre, against a scripted
// band whose read values and notifications are arbitrary bytes, and checks
// what the band room makes of them: a read hands over exactly the value read;
// notifications fill their slots in order (a list, or the latest value) and
// reach their watchers unchanged; a compare wait ends as the first packet
// carrying its success or failure code says; the console never shows the
// band's device information or address unmasked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "BleFuzzWorld.h"
#include "ble/core/BLEManifest.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLETask.h"
#include "ble/profile/BandCommand.h"
#include "ble/profile/BandGatt.h"
#include "ble/profile/BandResultCode.h"
#include "platform/Console.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using platform::ble::Uuid;

std::vector<platform::ble::SimulatedService> bandTable() {
  using namespace platform::ble::CharacteristicProperty;
  return {
      {BandGatt::kMainService,
       {{BandGatt::kDeviceInfo, kRead, {}},
        {BandGatt::kBroadcast, kWrite, {}},
        {BandGatt::kNotify, kRead | kNotify, {}},
        {BandGatt::kUserInfo, kRead | kWrite, {}},
        {BandGatt::kControlPoint, kWrite, {}},
        {BandGatt::kRealTimeSteps, kRead | kNotify, {}},
        {BandGatt::kActivityData, kRead | kNotify, {}},
        {BandGatt::kFirmwareData, kWriteWithoutResponse, {}},
        {BandGatt::kLEParam, kRead | kWrite, {}},
        {BandGatt::kDateTime, kRead | kWrite, {}},
        {BandGatt::kStatistics, kRead, {}},
        {BandGatt::kBattery, kRead | kNotify, {}},
        {BandGatt::kTest, kRead | kWrite, {}},
        {BandGatt::kPhoneCallSetting, kRead | kWrite, {}}}},
      {BandGatt::kAddressService, {{BandGatt::kAddress, kRead, {}}}},
      {BandGatt::kAlertService, {{BandGatt::kAlertLevel, kWriteWithoutResponse, {}}}},
  };
}

const char* const kReads[] = {"read.DeviceInfo",  "read.userInfo",         "read.RealTime",
                              "read.Param",       "read.getTime",          "read.statistics",
                              "read.BatteryInfo", "read.phonecallsetting", "read.macaddr"};

// The channels a band notifies on, with the notification task that switches
// each on and the watch that follows it (none for the result channel).
struct Channel {
  Uuid uuid;
  const char* notify;
  const char* watch;
};
const Channel kChannels[] = {
    {BandGatt::kNotify, "notify.Notify", nullptr},
    {BandGatt::kRealTimeSteps, "notify.realSteps", "watch.waitNotify"},
    {BandGatt::kActivityData, "notify.SyncData", "watch.SyncData"},
    {BandGatt::kBattery, "notify.BatteryInfo", "watch.BatteryInfo"},
};

struct Wait {
  const char* action;
  const char* notifyType;  // the task's, or the one the action implies
  bool typeOnTask;
};
const Wait kWaits[] = {
    {"wait.Notify", "auth", true},    {"wait.Notify", "pair", true},   {"wait.Notify", "param", true},
    {"wait.Notify", "phocall", true}, {"wait.fmck", "fmcheck", false}, {"wait.fmfinish", "fmupdate", false},
};

struct Band {
  fuzzing::BleFuzzWorld world{
      bandTable(),
      {"discoverService", "bandCharacter.discover0", "bandCharacter.discoverFEE7", "bandCharacter.discoverAlert"},
      false};
  fuzzing::Watched watched;
  std::vector<std::shared_ptr<BLETask>> watches;

  Band() {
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

Band& band() {
  static Band* b = new Band();
  return *b;
}

void readStep(Band& b, fuzzing::Bytes& in) {
  const std::string action = kReads[in.byte() % std::size(kReads)];
  const base::Bytes value = in.take(in.byte() % 24);
  auto fill = BandCommand::fill(action, BandCommandArgs{});
  check(fill.ok() && fill.value().characteristic.has_value());
  const Uuid uuid = *fill.value().characteristic;
  check(b.world.device().setValue(uuid, value));

  platform::ConsoleCapture console = platform::Console::capture();
  auto task = b.world.task(action);
  check(b.world.run(task));
  check(task->receivedata().data() == value);
  const bool identifying = uuid == BandGatt::kDeviceInfo || uuid == BandGatt::kAddress;
  if (identifying && !value.empty()) check(console.text().find(base::describeBytes(value)) == std::string::npos);
}

// What a compare wait must conclude from the packets on the result channel.
bool verdict(const std::vector<base::Bytes>& packets, const BandNotifyCodes& codes) {
  for (const base::Bytes& packet : packets) {
    if (packet.empty()) continue;
    if (packet[0] == codes.success) return true;
    if (packet[0] == codes.failure) return false;
  }
  return false;
}

void notifyStep(Band& b, fuzzing::Bytes& in) {
  const Channel& channel = kChannels[in.byte() % std::size(kChannels)];
  std::vector<base::Bytes> packets;
  for (int n = in.byte() % 8; n > 0; --n) packets.push_back(in.take(in.byte() % 21));
  for (const base::Bytes& packet : packets) check(b.world.device().notify(channel.uuid, packet));
  b.world.settle();

  auto slot = b.world.room()->notifySlot(channel.uuid);
  check(slot.has_value());
  if (channel.watch) {
    // The latest value only, and every value to the watcher as it came.
    const auto* latest = std::get_if<base::Bytes>(&*slot);
    check(latest != nullptr && *latest == (packets.empty() ? base::Bytes{} : packets.back()));
    check(b.watched.of(channel.uuid) == packets);
    return;
  }
  const auto* list = std::get_if<std::vector<base::Bytes>>(&*slot);
  check(list != nullptr && *list == packets);

  const Wait& wait = kWaits[in.byte() % std::size(kWaits)];
  auto task = b.world.task(wait.action);
  if (wait.typeOnTask) task->manifest().setAnotifyType(wait.notifyType);
  auto codes = BandResultCode::codesForNotifyType(wait.notifyType);
  check(codes.has_value());
  check(b.world.run(task) == verdict(packets, *codes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ConsoleCapture quiet = platform::Console::capture();
  Band& b = band();
  fuzzing::Bytes in(data, size);
  readStep(b, in);
  // A read of a notifying characteristic is filed as its latest value too:
  // the notifications start from empty slots.
  b.world.room()->resetNotify(nullptr);
  b.watched.clear();
  notifyStep(b, in);
  return 0;
}
