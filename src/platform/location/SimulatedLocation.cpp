/*
 * Plays a scripted route and canned user and geocoder answers on the main queue, so location code
 * runs without a real phone. The services object holds the shared state: permission, route and its
 * start time, geocoder answer. Each started manager ticks once a second, asks the services where
 * the route stands and passes a fix or error to its delegate. Managers and geocoders point to the
 * services weakly, and the services list managers weakly, so nobody keeps another alive. Callbacks
 * posted to the queue hold weak references too, and a tick must also match the current start.
 */
#include "platform/location/SimulatedLocation.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace platform::location {

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kFixInterval = 1.0;

bool isAuthorized(AuthorizationStatus s) {
  return s == AuthorizationStatus::AuthorizedAlways || s == AuthorizationStatus::AuthorizedWhenInUse;
}

// A uniform value in [-1, 1] from the seed, the route second and the axis.
double noiseAt(uint32_t seed, int64_t second, int axis) {
  uint64_t z = (static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(second) * 2 + static_cast<uint64_t>(axis));
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The shift leaves 53 bits, which a double holds exactly; dividing by 2^53 gives [0, 1), then
  // scaled to -1 up to just below 1.
  return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
}

// Shifts a position by metres on a flat approximation, good for short steps. A degree of longitude
// shrinks with the cosine of the latitude: at 60 degrees north, 111.32 m north adds 0.001 degrees
// but 111.32 m east adds 0.002. The lower bound on the cosine keeps the division finite at the
// poles.
Coordinate2D moved(Coordinate2D from, double north, double east) {
  const double cosine = std::max(std::cos(from.latitude * M_PI / 180.0), 1e-6);
  return {from.latitude + north / kMetresPerDegree, from.longitude + east / (kMetresPerDegree * cosine)};
}

base::Error error(long code, std::string message) { return {kErrorDomain, code, std::move(message)}; }

class SimulatedGeocoder : public Geocoder, public std::enable_shared_from_this<SimulatedGeocoder> {
 public:
  explicit SimulatedGeocoder(std::weak_ptr<SimulatedLocationServices> services) : services_(std::move(services)) {}

  void reverseGeocodeLocation(const Location& location, GeocodeCompletion completion) override {
    auto services = services_.lock();
    if (busy_ || !services) {
      mainQueue().async([completion = std::move(completion)] {
        completion({}, error(kErrorNetwork, "reverse geocoding refused: a request is in flight"));
      });
      return;
    }
    // Only accepted requests are recorded; a refused one leaves no trace in geocodeRequests().
    services->recordGeocodeRequest(location);
    busy_ = true;
    // Copied, so a setGeocodeAnswer call made while this request is in flight affects only later
    // requests.
    const SimulatedLocationServices::GeocodeAnswer answer = services->geocodeAnswer();
    // A latency of exactly 30 s still gets its answer; 45 s is cut to a failure at 30 s.
    const bool late = answer.latency > kGeocodeTimeLimit;
    std::weak_ptr<SimulatedGeocoder> weak = weak_from_this();
    mainQueue().after(late ? kGeocodeTimeLimit : answer.latency,
                      [weak, answer, late, completion = std::move(completion)] {
                        // Cleared before the completion runs, so the completion may start the next
                        // request. The completion is called even when the geocoder is gone, which
                        // keeps the promise that each request is answered.
                        if (auto self = weak.lock()) self->busy_ = false;
                        if (late) {
                          completion({}, error(kErrorNetwork, "reverse geocoding timed out after 30 s"));
                        } else if (answer.error) {
                          completion({}, answer.error);
                        } else if (answer.placemarks.empty()) {
                          completion({}, error(kErrorGeocodeFoundNoResult, "no place at the location"));
                        } else {
                          completion(answer.placemarks, std::nullopt);
                        }
                      });
  }

  bool isGeocoding() const override { return busy_; }

 private:
  std::weak_ptr<SimulatedLocationServices> services_;
  bool busy_ = false;
};

}  // namespace

// --- manager

SimulatedLocationManager::SimulatedLocationManager(std::weak_ptr<SimulatedLocationServices> services)
    : services_(std::move(services)) {}

void SimulatedLocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
  delegate_ = std::move(delegate);
}
// The settings are only recorded for tests to read: ticks do not consult them, so a distance
// filter holds back no fix.
void SimulatedLocationManager::setActivityType(ActivityType type) { settings_.activityType = type; }
void SimulatedLocationManager::setDesiredAccuracy(double metres) { settings_.desiredAccuracy = metres; }
void SimulatedLocationManager::setDistanceFilter(double metres) { settings_.distanceFilter = metres; }
void SimulatedLocationManager::setHeadingFilter(double degrees) { settings_.headingFilter = degrees; }
void SimulatedLocationManager::setPausesLocationUpdatesAutomatically(bool pauses) {
  settings_.pausesAutomatically = pauses;
}
void SimulatedLocationManager::setAllowsBackgroundLocationUpdates(bool allows) {
  settings_.allowsBackgroundUpdates = allows;
}

// Every request is recorded, even one that leads to no prompt. Only an undecided permission
// prompts; once the user has answered, asking again changes nothing and brings no callback.
void SimulatedLocationManager::request(const std::string& kind, const char* key) {
  requests_.push_back(kind);
  auto services = services_.lock();
  if (!services || services->authorizationStatus() != AuthorizationStatus::NotDetermined) return;
  // Without the usage key the platform shows no prompt and never answers.
  if (!services->applicationDeclaresKey(key)) return;
  services->prompt(kind == "always" ? AuthorizationStatus::AuthorizedAlways : AuthorizationStatus::AuthorizedWhenInUse);
}

void SimulatedLocationManager::requestAlwaysAuthorization() { request("always", kAlwaysUsageKey); }
void SimulatedLocationManager::requestWhenInUseAuthorization() { request("whenInUse", kWhenInUseUsageKey); }

// Ticking starts whatever the permission is, so fixes begin to flow once it is granted without a
// second start. A start while already updating adds no second chain of ticks, but it is counted
// and the permission is checked again, so a denied application gets another error.
void SimulatedLocationManager::startUpdatingLocation() {
  starts_ += 1;
  auto services = services_.lock();
  if (!services) return;
  if (!updating_) {
    updating_ = true;
    generation_ += 1;
    scheduleTick();
  }
  const AuthorizationStatus status = services->authorizationStatus();
  // Before version 8 starting is itself the request for permission, and no usage key is looked up.
  // From 8 on, an undecided permission gives neither prompt nor error here.
  if (status == AuthorizationStatus::NotDetermined && services->systemMajorVersion() < 8) {
    services->prompt(AuthorizationStatus::AuthorizedAlways);
  } else if (!services->locationServicesEnabled() || status == AuthorizationStatus::Denied ||
             status == AuthorizationStatus::Restricted) {
    std::weak_ptr<SimulatedLocationManager> weak = weak_from_this();
    mainQueue().async([weak] {
      if (auto self = weak.lock()) self->fail(error(kErrorDenied, "location services denied"));
    });
  }
}

void SimulatedLocationManager::stopUpdatingLocation() {
  stops_ += 1;
  updating_ = false;
  // Outdates the tick already queued. Without this, a stop and a start within the same second
  // would leave two chains running and double the fixes.
  generation_ += 1;
}

std::optional<Location> SimulatedLocationManager::location() const { return last_; }

void SimulatedLocationManager::deliverLocations(std::vector<Location> locations) {
  std::weak_ptr<SimulatedLocationManager> weak = weak_from_this();
  // Whether the manager is updating is checked when the task runs, not when it is posted: a stop
  // in between drops the batch.
  mainQueue().async([weak, locations = std::move(locations)] {
    auto self = weak.lock();
    if (self && self->updating_ && !locations.empty()) self->hand(locations);
  });
}

void SimulatedLocationManager::deliverError(base::Error e) {
  std::weak_ptr<SimulatedLocationManager> weak = weak_from_this();
  mainQueue().async([weak, e = std::move(e)] {
    auto self = weak.lock();
    if (self && self->updating_) self->fail(e);
  });
}

void SimulatedLocationManager::notifyAuthorization(AuthorizationStatus status) {
  if (auto delegate = delegate_.lock()) delegate->locationManagerDidChangeAuthorizationStatus(*this, status);
}

