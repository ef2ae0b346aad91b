#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "scalecontrol/ScaleLogicBase.h"
#include "scalecontrol/ScaleLogicDelegate.h"

// The receiver of a firmware transfer's progress (percent, 100 at the end),
// on the queue that publishes it.
class ScaleFWDelegate : public virtual ScaleLogicDelegate {
 public:
  virtual void scaleFWSendProgress(double progress) { (void)progress; }
};

// Transfers a firmware image to the connected scale (the scale room's
// peripheral) over the vendor firmware service and makes it reboot into it:
// 01 length (answer 10 01 01 required), 03, the image, 04 CRC-16 (an answer
// that names 04 with a failure status ends the transfer), 05. The first
// failing step ends the transfer with NO and nothing more is sent.
// Synchronous: call it on a worker queue ("queue.scale"), never on the main
// thread.
class ScaleFWUdLogic : public ScaleLogicBase {
 public:
  // The answer to 04 may take this long.
  static constexpr int64_t kCrcAnswerWaitSeconds = 20;

  static std::shared_ptr<ScaleFWUdLogic> initWithDelegate(std::weak_ptr<ScaleFWDelegate> delegate);

  // YES when the scale accepted the reboot command. NO at once with
  // Bluetooth off, an empty path, an image that cannot be read, an empty one,
  // or one the long write cannot carry (64 KiB or more).
  bool upgradeFW(const std::string& path);

  bool setupFwNotifyAndWatch(bool enable);
  bool writeAndWaitFwLength(size_t length);
  bool writeToStartTransfer();
  bool writeFwData(const base::Bytes& image);
  bool waitFwDataFinish();
  bool writeFwInfoCRC16(uint16_t crc);
  bool waitFwInfoCRC16();
  bool writeRebotCMD();

 private:
  ScaleFWUdLogic() = default;
  // Writes a control-point command, after emptying the stored answers when `clean`.
  static bool writeCommand(const base::Bytes& command, bool clean);
  // Waits for the next control-point answer; none on failure.
  static std::optional<base::Bytes> waitAnswer(std::optional<int64_t> seconds = std::nullopt);

  std::weak_ptr<ScaleFWDelegate> delegate_;
};
