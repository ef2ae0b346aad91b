#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "band/control/BandLogicBase.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/profile/BandDeviceInfo.h"

class BandConnectLogic;

// What the band controller hears of a reconnection. Each call comes on the
// queue where the attempt ended (51 on the caller's thread).
class BandConnectDelegate {
 public:
  virtual ~BandConnectDelegate() = default;
  virtual void BandConnectLogicConnectedDevice(BandConnectLogic& logic);
  virtual void BandConnectLogicConnectFailWithError(BandConnectLogic& logic, int64_t code);
};

// Reconnects the band recorded in the band store: finds its peripheral (by
// the stored identifier, among the peripherals connected to the phone, or by
// scanning for its address), connects, discovers, reads the device
// information and the address, checks that the band holds the signed-in
// user, tunes the connection interval, writes the user record, waits for the
// band to accept it (or for a tap), sets and reads back the band clock and
// records the firmware. Exactly one report per attempt.
class BandConnectLogic : public BandLogicBase, public BLECenterScanRecognitionProtocol {
 public:
  static constexpr int64_t kErrorBluetoothOff = 51;
  static constexpr int64_t kErrorNotFound = 52;
  static constexpr int64_t kErrorStepFailed = 53;
  static constexpr int64_t kErrorNotAuthenticated = 54;
  static constexpr int64_t kErrorNoUserRecord = 55;

  static std::shared_ptr<BandConnectLogic> initWithDelegate(std::weak_ptr<BandConnectDelegate> delegate);

  // Starts one attempt; ignored while one runs.
  void startConnect();

  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                        const platform::ble::AdvertisementData& advertisement) override;

  // The bound address (12 upper-case hex digits) of the band store.
  static std::string curBindedBandMacAddr();
  static const std::vector<std::string>& avaiableBandNameList();

  // The peripheral being connected (kept after the attempt) and the device
  // information read during the attempt.
  std::shared_ptr<BLEPeripheralModal> bindedPeripheral() const;
  std::optional<BandDeviceInfo> deviceInfo() const;

  // The choice among scanned records: the first listed band whose address is
  // the bound one; `hasOtherBand` tells whether another band of the family was seen.
  static std::shared_ptr<BLEPeripheralModal> getMaxRSSIPeripheralsHasZenTrix(
      const std::vector<std::shared_ptr<BLEPeripheralModal>>& peripherals, const std::string& boundAddress,
      bool* hasOtherBand);

 private:
  using ConfirmBlock = std::function<void(bool found, std::shared_ptr<BLEPeripheralModal> peripheral)>;

  BandConnectLogic() = default;
  std::shared_ptr<BandConnectLogic> self();

  // On "queue.center".
  bool connectToPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // The known peripheral with that identifier; none for an empty or unknown one.
  std::shared_ptr<BLEPeripheralModal> retrievePeripheralWithIdentifier(const std::string& identifier);
  void searchPeripheral();
  std::shared_ptr<BLEPeripheralModal> doScanPolicyWithMacAddr(const std::string& address);
  void findRightOnePeripheralTypeWithBlock(ConfirmBlock block);
  void confirmNextConnectedPeripheral();
  void confirmedConnectedPeripheral(std::shared_ptr<BLEPeripheralModal> peripheral);
  void connectFound(const std::shared_ptr<BLEPeripheralModal>& peripheral);

  // On "queue.band".
  bool discoverServicesWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // Reads the device-information record into `deviceInfo`, which a failed
  // read clears.
  bool readDeviceInfoWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  void baseConnectBindedPeripheral();
  void continueToConnectWithPeripheral();
  bool waitUserInfoAuth();
  bool waitUserInfoAuthKnock();

  void sendSuccess();
  void sendError(int64_t code);

  std::weak_ptr<BandConnectDelegate> delegate_;

  mutable std::mutex mutex_;  // guards the fields below
  std::vector<std::shared_ptr<BLEPeripheralModal>> curConnectedPerihperals_;
  size_t curFindConnectedPeripheralIndex_ = 0;
  ConfirmBlock connectedPeripheralConfirmBlock_;
  std::shared_ptr<BLEPeripheralModal> bindedPeripheral_;
  std::optional<BandDeviceInfo> deviceInfo_;
};
