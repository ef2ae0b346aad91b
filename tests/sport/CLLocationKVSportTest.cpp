/*
 * Checks geohash encoding and decoding, the one-line text made from a placemark, and the lookup of
 * a place for a position. The first two are plain functions tested from tables. The lookups run
 * against simulated location services, with platform::runFor moving time forward until an answer
 * or a time-out is due. They share one geocoder, so a test must let it finish before the next test
 * starts, which the fixture's teardown sees to.
 */
#include "sport/CLLocationKVSport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/location/SimulatedLocation.h"
#include "sport/GeoHash.h"
#include "support/TestSupport.h"

namespace {

using platform::location::Location;
using platform::location::Placemark;
using platform::location::SimulatedLocationServices;

Location at(double latitude, double longitude) {
  Location l;
  l.coordinate = {latitude, longitude};
  return l;
}

// A character holds five bits, taken in turn from longitude and latitude, each bit telling the
// upper half of the remaining range from the lower. The position 0, 0 falls in the upper half of
// both ranges and then in lower halves, so its bits are 11000, or 24, the letter s, followed by
// zeros.
TEST(GeoHashTest, EncodesKnownPlaces) {
  struct Case {
    double latitude, longitude;
    size_t precision;
    const char* hash;
  };
  const Case cases[] = {
      {57.64911, 10.40744, 11, "u4pruydqqvj"},
      {42.6, -5.6, 5, "ezs42"},
      {0, 0, 12, "s00000000000"},
      {-90, -180, 4, "0000"},
      {90, 180, 4, "zzzz"},
      {181, 181, 12, "zzzzzzzzzzzz"},  // the lost-signal marker lands in the last cell
      {39.9, 116.4, 0, "w"},           // precision clamped to one character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sport::geohashEncode(c.latitude, c.longitude, c.precision), c.hash) << c.latitude << "," << c.longitude;
  }
  // The sport helper gives twelve characters. A longer hash extends a shorter one of the same
  // place, so its first eleven equal the table's entry.
  EXPECT_EQ(kvSport_GeoHash(at(57.64911, 10.40744)).substr(0, 11), "u4pruydqqvj");
  EXPECT_EQ(kvSport_GeoHash(at(57.64911, 10.40744)).size(), 12u);
  // NaN compares false with every number, so no cell is meaningful for it; the length is all that
  // is pinned.
  EXPECT_EQ(kvSport_GeoHash(at(std::numeric_limits<double>::quiet_NaN(), 0)).size(), 12u);
}

// Five characters are 25 bits, 13 for longitude and 12 for latitude. The cell is therefore
// 360/2^13 = 0.044 degrees wide and 180/2^12 = 0.044 degrees high, which fits 42.583 to 42.627.
TEST(GeoHashTest, DecodesTheAreaAHashNames) {
  const base::Result<sport::GeoHashArea> area = sport::geohashDecode("ezs42");
  ASSERT_TRUE(area.ok());
  EXPECT_NEAR(area->minLatitude, 42.583, 1e-3);
  EXPECT_NEAR(area->maxLatitude, 42.627, 1e-3);
  EXPECT_NEAR(area->minLongitude, -5.625, 1e-3);
  EXPECT_NEAR(area->maxLongitude, -5.581, 1e-3);
  EXPECT_NEAR(area->center().latitude, 42.605, 1e-3);
  EXPECT_NEAR(area->center().longitude, -5.603, 1e-3);

  // Every encoded position lies in the area of its hash, whose size halves
  // with every bit.
  const sport::Coordinate2D places[] = {{39.9, 116.4}, {-33.45, -70.66}, {0, 0}, {89.99, -179.99}, {-12.5, 179.5}};
  for (const sport::Coordinate2D& p : places) {
    const std::string hash = sport::geohashEncode(p.latitude, p.longitude, 12);
    const base::Result<sport::GeoHashArea> decoded = sport::geohashDecode(hash);
    ASSERT_TRUE(decoded.ok()) << hash;
    EXPECT_TRUE(decoded->contains(p)) << hash;
    // Twelve characters are 60 bits, 30 for each axis, hence the division by 2^30.
    EXPECT_NEAR(decoded->maxLatitude - decoded->minLatitude, 180.0 / std::pow(2, 30), 1e-12);
    EXPECT_NEAR(decoded->maxLongitude - decoded->minLongitude, 360.0 / std::pow(2, 30), 1e-12);
  }
}

// Positions in the message count from 0, so the fifth character is "at 4". The alphabet leaves out
// the letter a, and capitals are refused, not converted.
TEST(GeoHashTest, RejectsHashesThatNameNoArea) {
  struct Case {
    std::string hash;
    long code;
    const char* message;
  };
  const Case cases[] = {
      {"", 1, "empty geohash"},
      {std::string(23, 's'), 2, "geohash of 23 characters, at most 22 resolve"},
      {"ezs4a", 3, "geohash \"ezs4a\" has 'a' at 4, outside the alphabet"},
      {"EZS42", 3, "geohash \"EZS42\" has 'E' at 0, outside the alphabet"},
  };
  for (const Case& c : cases) {
    const base::Result<sport::GeoHashArea> area = sport::geohashDecode(c.hash);
    ASSERT_FALSE(area.ok()) << c.hash;
    EXPECT_EQ(area.error(), (base::Error{sport::kGeoHashErrorDomain, c.code, c.message}));
  }
}

// The country comes first without a comma, even when empty, and each later part that is not empty
// brings its own comma. That is why an empty country gives ",Beijing" and a missing locality
// leaves no double comma. The administrative area and the name are not used.
TEST(PlaceTextTest, CountryThenEachPresentPartAfterAComma) {
  struct Case {
    Placemark placemark;
    const char* text;
  };
  const Case cases[] = {
      {{.country = "China", .locality = "Beijing", .subLocality = "", .thoroughfare = "", .subThoroughfare = ""},
       "China,Beijing"},
      {{.country = "China", .locality = "Beijing"}, "China,Beijing"},  // absent parts read as empty ones
      {{.country = "", .locality = "Beijing"}, ",Beijing"},
      {{.country = "China",
        .locality = "Shanghai",
        .subLocality = "Pudong",
        .thoroughfare = "Century Avenue",
        .subThoroughfare = "88",
        .administrativeArea = "Shanghai",
        .name = "Tower"},
       "China,Shanghai,Pudong,Century Avenue,88"},
      {{.country = "China", .locality = "", .thoroughfare = "Century Avenue"}, "China,Century Avenue"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kvSport_PlaceText(c.placemark), c.text);
}

class GeocoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_ = SimulatedLocationServices::create();
    platform::location::LocationServices::install(services_);
  }
  // Time runs on before the services are removed, so that a lookup still waiting ends first. 60
  // seconds outlast the longest delay used here, 45.
  void TearDown() override {
    platform::runFor(60);  // let the shared geocoder finish and go
    platform::location::LocationServices::install(nullptr);
  }
  std::shared_ptr<SimulatedLocationServices> services_;
};

