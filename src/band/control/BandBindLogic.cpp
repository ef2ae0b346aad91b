/*
 * Binds a band to the signed-in user through a chain of queued steps: find it, connect, read its
 * identity, ask the cloud if it already carries a user, write the user, wait for auth or a tap,
 * register with the cloud and save. Scans and connections run on the centre queue, talks with the
 * band on the band queue, delegate reports on the main queue. The hops between the working queues
 * hold the object weakly and carry an attempt number, by which isUserCanceled ends outdated
 * chains. mutex_ guards the fields these queues share. An attempt ends in sendSuccess, sendError
 * or the cancel report.
 */
#include "band/control/BandBindLogic.h"

#include <nlohmann/json.hpp>

#include "band/control/detail/BandSteps.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/network/BandNetworkTask.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLETask.h"
#include "ble/profile/BandUserInfo.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ble/Peripheral.h"

namespace {

namespace steps = band::detail;

constexpr double kConnectRetryPause = 2;
// Seconds. The two waits follow one another, so a band that doesn't confirm the user by itself has
// up to 10 + 32 = 42 seconds in all.
constexpr int64_t kAuthWaitSeconds = 10;
constexpr int64_t kTapWaitSeconds = 32;
// Seconds for the first scan and for each of the two repeats in doScanPolicy, at most 20 + 10 + 10
// = 40.
constexpr int64_t kFirstScanSeconds = 20;
constexpr int64_t kRescanSeconds = 10;
// The model a device that was connected beforehand must report to be taken; scanned devices are
// picked by name and signal instead.
constexpr int64_t kBandModel = 3;
// Lies below real signal readings, so the first usable one replaces it.
constexpr int64_t kNoSignal = -999;

// Allocated once and not freed, so that it still works for code that runs while the process's
// statics are destroyed.
std::mutex& servicesMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Callers hold servicesMutex. The reset hook goes through setServices and takes that lock by
// itself, so a reset must not run with the lock held.
BandBindLogic::Services& servicesSlot() {
  static auto* slot = base::withResetHook(new BandBindLogic::Services, [] { BandBindLogic::setServices({}); });
  return *slot;
}

// A missing record or a record without a peripheral counts as not connected.
bool isConnected(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto p = peripheral ? peripheral->peripheral() : nullptr;
  return p && p->state() == platform::ble::PeripheralState::connected;
}

// A record for the log without the band's identifiers.
std::string describe(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  if (!peripheral) return "none";
  return base::stringWithFormat("[%@-%@]-[macAddr]%@--%@", peripheral->type(), peripheral->name(),
                                steps::maskedId(peripheral->macAddr()), peripheral->RSSI().value_or(0));
}

}  // namespace

// Empty bodies, so that a delegate overrides just the reports it wants.
void BandBindDelegate::BandBindLogicSearchedDevices(BandBindLogic&,
                                                    const std::vector<std::shared_ptr<BLEPeripheralModal>>&) {}
void BandBindDelegate::BandBindLogicNeedKnock(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) {}
void BandBindDelegate::BandBindLogicWaitingServerForBind(BandBindLogic&) {}
void BandBindDelegate::BandBindLogicBindedSuccessWith(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) {}
void BandBindDelegate::BandBindLogicBindFailWithError(BandBindLogic&, BandBindErrorType) {}

void BandBindLogic::setServices(Services services) {
  std::lock_guard lock(servicesMutex());
  servicesSlot() = std::move(services);
}

// Returns a copy, so that a hook is called after the lock is released and may itself replace the
// services.
BandBindLogic::Services BandBindLogic::services() {
  std::lock_guard lock(servicesMutex());
  return servicesSlot();
}

// The object has to be owned by a shared_ptr from the start, because weakSelf and onMain build on
// shared_from_this. The delegate is held weakly, so its owner must keep it alive.
std::shared_ptr<BandBindLogic> BandBindLogic::initWithDelegate(std::weak_ptr<BandBindDelegate> delegate) {
  auto logic = std::shared_ptr<BandBindLogic>(new BandBindLogic());
  logic->delegate_ = std::move(delegate);
  return logic;
}

