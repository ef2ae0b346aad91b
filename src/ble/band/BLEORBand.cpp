/*
 * Runs band tasks by mapping the action to an operation, and sends a firmware image as a row of
 * writes without response. The long write blocks its thread: it validates the image and the
 * characteristic, then checks the task and the link again before each packet, because such writes
 * bring no answer of their own. Progress goes out along the way, and the transfer ends through the
 * finishing or a failing call.
 */
#include "ble/band/BLEORBand.h"

#include "base/Format.h"
#include "ble/band/BLEBProfileCenter.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheral.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLETask.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/ble/Gatt.h"
#include "platform/ble/Peripheral.h"

std::shared_ptr<BLEORBand> BLEORBand::create() {
  // The constructor is protected, which std::make_shared could not reach, so the room is allocated
  // here by a member.
  auto room = std::shared_ptr<BLEORBand>(new BLEORBand());
  room->myPeripheral();  // the delegate exists from the start, linked back to the room
  return room;
}

BLEORBand::BLEORBand() = default;

void BLEORBand::installForBandTasks() {
  // Only the ways to make the objects are stored; nothing is built until a maker is called.
  BLEBandTask::setProfileCenterMaker([] { return std::make_unique<BLEBProfileCenter>(); });
  BLEBandTask::setRoomMaker([] { return BLEORBand::create(); });
}

std::string BLEORBand::operatingRoomType() const { return "orBand"; }

bool BLEORBand::addTaskToQueue(const std::shared_ptr<BLETask>& task) {
  return runDeviceTask(task, [&] {
    const std::string action = task->manifest().actionType();
    if (auto operation = bandOperationForAction(action)) {
      performOperation(task, *operation);
      return;
    }
    // An action that maps to no operation fails the task with a message, so it does not end
    // without an outcome.
    failTask(task, base::stringWithFormat("ORBAND:(%@) not find operation error !!", action));
  });
}

void BLEORBand::doOpLongWrite(const std::shared_ptr<BLETask>& task) {
  const base::Bytes image = task->senddata().dataValue();
  auto packetCharacteristic = task->senddata().characteristicForKey(kCBCharacteristisc);
  const std::string action = task->manifest().actionType();
  // The band counts the image in 16 bits: a larger one would be cut short
  // while the progress still counted the whole of it.
  if (image.size() > kMaxImageLength) {
    failTask(task, base::stringWithFormat("%@: firmware image of %d bytes, at most 65535 fit", action,
                                          static_cast<int>(image.size())));
    return;
  }
  if (!packetCharacteristic) {
    failTask(task, base::stringWithFormat("write %@ error", action));
    return;
  }
  auto peripheral = myPeripheral();
  const size_t n = image.size();
  // An image of 1050 bytes gives 52 full packets and a rest of 10, sent after the loop. One of
  // 1040 bytes gives 52 and no rest, so its last full packet must end the transfer inside the
  // loop.
  const size_t full = n / kPacketSize;
  const size_t rest = n % kPacketSize;
  const std::string line(50, '=');
  KVLOG(line);
  KVLOG(base::stringWithFormat("totoal packets:%d", static_cast<int>(full)));
  KVLOG(base::stringWithFormat("left packets:%d", static_cast<int>(rest)));
  KVLOG(base::stringWithFormat("data len:%d(%d)", static_cast<int>(n), static_cast<int>(n)));
  KVLOG(line);

  size_t sent = 0;
  int64_t lastPercent = 0;
  for (size_t i = 0; i < full; ++i) {
    // The status can turn to failed while packets are still going out. The failure is then already
    // recorded, so it is only reported here and not set again with another message.
    if (task->receivedata().status() == kBLEStatusFailed) {
      KVLOG(base::stringWithFormat("Fail send len:%d", static_cast<int>(sent)));
      task->receivedata().sendResultError();
      return;
    }
    // Asked before the link check, so that a radio switched off gets its own message and not the
    // general write error.
    if (!BLEHospital::defaultInstance()->blueToothHasOpened()) {
      failTask(task, kBluetoothOffUpgradeError);
      return;
    }
    // Packets written to a lost link vanish without a word from the
    // platform: the transfer would otherwise report a success.
    if (!linkIsUp(task)) {
      KVLOG(base::stringWithFormat("Fail send len:%d", static_cast<int>(sent)));
      failTask(task, base::stringWithFormat("write %@ error", action));
      return;
    }
    base::Bytes packet(image.begin() + static_cast<std::ptrdiff_t>(i * kPacketSize),
                       image.begin() + static_cast<std::ptrdiff_t>((i + 1) * kPacketSize));
    peripheral->writeValueForCharacteristicType(packet, packetCharacteristic,
                                                platform::ble::WriteType::withoutResponse);
    sent += kPacketSize;
    // Finishing here skips the pause and the progress report after the last packet. The
    // percentages sent from this loop therefore stay below 100.
    if (rest == 0 && i + 1 == full) {
      KVLOG(base::stringWithFormat("OK send len:%d", static_cast<int>(sent)));
      finishTransfer(task);
      return;
    }
    // Paces the writes: 260 bytes are 13 packets, so the thread sleeps 0.45 s after every
    // thirteenth. The largest image, 65535 bytes, pauses 252 times, about 113 s in all.
    if (sent % kPauseEveryBytes == 0) platform::Clock::current().sleepFor(kPauseSeconds);
    // Rounded down, and reported only when the whole number changes. With 10000 bytes a packet is
    // 0.2 percent, so every fifth packet sends a report.
    const auto percent = static_cast<int64_t>(sent * 100 / n);
    if (percent != lastPercent) {
      lastPercent = percent;
      sendProgress(task, static_cast<double>(percent));
      KVLOG(base::stringWithFormat("progress send len:%d/%d %d", static_cast<int>(sent), static_cast<int>(n),
                                   static_cast<int>(percent)));
    }
  }
  if (rest == 0) return;  // an empty image: nothing to send and nothing reported
  // The task or the link may have failed since the last check in the loop, for example during a
  // pause, so both are checked again before the tail.
  if (task->receivedata().status() == kBLEStatusFailed) {
    KVLOG(base::stringWithFormat("FailSendLen:%d", static_cast<int>(sent)));
    task->receivedata().sendResultError();
    return;
  }
  if (!linkIsUp(task)) {
    KVLOG(base::stringWithFormat("FailSendLen:%d", static_cast<int>(sent)));
    failTask(task, base::stringWithFormat("write %@ error", action));
    return;
  }
  // Starts where the full packets stopped: for 1050 bytes it holds the bytes from offset 1040 to
  // 1049.
  base::Bytes tail(image.begin() + static_cast<std::ptrdiff_t>(full * kPacketSize), image.end());
  KVLOG(base::stringWithFormat("WriteLeft:%d", static_cast<int>(rest)));
  peripheral->writeValueForCharacteristicType(tail, packetCharacteristic, platform::ble::WriteType::withoutResponse);
  sent += rest;
  KVLOG(base::stringWithFormat("CurrentSendLength = %d, countPackage = %d", static_cast<int>(sent),
                               static_cast<int>(sent)));
  KVLOG(base::stringWithFormat("OK send len:%d(%d)", static_cast<int>(sent), static_cast<int>(n)));
  finishTransfer(task);
}
