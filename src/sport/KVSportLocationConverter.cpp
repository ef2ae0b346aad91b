/*
 * Converts coordinates between WGS84, GCJ02 and BD09 with fixed formulas, and decides separately
 * whether a stored coordinate needs converting. GCJ02 is the middle step: WGS84 and BD09 reach
 * each other only through it. The conversions do not test the region themselves, so that choice is
 * the caller's.
 */
#include "sport/KVSportLocationConverter.h"

#include <cmath>

#include "sport/KVSportChinaLocation.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Semi-major axis in metres and squared eccentricity of the Krasovsky ellipsoid.
constexpr double kKrasovskyA = 6378245.0;
constexpr double kKrasovskyEe = 0.00669342162296594323;
constexpr double kOriginLongitude = 105.0;
constexpr double kOriginLatitude = 35.0;
constexpr double kBdLongitudeOffset = 0.0065;
constexpr double kBdLatitudeOffset = 0.006;
constexpr double kBdRadiusTerm = 0.00002;
constexpr double kBdAngleTerm = 0.000003;
constexpr int64_t kLastKeptVersion = 10;

}  // namespace

KVSportLocationConvertType KVSportLocationConverter::shouldConvertWithCoordinate2DVersion(
    sport::Coordinate2D coordinate, int64_t version) {
  // Keeping needs both conditions: version 10 inside China is kept, while version 11 there, or a
  // coordinate outside at whatever version, gives the conversion.
  if (KVSportChinaLocation::shareInstance().isInsideChina(coordinate) && version <= kLastKeptVersion) {
    return KVSportLocationConvertTypeKeep;
  }
  return KVSportLocationConvertTypeWgs84ToGcj02;
}

// Takes the longitude offset first and the latitude offset second, the reverse of the conversion
// methods, and returns a northward shift in metres.
double KVSportLocationConverter::transformLatBdLon(double x, double y) {
  double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
  r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
  r += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
  r += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
  return r;
}

double KVSportLocationConverter::transformLonBdLon(double x, double y) {
  double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
  r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
  r += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
  r += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
  return r;
}

sport::Coordinate2D KVSportLocationConverter::gcj02EncryptBdLon(double latitude, double longitude) {
  // At latitude 35, longitude 105 both offsets are 0, so the shifts are -100 m and 300 m, and the
  // result is about 34.9991, 105.0033.
  double dLat = transformLatBdLon(longitude - kOriginLongitude, latitude - kOriginLatitude);
  double dLon = transformLonBdLon(longitude - kOriginLongitude, latitude - kOriginLatitude);
  const double radLat = latitude / 180.0 * kPi;
  double magic = std::sin(radLat);
  magic = 1 - kKrasovskyEe * magic * magic;
  const double sqrtMagic = std::sqrt(magic);
  // Metres become degrees through the ellipsoid's radius of curvature along the meridian; the next
  // line uses the radius of the parallel, which shrinks with the cosine of latitude.
  dLat = (dLat * 180.0) / ((kKrasovskyA * (1 - kKrasovskyEe)) / (magic * sqrtMagic) * kPi);
  dLon = (dLon * 180.0) / (kKrasovskyA / sqrtMagic * std::cos(radLat) * kPi);
  return {latitude + dLat, longitude + dLon};
}

// Approximate inverse: the shift is computed at the already shifted point and subtracted, since 2p
// - (p + shift) = p - shift. A round trip is therefore close but not exact.
sport::Coordinate2D KVSportLocationConverter::gcj02DecryptGjLon(double latitude, double longitude) {
  const sport::Coordinate2D shifted = gcj02EncryptBdLon(latitude, longitude);
  return {latitude * 2 - shifted.latitude, longitude * 2 - shifted.longitude};
}

sport::Coordinate2D KVSportLocationConverter::bd09EncryptBdLon(double latitude, double longitude) {
  const double x = longitude;
  const double y = latitude;
  const double z = std::sqrt(x * x + y * y) + kBdRadiusTerm * std::sin(y * kPi);
  // Longitude is the x axis and latitude the y axis, so the sine of the angle gives latitude and
  // the cosine longitude.
  const double theta = std::atan2(y, x) + kBdAngleTerm * std::cos(x * kPi);
  return {z * std::sin(theta) + kBdLatitudeOffset, z * std::cos(theta) + kBdLongitudeOffset};
}

sport::Coordinate2D KVSportLocationConverter::bd09DecryptBdLon(double latitude, double longitude) {
  // The fixed offsets were added last when encoding, so they come off first. The radius and angle
  // corrections are then evaluated at the encoded point, which makes this inverse approximate too.
  const double x = longitude - kBdLongitudeOffset;
  const double y = latitude - kBdLatitudeOffset;
  const double z = std::sqrt(x * x + y * y) - kBdRadiusTerm * std::sin(y * kPi);
  const double theta = std::atan2(y, x) - kBdAngleTerm * std::cos(x * kPi);
  return {z * std::sin(theta), z * std::cos(theta)};
}

sport::Coordinate2D KVSportLocationConverter::wgs84ToGcj02(sport::Coordinate2D c) {
  return gcj02EncryptBdLon(c.latitude, c.longitude);
}

sport::Coordinate2D KVSportLocationConverter::gcj02ToWgs84(sport::Coordinate2D c) {
  return gcj02DecryptGjLon(c.latitude, c.longitude);
}

sport::Coordinate2D KVSportLocationConverter::wgs84ToBd09(sport::Coordinate2D c) {
  const sport::Coordinate2D gcj = wgs84ToGcj02(c);
  return bd09EncryptBdLon(gcj.latitude, gcj.longitude);
}

sport::Coordinate2D KVSportLocationConverter::gcj02ToBd09(sport::Coordinate2D c) {
  return bd09EncryptBdLon(c.latitude, c.longitude);
}

sport::Coordinate2D KVSportLocationConverter::bd09ToGcj02(sport::Coordinate2D c) {
  return bd09DecryptBdLon(c.latitude, c.longitude);
}

sport::Coordinate2D KVSportLocationConverter::bd09ToWgs84(sport::Coordinate2D c) {
  // Undoes the steps of wgs84ToBd09 in reverse order, adding up the small errors of both inverses.
  const sport::Coordinate2D gcj = bd09ToGcj02(c);
  return gcj02DecryptGjLon(gcj.latitude, gcj.longitude);
}
