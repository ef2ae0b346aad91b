/*
 * Carries out a scale task on the connected peripheral and records its outcome in the task's
 * receive data. addTaskToQueue() turns the task's action into an operation, and the handlers below
 * start the transfer, wait on the task for its result and mark it done or failed. They take the
 * characteristic and the bytes from the send data, so that has to be filled before the task gets
 * here. A firmware image runs as a plan of steps: packets that are not waited for, broken up by
 * confirmations that are.
 */
#include "ble/scale/BLEORScale.h"

#include "base/Format.h"
#include "ble/core/BLEPeripheral.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/core/BLETask.h"
#include "ble/profile/ScaleFirmwareFraming.h"
#include "ble/scale/BLESProfileCenter.h"
#include "platform/Console.h"
#include "platform/ble/Gatt.h"
#include "platform/ble/Peripheral.h"

using base::describeBytes;
using base::stringWithFormat;

namespace {

// A line of the transfer's narration, put together only when the console
// takes it: a firmware image is hundreds of packets.
template <typename... Args>
void console(const char* format, const Args&... args) {
  // The test saves the formatting but not the arguments, which the caller has already evaluated.
  // Callers that pass something costly, such as describeBytes() of a value, therefore test
  // takesLines() themselves as well.
  if (platform::Console::takesLines()) platform::Console::write(stringWithFormat(format, args...));
}

// Puts the task's action in place of the %@: "read %@ error" for the action "read.curtime" becomes
// "read read.curtime error".
std::string actionText(const char* format, const std::shared_ptr<BLETask>& task) {
  return stringWithFormat(format, task->manifest().actionType());
}

}  // namespace

std::shared_ptr<BLEORScale> BLEORScale::create() {
  // The constructor is protected, which rules out make_shared. The peripheral is made only after
  // the shared_ptr owns the room, because inside the constructor there is no owner yet for a link
  // back to share.
  auto room = std::shared_ptr<BLEORScale>(new BLEORScale());
  room->myPeripheral();  // the delegate exists from the start, linked back to the room
  return room;
}

BLEORScale::BLEORScale() = default;

// Only stores two factories; no centre or room is built here. The first one makes a new profile
// centre each time it is called.
void BLEORScale::installForScaleTasks() {
  BLEScaleTask::setProfileCenterMaker([] { return std::make_unique<BLESProfileCenter>(); });
  BLEScaleTask::setRoomMaker([] { return BLEORScale::create(); });
}

std::string BLEORScale::operatingRoomType() const { return "orScale"; }

// The value returned is runDeviceTask()'s own. Whether the operation worked has to be read from
// the task's receive data.
bool BLEORScale::addTaskToQueue(const std::shared_ptr<BLETask>& task) {
  return runDeviceTask(task, [&] {
    // Anything else is no operation: the task ends still started, which
    // its waiter takes as no success.
    if (auto operation = scaleOperationForAction(task->manifest().actionType())) performOperation(task, *operation);
  });
}

void BLEORScale::doOPRead(const std::shared_ptr<BLETask>& task) {
  myPeripheral()->readValueForCharacteristic(task->senddata().characteristic());
  // The wait's result and the read status are tested separately, so a read that is answered with
  // an error still fails the task.
  if (!waitPeripheralOpByWaitType(task, "read") || task->receivedata().rstatus() != kBLEStatusDone) {
    failTask(task, actionText("read %@ error", task));
    return;
  }
  // rstatus covers the read alone, while status is the outcome of the task as a whole.
  task->receivedata().setStatus(kBLEStatusDone);
  auto characteristic = task->senddata().characteristic();
  const base::Bytes& data = task->receivedata().data();
  if (platform::Console::takesLines()) {
    console("read data:%@", characteristic ? describeValue(characteristic->uuid(), data) : describeBytes(data));
  }
}

void BLEORScale::doOPWrite(const std::shared_ptr<BLETask>& task) {
  auto characteristic = task->senddata().characteristic();
  const base::Bytes data = task->senddata().dataValue();
  // The platform never confirms a write without response: it is done once
  // handed over.
  const bool withoutResponse =
      characteristic && characteristic->hasProperty(platform::ble::CharacteristicProperty::kWriteWithoutResponse);
  if (platform::Console::takesLines()) {
    console("write : %@,%@", describeBytes(data),
            characteristic ? characteristic->uuid().toString() : std::string("(null)"));
  }
  // A characteristic that offers both kinds of write gets the one without response, because the
  // flag looks at that property alone. With no characteristic the flag is false and the call goes
  // out as a confirmed write.
  myPeripheral()->writeValueForCharacteristicType(
      data, characteristic,
      withoutResponse ? platform::ble::WriteType::withoutResponse : platform::ble::WriteType::withResponse);
  // The wait type has to match the write type chosen above: waiting for "write" after a write
  // without response would wait for a confirmation that does not come.
  const std::string waitType = withoutResponse ? "writeWithoutResponse" : "write";
  if (!waitPeripheralOpByWaitType(task, waitType) || task->receivedata().wstatus() != kBLEStatusDone) {
    failTask(task, actionText("write %@ error", task));
    return;
  }
  task->receivedata().setStatus(kBLEStatusDone);
  if (platform::Console::takesLines()) console("write data:%@", describeBytes(data));
}