void SimulatedLocationManager::scheduleTick() {
  std::weak_ptr<SimulatedLocationManager> weak = weak_from_this();
  const uint64_t generation = generation_;
  mainQueue().after(kFixInterval, [weak, generation] {
    if (auto self = weak.lock()) self->tick(generation);
  });
}

void SimulatedLocationManager::tick(uint64_t generation) {
  if (!updating_ || generation != generation_) return;
  // Queued before anything is delivered, so the chain survives tunnels, a missing route or a
  // missing permission, and a delegate that stops updates from its callback also cancels this next
  // tick.
  scheduleTick();
  auto services = services_.lock();
  if (!services || !services->hasRoute() || !services->locationServicesEnabled() ||
      !isAuthorized(services->authorizationStatus())) {
    return;
  }
  const SimulatedLocationServices::RoutePoint point = services->routeAt(services->routeElapsed());
  if (point.errorLeg >= 0) {
    // An error leg spans many ticks, about five for a 5 s leg; remembering its index reports it on
    // the first one only.
    if (point.errorLeg != lastErrorLeg_) {
      lastErrorLeg_ = point.errorLeg;
      fail(error(point.errorCode, "the route's error leg " + std::to_string(point.errorLeg)));
    }
    return;
  }
  if (point.fix) hand({*point.fix});
}

// The batch must not be empty, since its last entry is read; both callers see to that. The count
// and last fix are stored before the delegate is called, so location() read inside the callback
// already gives the newest fix.
void SimulatedLocationManager::hand(const std::vector<Location>& locations) {
  delivered_ += static_cast<int>(locations.size());
  last_ = locations.back();
  if (auto delegate = delegate_.lock()) delegate->locationManagerDidUpdateLocations(*this, locations);
}

void SimulatedLocationManager::fail(const base::Error& e) {
  if (auto delegate = delegate_.lock()) delegate->locationManagerDidFailWithError(*this, e);
}

// --- services

std::shared_ptr<SimulatedLocationServices> SimulatedLocationServices::create() {
  // The constructor is private, which std::make_shared could not reach. Shared ownership is
  // required because weak_from_this is used to make managers and to post prompts.
  return std::shared_ptr<SimulatedLocationServices>(new SimulatedLocationServices());
}

bool SimulatedLocationServices::applicationDeclaresKey(const std::string& infoKey) const {
  return std::find(declaredKeys_.begin(), declaredKeys_.end(), infoKey) != declaredKeys_.end();
}

std::shared_ptr<LocationManager> SimulatedLocationServices::makeLocationManager() {
  auto manager = std::make_shared<SimulatedLocationManager>(weak_from_this());
  managers_.push_back(manager);
  return manager;
}

std::shared_ptr<Geocoder> SimulatedLocationServices::makeGeocoder() {
  return std::make_shared<SimulatedGeocoder>(weak_from_this());
}

void SimulatedLocationServices::setLocationServicesEnabled(bool enabled) { enabled_ = enabled; }
void SimulatedLocationServices::setSystemMajorVersion(int version) { systemVersion_ = version; }
void SimulatedLocationServices::setDeclaredKeys(std::vector<std::string> keys) { declaredKeys_ = std::move(keys); }
void SimulatedLocationServices::setBackgroundModes(std::vector<std::string> modes) {
  backgroundModes_ = std::move(modes);
}
void SimulatedLocationServices::setPromptAnswer(std::optional<AuthorizationStatus> answer) { answer_ = answer; }

// Setting the current status again tells nobody. The new status is stored first, so a delegate
// that asks for it sees it, and managers() returns a separate list of strong references, so a
// delegate may create or drop managers during the loop.
void SimulatedLocationServices::setAuthorizationStatus(AuthorizationStatus status) {
  if (status == status_) return;
  status_ = status;
  for (const auto& manager : managers()) manager->notifyAuthorization(status);
}

void SimulatedLocationServices::playRoute(Route route) {
  route_ = std::move(route);
  // The route runs on the clock from here, whether or not a manager is updating: one started 20 s
  // later gets its first fix from about second 21.
  routeOrigin_ = Clock::current().monotonicSeconds();
}

void SimulatedLocationServices::setGeocodeAnswer(std::vector<Placemark> placemarks, std::optional<base::Error> e,
                                                 double latency) {
  geocode_ = {std::move(placemarks), std::move(e), latency};
}

