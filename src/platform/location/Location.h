#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Error.h"

// The phone's location services: a location manager that delivers fixes and
// errors, the application's authorisation, and a reverse geocoder.
//
// Contract of every type here: created and called on the main thread; every
// delegate call and completion arrives later on the main queue, never on the
// caller's stack. A delegate is held weakly: once it is gone, nothing is
// delivered to it.
namespace platform::location {

struct Coordinate2D {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const Coordinate2D&) const = default;
};

// One fix. Accuracies in metres (a negative horizontal accuracy marks a fix
// without a position), course in degrees and speed in m/s (negative: unknown).
struct Location {
  Coordinate2D coordinate;
  double altitude = 0;
  double horizontalAccuracy = 0;
  double verticalAccuracy = 0;
  double course = -1;
  double speed = -1;
  base::Date timestamp;
  bool operator==(const Location&) const = default;
};

// Numbered as the platform numbers them.
enum class AuthorizationStatus : int {
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  AuthorizedAlways = 3,
  AuthorizedWhenInUse = 4,
};
enum class ActivityType : int { Other = 1, AutomotiveNavigation = 2, Fitness = 3, OtherNavigation = 4 };

inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kDistanceFilterNone = -1;

inline constexpr const char* kErrorDomain = "platform.location";
enum ErrorCode : long {
  kErrorLocationUnknown = 0,  // no fix for now; updates may go on
  kErrorDenied = 1,           // the user refused location services
  kErrorNetwork = 2,
  kErrorGeocodeFoundNoResult = 8,
  kErrorGeocodeCanceled = 10,
};

// Keys of the application's information dictionary that location reads.
inline constexpr const char* kAlwaysUsageKey = "NSLocationAlwaysUsageDescription";
inline constexpr const char* kWhenInUseUsageKey = "NSLocationWhenInUseUsageDescription";
inline constexpr const char* kBackgroundModeLocation = "location";

class LocationManager;

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate();
  // A batch of fixes, oldest first.
  virtual void locationManagerDidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations);
  virtual void locationManagerDidFailWithError(LocationManager& manager, const base::Error& error);
  virtual void locationManagerDidChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status);
};

// Fixes flow between startUpdatingLocation and stopUpdatingLocation while the
// application is authorised; starting without authorisation reports
// kErrorDenied. An authorisation request without the matching usage key in the
// information dictionary is ignored (no prompt, no callback).
class LocationManager {
 public:
  virtual ~LocationManager();

  virtual void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) = 0;
  virtual void setActivityType(ActivityType type) = 0;
  virtual void setDesiredAccuracy(double metres) = 0;
  virtual void setDistanceFilter(double metres) = 0;
  virtual void setHeadingFilter(double degrees) = 0;
  virtual void setPausesLocationUpdatesAutomatically(bool pauses) = 0;
  virtual void setAllowsBackgroundLocationUpdates(bool allows) = 0;
  virtual void requestAlwaysAuthorization() = 0;
  virtual void requestWhenInUseAuthorization() = 0;
  virtual void startUpdatingLocation() = 0;
  virtual void stopUpdatingLocation() = 0;
  // The last fix delivered, if any.
  virtual std::optional<Location> location() const = 0;
};

// A place as the geocoder names it. A part the geocoder did not name is
// absent; a part it named may still be an empty text.
struct Placemark {
  std::optional<std::string> country;
  std::optional<std::string> locality;
  std::optional<std::string> subLocality;
  std::optional<std::string> thoroughfare;
  std::optional<std::string> subThoroughfare;
  std::optional<std::string> administrativeArea;  // province or state
  std::optional<std::string> subAdministrativeArea;
  std::optional<std::string> name;
  bool operator==(const Placemark&) const = default;
};

using GeocodeCompletion =
    std::function<void(const std::vector<Placemark>& placemarks, const std::optional<base::Error>& error)>;

// One request at a time: a request while another is in flight fails at once
// (later, on the main queue) with kErrorNetwork. Every request is answered
// exactly once, within kGeocodeTimeLimit seconds.
class Geocoder {
 public:
  static constexpr double kGeocodeTimeLimit = 30;