std::weak_ptr<BandBindLogic> BandBindLogic::weakSelf() {
  return std::static_pointer_cast<BandBindLogic>(shared_from_this());
}

std::shared_ptr<BLEPeripheralModal> BandBindLogic::rightPeripheral() const {
  std::lock_guard lock(mutex_);
  return rightPeripheral_;
}

std::string BandBindLogic::rightPeripheralUserIDCRC() const {
  std::lock_guard lock(mutex_);
  return rightPeripheralUserIDCRC_;
}

std::shared_ptr<BLEPeripheralModal> BandBindLogic::bindedPeripheral() const {
  std::lock_guard lock(mutex_);
  return bindedPeripheral_;
}

std::optional<BandDeviceInfo> BandBindLogic::deviceInfo() const {
  std::lock_guard lock(mutex_);
  return deviceInfo_;
}

bool BandBindLogic::fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                     const platform::ble::AdvertisementData& advertisement) {
  return steps::recogniseBand(peripheral, advertisement);
}

// Queues the report even when called on the main thread, so it arrives after the caller's current
// work there. The strong reference keeps this object alive until then; the delegate is looked up
// at delivery, and the report is dropped if it has gone.
void BandBindLogic::onMain(std::function<void(BandBindDelegate&, BandBindLogic&)> report) {
  auto self = std::static_pointer_cast<BandBindLogic>(shared_from_this());
  platform::mainQueue().async([self, report = std::move(report)] {
    if (auto delegate = self->delegate_.lock()) report(*delegate, *self);
  });
}

// Does nothing while a bind is running. Otherwise the outcome, including Bluetooth being off,
// comes through the delegate and not from this call.
void BandBindLogic::startBindNearestBand() {
  if (isWorkingOn()) return;
  KVLOG("[Band Bind] start bind....");
  setIsWorkingOn(true);
  // A cancel asked for while nothing was running would otherwise end the new attempt at its first
  // check.
  isCanceled_ = false;
  cancelReported_ = false;
  // Makes the closures of earlier attempts outdated: a cloud reply that belongs to attempt 1 finds
  // 2 here and stops without a report.
  const uint64_t attempt = ++attempt_;
  if (!bluetoothIsOpened()) {
    sendError(attempt, BandBindErrorType::bluetoothOff, "");
    return;
  }
  centerQueue()->async([weak = weakSelf(), attempt] {
    auto logic = weak.lock();
    if (!logic || logic->isUserCanceled(attempt)) return;
    if (auto log = services().logCountEventID) log("BindBandScan");
    // The block may run before this call returns, after a plain scan, or later, when connected
    // devices had to be checked on the band queue first.
    logic->findRightOnePeripheralTypeWithBlock(
        attempt, [weak, attempt](bool found, std::shared_ptr<BLEPeripheralModal> peripheral) {
          auto again = weak.lock();
          if (!again || again->isUserCanceled(attempt)) return;
          if (!found || !peripheral) {
            again->sendError(attempt, BandBindErrorType::noBand, "empty scan");
            return;
          }
          {
            // Stored before connecting, so that sendError can find the band and drop its link if a
            // later step fails.
            std::lock_guard lock(again->mutex_);
            again->rightPeripheral_ = peripheral;
          }
          again->tryToConnectRightPeripheralWithForce(attempt, peripheral, false);
        });
  });
}

// Just raises the flag. The chain sees it at its next check, so a cancel 5 seconds into a
// 20-second scan is reported when that scan returns.
void BandBindLogic::cancelBind() { isCanceled_ = true; }

// More than a query: the first check that finds the flag also ends the attempt and sends the
// canceled report. Callers therefore just return on true and report nothing themselves.
bool BandBindLogic::isUserCanceled(uint64_t attempt) {
  // Tested before the flag, so that an outdated chain can't take a cancel meant for the current
  // attempt. Once the cancel is reported, later checks in the same attempt end here without a
  // second report.
  if (attempt != attempt_.load() || cancelReported_.load()) return true;
  // The exchange hands the flag to one caller, even when checks run on two queues at once.
  if (!isCanceled_.exchange(false)) return false;
  cancelReported_ = true;
  KVLOG("[Band bind] send user canceling.");
  setIsWorkingOn(false);
  onMain(
      [](BandBindDelegate& d, BandBindLogic& l) { d.BandBindLogicBindFailWithError(l, BandBindErrorType::canceled); });
  return true;
}

