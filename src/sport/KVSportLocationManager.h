#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Error.h"
#include "platform/location/Location.h"

// GPS signal as the run sees it.
enum KVSportGPSSignal : uint64_t {
  KVSportGPSSignalNone = 0,  // nothing reported yet
  KVSportGPSSignalWeak = 1,
  KVSportGPSSignalStrong = 2,
};

class KVSportLocationManager;

// Told on the main thread. Every operation is optional (does nothing here).
class KVSportLocationManagerDelegate {
 public:
  virtual ~KVSportLocationManagerDelegate();
  virtual void kvLocationManagerDidFailWithError(KVSportLocationManager& manager, const base::Error& error);
  virtual void kvLocationManagerDidUpdateLocation(KVSportLocationManager& manager,
                                                  const platform::location::Location& location);
  virtual void kvLocationManagerDidChangeSignal(KVSportLocationManager& manager, KVSportGPSSignal signal);
};

// The location source of a run: the platform's location manager set up for
// fitness, one fix per platform batch to the delegate, the signal level, and
// (when compensating) a lost-signal fix at 181, 181 whenever
// minTimeIntervalByLoseLocation seconds pass without a fix. Any platform error
// is passed on and stops the updates. Main thread only; its timer and the
// platform's callbacks arrive on the main queue.
class KVSportLocationManager {
 public:
  static constexpr double kStrongAccuracyLimit = 35;  // metres, exclusive
  static constexpr double kLostSignalCoordinate = 181;

  using AuthorizationHandle = std::function<void(platform::location::AuthorizationStatus status)>;

  // On the phone's services unless others are given.
  explicit KVSportLocationManager(std::shared_ptr<platform::location::LocationServices> services = nullptr);
  ~KVSportLocationManager();
  KVSportLocationManager(const KVSportLocationManager&) = delete;
  KVSportLocationManager& operator=(const KVSportLocationManager&) = delete;

  static bool locationServicesEnabled();
  static platform::location::AuthorizationStatus authorizationStatus();

  // Hands the status to `handle` exactly once: at once when it is already
  // determined or when no request can be made (no usage key declared),
  // otherwise when the user has answered the request.
  void requireAuthorization(AuthorizationHandle handle);
  // Nothing while running.
  void startUpdatingLocation();
  void stopUpdatingLocation();

  void setDesiredAccuracy(double metres);
  void setHeadingFilter(double degrees);
  // Also the platform manager's distance filter.
  void setMinDistanceFilter(double metres);
  void setPausesLocationUpdatesAutomatically(bool pauses);
  // Applied only from system version 9 on and when the application's
  // background modes contain "location"; otherwise nothing changes.
  void setAllowsBackgroundLocationUpdates(bool allows);
  void setShouldCompensateWhenLoseLocation(bool compensate) { shouldCompensateWhenLoseLocation_ = compensate; }
  void setMinTimeIntervalByLoseLocation(int64_t seconds) { minTimeIntervalByLoseLocation_ = seconds; }
  void setDelegate(std::weak_ptr<KVSportLocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }

  KVSportGPSSignal gpsSignalState() const { return gpsSignalState_; }
  bool isRunning() const { return isRunning_; }
  double desiredAccuracy() const { return desiredAccuracy_; }
  double headingFilter() const { return headingFilter_; }
  double minDistanceFilter() const { return minDistanceFilter_; }
  bool pausesLocationUpdatesAutomatically() const { return pausesLocationUpdatesAutomatically_; }
  bool allowsBackgroundLocationUpdates() const { return allowsBackgroundLocationUpdates_; }
  bool shouldCompensateWhenLoseLocation() const { return shouldCompensateWhenLoseLocation_; }
  int64_t minTimeIntervalByLoseLocation() const { return minTimeIntervalByLoseLocation_; }
  bool gpsCountdownTimerIsValid() const { return timerGeneration_.has_value(); }
  // The platform manager's last fix.
  std::optional<platform::location::Location> location() const;
  platform::location::LocationManager& locationManager() { return *locationManager_; }

  // The fix handed on when the signal is lost: 181, 181, altitude -1,
  // accuracies 0, stamped now.
  static platform::location::Location lostSignalLocation();
  // Strong below 35 m (and above 0), weak otherwise, NaN included.
  static KVSportGPSSignal signalForAccuracy(double horizontalAccuracy);

 private:
  class PlatformDelegate;
  friend class PlatformDelegate;

  void didUpdateLocations(const std::vector<platform::location::Location>& locations);
  void didFailWithError(const base::Error& error);
  void didChangeAuthorizationStatus(platform::location::AuthorizationStatus status);
  void startGpsCountdownTimer();
  void stopGpsCountdownTimer();
  void scheduleCountdown(uint64_t generation);

  std::shared_ptr<platform::location::LocationServices> services_;
  std::shared_ptr<PlatformDelegate> platformDelegate_;
  std::shared_ptr<platform::location::LocationManager> locationManager_;
  std::weak_ptr<KVSportLocationManagerDelegate> delegate_;
  KVSportGPSSignal gpsSignalState_ = KVSportGPSSignalNone;
  bool isRunning_ = false;
  bool pausesLocationUpdatesAutomatically_ = false;
  bool allowsBackgroundLocationUpdates_ = false;
  bool shouldCompensateWhenLoseLocation_ = false;
  double headingFilter_ = 1;
  double desiredAccuracy_ = platform::location::kLocationAccuracyBest;
  double minDistanceFilter_ = 5;
  int64_t minTimeIntervalByLoseLocation_ = 5;
  std::vector<AuthorizationHandle> authorizationStatusHandles_;
  std::optional<uint64_t> timerGeneration_;  // the valid countdown timer
  uint64_t nextTimerGeneration_ = 0;
};