// A request made while another is in flight is dropped, not queued: two calls give one request and
// one place. Of the two placemarks answered, the first is used.
TEST_F(GeocoderTest, AnswersThePlaceAndIgnoresRequestsWhileBusy) {
  services_->setGeocodeAnswer({{.country = "China", .locality = "Beijing", .subLocality = "Dongcheng"},
                               {.country = "China", .locality = "Elsewhere"}});
  std::vector<std::string> places;
  kvSport_GeocoderCompletionHandler(at(39.9, 116.4), [&places](const std::string& p) { places.push_back(p); });
  kvSport_GeocoderCompletionHandler(at(31.2, 121.5), [&places](const std::string& p) { places.push_back(p); });
  platform::runFor(1);
  EXPECT_EQ(places, (std::vector<std::string>{"China,Beijing,Dongcheng"}));
  ASSERT_EQ(services_->geocodeRequests().size(), 1u);
  // The shared geocoder was dropped: the next request is served.
  kvSport_GeocoderCompletionHandler(at(31.2, 121.5), [&places](const std::string& p) { places.push_back(p); });
  platform::runFor(1);
  EXPECT_EQ(places.size(), 2u);
  EXPECT_EQ(services_->geocodeRequests().size(), 2u);
}

// A network error, an empty answer and a time-out are all silent, so a caller cannot count on its
// handler being called.
TEST_F(GeocoderTest, FailuresNoPlaceAndTimeOutsCallNothing) {
  int calls = 0;
  auto count = [&calls](const std::string&) { ++calls; };
  services_->setGeocodeAnswer(
      {}, base::Error{platform::location::kErrorDomain, platform::location::kErrorNetwork, "offline"});
  kvSport_GeocoderCompletionHandler(at(39.9, 116.4), count);
  platform::runFor(1);
  services_->setGeocodeAnswer({});
  kvSport_GeocoderCompletionHandler(at(39.9, 116.4), count);
  platform::runFor(1);
  services_->setGeocodeAnswer({{.country = "China", .locality = "Beijing"}}, std::nullopt, 45);
  tarlin::test::VirtualStopwatch watch;
  kvSport_GeocoderCompletionHandler(at(39.9, 116.4), count);
  // The answer is not due until 45 seconds. At 31 the limit has passed, and what shows it is that
  // the next request is served.
  platform::runFor(31);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(services_->geocodeRequests().size(), 3u);
  // The timed-out geocoder is gone by the limit, so a new request is served.
  services_->setGeocodeAnswer({{.country = "China", .locality = "Beijing"}});
  kvSport_GeocoderCompletionHandler(at(39.9, 116.4), count);
  platform::runFor(1);
  // The one call comes from the last request; the three before it added nothing.
  EXPECT_EQ(calls, 1);
}

}  // namespace
