/*
 * Sets up the band controller with a recorder in place of its data pipeline and with scripted
 * unbind and upgrade operations. SetUp registers these before it fetches the controller, then
 * lists the states and progress its signals publish. The scripted operations answer through weak
 * delegates on named queues, so their reports arrive asynchronously and a test has to pump the
 * clock to see them. FirmwareEvents records the firmware signal separately, as text.
 */
#include "support/BandLogicWorld.h"

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEQueueManager.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace tarlin::test {

void ScriptedUnbind::startUnbindWithConnect(bool connected) {
  {
    std::lock_guard lock(mutex_);
    starts_.push_back(connected);
  }
  // The block holds a bare `this`, so the operation has to stay alive until the queue has run it.
  BLEQueueManager::getQueueWithName("test.unbind")->async([this] {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (fails_) {
      delegate->BandUnbindLogicUnbindFailedWithError(*this, 202);
    } else {
      delegate->BandUnbindLogicUnbindSuccess(*this);
    }
  });
}

std::vector<bool> ScriptedUnbind::starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

void ScriptedUpgrade::startFwUprade() {
  ++starts_;
  working_.store(true);
}

void ScriptedUpgrade::progress(double percent) {
  report(false,
         [percent](BandFwUpgradeDelegate& d, ScriptedUpgrade& u) { d.BandFwUpgradeLogicWithProgress(u, percent); });
}

void ScriptedUpgrade::willRestart() {
  report(false, [](BandFwUpgradeDelegate& d, ScriptedUpgrade& u) { d.BandFwUpgradeLogicFwUpgradeWillRestart(u); });
}

void ScriptedUpgrade::succeed() {
  report(true, [](BandFwUpgradeDelegate& d, ScriptedUpgrade& u) { d.BandFwUpgradeLogicFwUpgradeSuccess(u); });
}

void ScriptedUpgrade::fail(int64_t code) {
  report(true,
         [code](BandFwUpgradeDelegate& d, ScriptedUpgrade& u) { d.BandFwUpgradeLogicFwUpgradeFailWithError(u, code); });
}

void ScriptedUpgrade::report(bool ends, std::function<void(BandFwUpgradeDelegate&, ScriptedUpgrade&)> call) {
  BLEQueueManager::getQueueWithName("test.fwupgrade")->async([this, ends, call = std::move(call)] {
    // An operation clears its busy flag before it reports its outcome.
    if (ends) working_.store(false);
    // A report to a delegate that is gone is dropped, though the busy flag has been cleared by
    // then.
    if (auto delegate = delegate_.lock()) call(*delegate, *this);
  });
}

void BandLogicWorld::SetUp() {
  BandControlWorld::SetUp();
  bindBandInStore(true);
  stateList_.clear();
  progressList_.clear();
  {
    std::lock_guard lock(mutex_);
    handled_.clear();
  }
  BandLogic::setRawDataHandler([this](const std::vector<BandRawData>& blocks) {
    std::lock_guard lock(mutex_);
    handled_.push_back(blocks);
    // Read afresh on each call, so a test can change the answer between two deliveries.
    return storeAnswer_.load();
  });
  BandLogic::setUnbindLogicMaker([this](std::weak_ptr<BandUnbindDelegate> delegate) {
    unbind_ = std::make_shared<ScriptedUnbind>(std::move(delegate));
    // Copied when the operation is made: setting unbindFails_ later affects only the next one
    // made.
    unbind_->fails_ = unbindFails_;
    return unbind_;
  });
  BandLogic::setFwUpgradeLogicMaker([this](std::weak_ptr<BandFwUpgradeDelegate> delegate) {
    upgrade_ = std::make_shared<ScriptedUpgrade>(std::move(delegate));
    return upgrade_;
  });
  logic_ = BandLogic::shareInstance();
  states_ = logic_->bandStateSignal().subscribeNext([this](const int64_t& s) {
    // Listed before the hook runs, so onState_ finds the new state at the back of the list.
    stateList_.push_back(s);
    if (onState_) onState_(s);
  });
  progress_ = logic_->syncSignal().subscribeNext([this](const double& p) { progressList_.push_back(p); });
}

void BandLogicWorld::TearDown() {
  // The subscriptions end first, so nothing published during the teardown reaches the lists or the
  // hook. The scripted operations go last, because blocks still queued would use them through bare
  // pointers.
  states_.unsubscribe();
  progress_.unsubscribe();
  onState_ = nullptr;
  logic_.reset();
  BandControlWorld::TearDown();
  unbind_.reset();
  upgrade_.reset();
  storeAnswer_.store(true);
}

bool BandLogicWorld::runUntilState(int64_t state, double seconds) {
  // Only the latest state counts: after 1, 2 a wait for 1 goes on. An empty list never matches, so
  // after connectFirst a wait needs a newly published state.
  return runUntil([&] { return !stateList_.empty() && stateList_.back() == state; }, seconds);
}

void BandLogicWorld::connectFirst() {
  logic_->startConnect();
  // A failed ASSERT leaves only this helper, not the calling test, and the states then stay in the
  // list.
  ASSERT_TRUE(runUntilState(kBandStateConnected));
  ASSERT_TRUE(logic_->isConnectedBand());
  stateList_.clear();
}

void BandLogicWorld::setLastSyncDate(std::optional<base::Date> date) {
  auto info = KVBandInfo::defaultBandInfo();
  // Without a date the info is saved as it stands; a date it already holds is not cleared.
  if (date) info->updateLastSyncDate(*date);
  ASSERT_TRUE(info->saveToFile());
}

std::optional<base::Date> BandLogicWorld::storedLastSyncDate() const {
  return KVBandInfo::defaultBandInfo()->lastSyncDate();
}

std::vector<std::vector<BandRawData>> BandLogicWorld::handled() {
  std::lock_guard lock(mutex_);
  return handled_;
}

size_t BandLogicWorld::minutesOf(const std::vector<BandRawData>& blocks) {
  size_t n = 0;
  for (const auto& b : blocks) n += static_cast<size_t>(b.currentLen());
  return n;
}

size_t BandLogicWorld::handledMinutes() {
  size_t n = 0;
  // Sums over the copy handled() returns, so mutex_ is not held meanwhile. Deliveries with lengths
  // {10, 5} and {3} give 18.
  for (const auto& blocks : handled()) n += minutesOf(blocks);
  return n;
}

std::shared_ptr<BLEORBand> BandLogicWorld::registeredBandRoom() {
  // Null when no room is registered under this type or when it is not a BLEORBand.
  return std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand"));
}

base::Date BandLogicWorld::now() { return platform::Clock::current().now(); }

FirmwareEvents::FirmwareEvents(const BandLogic& logic) {
  subscription_ = logic.fwUpgradeSignal().subscribeNextErrorCompleted(
      [this](const double& percent) { add(base::stringWithFormat("%.0f", percent)); },
      [this](const base::Error&) { add("error"); }, [this] { add("completed"); });
}

std::vector<std::string> FirmwareEvents::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool FirmwareEvents::allOnMainThread() const {
  std::lock_guard lock(mutex_);
  return allOnMain_;
}

void FirmwareEvents::add(std::string event) {
  std::lock_guard lock(mutex_);
  // Once false it stays false, so a single delivery off the main thread shows at the end.
  if (!platform::isMainThread()) allOnMain_ = false;
  events_.push_back(std::move(event));
}

}  // namespace tarlin::test