void BLEORScale::doOPWait(const std::shared_ptr<BLETask>& task) {
  const std::string type = task->manifest().anotifyType();
  // Success depends on the notification alone. A failed wait sends its error without an action
  // text, unlike the read and write handlers, which go through failTask().
  if (waitNotify(task)) {
    console("wait ok:%@", type);
    task->receivedata().setStatus(kBLEStatusDone);
    return;
  }
  console("wait error:%@", type);
  task->receivedata().setStatus(kBLEStatusFailed);
  task->receivedata().sendResultError();
}

void BLEORScale::doOpLongWrite(const std::shared_ptr<BLETask>& task) {
  using Framing = ScaleFirmwareFraming;
  const base::Bytes image = task->senddata().dataValue();
  // Two characteristics take part: the one stored under the key receives the image packets, and
  // the task's ordinary one receives the confirmation bytes. Both are needed before anything is
  // sent.
  auto dataCharacteristic = task->senddata().characteristicForKey(kCBCharacteristisc);
  auto controlCharacteristic = task->senddata().characteristic();
  // The transfer counts in 16 bits while progress uses the whole length: a
  // larger image would be cut short yet reported complete.
  if (image.size() > Framing::kMaxImageLength) {
    failTask(task, stringWithFormat("%@: firmware image of %d bytes, at most 65535 fit", task->manifest().actionType(),
                                    static_cast<int>(image.size())));
    return;
  }
  if (!dataCharacteristic || !controlCharacteristic) {
    failTask(task, actionText("write %@ error", task));
    return;
  }
  const size_t n = image.size();
  const size_t rest = n % Framing::kPacketSize;
  const std::string line(50, '=');
  console("%@", line);
  console("totoal packets:%d", static_cast<int>(n / Framing::kPacketSize));
  console("left packets:%d", static_cast<int>(rest));
  console("data len:%d(%d)", static_cast<int>(n), static_cast<int>(n));
  console("%@", line);
  // Set before the loop because the confirmations in it are waited for one at a time under this
  // limit; it does not bound the transfer as a whole.
  task->manifest().setLastTime(kFirmwareTimeLimitSeconds);
  if (image.empty()) return;  // nothing to send and nothing reported

  // The plan fixes the order of packets and confirmations in advance, so the loop only carries out
  // steps and does no counting of its own to place a confirmation.
  auto steps = Framing::plan(image);
  if (!steps) {
    failTask(task, actionText("write %@ error", task));
    return;
  }
  auto peripheral = myPeripheral();
  // Counts the bytes handed over, for the trace lines only. The progress reported to the task
  // comes from the step.
  size_t sent = 0;
  for (const Framing::Step& step : *steps) {
    if (step.kind == Framing::Step::Kind::confirm) {
      // setStart() has to come before the write: called afterwards, it could overwrite an answer
      // that had already arrived.
      task->receivedata().setStart();
      peripheral->writeValueForCharacteristicType({Framing::kConfirmByte}, controlCharacteristic,
                                                  platform::ble::WriteType::withResponse);
      if (!waitPeripheralOpByWaitType(task, "write") || task->receivedata().wstatus() != kBLEStatusDone) {
        failTask(task, actionText("upgrade sync %@ error", task));
        return;
      }
      // Progress moves only on an answered confirmation, so packets that were merely handed over
      // are not reported yet.
      sendProgress(task, static_cast<double>(step.progress));
      console("progress send len:%d/%d %f", static_cast<int>(sent), static_cast<int>(n),
              static_cast<double>(step.progress));
      continue;
    }
    // Packets are not waited for, so a failure recorded since the last step is noticed here,
    // before the next packet goes out. The status is already failed and only the error remains to
    // be sent.
    if (task->receivedata().status() == kBLEStatusFailed) {
      console("Fail send len:%d", static_cast<int>(sent));
      task->receivedata().sendResultError();
      return;
    }
    // Packets written to a lost link vanish without a word from the
    // platform: after the last confirmation the transfer would otherwise
    // report a success.
    if (!linkIsUp(task)) {
      console("Fail send len:%d", static_cast<int>(sent));
      failTask(task, actionText("write %@ error", task));
      return;
    }
    if (step.length < Framing::kPacketSize) console("write left:%d", static_cast<int>(step.length));
    peripheral->writeValueForCharacteristicType(Framing::packet(image, step), dataCharacteristic,
                                                platform::ble::WriteType::withoutResponse);
    sent += step.length;
  }
  if (rest == 0) {
    console("OK send len:%d", static_cast<int>(sent));
  } else {
    console("OK send len:%d(%d)", static_cast<int>(sent), static_cast<int>(n));
  }
  // Reached only when each confirmation was answered and the link was up before each packet.
  finishTransfer(task);
}
