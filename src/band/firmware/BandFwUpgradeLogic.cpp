/*
 * Drives a firmware upgrade as one blocking sequence on the band queue: get the path, load the
 * image, announce it, wait for consent, send it, wait for verification, reboot. startFwUprade
 * raises the working flag and hands over to upgrade, which turns the first failed step into an
 * error code. Each run that reaches its end goes through sendError or sendSuccess, and these lower
 * the flag again. The delegate is held weakly, so reports are dropped once it is gone while the
 * upgrade itself carries on.
 */
#include "band/firmware/BandFwUpgradeLogic.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "base/Format.h"
#include "base/Subject.h"
#include "ble/core/BLETask.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

std::shared_ptr<BandFwUpgradeLogic> BandFwUpgradeLogic::initWithDelegate(
    std::weak_ptr<BandFwUpgradeDelegate> delegate) {
  return std::shared_ptr<BandFwUpgradeLogic>(new BandFwUpgradeLogic(std::move(delegate)));
}

BandFwUpgradeLogic::BandFwUpgradeLogic(std::weak_ptr<BandFwUpgradeDelegate> delegate)
    : delegate_(std::move(delegate)) {}

BandFwUpgradeLogic::~BandFwUpgradeLogic() = default;

void BandFwUpgradeLogic::startFwUprade() {
  if (isWorkingOn()) return;
  KVLOG("Band FW Upgrading ....");
  // Raised before the Bluetooth check and the move to the queue, so a start that arrives while the
  // work is still queued is dropped as well.
  setIsWorkingOn(true);
  if (!bluetoothIsOpened()) {
    sendError(kBandFwUpgradeBluetoothOff);
    return;
  }
  // The queued work does not keep this object alive: if the last owner lets go before it runs,
  // nothing is sent and no outcome is reported. shared_from_this needs the shared ownership that
  // initWithDelegate sets up.
  std::weak_ptr<BandFwUpgradeLogic> weak = std::static_pointer_cast<BandFwUpgradeLogic>(shared_from_this());
  bandQueue()->async([weak] {
    if (auto self = weak.lock()) self->upgrade();
  });
}

void BandFwUpgradeLogic::upgrade() {
  std::string path;
  // A delegate that is already gone leaves the path empty, so the upgrade stops here before
  // touching the band.
  if (auto delegate = delegate_.lock()) path = delegate->BandFwUpgradeLogicNeedFwPath(*this);
  if (path.empty()) {
    sendError(kBandFwUpgradeNoImagePath);
    return;
  }
  // Checked before anything reaches the band: an image the information
  // command cannot describe must not start an upgrade.
  std::optional<base::Bytes> image = readImage(path);
  if (!image) {
    KVERR("fw upgrade ---> 1. write fw info failed.");
    sendError(kBandFwUpgradeWriteInfoFailed);
    return;
  }
  (void)setupBandConnectIntervalForFwUpgrade();  // a slow interval only slows the transfer
  if (!writeFwInfoWithFwData(*image)) {
    KVERR("fw upgrade ---> 1. write fw info failed.");
    sendError(kBandFwUpgradeWriteInfoFailed);
    return;
  }
  if (!waitFwInfoCheck()) {
    KVLOG("fw upgrade ---> 2. checked unaviable value.");
    sendError(kBandFwUpgradeInfoRefused);
    return;
  }
  if (!writeFwWithFwData(*image)) {
    KVERR("fw upgrade ---> 3. long write fw failed.");
    sendError(kBandFwUpgradeImageFailed);
    return;
  }
  if (!waitFwVerifFinish()) {
    KVERR("fw upgrade ---> 4. wait finish failed.");
    sendError(kBandFwUpgradeNotVerified);
    return;
  }
  KVLOG("will send reboot.....");
  // Told before the command is written, so the delegate can still receive the reboot error after
  // this notice.
  sendWillRestart();
  if (!writeReboot()) {
    KVERR("fw upgrade ---> 5. write reboot failed.");
    sendError(kBandFwUpgradeRebootFailed);
    return;
  }
  // Holds the band queue for the 2 seconds. The working flag is still up, so a start during this
  // time is dropped.
  platform::Clock::current().sleepFor(kRebootSettleSeconds);
  KVLOG("Rv Band FW Upgrad Success....");
  sendSuccess();
}

std::optional<base::Bytes> BandFwUpgradeLogic::readImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    KVERR("fw upgrade: cannot read the image at " + path);
    return std::nullopt;
  }
  // The extra parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  base::Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The limits are inclusive. The minimum is 1056 + 4 = 1060 bytes, so 1060 passes and 1059 is
  // refused, and an empty file fails the same test.
  if (in.bad() || image.size() < kMinImageLength || image.size() > kMaxImageLength) {
    KVERR(base::stringWithFormat("fw upgrade: an image of %d bytes cannot be sent (%d to %d)",
                                 static_cast<int>(image.size()), static_cast<int>(kMinImageLength),
                                 static_cast<int>(kMaxImageLength)));
    return std::nullopt;
  }
  return image;
}

// ---- the steps ----

bool BandFwUpgradeLogic::writeFwInfoWithFwData(const base::Bytes& image) {
  auto task = bandTask("write.fwInfo");
  // The whole image is handed over because the announcement describes its version, length and
  // checksum.
  task->setSDDataValue(image)->setCleanNotify();
  return runBandTask(task);
}

bool BandFwUpgradeLogic::waitFwInfoCheck() { return runBandTask(bandTask("wait.fmck")); }

bool BandFwUpgradeLogic::writeFwWithFwData(const base::Bytes& image) {
  auto task = bandTask("longwrite.fwData");
  task->setSDDataValue(image)->setWaitTime(kImageWaitSeconds);
  base::Subject<double> progress;
  task->receivedata().setProgressSignal(progress);
  std::weak_ptr<BandFwUpgradeLogic> weak = std::static_pointer_cast<BandFwUpgradeLogic>(shared_from_this());
  // Subscribed before the task runs so that early progress is not missed. The task keeps the
  // subscription, which ties it to the transfer, and the weak capture avoids keeping this object
  // alive through it.
  task->keepSubscription(progress.subscribeNext([weak](const double& percent) {
    if (auto self = weak.lock()) self->sendProgress(percent);
  }));
  return runBandTask(task);
}

bool BandFwUpgradeLogic::waitFwVerifFinish() {
  auto task = bandTask("wait.fmfinish");
  // The band checks the complete image in this step, so the wait has its own limit of 20 s.
  task->setWaitTime(kVerifyWaitSeconds);
  return runBandTask(task);
}

bool BandFwUpgradeLogic::writeReboot() { return runBandTask(bandTask("write.reboot")); }

// ---- reports ----

void BandFwUpgradeLogic::sendError(int64_t code) {
  // Lowered before the delegate is called, so the delegate may start a new upgrade from inside its
  // callback; sendSuccess keeps the same order.
  setIsWorkingOn(false);
  if (auto delegate = delegate_.lock()) delegate->BandFwUpgradeLogicFwUpgradeFailWithError(*this, code);
}

void BandFwUpgradeLogic::sendSuccess() {
  setIsWorkingOn(false);
  if (auto delegate = delegate_.lock()) delegate->BandFwUpgradeLogicFwUpgradeSuccess(*this);
}

void BandFwUpgradeLogic::sendProgress(double progress) {
  if (auto delegate = delegate_.lock()) delegate->BandFwUpgradeLogicWithProgress(*this, progress);
}

void BandFwUpgradeLogic::sendWillRestart() {
  if (auto delegate = delegate_.lock()) delegate->BandFwUpgradeLogicFwUpgradeWillRestart(*this);
}
