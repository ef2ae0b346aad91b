#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/Location.h"

// The location services that run here: a route played on the clock, the
// user's answers set by the test (or the demo), and a record of everything the
// application asked for. Main thread only, like the interfaces.
namespace platform::location {

// A stretch of a route. Move walks at a speed and heading; StandStill stays
// put (fixes keep coming, with noise); Tunnel gives no fix; Error reports
// `errorCode` once when the leg begins and gives no fix during it.
struct RouteLeg {
  enum class Kind { Move, StandStill, Tunnel, Error };
  Kind kind = Kind::Move;
  double seconds = 0;
  double metresPerSecond = 0;
  double headingDegrees = 0;  // 0 north, 90 east
  double accuracy = 5;        // horizontal accuracy of the leg's fixes, metres
  long errorCode = kErrorLocationUnknown;
};

// Legs played one after the other from `start`; after the last one the phone
// stands at the end. Each fix moves by up to `noiseMetres` north and east, from
// a noise seeded by `seed` and the second of the route, so every run of a test
// sees the same fixes.
struct Route {
  Coordinate2D start;
  double altitude = 0;
  double noiseMetres = 0;
  uint32_t seed = 1;
  std::vector<RouteLeg> legs;
};

class SimulatedLocationServices;

// A manager of the simulated services; tests may also feed it directly.
class SimulatedLocationManager : public LocationManager, public std::enable_shared_from_this<SimulatedLocationManager> {
 public:
  explicit SimulatedLocationManager(std::weak_ptr<SimulatedLocationServices> services);

  void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) override;
  void setActivityType(ActivityType type) override;
  void setDesiredAccuracy(double metres) override;
  void setDistanceFilter(double metres) override;
  void setHeadingFilter(double degrees) override;
  void setPausesLocationUpdatesAutomatically(bool pauses) override;
  void setAllowsBackgroundLocationUpdates(bool allows) override;
  void requestAlwaysAuthorization() override;
  void requestWhenInUseAuthorization() override;
  void startUpdatingLocation() override;
  void stopUpdatingLocation() override;
  std::optional<Location> location() const override;

  // --- feeding (posted to the main queue; delivered only while updating)
  void deliverLocations(std::vector<Location> locations);
  void deliverError(base::Error error);

  // --- what the application asked for
  struct Settings {
    std::optional<ActivityType> activityType;
    std::optional<double> desiredAccuracy;
    std::optional<double> distanceFilter;
    std::optional<double> headingFilter;
    std::optional<bool> pausesAutomatically;
    std::optional<bool> allowsBackgroundUpdates;
  };
  const Settings& settings() const { return settings_; }
  bool isUpdating() const { return updating_; }
  int startCount() const { return starts_; }
  int stopCount() const { return stops_; }
  // "always" or "whenInUse", in the order asked.
  const std::vector<std::string>& authorizationRequests() const { return requests_; }
  int deliveredFixes() const { return delivered_; }

  // Called by the services.
  void notifyAuthorization(AuthorizationStatus status);

 private:
  void scheduleTick();
  void tick(uint64_t generation);
  void hand(const std::vector<Location>& locations);
  void fail(const base::Error& error);
  void request(const std::string& kind, const char* key);

  std::weak_ptr<SimulatedLocationServices> services_;
  std::weak_ptr<LocationManagerDelegate> delegate_;
  Settings settings_;
  bool updating_ = false;
  uint64_t generation_ = 0;  // a tick of an earlier start is dropped
  int starts_ = 0;
  int stops_ = 0;
  int delivered_ = 0;
  std::vector<std::string> requests_;
  std::optional<Location> last_;
  long lastErrorLeg_ = -1;
};

class SimulatedLocationServices : public LocationServices,
                                  public std::enable_shared_from_this<SimulatedLocationServices> {
 public:
  static std::shared_ptr<SimulatedLocationServices> create();

  bool locationServicesEnabled() const override { return enabled_; }
  AuthorizationStatus authorizationStatus() const override { return status_; }
  int systemMajorVersion() const override { return systemVersion_; }
  bool applicationDeclaresKey(const std::string& infoKey) const override;
  std::vector<std::string> applicationBackgroundModes() const override { return backgroundModes_; }
  std::shared_ptr<LocationManager> makeLocationManager() override;
  std::shared_ptr<Geocoder> makeGeocoder() override;

  // --- the phone, the application's bundle and the user
  void setLocationServicesEnabled(bool enabled);  // on at first
  void setSystemMajorVersion(int version);        // 17 at first
  // Keys of the information dictionary: both usage keys at first.
  void setDeclaredKeys(std::vector<std::string> keys);
  void setBackgroundModes(std::vector<std::string> modes);  // {"location"} at first
  // What the user answers the next prompt: the kind asked for unless set.
  void setPromptAnswer(std::optional<AuthorizationStatus> answer);
  // The user changing the permission in the settings: every manager is told.
  void setAuthorizationStatus(AuthorizationStatus status);
  // Plays `route` from now on.
  void playRoute(Route route);
  // The geocoder answers after `latency` seconds with `placemarks`, or with
  // `error` when set; a latency beyond the time limit fails at the limit.
  void setGeocodeAnswer(std::vector<Placemark> placemarks, std::optional<base::Error> error = std::nullopt,
                        double latency = 0.5);

  // --- what the application did
  std::vector<std::shared_ptr<SimulatedLocationManager>> managers() const;
  int promptsShown() const { return prompts_; }
  const std::vector<Location>& geocodeRequests() const { return geocodeRequests_; }

  // The route's fix at `elapsed` seconds of it, the error leg index that
  // begins there, or nothing (a tunnel, or no route).
  struct RoutePoint {
    std::optional<Location> fix;
    long errorLeg = -1;
    long errorCode = 0;
  };
  RoutePoint routeAt(double elapsed) const;
  double routeElapsed() const;
  bool hasRoute() const { return route_.has_value(); }

  // Called by the managers and geocoders.
  void prompt(AuthorizationStatus asked);
  struct GeocodeAnswer {
    std::vector<Placemark> placemarks;
    std::optional<base::Error> error;
    double latency = 0.5;
  };
  const GeocodeAnswer& geocodeAnswer() const { return geocode_; }
  void recordGeocodeRequest(const Location& location) { geocodeRequests_.push_back(location); }

 private:
  SimulatedLocationServices() = default;

  bool enabled_ = true;
  int systemVersion_ = 17;
  AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
  std::optional<AuthorizationStatus> answer_;
  std::vector<std::string> declaredKeys_{kAlwaysUsageKey, kWhenInUseUsageKey};
  std::vector<std::string> backgroundModes_{kBackgroundModeLocation};
  std::vector<std::weak_ptr<SimulatedLocationManager>> managers_;
  int prompts_ = 0;
  bool promptPending_ = false;
  std::optional<Route> route_;
  double routeOrigin_ = 0;  // monotonic seconds
  GeocodeAnswer geocode_;
  std::vector<Location> geocodeRequests_;
};

}  // namespace platform::location
