/*
 * Drives the run screens' place lookups against simulated location services and compares the text
 * that comes out. Tests plant a canned geocoding answer, start a lookup and let time pass with
 * platform::runFor before reading the result, because answers arrive later. KVRealPlace keeps its
 * text for the caller to read, while LocationGeocoder and GetUserLocation hand theirs to a block.
 * The services object is shared by all lookups of one test, so its request counts add up across
 * them. A second fixture adds a played route and follows the path from a position fix to a place
 * name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/location/SimulatedLocation.h"
#include "screens/run/GetUserLocation.h"
#include "screens/run/KVRealPlace.h"
#include "screens/run/LocationGeocoder.h"
#include "screens/run/TouchMoveView.h"
#include "support/TestSupport.h"

namespace {

using platform::location::AuthorizationStatus;
using platform::location::Location;
using platform::location::Placemark;
using platform::location::SimulatedLocationServices;

// Planted answers are set without a coordinate, so this point matters just where the route starts
// and where a request's latitude is compared with it.
Location park() {
  Location location;
  location.coordinate = {31.2304, 121.4737};
  return location;
}

class PlaceLookupTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::location::LocationServices::install(services); }
  // Pending lookups are drained while the simulated services are still installed. Uninstalling
  // first would let answers fall due with no services behind them.
  void TearDown() override {
    platform::runFor(60);  // every lookup answers within its time limit
    platform::location::LocationServices::install(nullptr);
  }
  // Both lookups of one placemark: KVRealPlace's text and LocationGeocoder's.
  struct Texts {
    std::optional<std::string> real;
    std::optional<std::string> geocoded;
  };
  // The second placemark is a decoy: if either class read beyond the first one, "Elsewhere" or
  // "Second" would appear in the text. KVRealPlace starts its lookup on creation, whereas
  // LocationGeocoder waits for setLocationToGeocoder. The block writes to a local by reference, so
  // the answer has to arrive within the second runFor, before this method returns.
  Texts lookUp(const Placemark& placemark) {
    services->setGeocodeAnswer({placemark, {.locality = "Elsewhere", .subLocality = "Second"}});
    auto real = KVRealPlace::initWithLocation(park());
    platform::runFor(1);
    std::optional<std::string> geocoded;
    auto geocoder = LocationGeocoder::initWithBlock([&geocoded](const std::string& place) { geocoded = place; });
    geocoder->setLocationToGeocoder(park());
    platform::runFor(1);
    return {real->locationStr(), geocoded};
  }

  std::shared_ptr<SimulatedLocationServices> services = SimulatedLocationServices::create();
};

// The area part is the locality, unless the locality contains the administrative area, in which
// case the shorter administrative area is used: "Beijing Shi" with "Beijing" gives "Beijing", but
// "Q City" in "P Province" stays "Q City". A missing locality also falls back to the
// administrative area. KVRealPlace joins area and district directly, LocationGeocoder with a dot.
TEST_F(PlaceLookupTest, TheAreaPartAndTheDistrictOfTheFirstPlacemark) {
  struct Case {
    const char* name;
    Placemark placemark;
    // For geocoded, nullopt means that the block was never called, which differs from a call with
    // an empty string.
    std::optional<std::string> real, geocoded;
  };
  // A thousand characters have to come through whole, so neither class may cut the name to a fixed
  // length.
  const std::string longName(1000, 'x');
  // Empty and missing are different inputs. An empty locality with a sub-locality still gives "S"
  // and ".S", while a missing sub-locality, or a missing locality with an empty province, gives no
  // text. Names that contain the letters "null" must survive, so a missing part cannot be detected
  // by searching the finished text for them.
  const Case cases[] = {
      {"a municipality shows once",
       {.locality = "A City", .subLocality = "B District", .administrativeArea = "A City"},
       "A CityB District",
       "A City.B District"},
      {"a city inside its province",
       {.locality = "Q City", .subLocality = "R District", .administrativeArea = "P Province"},
       "Q CityR District",
       "Q City.R District"},
      {"a province named within its city's name",
       {.locality = "Beijing Shi", .subLocality = "Chaoyang", .administrativeArea = "Beijing"},
       "BeijingChaoyang",
       "Beijing.Chaoyang"},
      {"no locality: the province",
       {.subLocality = "Huangpu", .administrativeArea = "Shanghai"},
       "ShanghaiHuangpu",
       "Shanghai.Huangpu"},
      {"empty parts stay empty", {.locality = "", .subLocality = "S", .administrativeArea = ""}, "S", ".S"},
      {"no sub-locality", {.locality = "Q City", .administrativeArea = "P Province"}, std::nullopt, std::nullopt},
      {"nothing but an empty province", {.subLocality = "S", .administrativeArea = ""}, std::nullopt, std::nullopt},
      {"real names holding null",
       {.locality = "Nullagine", .subLocality = "Annulla"},
       "NullagineAnnulla",
       "Nullagine.Annulla"},
      {"a very long name", {.locality = longName, .subLocality = "S"}, longName + "S", longName + ".S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Texts texts = lookUp(c.placemark);
    EXPECT_EQ(texts.real, c.real);
    EXPECT_EQ(texts.geocoded, c.geocoded);
  }
}

TEST_F(PlaceLookupTest, AFailedLookupGivesNoTextAndCallsNothing) {
  struct Case {
    const char* name;
    std::optional<base::Error> error;
    double latency;
  };
  const Case cases[] = {
      {"offline", base::Error{platform::location::kErrorDomain, platform::location::kErrorNetwork, "offline"}, 0.5},
      {"no placemark", std::nullopt, 0.5},
      {"past the time limit", std::nullopt, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Placemark> answer;
    // The late case carries a usable placemark, so the time limit alone can be what keeps its text
    // out. The other two cases leave the answer empty.
    if (c.latency > 1) answer = {{.locality = "Q City", .subLocality = "R District"}};
    services->setGeocodeAnswer(answer, c.error, c.latency);
    auto real = KVRealPlace::initWithLocation(park());
    int calls = 0;
    auto geocoder = LocationGeocoder::initWithBlock([&calls](const std::string&) { ++calls; });
    geocoder->setLocationToGeocoder(park());
    // Sixty is longer than the 45 of the slowest answer. Both objects are still alive then, so the
    // silence does not come from their having been released.
    platform::runFor(60);
    EXPECT_FALSE(real->locationStr());
    EXPECT_EQ(calls, 0);
  }
}

// With a latency of 2, the object must still exist after 1 and be gone after 3 in total. The
// pending lookup is its sole owner once the test has dropped its own pointer.
TEST_F(PlaceLookupTest, ARealPlaceLooksUpOnceAndLivesUntilItsAnswer) {
  services->setGeocodeAnswer({{.locality = "Q City", .subLocality = "R District"}}, std::nullopt, 2);
  auto real = KVRealPlace::initWithLocation(park());
  EXPECT_FALSE(real->locationStr()) << "the answer comes later";
  std::weak_ptr<KVRealPlace> weak = real;
  real.reset();
  platform::runFor(1);
  EXPECT_FALSE(weak.expired()) << "the lookup keeps it";
  platform::runFor(2);
  EXPECT_TRUE(weak.expired());
  // Creation and the later text read cost one request between them, and geocoding a known location
  // shows no permission prompt.
  EXPECT_EQ(services->geocodeRequests().size(), 1u);
  EXPECT_EQ(services->promptsShown(), 0);
}

// A call made during a running lookup is dropped, not queued: three calls give two answers and two
// requests. Once the first answer is in, the same object accepts a new location.
TEST_F(PlaceLookupTest, TheGeocoderReusesItsGeocoderAndDropsAnswersOnceGone) {
  services->setGeocodeAnswer({{.locality = "Q City", .subLocality = "R District"}});
  std::vector<std::string> places;
  auto geocoder = LocationGeocoder::initWithBlock([&places](const std::string& place) { places.push_back(place); });
  geocoder->setLocationToGeocoder(park());
  geocoder->setLocationToGeocoder(park());  // refused: the first is in flight
  platform::runFor(1);
  geocoder->setLocationToGeocoder(park());
  platform::runFor(1);
  EXPECT_EQ(places, (std::vector<std::string>{"Q City.R District", "Q City.R District"}));
  EXPECT_EQ(services->geocodeRequests().size(), 2u);

  geocoder->setLocationToGeocoder(park());
  // Unlike KVRealPlace, this object is not kept alive by its lookup, so releasing it before the
  // answer means that the block never runs.
  geocoder.reset();
  platform::runFor(1);
  EXPECT_EQ(places.size(), 2u) << "held weakly: nothing reaches a block that is gone";
}

TEST_F(PlaceLookupTest, TheGeocoderWritesThePlacemarkToTheDebugConsoleAfterItsBlock) {
  services->setGeocodeAnswer({{.locality = "Q City",
                               .subLocality = "R District",
                               .thoroughfare = "Century Avenue",
                               .administrativeArea = "P Province",
                               .name = "Tower"}});
  // Capturing starts before the lookup. The block writes to the same console, so the order of the
  // captured lines shows that the block runs before the placemark is printed.
  platform::ConsoleCapture console = platform::Console::capture();
  auto geocoder =
      LocationGeocoder::initWithBlock([](const std::string& place) { platform::Console::write("block " + place); });
  geocoder->setLocationToGeocoder(park());
  platform::runFor(1);
#ifdef NDEBUG
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"block Q City.R District"})) << "no whereabouts in release logs";
#else
  // Fields that the placemark lacks are printed as "(null)" instead of being skipped, so the
  // number of lines stays the same for any placemark.
  EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                 "block Q City.R District",
                                 "placemarkadministrativeArea -- P Province",
                                 "placemarkname -- Tower",
                                 "placemarkthoroughfare -- Century Avenue",
                                 "placemarksubThoroughfare -- (null)",
                                 "placemarklocality -- Q City",
                                 "placemarksubLocality -- R District",
                                 "placemarksubAdministrativeArea -- (null)",
                             }));
#endif
}

class UserLocationTest : public PlaceLookupTest {
 protected:
  // The base SetUp has to run first, as it installs the services that the route is then played on.
  // Authorization is left to each test.
  void SetUp() override {
    PlaceLookupTest::SetUp();
    services->setGeocodeAnswer({{.locality = "Q City", .subLocality = "R District"}});
    platform::location::Route route;
    route.start = park().coordinate;
    route.legs = {{platform::location::RouteLeg::Kind::Move, 600, 3, 0, 5}};
    services->playRoute(route);
  }
  // Returns the newest manager, or null while none has been created. Tests that build several
  // GetUserLocation objects in turn thereby see the manager of the latest one.
  std::shared_ptr<platform::location::SimulatedLocationManager> manager() const {
    return services->managers().empty() ? nullptr : services->managers().back();
  }
};

TEST_F(UserLocationTest, OneFixIsNamedThenTheUpdatesStop) {
  services->setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
  std::vector<std::string> places;
  auto user = GetUserLocation::initWithBlock([&places](const std::string& place) { places.push_back(place); });
  user->locationManagerStartUpdatingLocation();
  platform::runFor(10);
  EXPECT_EQ(places, (std::vector<std::string>{"Q City.R District"}));
  ASSERT_TRUE(manager());
  EXPECT_FALSE(manager()->isUpdating());
  // One start leads to one request: the updates stop after the first fix, so later positions on
  // the route are not looked up.
  EXPECT_EQ(services->geocodeRequests().size(), 1u);
  // The tolerance of 0.001 degrees of latitude is about 111 metres, which leaves room for a fix
  // slightly away from the start of the route.
  EXPECT_NEAR(services->geocodeRequests().front().coordinate.latitude, park().coordinate.latitude, 1e-3);
  // Another start names the place again.
  user->locationManagerStartUpdatingLocation();
  platform::runFor(10);
  EXPECT_EQ(places.size(), 2u);
}

// Missing permission and disabled services take different paths. Without permission the manager is
// still started once but yields no fix; with services off it is not started at all. In neither
// case does GetUserLocation request authorization itself.
TEST_F(UserLocationTest, WithoutPermissionOrServicesNothingIsAskedOrNamed) {
  struct Case {
    const char* name;
    AuthorizationStatus status;
    bool enabled;
  };
  const Case cases[] = {
      {"not determined", AuthorizationStatus::NotDetermined, true},
      {"denied", AuthorizationStatus::Denied, true},
      {"services off", AuthorizationStatus::AuthorizedAlways, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services->setAuthorizationStatus(c.status);
    services->setLocationServicesEnabled(c.enabled);
    int calls = 0;
    auto user = GetUserLocation::initWithBlock([&calls](const std::string&) { ++calls; });
    user->locationManagerStartUpdatingLocation();
    platform::runFor(10);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(manager()->authorizationRequests().empty());
    EXPECT_EQ(manager()->startCount(), c.enabled ? 1 : 0);
  }
  EXPECT_EQ(services->promptsShown(), 0);
}

// No separate start call is needed, since setupGetCurrentLocation begins the lookup. The text has
// the dotted form that GetUserLocation delivers.
TEST_F(UserLocationTest, TheDragFrameHandsItsLookupsPlaceToItsBlock) {
  services->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
  auto frame = std::make_shared<TouchMoveView>(platform::ui::Rect::make(0, 0, 100, 50));
  std::vector<std::string> places;
  frame->setupGetCurrentLocation([&places](const std::string& place) { places.push_back(place); });
  platform::runFor(10);
  EXPECT_EQ(places, (std::vector<std::string>{"Q City.R District"}));
}

}  // namespace
