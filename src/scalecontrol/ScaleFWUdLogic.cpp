/*
 * Sends a firmware image to the scale as one blocking chain of Bluetooth tasks and reports whether
 * the whole chain succeeded. upgradeFW drives it: it loads the image into memory, then calls the
 * step methods in protocol order, and each step returns false to stop the chain. Commands go out
 * through writeCommand and the scale's replies come back through waitAnswer, so a command and its
 * wait must stay paired and in order. The object itself holds only the weak delegate; the
 * peripheral is looked up again through the scale room for each task.
 */
#include "scalecontrol/ScaleFWUdLogic.h"

#include <filesystem>
#include <fstream>

#include "base/Format.h"
#include "base/Signal.h"
#include "ble/core/BLETask.h"
#include "ble/profile/ScaleCommand.h"
#include "ble/profile/ScaleFirmwareControl.h"
#include "ble/profile/ScaleFirmwareFraming.h"
#include "ble/scale/BLEORScale.h"
#include "foundation/KVCRC.h"
#include "foundation/KVLogger.h"
#include "foundation/NSDataHexDump.h"

namespace {

using Control = ScaleFirmwareControl;

// The image file's bytes; none for a path that names no readable file, and
// none for a file the transfer could not carry (nothing that large is read).
std::optional<base::Bytes> readImage(const std::string& path) {
  // The error_code overloads report a missing or unreadable path through the result instead of
  // throwing out of the transfer.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  // On an error file_size returns the largest uintmax_t, which the log line below prints as -1.
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > ScaleFirmwareFraming::kMaxImageLength) {
    KVLOG(base::stringWithFormat("firmware image of %@ bytes, 1 to 65535 fit", static_cast<int64_t>(size)));
    return std::nullopt;
  }
  base::Bytes image(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // read fails when the file did not open or delivers fewer bytes than were measured, so a file
  // that shrank in between is refused rather than sent with a zero-filled tail.
  if (!in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()))) return std::nullopt;
  return image;
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it and the object is made with new.
std::shared_ptr<ScaleFWUdLogic> ScaleFWUdLogic::initWithDelegate(std::weak_ptr<ScaleFWDelegate> delegate) {
  auto logic = std::shared_ptr<ScaleFWUdLogic>(new ScaleFWUdLogic());
  logic->delegate_ = std::move(delegate);
  return logic;
}

bool ScaleFWUdLogic::upgradeFW(const std::string& path) {
  KVLOG("Scale FW Upgrading.......");
  auto room = scaleRoom();
  auto peripheral = room ? room->pinfo() : nullptr;
  // These checks come before any task is run. The interval set-up after them is only an attempt:
  // its result is dropped, and a scale that keeps another interval is still upgraded.
  if (!bluetoothIsOpened() || path.empty() || !peripheral) return false;
  (void)setupScaleConnectInterval(peripheral);
  // Refused before command 01: the scale would take a length the long write cannot deliver.
  auto image = readImage(path);
  if (!image) {
    KVLOG(base::stringWithFormat("firmware image %@ cannot be used", path));
    return false;
  }
  // Must come before the length command, because the answer to it arrives through this
  // notification.
  if (!setupFwNotifyAndWatch(true)) return false;
  if (!writeAndWaitFwLength(image->size())) return false;
  if (!writeToStartTransfer()) return false;
  if (!writeFwData(*image)) return false;
  if (!waitFwDataFinish()) return false;
  // The CRC is taken over the same buffer that was sent, so a change to the file on disk during
  // the transfer cannot make the two differ. The length fits int32_t because readImage refused
  // larger images.
  const uint16_t crc = KVCRC16(image->data(), static_cast<int32_t>(image->size()));
  if (!writeFwInfoCRC16(crc)) return false;
  if (!waitFwInfoCRC16()) return false;
  return writeRebotCMD();
}

// Runs two tasks with the same flag, first the notification and then the watcher that stores what
// arrives. When the second fails, the first is not undone.
bool ScaleFWUdLogic::setupFwNotifyAndWatch(bool enable) {
  auto notify = scaleTask(std::string(ScaleAction::kNotifyFirmware));
  notify->setSDValueForKey(enable, kEnableNotify);
  if (!notify->beWait()) {
    KVLOG("task upgrade fw error 1");
    return false;
  }
  auto watch = scaleTask(std::string(ScaleAction::kWatchFirmware));
  watch->setSDValueForKey(enable, kEnableNotifyWatcher);
  if (!watch->beWait()) {
    KVLOG("task upgrade fw error 2");
    return false;
  }
  return true;
}