std::vector<std::shared_ptr<SimulatedLocationManager>> SimulatedLocationServices::managers() const {
  std::vector<std::shared_ptr<SimulatedLocationManager>> alive;
  for (const auto& weak : managers_) {
    if (auto manager = weak.lock()) alive.push_back(std::move(manager));
  }
  return alive;
}

void SimulatedLocationServices::prompt(AuthorizationStatus asked) {
  // One prompt at a time: asking for "always" and then "whenInUse" before the answer shows one
  // prompt, and by default grants the first kind.
  if (promptPending_) return;
  prompts_ += 1;
  promptPending_ = true;
  std::weak_ptr<SimulatedLocationServices> weak = weak_from_this();
  mainQueue().async([weak, asked] {
    auto self = weak.lock();
    if (!self) return;
    self->promptPending_ = false;
    // The answer is read when the prompt closes, so setPromptAnswer still counts after the request
    // was made.
    self->setAuthorizationStatus(self->answer_.value_or(asked));
  });
}

// For example, 9.9999999996 s becomes 10, which falls in the leg starting at 10 rather than the
// one ending there.
double SimulatedLocationServices::routeElapsed() const {
  // Rounded to the microsecond: summed timer deadlines carry noise far below
  // it, which must not move a fix across a leg or a noise second.
  return std::round((Clock::current().monotonicSeconds() - routeOrigin_) * 1e6) / 1e6;
}

// Walks the legs up to `elapsed`, adding up the moves. With 10 s at 1.5 m/s and then a standstill,
// second 12 applies the full 15 m, finds itself in the second leg and stops there with speed 0 and
// course unknown. A leg owns its start but not its end. A result with neither fix nor error leg
// means silence.
SimulatedLocationServices::RoutePoint SimulatedLocationServices::routeAt(double elapsed) const {
  RoutePoint point;
  if (!route_) return point;
  Coordinate2D position = route_->start;
  double legStart = 0;
  double accuracy = 5;
  double course = -1;
  double speed = 0;
  bool inLeg = false;
  for (size_t i = 0; i < route_->legs.size(); ++i) {
    const RouteLeg& leg = route_->legs[i];
    const double within = std::min(elapsed - legStart, leg.seconds);
    inLeg = elapsed < legStart + leg.seconds;
    if (leg.kind == RouteLeg::Kind::Move) {
      const double metres = leg.metresPerSecond * std::max(within, 0.0);
      const double heading = leg.headingDegrees * M_PI / 180.0;
      position = moved(position, metres * std::cos(heading), metres * std::sin(heading));
    }
    if (inLeg) {
      if (leg.kind == RouteLeg::Kind::Tunnel) return point;
      if (leg.kind == RouteLeg::Kind::Error) {
        point.errorLeg = static_cast<long>(i);
        point.errorCode = leg.errorCode;
        return point;
      }
      accuracy = leg.accuracy;
      course = leg.kind == RouteLeg::Kind::Move ? leg.headingDegrees : -1;
      speed = leg.kind == RouteLeg::Kind::Move ? leg.metresPerSecond : 0;
      break;
    }
    legStart += leg.seconds;
  }
  // Past the last leg the phone stands at the end: course and speed keep their initial values, and
  // only the accuracy comes from the last leg.
  if (!inLeg && !route_->legs.empty()) accuracy = route_->legs.back().accuracy;
  // Noise changes once per whole second, so 3.2 and 3.9 share the same offset. It is added to the
  // finished position and does not build up from fix to fix.
  const auto second = static_cast<int64_t>(std::floor(elapsed));
  if (route_->noiseMetres > 0) {
    position = moved(position, route_->noiseMetres * noiseAt(route_->seed, second, 0),
                     route_->noiseMetres * noiseAt(route_->seed, second, 1));
  }
  Location fix;
  fix.coordinate = position;
  fix.altitude = route_->altitude;
  fix.horizontalAccuracy = accuracy;
  fix.verticalAccuracy = 10;
  fix.course = course;
  fix.speed = speed;
  fix.timestamp = Clock::current().now();
  point.fix = fix;
  return point;
}

}  // namespace platform::location
