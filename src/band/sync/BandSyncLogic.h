#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandSyncFraming.h"
#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Subscription.h"
#include "ble/profile/BandRawData.h"

class BLEDataStask;
class BLEWatchDog;
class BandSyncLogic;

// What a synchronisation session reports. The defaults do nothing, so a
// delegate overrides only what it listens to. Calls come on the session's
// queues, never the main thread: 101 on the caller's thread, 102, 104, 105
// and success on "queue.band", 103 on the watchdog's queue, progress on
// "queue.ble.banddata.handle".
class BandSyncDelegate {
 public:
  virtual ~BandSyncDelegate() = default;
  // The complete blocks in arrival order (possibly none) and the date of the
  // band's closing header (none when that header names no moment).
  virtual void BandSyncLogicSyncSuccessWithDataLastSyncDate(BandSyncLogic&, const std::vector<BandRawData>&,
                                                            std::optional<base::Date>) {}
  // One of BandSyncErrorType.
  virtual void BandSyncLogicSyncFailWithError(BandSyncLogic&, int64_t) {}
  // Percent received, 0 to 100.
  virtual void BandSyncLogicWithProgress(BandSyncLogic&, double) {}
};

// Downloads the band's stored minutes over the connected link: enables the
// activity notification, writes the start command with the start date,
// frames the packets into blocks (BandSyncFraming) one by one on
// "queue.ble.banddata.handle", writes the keep-connection command every 60 s
// and ends the transfer when the band stays silent (a 10 s watchdog checking
// every 10 s). Each start reports exactly one success or failure; blocks
// received before a failure are dropped.
class BandSyncLogic : public BandLogicBase {
 public:
  static constexpr uint64_t kWatchDogTimeout = 10;
  static constexpr double kKeepConnectInterval = 60;
  // A start date further than this from now has the connection interval
  // checked first (a long backlog).
  static constexpr double kLongBacklogSeconds = 43200;
  static constexpr const char* kHandleQueueName = "queue.ble.banddata.handle";

  static std::shared_ptr<BandSyncLogic> initWithDelegate(std::weak_ptr<BandSyncDelegate> delegate);
  ~BandSyncLogic() override;

  // Starts a transfer from `date` and returns at once; ignored while one runs.
  void startSyncWithStartDate(std::optional<base::Date> date);

  // The Bluetooth steps of a transfer, each a band task waited for; YES on
  // success. Call them on a worker queue.
  bool enableSyncDataNotify(bool enable);
  bool writeBeginSyncDataCmdAtDate(std::optional<base::Date> date);
  bool writeStopSyncDataCmd();
  bool makeSyncDataWatcherStop();
  bool writeSyncCmdToKeepConnecting();

  bool isKeepConnect() const { return keepConnect_.load(); }

 private:
  explicit BandSyncLogic(std::weak_ptr<BandSyncDelegate> delegate);
  std::shared_ptr<BandSyncLogic> self();

  // On "queue.band".
  void syncBody(std::optional<base::Date> date, uint64_t generation);
  // On the thread that delivers the watcher's values.
  void onPacket(const base::Bytes& packet, uint64_t generation);
  // On "queue.ble.banddata.handle".
  void handleReceivedData(uint64_t generation);
  void endStream();
  void finishSuccess(uint64_t generation);
  void endWithStreamError(int64_t code, uint64_t generation);
  // On the watchdog's queue.
  void onSilence(uint64_t generation);
  void killDog();
  void disposePacketSubscription();

  // Claims the right to report for `generation`: NO when the transfer has
  // already reported or a newer one started.
  bool claimEnd(uint64_t generation);
  void sendError(int64_t code);
  void sendSuccessWithLastDate(std::optional<base::Date> date);
  void sendProgress(double progress);

  void startKeepConnect(uint64_t generation);
  void keepConnectionCycle(uint64_t generation);
  void stopToKeepingConnect() { keepConnect_.store(false); }

  std::weak_ptr<BandSyncDelegate> delegate_;
  std::atomic<bool> keepConnect_{false};
  std::atomic<bool> errorDuringSync_{false};

  mutable std::mutex mutex_;  // guards every field below
  uint64_t generation_ = 0;   // one per transfer
  bool ended_ = true;         // the current transfer has reported
  std::shared_ptr<BLEWatchDog> syncDog_;
  std::shared_ptr<BLEDataStask> dataStack_;
  base::Subscription syncDispose_;
  BandSyncFraming framing_;  // allBandData, readBytes and curBandDataM of the transfer
};
