/*
 * Reconnects to the band already recorded in the band store and brings it to a usable state. An
 * attempt searches and connects on the centre queue, then discovers, reads, checks the user and
 * writes on the band queue; the search hands its result over through bindedPeripheral_. While
 * bands already connected to the phone are tried, work hops between the two queues, with the
 * progress kept in fields guarded by mutex_. An attempt ends in sendSuccess or sendError, which
 * clear the working flag and call the delegate directly on the queue they run on.
 */
#include "band/control/BandConnectLogic.h"

#include "band/control/detail/BandSteps.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLETask.h"
#include "ble/profile/BandUserInfo.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ble/Peripheral.h"

namespace {

namespace steps = band::detail;

constexpr double kConnectRetryPause = 4;
constexpr int64_t kAuthWaitSeconds = 10;
constexpr int64_t kTapWaitSeconds = 30;
// With the two rescans below, the passes add up to at most 20 + 10 + 10 = 40 seconds.
constexpr int64_t kFirstScanSeconds = 20;
constexpr int64_t kRescanSeconds = 10;
constexpr int64_t kBandModel = 3;

}  // namespace

void BandConnectDelegate::BandConnectLogicConnectedDevice(BandConnectLogic&) {}
void BandConnectDelegate::BandConnectLogicConnectFailWithError(BandConnectLogic&, int64_t) {}

std::shared_ptr<BandConnectLogic> BandConnectLogic::initWithDelegate(std::weak_ptr<BandConnectDelegate> delegate) {
  auto logic = std::shared_ptr<BandConnectLogic>(new BandConnectLogic());
  logic->delegate_ = std::move(delegate);
  return logic;
}

std::shared_ptr<BandConnectLogic> BandConnectLogic::self() {
  // shared_from_this needs an owning shared_ptr, so this works neither in the constructor nor in
  // the destructor.
  return std::static_pointer_cast<BandConnectLogic>(shared_from_this());
}

std::string BandConnectLogic::curBindedBandMacAddr() { return KVBandInfo::defaultBandInfo()->currentPeripheralMACID(); }

const std::vector<std::string>& BandConnectLogic::avaiableBandNameList() { return steps::bandNameList(); }

std::shared_ptr<BLEPeripheralModal> BandConnectLogic::bindedPeripheral() const {
  std::lock_guard lock(mutex_);
  return bindedPeripheral_;
}

std::optional<BandDeviceInfo> BandConnectLogic::deviceInfo() const {
  std::lock_guard lock(mutex_);
  return deviceInfo_;
}

bool BandConnectLogic::fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                        const platform::ble::AdvertisementData& advertisement) {
  return steps::recogniseBand(peripheral, advertisement);
}

// A call made while an attempt runs is dropped without a report. With Bluetooth off, the delegate
// hears the error on the caller's thread before this returns.
void BandConnectLogic::startConnect() {
  if (isWorkingOn()) return;
  setIsWorkingOn(true);
  if (!bluetoothIsOpened()) {
    sendError(kErrorBluetoothOff);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Must be emptied for each attempt: baseConnectBindedPeripheral skips reading the device info
    // when some is present, so a leftover would be taken for the new band's.
    deviceInfo_.reset();
    bindedPeripheral_.reset();
  }
  // The queued steps hold only a weak reference. If the owner lets go of this object, the attempt
  // ends there with no report.
  centerQueue()->async([weak = std::weak_ptr<BandConnectLogic>(self())] {
    if (auto logic = weak.lock()) logic->searchPeripheral();
  });
}

// ---- the search, on "queue.center" ----

bool BandConnectLogic::connectToPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  if (!peripheral) return false;
  auto p = peripheral->peripheral();
  // A band not yet connected is handed to the band room before connecting; one already connected
  // gets there only in continueToConnectWithPeripheral.
  if (!p || p->state() != platform::ble::PeripheralState::connected) ensureBandRoom()->setPinfo(peripheral);
  return steps::connectPeripheral(peripheral, kConnectRetryPause, "connect timeout, we try reconnect it again.");
}

std::shared_ptr<BLEPeripheralModal> BandConnectLogic::retrievePeripheralWithIdentifier(const std::string& identifier) {
  return steps::knownPeripheral(identifier);
}