// `clean` is set for the commands whose reply is awaited next, 01 and 04: a leftover answer would
// otherwise be taken for the new one.
bool ScaleFWUdLogic::writeCommand(const base::Bytes& command, bool clean) {
  auto task = scaleTask(std::string(ScaleAction::kWriteFirmwareCommand));
  task->setSDDataValue(command);
  if (clean) task->setCleanNotify();
  return task->beWait();
}

std::optional<base::Bytes> ScaleFWUdLogic::waitAnswer(std::optional<int64_t> seconds) {
  auto task = scaleTask(std::string(ScaleAction::kWaitFirmwareStatus));
  // Without a value the task keeps its own default wait.
  if (seconds) task->setWaitTime(*seconds);
  if (!task->beWait()) return std::nullopt;
  return task->receivedata().data();
}

bool ScaleFWUdLogic::writeAndWaitFwLength(size_t length) {
  auto command = Control::lengthCommand(length);
  if (!command || !writeCommand(*command, true)) {
    KVLOG("task upgrade fw error 3");
    return false;
  }
  auto answer = waitAnswer();
  if (!answer) {
    KVLOG("task upgrade fw error 4");
    return false;
  }
  KVLOG(base::stringWithFormat("get 01 cmd return: %@", NSDataHexDump::hexval(*answer)));
  auto parsed = Control::parseAnswer(*answer);
  // Strict check: an answer that cannot be parsed, or that names another command, fails just like
  // a failure status.
  if (parsed && parsed->op == Control::kLength && parsed->succeeded()) {
    KVLOG(" check return value success ");
    return true;
  }
  KVLOG(" check return value fail !! 5");
  return false;
}

bool ScaleFWUdLogic::writeToStartTransfer() {
  if (writeCommand(Control::startCommand(), false)) return true;
  KVLOG("task upgrade fw error 6");
  return false;
}

bool ScaleFWUdLogic::writeFwData(const base::Bytes& image) {
  auto task = scaleTask(std::string(ScaleAction::kFirmwareChunk));
  task->setCleanNotify();
  task->setSDDataValue(image);
  base::Subject<double> progress;
  // Captures a copy of the weak delegate and not `this`; once the delegate is gone, progress
  // values are dropped while the transfer goes on.
  task->keepSubscription(progress.subscribeNext([weak = delegate_](double value) {
    if (auto delegate = weak.lock()) delegate->scaleFWSendProgress(value);
  }));
  // Attached after the subscription and before beWait, so no progress value is published without
  // its listener.
  task->receivedata().setProgressSignal(progress);
  if (task->beWait()) return true;
  KVLOG("task upgrade fw error 7");
  return false;
}

// The arrival of an answer is enough here and its content is only logged; the image itself is
// judged at the CRC step.
bool ScaleFWUdLogic::waitFwDataFinish() {
  auto answer = waitAnswer();
  if (!answer) {
    KVLOG("task upgrade fw error 8");
    return false;
  }
  KVLOG(base::stringWithFormat("get 02 cmd return: %@", NSDataHexDump::hexval(*answer)));
  return true;
}

bool ScaleFWUdLogic::writeFwInfoCRC16(uint16_t crc) {
  KVLOG(base::stringWithFormat("write crc = %d", static_cast<int>(crc)));
  if (writeCommand(Control::crcCommand(crc), true)) return true;
  KVLOG("task upgrade fw error 9");
  return false;
}

bool ScaleFWUdLogic::waitFwInfoCRC16() {
  auto answer = waitAnswer(kCrcAnswerWaitSeconds);
  if (!answer) {
    KVLOG("task upgrade fw error 10");
    return false;
  }
  KVLOG(base::stringWithFormat("get 04 cmd return: %@", NSDataHexDump::hexval(*answer)));
  // An answer naming 04 with a failure status is the scale refusing the
  // image (the pattern of the length answer): rebooting now would leave it
  // on a broken image. Any other answer is only logged.
  auto parsed = Control::parseAnswer(*answer);
  if (parsed && parsed->op == Control::kCrc && !parsed->succeeded()) {
    KVLOG(" check crc return value fail !!");
    return false;
  }
  return true;
}

// Last step, so its result is the result of upgradeFW. No answer is awaited after the reboot
// command.
bool ScaleFWUdLogic::writeRebotCMD() {
  if (writeCommand(Control::rebootCommand(), false)) {
    KVLOG("upgrade ok , now reboot .....");
    return true;
  }
  KVLOG("task upgrade fw error 11");
  return false;
}