// ---- finding the band, on "queue.center" ----

void BandBindLogic::findRightOnePeripheralTypeWithBlock(uint64_t attempt, ConfirmBlock block) {
  // Devices already connected are looked at first, as a connected device usually stops advertising
  // and a scan would miss it.
  auto candidates = steps::connectedBandCandidates();
  if (candidates.empty()) {
    auto chosen = doScanPolicy(attempt);
    block(chosen != nullptr, chosen);
    return;
  }
  {
    // The check of the candidates moves between queues, so the list, the position and the block
    // are kept in fields until confirmedConnectedPeripheral takes them.
    std::lock_guard lock(mutex_);
    curConnectedPerihperals_ = std::move(candidates);
    curFindConnectedPeripheralIndex_ = 0;
    connectedPeripheralConfirmBlock_ = std::move(block);
  }
  confirmNextConnectedPeripheral(attempt);
}

// One turn of a loop spread over two queues: choose and connect here, read on the band queue, then
// come back for the next candidate or finish. The index remembers the position between turns.
void BandBindLogic::confirmNextConnectedPeripheral(uint64_t attempt) {
  if (isUserCanceled(attempt)) return;
  std::shared_ptr<BLEPeripheralModal> candidate;
  {
    std::lock_guard lock(mutex_);
    while (curFindConnectedPeripheralIndex_ < curConnectedPerihperals_.size()) {
      // The index moves on before the candidate is tried, so one that fails isn't tried again.
      auto next = curConnectedPerihperals_[curFindConnectedPeripheralIndex_++];
      if (next && steps::mayBeBand(*next)) {
        candidate = next;
        break;
      }
    }
  }
  // No candidate is left, so the scan decides; its result, even null, goes to the stored block.
  if (!candidate) {
    confirmedConnectedPeripheral(doScanPolicy(attempt));
    return;
  }
  if (!steps::connectPeripheral(candidate, kConnectRetryPause, "10s timeout, we try reconnect it again.")) {
    confirmNextConnectedPeripheral(attempt);
    return;
  }
  bandQueue()->async([weak = weakSelf(), candidate, attempt] {
    auto logic = weak.lock();
    if (!logic) return;
    std::optional<BandDeviceInfo> info;
    // The info stays empty when the services can't be discovered or the reading fails; both count
    // as not being the band.
    if (logic->discoverServicesWithPeripheral(candidate)) info = steps::readDeviceInfo(candidate);
    if (info)
      KVLOG(base::stringWithFormat("Find the connected device info: model %@, firmware %@", info->bandType(),
                                   info->prettyFirmwareVersion()));
    const bool isBand = info && info->bandType() == kBandModel;
    {
      std::lock_guard lock(logic->mutex_);
      // A rejected device's info is dropped, so that the next candidate doesn't inherit it.
      if (isBand) {
        logic->deviceInfo_ = info;
      } else {
        logic->deviceInfo_.reset();
      }
    }
    // Back to the centre queue, because the next turn may connect or scan.
    centerQueue()->async([weak, candidate, isBand, attempt] {
      auto again = weak.lock();
      if (!again) return;
      if (isBand) {
        again->confirmedConnectedPeripheral(candidate);
      } else {
        again->confirmNextConnectedPeripheral(attempt);
      }
    });
  });
}

// Ends the search with the band found, or null for none. The fields are emptied under the lock,
// and the block is called after it, since the block locks mutex_ too and would otherwise wait for
// itself.
void BandBindLogic::confirmedConnectedPeripheral(std::shared_ptr<BLEPeripheralModal> peripheral) {
  ConfirmBlock block;
  {
    std::lock_guard lock(mutex_);
    block = std::move(connectedPeripheralConfirmBlock_);
    // Moving from the block needn't leave it empty, so it is cleared explicitly.
    connectedPeripheralConfirmBlock_ = nullptr;
    curConnectedPerihperals_.clear();
    curFindConnectedPeripheralIndex_ = 0;
  }
  // Worked out before the pointer is moved into the call.
  const bool found = peripheral != nullptr;
  if (block) block(found, std::move(peripheral));
}

