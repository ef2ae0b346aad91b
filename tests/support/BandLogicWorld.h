#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/BandControlWorld.h"
#include "band/sync/BandLogic.h"
#include "base/Date.h"
#include "base/Subscription.h"
#include "ble/profile/BandRawData.h"

namespace tarlin::test {

// Stands in for the unbind operation, which is registered from elsewhere:
// answers each start on a queue of its own, as a band operation does.
class ScriptedUnbind : public BandUnbindOperation {
 public:
  explicit ScriptedUnbind(std::weak_ptr<BandUnbindDelegate> delegate) : delegate_(std::move(delegate)) {}
  bool isWorkingOn() const override { return false; }
  void startUnbindWithConnect(bool connected) override;
  std::vector<bool> starts() const;

  bool fails_ = false;

 private:
  std::weak_ptr<BandUnbindDelegate> delegate_;
  mutable std::mutex mutex_;  // guards starts_
  std::vector<bool> starts_;
};

// Stands in for the firmware upgrade operation: a start only marks it
// working; the test then plays its reports, which reach the controller on a
// queue of their own, as the operation's would.
class ScriptedUpgrade : public BandFwUpgradeOperation {
 public:
  explicit ScriptedUpgrade(std::weak_ptr<BandFwUpgradeDelegate> delegate) : delegate_(std::move(delegate)) {}
  bool isWorkingOn() const override { return working_.load(); }
  void startFwUprade() override;
  int starts() const { return starts_.load(); }

  void progress(double percent);
  void willRestart();
  void succeed();
  void fail(int64_t code);

 private:
  void report(bool ends, std::function<void(BandFwUpgradeDelegate&, ScriptedUpgrade&)> call);

  std::weak_ptr<BandFwUpgradeDelegate> delegate_;
  std::atomic<bool> working_{false};
  std::atomic<int> starts_{0};
};

// The band control world with the controller made afresh: the band is bound
// and holds the user, the scripted unbind and upgrade are registered, and the
// pipeline is replaced by a recorder (answering `storeAnswer_`). The states
// and the synchronisation progress published are listed.
class BandLogicWorld : public BandControlWorld {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Pumps until the last state published is `state`.
  bool runUntilState(int64_t state, double seconds = 600);
  // Connects with startConnect and forgets its states.
  void connectFirst();
  void setLastSyncDate(std::optional<base::Date> date);
  std::optional<base::Date> storedLastSyncDate() const;
  // The band room registered now (a connect may have made a new one).
  static std::shared_ptr<BLEORBand> registeredBandRoom();

  std::vector<std::vector<BandRawData>> handled();
  static size_t minutesOf(const std::vector<BandRawData>& blocks);
  size_t handledMinutes();
  static base::Date now();

  std::shared_ptr<BandLogic> logic_;
  std::vector<int64_t> stateList_;  // main thread only
  std::vector<double> progressList_;
  // Runs on the main thread after each state is listed.
  std::function<void(int64_t)> onState_;
  base::Subscription states_;
  base::Subscription progress_;
  std::shared_ptr<ScriptedUnbind> unbind_;
  std::shared_ptr<ScriptedUpgrade> upgrade_;
  bool unbindFails_ = false;
  std::atomic<bool> storeAnswer_{true};
  std::mutex mutex_;  // guards handled_
  std::vector<std::vector<BandRawData>> handled_;
};

// What the controller's firmware signal delivered: each progress value as
// its number, then "completed" or "error".
class FirmwareEvents {
 public:
  explicit FirmwareEvents(const BandLogic& logic);
  std::vector<std::string> events() const;
  bool allOnMainThread() const;

 private:
  void add(std::string event);

  mutable std::mutex mutex_;  // guards the two fields below
  std::vector<std::string> events_;
  bool allOnMain_ = true;
  base::Subscription subscription_;
};

}  // namespace tarlin::test
