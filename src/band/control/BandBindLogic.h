#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "band/control/BandLogicBase.h"
#include "base/Date.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/profile/BandDeviceInfo.h"

class BandBindLogic;

// Why a bind failed, as the search screen hears it (7 is not used).
enum class BandBindErrorType : int64_t {
  bluetoothOff = 1,  // Bluetooth is off at the start
  noBand = 2,        // no band found
  stepFailed = 3,    // connecting, discovering, reading or writing the band failed
  notTapped = 4,     // the user did not tap the band in time
  boundByOther = 5,  // the cloud reports the band bound to another account
  cloud = 6,         // the cloud query or registration failed
  canceled = 8,      // the bind was cancelled
};

// What the band search screen hears of a bind; every call on the main queue.
class BandBindDelegate {
 public:
  virtual ~BandBindDelegate() = default;
  // The bands a scan accepted, after every scan.
  virtual void BandBindLogicSearchedDevices(BandBindLogic& logic,
                                            const std::vector<std::shared_ptr<BLEPeripheralModal>>& devices);
  // The user must tap the band.
  virtual void BandBindLogicNeedKnock(BandBindLogic& logic, const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // The band accepted the user; the cloud registration begins.
  virtual void BandBindLogicWaitingServerForBind(BandBindLogic& logic);
  virtual void BandBindLogicBindedSuccessWith(BandBindLogic& logic,
                                              const std::shared_ptr<BLEPeripheralModal>& peripheral);
  virtual void BandBindLogicBindFailWithError(BandBindLogic& logic, BandBindErrorType error);
};

// Binds a new band to the signed-in user: finds it (a band the phone already
// holds connected, else the strongest advertising one), connects and reads
// it, asks the cloud whether it may be bound, writes the user record, waits
// for the band to accept the user (at once for its own user, else after a
// tap), sets its clock, registers the binding with the cloud and only then
// records the band in the band store and the bound-device registry.
// Exactly one report per start.
class BandBindLogic : public BandLogicBase, public BLECenterScanRecognitionProtocol {
 public:
  static constexpr int64_t kDeviceType = 0;
  static constexpr int64_t kDeviceSource = 6;

  // What a bind hands on beyond the band and the cloud: the band controller
  // taking over the bound band, the usage statistics and the alert showing a
  // failure's debug text. Registered at start-up; each may be missing.
  struct Services {
    std::function<void(const std::shared_ptr<BLEPeripheralModal>&)> initBandOperRoom;
    std::function<void(const std::string& eventId)> logCountEventID;
    std::function<void(const std::string& message)> showDebugAlert;
  };
  static void setServices(Services services);

  static std::shared_ptr<BandBindLogic> initWithDelegate(std::weak_ptr<BandBindDelegate> delegate);
  // Replaces the delegate; an empty one silences every later report. Main
  // thread, where the reports are read.
  void setDelegate(std::weak_ptr<BandBindDelegate> delegate) { delegate_ = std::move(delegate); }

  // Starts a bind and returns at once; ignored while one runs.
  void startBindNearestBand();
  // The bind stops at its next check and reports error 8.
  void cancelBind();

  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                        const platform::ble::AdvertisementData& advertisement) override;

  // The strongest listed band (strengths of 0 or more ignored; the earlier
  // one on equal strength); `hasZenTrix` tells whether any listed band was seen.
  static std::shared_ptr<BLEPeripheralModal> getMaxRSSIPeripheralsHasZenTrix(
      const std::vector<std::shared_ptr<BLEPeripheralModal>>& peripherals, bool* hasZenTrix);

  std::shared_ptr<BLEPeripheralModal> rightPeripheral() const;
  std::string rightPeripheralUserIDCRC() const;
  std::shared_ptr<BLEPeripheralModal> bindedPeripheral() const;
  std::optional<BandDeviceInfo> deviceInfo() const;

 private:
  using ConfirmBlock = std::function<void(bool found, std::shared_ptr<BLEPeripheralModal> peripheral)>;

  BandBindLogic() = default;
  std::weak_ptr<BandBindLogic> weakSelf();
  static Services services();

  // Whether the attempt must stop: a newer start replaced it, or a cancel
  // is pending (then reported as error 8, once).
  bool isUserCanceled(uint64_t attempt);

  // On "queue.center".
  void findRightOnePeripheralTypeWithBlock(uint64_t attempt, ConfirmBlock block);
  void confirmNextConnectedPeripheral(uint64_t attempt);
  void confirmedConnectedPeripheral(std::shared_ptr<BLEPeripheralModal> peripheral);
  std::shared_ptr<BLEPeripheralModal> doScanPolicy(uint64_t attempt);
  std::vector<std::shared_ptr<BLEPeripheralModal>> scanPeripheralsInQueueWithWaitTime(uint64_t attempt,
                                                                                      int64_t seconds);
  void tryToConnectRightPeripheralWithForce(uint64_t attempt, std::shared_ptr<BLEPeripheralModal> peripheral,
                                            bool force);
  // On "queue.band".
  bool discoverServicesWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  void readRightPeripheral(uint64_t attempt, std::shared_ptr<BLEPeripheralModal> peripheral, bool force);
  void callServerCanbeBindRightPeripheralUserIDCRC(uint64_t attempt, std::shared_ptr<BLEPeripheralModal> peripheral,
                                                   const std::string& crc);
  void continueToBindWithPeripheral(uint64_t attempt, std::shared_ptr<BLEPeripheralModal> peripheral);
  void saveCurrentBindInfoWithDate(base::Date bindDate);

  void sendSuccess(uint64_t attempt);
  void sendError(uint64_t attempt, BandBindErrorType error, const std::string& debugText);
  // Shows "[DEBUG ALERT] message: <message>" on the main queue, only while the
  // application's bind-debug switch is on.
  void popupDebugAlertWithMessage(const std::string& message);
  void onMain(std::function<void(BandBindDelegate&, BandBindLogic&)> report);

  std::weak_ptr<BandBindDelegate> delegate_;
  std::atomic<bool> isCanceled_{false};
  std::atomic<uint64_t> attempt_{0};
  std::atomic<bool> cancelReported_{false};

  mutable std::mutex mutex_;  // guards the fields below
  std::vector<std::shared_ptr<BLEPeripheralModal>> curConnectedPerihperals_;
  size_t curFindConnectedPeripheralIndex_ = 0;
  ConfirmBlock connectedPeripheralConfirmBlock_;
  std::shared_ptr<BLEPeripheralModal> rightPeripheral_;
  std::string rightPeripheralUserIDCRC_;
  std::shared_ptr<BLEPeripheralModal> bindedPeripheral_;
  std::optional<BandDeviceInfo> deviceInfo_;
};