// Picks the band with the strongest signal: from -70, -55 and 0 it takes -55, as 0 is no reading.
// The result is null without a usable reading, while hasZenTrix still tells that a band's name was
// seen.
std::shared_ptr<BLEPeripheralModal> BandBindLogic::getMaxRSSIPeripheralsHasZenTrix(
    const std::vector<std::shared_ptr<BLEPeripheralModal>>& peripherals, bool* hasZenTrix) {
  KVLOG(base::stringWithFormat("all scaned devices: %@", static_cast<int64_t>(peripherals.size())));
  std::shared_ptr<BLEPeripheralModal> chosen;
  int64_t best = kNoSignal;
  for (const auto& record : peripherals) {
    // The advertised local name goes first; the record's own name is used when that is empty.
    if (!record || !steps::isBandName(record->localName().empty() ? record->name() : record->localName())) continue;
    if (hasZenTrix) *hasZenTrix = true;
    const int64_t rssi = record->RSSI().value_or(0);
    if (rssi >= 0) continue;  // no real reading
    if (rssi > best) {
      best = rssi;
      chosen = record;
    }
  }
  KVLOG(base::stringWithFormat("we choose the right one: %@", describe(chosen)));
  return chosen;
}

// Blocks the centre queue for the length of the scan. The delegate is told what was found, even an
// empty list, before a choice is made; after a cancel it hears nothing of the scan.
std::vector<std::shared_ptr<BLEPeripheralModal>> BandBindLogic::scanPeripheralsInQueueWithWaitTime(uint64_t attempt,
                                                                                                   int64_t seconds) {
  auto recogniser = std::static_pointer_cast<BLECenterScanRecognitionProtocol>(
      std::static_pointer_cast<BandBindLogic>(shared_from_this()));
  auto scanned = steps::scanBands(recogniser, "", seconds);
  if (isUserCanceled(attempt)) return {};
  onMain([scanned](BandBindDelegate& d, BandBindLogic& l) { d.BandBindLogicSearchedDevices(l, scanned); });
  return scanned;
}

// Scans again only when devices were found but none had a band's name. An empty scan ends the
// search at once.
std::shared_ptr<BLEPeripheralModal> BandBindLogic::doScanPolicy(uint64_t attempt) {
  const int64_t passes[] = {kFirstScanSeconds, kRescanSeconds, kRescanSeconds};
  for (int64_t seconds : passes) {
    if (isUserCanceled(attempt)) return nullptr;
    auto scanned = scanPeripheralsInQueueWithWaitTime(attempt, seconds);
    if (scanned.empty()) return nullptr;
    bool seenBand = false;
    auto chosen = getMaxRSSIPeripheralsHasZenTrix(scanned, &seenBand);
    if (isUserCanceled(attempt)) return nullptr;
    if (chosen) return chosen;
    // A band was seen but gave no usable signal, which ends the search as well.
    if (seenBand) return nullptr;
  }
  return nullptr;
}

// Runs on the centre queue and hands the connected band to the band queue. With force set the
// cloud has already agreed, and readRightPeripheral won't ask it again.
void BandBindLogic::tryToConnectRightPeripheralWithForce(uint64_t attempt,
                                                         std::shared_ptr<BLEPeripheralModal> peripheral, bool force) {
  if (!steps::connectPeripheral(peripheral, kConnectRetryPause, "10s timeout, we try reconnect it again.")) {
    sendError(attempt, BandBindErrorType::stepFailed, "base connect failed");
    return;
  }
  if (isUserCanceled(attempt)) return;
  bandQueue()->async([weak = weakSelf(), attempt, peripheral, force] {
    if (auto logic = weak.lock()) logic->readRightPeripheral(attempt, peripheral, force);
  });
}

// ---- reading the band, on "queue.band" ----

