#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Date.h"

class BLEORBand;
class BLEPeripheralModal;
class BLETask;
class BandUserInfo;

namespace platform {
class DispatchQueue;
}

// The base of the band controller and of every band operation object
// (connect, synchronise, bind, set-up, unbind, firmware upgrade): the busy
// flag and the steps they share. Every step that runs a Bluetooth task waits
// for it and must be called on a worker queue ("queue.band" in practice),
// never on the main thread.
class BandLogicBase : public std::enable_shared_from_this<BandLogicBase> {
 public:
  // The two serial queues of band work: searching, scanning and connecting
  // on "queue.center", everything on the connected band on "queue.band".
  static std::shared_ptr<platform::DispatchQueue> centerQueue();
  static std::shared_ptr<platform::DispatchQueue> bandQueue();

  virtual ~BandLogicBase();
  BandLogicBase(const BandLogicBase&) = delete;
  BandLogicBase& operator=(const BandLogicBase&) = delete;

  // Set when an operation starts, cleared just before it reports.
  bool isWorkingOn() const { return isWorkingOn_.load(); }
  void setIsWorkingOn(bool working) { isWorkingOn_.store(working); }

  // The band configuration store records a bound band.
  static bool hasBindBand();
  // A user is signed in.
  static bool hasLogin();
  // YES unless the central reports powered off.
  static bool bluetoothIsOpened();
  // Makes a throw-away central that lets the platform ask the user to switch
  // Bluetooth on.
  static void showBluetoothOpenAlertView();

  // The application's background state. The scheduler registers its reader
  // at start-up; without one the application counts as in the foreground.
  static void setAppIsOnBackgroundReader(std::function<bool()> reader);
  static bool appIsOnBackground();

  // 1 without touching the band while in the background, else the result of
  // setupBandConnectIntervalForFwUpgrade.
  int64_t setupBandConnectInterval();
  // Reads the connection parameters; an interval in use below 26 or above 40
  // is replaced by the fixed record. 1 when acceptable or rewritten, 0 when
  // the read failed, -1 when the rewrite failed.
  int64_t setupBandConnectIntervalForFwUpgrade();
  // Reads the band clock and keeps its two values in the band store.
  void readCurrentTime();
  // Reads the band statistics later on the band queue and keeps the restart count.
  void readBandStatisticsInfo();

  // The signed-in user's identifier as a 32-bit number (its low 32 bits; text
  // that is no number counts as 0).
  static int32_t currentUserIdNumber();
  // The CRC-8 of that number's 4 little-endian bytes as two lower-case hex digits.
  static std::string getCurrentUserIDCRC8();
  // The user record written to the band, from the signed-in profile; both
  // force flags off (the write task's options decide them).
  static std::shared_ptr<BandUserInfo> getCurrentUserInfo();

  // Uploads the band settings through the band data requests. Tests may
  // install their own uploader; none restores the requests.
  static void uploadBandInfoWithForce(bool force);
  static void setBandInfoUploader(std::function<void(bool force)> uploader);

  // The band clock record (12 bytes). Bytes 0 to 6: the clock now as year
  // minus 2000, month minus 1, day, hour, minute, second and a signed offset
  // from GMT in whole hours. Bytes 7 to 11: the clock before the last setting
  // as year minus 2000, month minus 1, day, hour and minute in the same
  // offset; a band that keeps none sends fields that name no moment (0xFF).
  struct BandClock {
    base::Date now;
    std::optional<base::Date> beforeLastSetting;
  };
  static std::optional<BandClock> parseBandClock(const base::Bytes& record);

 protected:
  BandLogicBase();

  // The registered band room, or none.
  static std::shared_ptr<BLEORBand> bandRoom();
  // The band room, created and registered when missing.
  static std::shared_ptr<BLEORBand> ensureBandRoom();
  // A band task for `peripheral` (the band room's peripheral when none).
  static std::shared_ptr<BLETask> bandTask(const std::string& action,
                                           const std::shared_ptr<BLEPeripheralModal>& peripheral = nullptr);
  // Runs a band task and waits for it.
  static bool runBandTask(const std::shared_ptr<BLETask>& task);

 private:
  std::atomic<bool> isWorkingOn_{false};
};
