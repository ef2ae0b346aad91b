#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "band/control/BandLogicBase.h"
#include "base/Bytes.h"
#include "base/Subscription.h"
#include "ble/profile/BandBatteryInfo.h"

class AlarmClockItem;
class BandSetupLogic;

// Receives battery records and step counts, read or notified, on the thread
// of the operation or of the notification.
class BandSetupDelegate {
 public:
  virtual ~BandSetupDelegate() = default;
  // -1 when the read failed.
  virtual void BandSetupLogicReadOrNotifyRealtimeSteps(BandSetupLogic& logic, int64_t steps);
  // None when the read failed or the record was not valid.
  virtual void BandSetupLogicReadOrNotifyBatteryInfo(BandSetupLogic& logic,
                                                     const std::optional<BandBatteryInfo>& battery);
};

// The settings writer and state reader for the connected band. Every
// operation but vibrateConnectedBand waits on its Bluetooth tasks and must
// run on a worker queue ("queue.band"). Each write answers NO on failure and
// changes nothing else.
class BandSetupLogic : public BandLogicBase {
 public:
  static constexpr int64_t kMaxPhoneCallDelay = 30;
  static constexpr int64_t kWearHand = 0;
  static constexpr int64_t kWearNeck = 1;

  // The tasks of one notifying read.
  struct NotifyingRead {
    const char* read;
    const char* enable;
    const char* watch;
  };

  static std::shared_ptr<BandSetupLogic> initWithDelegate(std::weak_ptr<BandSetupDelegate> delegate);
  ~BandSetupLogic() override;

  // Reads and reports; with `notify` also keeps the band's notifications of
  // that kind coming (replacing the previous subscription of the kind).
  void readBatteryWithNeedNotify(bool notify);
  void readRealtimeStepsWithNeedNotify(bool notify);

  // The incoming-call setting as lower-case hex text, "0000" when the read fails.
  std::string readPhoneCallNotifyValue();
  // Waits up to 10 s for the band to confirm the incoming-call setting.
  bool waitPhoneCallSubscribeNotify();
  bool writeActivityGoal(int64_t steps);
  // 0 wrist, 1 neck.
  bool writeWearPosition(int64_t position);
  bool enableBroadcastDuringConnected(bool enable);
  bool writeAlarmInfo(const AlarmClockItem& alarm);
  // The delay is kept within 0..30 s (0 switches the vibration off).
  bool writePhoneCallNotifyWithTime(int64_t seconds);
  // The band's step counter starts from `steps`.
  bool writeRealStepBase(int64_t steps);
  // Vibrates the band `count` times.
  bool vibrateBandWithCount(int64_t count);
  // Asks a connected band to signal itself, without waiting; only logs the end.
  void vibrateConnectedBand();
  // Writes the settings the band store marks as pending. Always YES.
  bool updateBandInfoIfNeed();

  // The real-time step value: 32 bits from 4 bytes or more, 16 bits from 2
  // or 3, else 0; little-endian.
  static int64_t parseStepsWithBandData(const base::Bytes& data);
  // 1 for "NECKLACE", 0 for anything else.
  static int64_t wearPositionNumber(const std::string& position);
  static int64_t clampPhoneCallDelay(int64_t seconds);
  // The stored incoming-call text as the delay written: "-1" is 0, others
  // their integer value kept within 0..30.
  static int64_t phoneCallDelayForSetting(const std::string& text);

 private:
  BandSetupLogic() = default;

  void reportSteps(int64_t steps);
  void reportBattery(const std::optional<BandBatteryInfo>& battery);
  bool write(const std::string& action, int64_t value);
  // Runs the read, with `notify` after enabling the notification and a
  // watcher whose values go to `notified` (kept in `dispose`). The value
  // read, or nothing when the read failed.
  std::optional<base::Bytes> readWithNeedNotify(const NotifyingRead& actions, bool notify,
                                                std::function<void(BandSetupLogic&, const base::Bytes&)> notified,
                                                base::Subscription& dispose);

  std::weak_ptr<BandSetupDelegate> delegate_;

  std::mutex mutex_;  // guards the two subscriptions
  base::Subscription batteryDispose_;
  base::Subscription realtimeStepsDispose_;
};