bool BandBindLogic::discoverServicesWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  return steps::discoverBandServices(peripheral);
}

// Reads the services, device info, address and user record in that order, and looks for a cancel
// between the steps because each may take a while. A reading that fails ends the attempt.
void BandBindLogic::readRightPeripheral(uint64_t attempt, std::shared_ptr<BLEPeripheralModal> peripheral, bool force) {
  if (isUserCanceled(attempt)) return;
  if (!discoverServicesWithPeripheral(peripheral)) {
    sendError(attempt, BandBindErrorType::stepFailed, "discover services and characters failed.");
    return;
  }
  if (isUserCanceled(attempt)) return;
  auto info = steps::readDeviceInfo(peripheral);
  if (!info) {
    sendError(attempt, BandBindErrorType::stepFailed, "read device info fail");
    return;
  }
  KVLOG(base::stringWithFormat("[Device Info]:model %@, firmware %@", info->bandType(), info->prettyFirmwareVersion()));
  if (isUserCanceled(attempt)) return;
  auto address = steps::readMacAddr(peripheral);
  if (!address) {
    sendError(attempt, BandBindErrorType::stepFailed, "read mac addr fail");
    return;
  }
  // Added before the info is stored, because the registration and the saved bind take the address
  // from the stored copy.
  info->setReadMacAddr(*address);
  {
    std::lock_guard lock(mutex_);
    deviceInfo_ = info;
  }
  if (isUserCanceled(attempt)) return;
  auto record = steps::readUserRecord(peripheral);
  if (!record) {
    sendError(attempt, BandBindErrorType::stepFailed, "read user id crc failed");
    return;
  }
  // No record means that the reading failed; an empty record means that the band carries no user.
  // Otherwise the first byte becomes two lower-case hex digits, so 0x0a gives "0a", which is
  // compared as text later.
  const std::string crc = record->empty() ? "" : base::stringWithFormat("%02x", static_cast<int>((*record)[0]));
  {
    std::lock_guard lock(mutex_);
    rightPeripheralUserIDCRC_ = crc;
  }
  // The cloud is asked just when the band carries a user and hasn't been cleared yet: "3f" without
  // force asks, while "3f" with force or an empty value goes straight on.
  if (crc.empty() || force) {
    KVLOG("[Band bind] continue to bind the peripheral.");
    continueToBindWithPeripheral(attempt, peripheral);
    return;
  }
  KVLOG("[Band bind] request server whether can be bind ???");
  callServerCanbeBindRightPeripheralUserIDCRC(attempt, peripheral, crc);
}

// Returns before the answer is there. The completion holds the request itself, which keeps the
// task alive until the reply has been handled.
void BandBindLogic::callServerCanbeBindRightPeripheralUserIDCRC(uint64_t attempt,
                                                                std::shared_ptr<BLEPeripheralModal> peripheral,
                                                                const std::string& crc) {
  const std::string deviceId = deviceInfo().value_or(BandDeviceInfo()).deviceID();
  auto request = std::make_shared<BandNetworkTask>();
  request->queryCanbeBindBandWithDeviceIDBandUserIDCRCDeviceTypeDeviceSourceCompeletion(
      deviceId, crc, kDeviceType, kDeviceSource,
      [weak = weakSelf(), attempt, peripheral, request](bool success, const std::optional<std::string>&,
                                                        const base::json& response, int64_t) {
        auto logic = weak.lock();
        if (!logic || logic->isUserCanceled(attempt)) return;
        if (!success) {
          logic->sendError(attempt, BandBindErrorType::cloud, "query can be bind, network failed");
          return;
        }
        KVLOG(base::stringWithFormat("query can be bind, %@", BandNetworkTask::maskedForLog(response).dump()));
        // Stays null unless the reply is an object with a status that isn't null, so a reply of
        // another shape ends as an invalid result and doesn't throw.
        const base::json* status = nullptr;
        if (response.is_object()) {
          auto it = response.find("status");
          if (it != response.end() && !it->is_null()) status = &*it;
        }
        if (!status || !status->is_number_integer()) {
          logic->sendError(attempt, BandBindErrorType::cloud, "query can be bind, got invalid result");
          return;
        }
        const int64_t code = status->get<int64_t>();
        // -1 and -2 mean that another user has the band, 1 lets the bind go on, and other numbers,
        // such as 0, count as an invalid result.
        if (code == -1 || code == -2) {
          logic->sendError(attempt, BandBindErrorType::boundByOther, "binded by other");
          return;
        }
        if (code != 1) {
          logic->sendError(attempt, BandBindErrorType::cloud, "query can be bind, got invalid result");
          return;
        }
        if (isConnected(peripheral)) {
          bandQueue()->async([weak, attempt, peripheral] {
            if (auto again = weak.lock()) again->continueToBindWithPeripheral(attempt, peripheral);
          });
        } else {
          // The band dropped the link while the cloud answered: connect again
          // without asking a second time.
          centerQueue()->async([weak, attempt, peripheral] {
            if (auto again = weak.lock()) again->tryToConnectRightPeripheralWithForce(attempt, peripheral, true);
          });
        }
      });
}