  virtual ~Geocoder();
  virtual void reverseGeocodeLocation(const Location& location, GeocodeCompletion completion) = 0;
  virtual bool isGeocoding() const = 0;
};

// What the application and its phone allow: the class-level facts of the
// platform's location manager, the information dictionary's keys, and the
// factories of managers and geocoders.
class LocationServices {
 public:
  virtual ~LocationServices();

  virtual bool locationServicesEnabled() const = 0;
  virtual AuthorizationStatus authorizationStatus() const = 0;
  // The system's major version (17 for "17.2").
  virtual int systemMajorVersion() const = 0;
  virtual bool applicationDeclaresKey(const std::string& infoKey) const = 0;
  // The information dictionary's "UIBackgroundModes".
  virtual std::vector<std::string> applicationBackgroundModes() const = 0;
  virtual std::shared_ptr<LocationManager> makeLocationManager() = 0;
  virtual std::shared_ptr<Geocoder> makeGeocoder() = 0;

  // The phone's services: the installed ones, else a SimulatedLocationServices
  // for the process. Tests install their own (null goes back to a fresh one).
  static std::shared_ptr<LocationServices> device();
  static void install(std::shared_ptr<LocationServices> services);
};

// Forwards every call, so a test overrides just the one it breaks.
class ForwardingLocationManager : public LocationManager {
 public:
  explicit ForwardingLocationManager(std::shared_ptr<LocationManager> target) : target_(std::move(target)) {}

  void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) override {
    target_->setDelegate(std::move(delegate));
  }
  void setActivityType(ActivityType type) override { target_->setActivityType(type); }
  void setDesiredAccuracy(double metres) override { target_->setDesiredAccuracy(metres); }
  void setDistanceFilter(double metres) override { target_->setDistanceFilter(metres); }
  void setHeadingFilter(double degrees) override { target_->setHeadingFilter(degrees); }
  void setPausesLocationUpdatesAutomatically(bool pauses) override {
    target_->setPausesLocationUpdatesAutomatically(pauses);
  }
  void setAllowsBackgroundLocationUpdates(bool allows) override { target_->setAllowsBackgroundLocationUpdates(allows); }
  void requestAlwaysAuthorization() override { target_->requestAlwaysAuthorization(); }
  void requestWhenInUseAuthorization() override { target_->requestWhenInUseAuthorization(); }
  void startUpdatingLocation() override { target_->startUpdatingLocation(); }
  void stopUpdatingLocation() override { target_->stopUpdatingLocation(); }
  std::optional<Location> location() const override { return target_->location(); }

 protected:
  std::shared_ptr<LocationManager> target_;
};

class ForwardingGeocoder : public Geocoder {
 public:
  explicit ForwardingGeocoder(std::shared_ptr<Geocoder> target) : target_(std::move(target)) {}
  void reverseGeocodeLocation(const Location& location, GeocodeCompletion completion) override {
    target_->reverseGeocodeLocation(location, std::move(completion));
  }
  bool isGeocoding() const override { return target_->isGeocoding(); }

 protected:
  std::shared_ptr<Geocoder> target_;
};

class ForwardingLocationServices : public LocationServices {
 public:
  explicit ForwardingLocationServices(std::shared_ptr<LocationServices> target) : target_(std::move(target)) {}

  bool locationServicesEnabled() const override { return target_->locationServicesEnabled(); }
  AuthorizationStatus authorizationStatus() const override { return target_->authorizationStatus(); }
  int systemMajorVersion() const override { return target_->systemMajorVersion(); }
  bool applicationDeclaresKey(const std::string& infoKey) const override {
    return target_->applicationDeclaresKey(infoKey);
  }
  std::vector<std::string> applicationBackgroundModes() const override { return target_->applicationBackgroundModes(); }
  std::shared_ptr<LocationManager> makeLocationManager() override { return target_->makeLocationManager(); }
  std::shared_ptr<Geocoder> makeGeocoder() override { return target_->makeGeocoder(); }

 protected:
  std::shared_ptr<LocationServices> target_;
};

}  // namespace platform::location
