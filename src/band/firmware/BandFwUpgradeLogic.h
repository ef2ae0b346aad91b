#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandOperations.h"
#include "base/Bytes.h"
#include "ble/profile/BandCommand.h"

// Why an upgrade failed, by the step that failed.
enum BandFwUpgradeErrorType : int64_t {
  kBandFwUpgradeBluetoothOff = 151,
  kBandFwUpgradeNoImagePath = 153,
  kBandFwUpgradeWriteInfoFailed = 154,  // also: no usable image
  kBandFwUpgradeInfoRefused = 155,
  kBandFwUpgradeImageFailed = 156,
  kBandFwUpgradeNotVerified = 157,
  kBandFwUpgradeRebootFailed = 158,
};

// Upgrades the connected band with the image whose path the delegate gives:
// announces it (version, length, checksum), waits for the band's consent,
// streams it, waits for the band's verification and restarts the band. Each
// step runs only after the previous one succeeded; the first failure ends the
// upgrade with its code, and nothing later is sent. Progress is the whole
// percentage of the image sent.
//
// Threads: startFwUprade returns at once; the upgrade runs on "queue.band"
// and reports there (progress from the band room's writing loop). Bluetooth
// off at the start is reported on the caller's thread. One outcome per
// start; a start while one runs is dropped.
class BandFwUpgradeLogic : public BandLogicBase, public BandFwUpgradeOperation {
 public:
  static constexpr int64_t kImageWaitSeconds = 600;
  static constexpr int64_t kVerifyWaitSeconds = 20;
  // The band restarts this long after the restart command before success is told.
  static constexpr double kRebootSettleSeconds = 2;
  // An image shorter than this holds no firmware number (bytes 1056 to 1059).
  static constexpr size_t kMinImageLength = BandCommand::kImageVersionOffset + 4;
  // The band takes the image length in 16 bits.
  static constexpr size_t kMaxImageLength = BandCommand::kMaxImageLength;

  static std::shared_ptr<BandFwUpgradeLogic> initWithDelegate(std::weak_ptr<BandFwUpgradeDelegate> delegate);
  ~BandFwUpgradeLogic() override;

  bool isWorkingOn() const override { return BandLogicBase::isWorkingOn(); }
  void startFwUprade() override;

  // The steps, each a band task waited for on the calling worker queue.
  bool writeFwInfoWithFwData(const base::Bytes& image);
  bool waitFwInfoCheck();
  bool writeFwWithFwData(const base::Bytes& image);
  bool waitFwVerifFinish();
  bool writeReboot();

  // The file's bytes; none when it cannot be read, is empty, or its length
  // leaves no room for the firmware number or exceeds the 16-bit length.
  static std::optional<base::Bytes> readImage(const std::string& path);

 private:
  explicit BandFwUpgradeLogic(std::weak_ptr<BandFwUpgradeDelegate> delegate);

  void upgrade();
  void sendError(int64_t code);
  void sendSuccess();
  void sendProgress(double progress);
  void sendWillRestart();

  std::weak_ptr<BandFwUpgradeDelegate> delegate_;
};