// Runs on the band queue and blocks it through each band task. Notifications are switched on
// before the user is written, because the auth and the tap that follow are both awaited as
// notifications.
void BandBindLogic::continueToBindWithPeripheral(uint64_t attempt, std::shared_ptr<BLEPeripheralModal> peripheral) {
  if (isUserCanceled(attempt)) return;
  auto room = ensureBandRoom();
  room->setPinfo(peripheral);
  // Must follow the reading of the device info; without it the room would get an empty one.
  room->setDeviceInfo(deviceInfo().value_or(BandDeviceInfo()));
  (void)setupBandConnectInterval();

  if (isUserCanceled(attempt)) return;
  auto notify = bandTask("notify.Notify", peripheral);
  notify->setSDValueForKey(true, kEnableNotify);
  if (!runBandTask(notify)) {
    sendError(attempt, BandBindErrorType::stepFailed, "setup control point notify error");
    return;
  }

  const std::string bandCrc = rightPeripheralUserIDCRC();
  // Clearing is forced unless the band already carries this user: an empty checksum gives true,
  // "3f" against the user's "3f" gives false, and "3f" against "a1" gives true.
  bool forceClear = true;
  if (!bandCrc.empty()) {
    KVLOG(base::stringWithFormat("ZenTrix band user id crc = %@", bandCrc));
    forceClear = bandCrc != getCurrentUserIDCRC8();
  }
  if (isUserCanceled(attempt)) return;
  auto write = bandTask("write.userInfo", peripheral);
  write->setCleanNotify();
  write->senddata().setObjValue(getCurrentUserInfo());
  write->setSDValueForKey(forceClear, kForceClear);
  write->setSDValueForKey(true, kForcePair);
  if (!runBandTask(write)) {
    KVERR("failed to write user info for band");
    sendError(attempt, BandBindErrorType::stepFailed, "write userinfo error.");
    return;
  }

  if (isUserCanceled(attempt)) return;
  auto auth = bandTask("wait.Notify", peripheral);
  auth->setNotifyType("auth");
  auth->setWaitTime(kAuthWaitSeconds);
  // A failed wait is no error here. It means that the band didn't confirm the user by itself, so
  // the person is asked to tap it.
  if (runBandTask(auth)) {
    KVLOG("user info auth passed. userid is the same.");
  } else {
    KVLOG("[Band bind] waiting for user knock...");
    if (isUserCanceled(attempt)) return;
    onMain([peripheral](BandBindDelegate& d, BandBindLogic& l) { d.BandBindLogicNeedKnock(l, peripheral); });
    auto tap = bandTask("wait.Notify", peripheral);
    tap->setNotifyType("pair");
    tap->setWaitTime(kTapWaitSeconds);
    // However this wait fails, the delegate hears notTapped, unless a cancel came first.
    if (!runBandTask(tap)) {
      KVERR("need user knock band.");
      sendError(attempt, BandBindErrorType::notTapped, "user auth knock failed.");
      return;
    }
    KVLOG("user has knocked the band. user info auto passed. wroten the new userid.");
  }

  // The last check that can stop a bind which would otherwise succeed. The band has accepted the
  // user by now, so the link is dropped as well.
  if (isUserCanceled(attempt)) {
    (void)steps::disconnectPeripheral(peripheral);
    return;
  }
  onMain([](BandBindDelegate& d, BandBindLogic& l) { d.BandBindLogicWaitingServerForBind(l); });
  // One moment serves the band's clock, the cloud and the saved bind, so that the three agree.
  const base::Date bindDate = platform::Clock::current().now();
  auto setTime = bandTask("write.setTime", peripheral);
  // The result is ignored: a clock that can't be set doesn't stop the bind.
  setTime->setSDDateValue(bindDate);
  (void)runBandTask(setTime);
  {
    // Set before the cloud is asked, because saving and sendSuccess read the band from this field.
    std::lock_guard lock(mutex_);
    bindedPeripheral_ = peripheral;
  }

  const BandDeviceInfo info = deviceInfo().value_or(BandDeviceInfo());
  auto request = std::make_shared<BandNetworkTask>();
  request->updateBindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceDeviceFwVerBandUserIDCRCBindDateCompeletion(
      info.readMacAddr(), info.deviceID(), kDeviceType, kDeviceSource, info.prettyFirmwareVersion(),
      getCurrentUserIDCRC8(), bindDate,
      [weak = weakSelf(), attempt, bindDate, peripheral, request](bool success, const std::optional<std::string>&,
                                                                  const base::json&, int64_t) {
        auto logic = weak.lock();
        if (!logic) return;
        // The steps after the reply talk to the band, so they go back to the band queue whichever
        // thread the reply came on.
        bandQueue()->async([weak, attempt, bindDate, peripheral, success] {
          auto again = weak.lock();
          if (!again) return;
          if (!success) {
            (void)steps::disconnectPeripheral(peripheral);
            again->sendError(attempt, BandBindErrorType::cloud, "save bind info to server failed.");
            return;
          }
          // The clock read-back and the statistics write the band store, so
          // they wait for the registration: a refused bind leaves no trace.
          again->readCurrentTime();
          // Reading, saving and reporting keep this order, so that whoever hears of the success
          // finds the bind already stored.
          again->readBandStatisticsInfo();
          again->saveCurrentBindInfoWithDate(bindDate);
          again->sendSuccess(attempt);
        });
      });
}

