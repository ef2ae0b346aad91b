/*
 * Feeds a run with fixes from the platform's location manager and fills silences with lost-signal
 * fixes. Platform callbacks enter through PlatformDelegate, pass to the private handlers and go on
 * to the run's delegate, which is held weakly and locked for each call. Starting the updates
 * starts a countdown, a batch of fixes restarts it, and a stop or an error ends it. The countdown
 * is a delayed block on the main queue that carries a generation number and lapses once that
 * number is no longer current. Authorization handles wait in a list until the platform reports an
 * answer.
 */
#include "sport/KVSportLocationManager.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Dispatch.h"

using platform::location::AuthorizationStatus;
using platform::location::Location;
using platform::location::LocationServices;

KVSportLocationManagerDelegate::~KVSportLocationManagerDelegate() = default;
void KVSportLocationManagerDelegate::kvLocationManagerDidFailWithError(KVSportLocationManager&, const base::Error&) {}
void KVSportLocationManagerDelegate::kvLocationManagerDidUpdateLocation(KVSportLocationManager&, const Location&) {}
void KVSportLocationManagerDelegate::kvLocationManagerDidChangeSignal(KVSportLocationManager&, KVSportGPSSignal) {}

// The platform manager holds its delegate weakly; this one lives exactly as
// long as the source, so late callbacks and timer firings find nothing.
class KVSportLocationManager::PlatformDelegate : public platform::location::LocationManagerDelegate {
 public:
  explicit PlatformDelegate(KVSportLocationManager& owner) : owner_(owner) {}

  void locationManagerDidUpdateLocations(platform::location::LocationManager&,
                                         const std::vector<Location>& locations) override {
    owner_.didUpdateLocations(locations);
  }
  void locationManagerDidFailWithError(platform::location::LocationManager&, const base::Error& error) override {
    owner_.didFailWithError(error);
  }
  void locationManagerDidChangeAuthorizationStatus(platform::location::LocationManager&,
                                                   AuthorizationStatus status) override {
    owner_.didChangeAuthorizationStatus(status);
  }

  // A plain reference will do because the source keeps the one lasting strong pointer to this
  // object. Hand out weak pointers only, or a late callback could reach a destroyed source.
  KVSportLocationManager& owner_;
};

// services_ must stay declared before locationManager_, which is made from it. The defaults go
// through the class's own setters so that the getters and the platform manager agree.
KVSportLocationManager::KVSportLocationManager(std::shared_ptr<LocationServices> services)
    : services_(services ? std::move(services) : LocationServices::device()),
      platformDelegate_(std::make_shared<PlatformDelegate>(*this)),
      locationManager_(services_->makeLocationManager()) {
  locationManager_->setDelegate(platformDelegate_);
  locationManager_->setActivityType(platform::location::ActivityType::Fitness);
  setDesiredAccuracy(platform::location::kLocationAccuracyBest);
  setHeadingFilter(1);
  setAllowsBackgroundLocationUpdates(true);
  setPausesLocationUpdatesAutomatically(false);
  setMinDistanceFilter(5);
}

KVSportLocationManager::~KVSportLocationManager() {
  stopGpsCountdownTimer();
  if (isRunning_) locationManager_->stopUpdatingLocation();
}

// Static, so it asks the phone's services and not those given to an instance.
bool KVSportLocationManager::locationServicesEnabled() { return LocationServices::device()->locationServicesEnabled(); }

AuthorizationStatus KVSportLocationManager::authorizationStatus() {
  return LocationServices::device()->authorizationStatus();
}

void KVSportLocationManager::requireAuthorization(AuthorizationHandle handle) {
  const AuthorizationStatus status = services_->authorizationStatus();
  if (status != AuthorizationStatus::NotDetermined) {
    if (handle) handle(status);
    return;
  }
  // Each branch stores the handle before asking, so an answer that comes during the call still
  // finds it. With both usage keys declared, the always request is the one made.
  if (services_->systemMajorVersion() < 8) {
    authorizationStatusHandles_.push_back(std::move(handle));
    startUpdatingLocation();  // raises the system prompt
  } else if (services_->applicationDeclaresKey(platform::location::kAlwaysUsageKey)) {
    authorizationStatusHandles_.push_back(std::move(handle));
    locationManager_->requestAlwaysAuthorization();
  } else if (services_->applicationDeclaresKey(platform::location::kWhenInUseUsageKey)) {
    authorizationStatusHandles_.push_back(std::move(handle));
    locationManager_->requestWhenInUseAuthorization();
  } else if (handle) {
    // No request can be made, so no answer would ever come.
    handle(status);
  }
}

void KVSportLocationManager::didChangeAuthorizationStatus(AuthorizationStatus status) {
  if (status == AuthorizationStatus::NotDetermined || authorizationStatusHandles_.empty()) return;
  std::vector<AuthorizationHandle> handles;
  // Emptied before the calls: a handle that asks again then adds to a fresh list, not to the one
  // being walked, and none runs twice.
  handles.swap(authorizationStatusHandles_);
  for (const AuthorizationHandle& handle : handles) {
    if (handle) handle(status);
  }
}