// Tries the stored identifier first. If that band is known but unreachable, one scan by address
// and one more connect follow; if the identifier is unknown, the connected peripherals are tried
// before any scan.
void BandConnectLogic::searchPeripheral() {
  auto store = KVBandInfo::defaultBandInfo();
  const std::string address = store->currentPeripheralMACID();
  const std::string identifier = store->currentPeripheralUUID();
  KVLOG(base::stringWithFormat("[Band connect] bound band %@, identifier %@", steps::maskedId(address),
                               steps::maskedId(identifier)));
  if (auto known = retrievePeripheralWithIdentifier(identifier)) {
    std::shared_ptr<BLEPeripheralModal> target = known;
    if (!connectToPeripheral(known)) {
      // The platform still knows the band but cannot reach it: look for it on air.
      target = doScanPolicyWithMacAddr(address);
      if (!target) {
        sendError(kErrorNotFound);
        return;
      }
      if (!connectToPeripheral(target)) {
        sendError(kErrorStepFailed);
        return;
      }
    }
    {
      // Set before the band queue task is queued, because that task takes its peripheral from this
      // field and not as an argument.
      std::lock_guard lock(mutex_);
      bindedPeripheral_ = target;
    }
    bandQueue()->async([weak = std::weak_ptr<BandConnectLogic>(self())] {
      if (auto logic = weak.lock()) logic->baseConnectBindedPeripheral();
    });
    return;
  }
  // The block may run before this call returns, when no connected candidate exists, or later after
  // several queue hops. Either way it runs on the centre queue.
  findRightOnePeripheralTypeWithBlock(
      [weak = std::weak_ptr<BandConnectLogic>(self())](bool found, std::shared_ptr<BLEPeripheralModal> peripheral) {
        auto logic = weak.lock();
        if (!logic) return;
        if (!found || !peripheral) {
          logic->sendError(kErrorNotFound);
          return;
        }
        logic->connectFound(peripheral);
      });
}

void BandConnectLogic::connectFound(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  if (!connectToPeripheral(peripheral)) {
    sendError(kErrorStepFailed);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    bindedPeripheral_ = peripheral;
  }
  bandQueue()->async([weak = std::weak_ptr<BandConnectLogic>(self())] {
    if (auto logic = weak.lock()) logic->baseConnectBindedPeripheral();
  });
}

// Chooses by address, not by signal strength: the first acceptable record whose address equals the
// bound one. An empty address matches nothing. hasOtherBand is only ever set to true, so the
// caller must start it at false.
std::shared_ptr<BLEPeripheralModal> BandConnectLogic::getMaxRSSIPeripheralsHasZenTrix(
    const std::vector<std::shared_ptr<BLEPeripheralModal>>& peripherals, const std::string& boundAddress,
    bool* hasOtherBand) {
  for (const auto& record : peripherals) {
    if (!record || !steps::mayBeBand(*record)) continue;
    if (!record->macAddr().empty() && record->macAddr() == boundAddress) return record;
    if (hasOtherBand) *hasOtherBand = true;
  }
  return nullptr;
}

// Another pass runs only when the last one returned records of which none may be a band. An empty
// result ends the search at once, as does seeing other bands without the bound one.
std::shared_ptr<BLEPeripheralModal> BandConnectLogic::doScanPolicyWithMacAddr(const std::string& address) {
  const int64_t passes[] = {kFirstScanSeconds, kRescanSeconds, kRescanSeconds};
  auto recogniser = std::static_pointer_cast<BLECenterScanRecognitionProtocol>(self());
  for (int64_t seconds : passes) {
    auto scanned = steps::scanBands(recogniser, address, seconds);
    if (scanned.empty()) return nullptr;
    bool otherBand = false;
    if (auto chosen = getMaxRSSIPeripheralsHasZenTrix(scanned, address, &otherBand)) return chosen;
    if (otherBand) return nullptr;
  }
  return nullptr;
}

void BandConnectLogic::findRightOnePeripheralTypeWithBlock(ConfirmBlock block) {
  auto candidates = steps::connectedBandCandidates();
  if (candidates.empty()) {
    auto scanned = doScanPolicyWithMacAddr(curBindedBandMacAddr());
    block(scanned != nullptr, scanned);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    curConnectedPerihperals_ = std::move(candidates);
    curFindConnectedPeripheralIndex_ = 0;
    // The block is parked here until confirmedConnectedPeripheral takes it. The lock ends with
    // this scope because confirmNextConnectedPeripheral takes the same mutex.
    connectedPeripheralConfirmBlock_ = std::move(block);
  }
  confirmNextConnectedPeripheral();
}