// Writes the bind to the current band's store and to the list of known bands, saves both files and
// then uploads. It needs the device info, the bound band and the user checksum from the earlier
// steps.
void BandBindLogic::saveCurrentBindInfoWithDate(base::Date bindDate) {
  const BandDeviceInfo info = deviceInfo().value_or(BandDeviceInfo());
  auto peripheral = bindedPeripheral();
  KVLOG(
      base::stringWithFormat("Saving bind info: model %@, firmware %@", info.bandType(), info.prettyFirmwareVersion()));
  KVLOG(base::stringWithFormat("current binded peripheral: %@", describe(peripheral)));
  // The address read from the band goes first; the one in the scan record fills in when it is
  // empty.
  std::string address = info.readMacAddr();
  if (address.empty() && peripheral) address = peripheral->macAddr();

  auto store = KVBandInfo::defaultBandInfo();
  store->updateDeviceIDCurrentMACIDCurrentUUID(info.deviceID(), address,
                                               peripheral ? peripheral->identiferUUID() : std::string());
  store->updateCurrentFirmwareV(info.firmwareVersion());

  auto registry = KVBindPeripheralList::defaultPeripheralList();
  // Stands for the last synchronisation in both stores. For a new user it is the moment of the
  // bind.
  base::Date recorded = bindDate;
  const std::string bandCrc = rightPeripheralUserIDCRC();
  if (!bandCrc.empty() && bandCrc == getCurrentUserIDCRC8()) {
    // The band comes back to its user: go on from where its data stopped.
    auto unbound = registry->findRecentlyRecordWithSourceTypeDeviceIDBindedStatus(
        kDeviceSource, kDeviceType, info.deviceID(), KVBindPeripheralRecord::kStatusUnbound);
    if (unbound) {
      // A band last synchronised on Monday and bound again on Thursday gets Monday here, which
      // keeps the days between open for synchronising. A record without a date counts as 0.
      recorded = base::Date{unbound->lastSyncDate.value_or(0)};
    } else {
      KVLOG("?? empty unbind record ??");
    }
  }
  store->updateLastSyncDate(recorded);
  // Marks the alarms, the goal and the wearing position as still to be written to the band; set
  // before the save so that the marks reach the file.
  store->updateNendWriteBandAlarmClock(true);
  store->updateNendWriteBandGoal(true);
  store->updateNendWriteBandWearPosition(true);
  store->saveToFile();

  KVBindPeripheralRecord record;
  record.source = kDeviceSource;
  record.type = kDeviceType;
  record.deviceID = info.deviceID();
  record.deviceMacAddr = address;
  // The bind date takes the same value as the last synchronisation, so for a returning band it
  // lies before the actual bind. The update date alone is the present moment.
  record.bindedDate = recorded.timeIntervalSince1970();
  record.bindedStatus = KVBindPeripheralRecord::kStatusBound;
  record.updateDate = platform::Clock::current().now().timeIntervalSince1970();
  record.lastSyncDate = recorded.timeIntervalSince1970();
  registry->addPeripheralRecord(record);
  registry->saveToFile();

  // Comes after both saves, so the upload starts from stored data.
  uploadBandInfoWithForce(true);
}