void KVSportLocationManager::startUpdatingLocation() {
  if (isRunning_) return;
  isRunning_ = true;
  locationManager_->startUpdatingLocation();
  startGpsCountdownTimer();
}

// gpsSignalState_ is kept, so after a restart a signal change is reported only if the first fix
// differs from the last known level.
void KVSportLocationManager::stopUpdatingLocation() {
  isRunning_ = false;
  locationManager_->stopUpdatingLocation();
  stopGpsCountdownTimer();
}

void KVSportLocationManager::setDesiredAccuracy(double metres) {
  desiredAccuracy_ = metres;
  locationManager_->setDesiredAccuracy(metres);
}

void KVSportLocationManager::setHeadingFilter(double degrees) {
  headingFilter_ = degrees;
  locationManager_->setHeadingFilter(degrees);
}

void KVSportLocationManager::setMinDistanceFilter(double metres) {
  minDistanceFilter_ = metres;
  locationManager_->setDistanceFilter(metres);
}

void KVSportLocationManager::setPausesLocationUpdatesAutomatically(bool pauses) {
  pausesLocationUpdatesAutomatically_ = pauses;
  locationManager_->setPausesLocationUpdatesAutomatically(pauses);
}

void KVSportLocationManager::setAllowsBackgroundLocationUpdates(bool allows) {
  // Both early returns leave field and platform manager alone, so the getter tells what was really
  // applied: without the location mode it stays false although the constructor passes true.
  if (services_->systemMajorVersion() < 9) return;
  const std::vector<std::string> modes = services_->applicationBackgroundModes();
  if (std::find(modes.begin(), modes.end(), platform::location::kBackgroundModeLocation) == modes.end()) return;
  allowsBackgroundLocationUpdates_ = allows;
  locationManager_->setAllowsBackgroundLocationUpdates(allows);
}

std::optional<Location> KVSportLocationManager::location() const { return locationManager_->location(); }

Location KVSportLocationManager::lostSignalLocation() {
  Location fix;
  // 181 lies outside the range of latitude (90) and longitude (180), so no real position can equal
  // this one.
  fix.coordinate = {kLostSignalCoordinate, kLostSignalCoordinate};
  fix.altitude = -1;
  fix.horizontalAccuracy = 0;
  fix.verticalAccuracy = 0;
  fix.timestamp = platform::Clock::current().now();
  return fix;
}

KVSportGPSSignal KVSportLocationManager::signalForAccuracy(double horizontalAccuracy) {
  return horizontalAccuracy > 0 && horizontalAccuracy < kStrongAccuracyLimit ? KVSportGPSSignalStrong
                                                                             : KVSportGPSSignalWeak;
}

// Only the last fix of a batch goes on. The level is stored and reported before the fix, so the
// delegate already knows it when the fix arrives. Accuracies of 20, 50 and 60 m in three batches
// report strong, then weak, then no change.
void KVSportLocationManager::didUpdateLocations(const std::vector<Location>& locations) {
  if (locations.empty()) return;
  startGpsCountdownTimer();
  const Location& location = locations.back();
  const KVSportGPSSignal signal = signalForAccuracy(location.horizontalAccuracy);
  if (signal != gpsSignalState_) {
    gpsSignalState_ = signal;
    if (auto delegate = delegate_.lock()) delegate->kvLocationManagerDidChangeSignal(*this, signal);
  }
  if (auto delegate = delegate_.lock()) delegate->kvLocationManagerDidUpdateLocation(*this, location);
}

void KVSportLocationManager::didFailWithError(const base::Error& error) {
  if (auto delegate = delegate_.lock()) delegate->kvLocationManagerDidFailWithError(*this, error);
  stopUpdatingLocation();
}

void KVSportLocationManager::startGpsCountdownTimer() {
  stopGpsCountdownTimer();
  // A period of zero would fire for ever at one instant.
  if (!shouldCompensateWhenLoseLocation_ || minTimeIntervalByLoseLocation_ <= 0) return;
  // Numbers are not reused, so a block from an earlier countdown cannot match. With a 5 s period,
  // a start at 0 s and a fix at 3 s, the block due at 5 s finds a newer number and lapses; the
  // lost-signal fix comes at 8 s.
  timerGeneration_ = ++nextTimerGeneration_;
  scheduleCountdown(*timerGeneration_);
}

void KVSportLocationManager::stopGpsCountdownTimer() { timerGeneration_.reset(); }

void KVSportLocationManager::scheduleCountdown(uint64_t generation) {
  std::weak_ptr<PlatformDelegate> weak = platformDelegate_;
  platform::mainQueue().after(static_cast<double>(minTimeIntervalByLoseLocation_), [weak, generation] {
    auto alive = weak.lock();
    if (!alive) return;
    KVSportLocationManager& self = alive->owner_;
    if (self.timerGeneration_ != generation) return;
    // Set up again before the delegate is told, because the delegate may stop the updates or
    // release this source; nothing below touches the source after that call. The fix bypasses
    // didUpdateLocations, so it changes no signal level and restarts no countdown.
    self.scheduleCountdown(generation);
    if (auto delegate = self.delegate_.lock()) {
      delegate->kvLocationManagerDidUpdateLocation(self, lostSignalLocation());
    }
  });
}