// Tries one candidate per call. With A, B and C, where A fails mayBeBand, B reports type 2 and C
// type 3: the first call skips A and reads B, the second reads C and confirms it. The index moves
// on before the test, so no candidate is tried twice and the recursion ends.
void BandConnectLogic::confirmNextConnectedPeripheral() {
  std::shared_ptr<BLEPeripheralModal> candidate;
  {
    std::lock_guard lock(mutex_);
    while (curFindConnectedPeripheralIndex_ < curConnectedPerihperals_.size()) {
      auto next = curConnectedPerihperals_[curFindConnectedPeripheralIndex_++];
      if (next && steps::mayBeBand(*next)) {
        candidate = next;
        break;
      }
    }
  }
  if (!candidate) {
    // No candidate is left, so the scan decides; a null result reaches the block as not found.
    confirmedConnectedPeripheral(doScanPolicyWithMacAddr(curBindedBandMacAddr()));
    return;
  }
  // A rejected candidate stays connected: it may belong to another application.
  if (!connectToPeripheral(candidate)) {
    confirmNextConnectedPeripheral();
    return;
  }
  bandQueue()->async([weak = std::weak_ptr<BandConnectLogic>(self()), candidate] {
    auto logic = weak.lock();
    if (!logic) return;
    const bool read =
        logic->discoverServicesWithPeripheral(candidate) && logic->readDeviceInfoWithPeripheral(candidate);
    // read is true only after readDeviceInfoWithPeripheral stored a value, so the optional is not
    // dereferenced empty.
    const bool isBand = read && logic->deviceInfo()->bandType() == kBandModel;
    if (!isBand) {
      std::lock_guard lock(logic->mutex_);
      // A rejected candidate's info must not stay, or the band found next would be treated as
      // already read.
      logic->deviceInfo_.reset();
    }
    // Back to the centre queue, where connecting and scanning take place.
    centerQueue()->async([weak, candidate, isBand] {
      auto again = weak.lock();
      if (!again) return;
      if (isBand) {
        again->confirmedConnectedPeripheral(candidate);
      } else {
        again->confirmNextConnectedPeripheral();
      }
    });
  });
}

void BandConnectLogic::confirmedConnectedPeripheral(std::shared_ptr<BLEPeripheralModal> peripheral) {
  ConfirmBlock block;
  {
    std::lock_guard lock(mutex_);
    // Moved out under the lock but called after it, since the block leads to connectFound, which
    // locks the same mutex.
    block = std::move(connectedPeripheralConfirmBlock_);
    connectedPeripheralConfirmBlock_ = nullptr;
    curConnectedPerihperals_.clear();
    curFindConnectedPeripheralIndex_ = 0;
  }
  // Worked out before the call: the order in which arguments are evaluated is not fixed, and the
  // move could empty the pointer before the test.
  const bool found = peripheral != nullptr;
  if (block) block(found, std::move(peripheral));
}

// ---- on the band, on "queue.band" ----

bool BandConnectLogic::discoverServicesWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  return steps::discoverBandServices(peripheral);
}

bool BandConnectLogic::readDeviceInfoWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  std::optional<BandDeviceInfo> info = steps::readDeviceInfo(peripheral);
  std::lock_guard lock(mutex_);
  // A failed read also overwrites the field, leaving it empty.
  deviceInfo_ = info;
  return info.has_value();
}