// Compares just the attempt number and ignores a late cancel, since the cloud and the stores
// already hold the bind.
void BandBindLogic::sendSuccess(uint64_t attempt) {
  if (attempt != attempt_.load()) return;
  if (auto room = bandRoom()) room->setInitialReady(true);
  setIsWorkingOn(false);
  KVLOG("[Band bind] ZenTrix success!");
  auto peripheral = bindedPeripheral();
  // The band is handed over before the report is queued, so that the hook has run when the
  // delegate hears of the success.
  if (auto handOver = services().initBandOperRoom) handOver(peripheral);
  onMain([peripheral](BandBindDelegate& d, BandBindLogic& l) { d.BandBindLogicBindedSuccessWith(l, peripheral); });
}

// Ends the attempt with a failure. The cancel check comes first: if the user cancels during the
// tap wait and the wait then fails, the delegate hears canceled and not notTapped, and an outdated
// attempt reports nothing.
void BandBindLogic::sendError(uint64_t attempt, BandBindErrorType error, const std::string& debugText) {
  if (isUserCanceled(attempt)) return;
  // Cleared before the report is queued, so that the delegate may start a new bind from within it.
  setIsWorkingOn(false);
  KVLOG(base::stringWithFormat("[Band bind] bind fit with error: %@", static_cast<int64_t>(error)));
  if (auto room = bandRoom()) BLEHospital::defaultInstance()->unRegisterOR(room);
  // The room gets the band only once it is read: a band dropped earlier is
  // disconnected here (without waiting, as this may run on the main queue).
  if (auto peripheral = rightPeripheral(); isConnected(peripheral)) {
    BLECenterManager::shareManager()->disconnectDevice(peripheral->peripheral());
  }
  onMain([error](BandBindDelegate& d, BandBindLogic& l) { d.BandBindLogicBindFailWithError(l, error); });
  // Bluetooth being off and a cancel are ordinary outcomes and bring up no debug alert.
  if (debugText.empty() || error == BandBindErrorType::bluetoothOff || error == BandBindErrorType::canceled) return;
  popupDebugAlertWithMessage(debugText);
}

// Shows the text just when the debug setting for binding is on. The hook is looked up on the main
// queue at the time of showing, and without one nothing appears.
void BandBindLogic::popupDebugAlertWithMessage(const std::string& message) {
  if (!KVAppCommonInfo::defaultAppCommonInfo()->appDebugBindInfo()) return;
  const std::string text = base::stringWithFormat("[DEBUG ALERT] message: %@", message);
  platform::mainQueue().async([text] {
    if (auto show = services().showDebugAlert) show(text);
  });
}