// Checks that the band belongs to the signed-in user before anything is written to it. The device
// info, with the address read from the band added, is stored back for
// continueToConnectWithPeripheral.
void BandConnectLogic::baseConnectBindedPeripheral() {
  auto peripheral = bindedPeripheral();
  if (!discoverServicesWithPeripheral(peripheral)) {
    sendError(kErrorStepFailed);
    return;
  }
  // A candidate confirmed among the connected peripherals was read already.
  if (!deviceInfo() && !readDeviceInfoWithPeripheral(peripheral)) {
    sendError(kErrorStepFailed);
    return;
  }
  std::optional<BandDeviceInfo> info = deviceInfo();
  auto address = steps::readMacAddr(peripheral);
  if (!address) {
    sendError(kErrorStepFailed);
    return;
  }
  info->setReadMacAddr(*address);
  {
    std::lock_guard lock(mutex_);
    deviceInfo_ = info;
  }
  auto record = steps::readUserRecord(peripheral);
  if (!record) {
    sendError(kErrorStepFailed);
    return;
  }
  // An empty answer has no checksum byte: the band keeps no user record,
  // which only a firmware upgrade can give it.
  if (record->empty()) {
    KVLOG("band user id crc == nil, try to connect next. need to upgrade fw.");
    sendError(kErrorNoUserRecord);
    return;
  }
  // Only the first byte counts. It is compared as text of two lower-case hex digits, so 0x0a
  // becomes "0a" and must match the form getCurrentUserIDCRC8 returns.
  const std::string bandCrc = base::stringWithFormat("%02x", static_cast<int>((*record)[0]));
  if (bandCrc != getCurrentUserIDCRC8()) {
    KVLOG(base::stringWithFormat("[Band connect] band user id crc = %@, not the signed-in user's", bandCrc));
    sendError(kErrorStepFailed);
    return;
  }
  bandQueue()->async([weak = std::weak_ptr<BandConnectLogic>(self())] {
    if (auto logic = weak.lock()) logic->continueToConnectWithPeripheral();
  });
}

bool BandConnectLogic::waitUserInfoAuth() {
  auto wait = bandTask("wait.Notify", bindedPeripheral());
  wait->setNotifyType("auth");
  wait->setWaitTime(kAuthWaitSeconds);
  return runBandTask(wait);
}

bool BandConnectLogic::waitUserInfoAuthKnock() {
  auto wait = bandTask("wait.Notify", bindedPeripheral());
  wait->setNotifyType("pair");
  wait->setWaitTime(kTapWaitSeconds);
  return runBandTask(wait);
}

void BandConnectLogic::continueToConnectWithPeripheral() {
  auto peripheral = bindedPeripheral();
  const BandDeviceInfo info = deviceInfo().value_or(BandDeviceInfo());
  auto room = ensureBandRoom();
  room->setPinfo(peripheral);
  room->setDeviceInfo(info);
  (void)setupBandConnectInterval();  // never fails the attempt

  // Notifications must be on before the user record is written, because the band's answer is
  // awaited as a notification.
  auto notify = bandTask("notify.Notify", peripheral);
  notify->setSDValueForKey(true, kEnableNotify);
  if (!runBandTask(notify)) {
    sendError(kErrorStepFailed);
    return;
  }
  auto write = bandTask("write.userInfo", peripheral);
  write->setCleanNotify();
  write->senddata().setObjValue(getCurrentUserInfo());
  write->setSDValueForKey(true, kForceClear);
  write->setSDValueForKey(false, kForcePair);
  if (!runBandTask(write)) {
    sendError(kErrorStepFailed);
    return;
  }
  // The second wait starts only if the first fails, so the user has up to 30 seconds to tap after
  // up to 10 seconds of waiting for "auth".
  if (!waitUserInfoAuth() && !waitUserInfoAuthKnock()) {
    sendError(kErrorNotAuthenticated);
    return;
  }
  // From here on nothing fails the attempt: the results of setting the clock and of the reads
  // after it are not checked.
  auto setTime = bandTask("write.setTime", peripheral);
  setTime->setSDDateValue(platform::Clock::current().now());
  (void)runBandTask(setTime);
  readCurrentTime();
  readBandStatisticsInfo();

  auto store = KVBandInfo::defaultBandInfo();
  // Taken before the update below, as the comparison at the end needs the old number.
  const std::optional<int64_t> before = store->firmwareNumberV();
  if (hasLogin()) {
    store->updateCurrentFirmwareV(info.firmwareVersion());
    store->updateCuurentUUID(peripheral ? peripheral->identiferUUID() : std::string());
    store->saveToFile();
  }
  // Reported before the upload, which is started only if the stored firmware number changed.
  sendSuccess();
  if (store->firmwareNumberV() != before) uploadBandInfoWithForce(true);
}

void BandConnectLogic::sendSuccess() {
  // Cleared before the delegate is called, so that the delegate can start a new attempt from
  // within its callback.
  setIsWorkingOn(false);
  KVLOG("[Band connect] connected.");
  if (auto delegate = delegate_.lock()) delegate->BandConnectLogicConnectedDevice(*this);
}

void BandConnectLogic::sendError(int64_t code) {
  setIsWorkingOn(false);
  KVLOG(base::stringWithFormat("[Band connect] failed with error %@", code));
  if (auto delegate = delegate_.lock()) delegate->BandConnectLogicConnectFailWithError(*this, code);
}
