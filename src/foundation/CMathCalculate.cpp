/*
 * Converts lengths and volumes, formats numbers, and derives geometry, step and heart-rate
 * figures, all without state of its own. Lengths fall into two groups: codes 1 to 8 convert
 * directly through a table of metres per unit, and the remaining metric units scale by powers of
 * ten. The metre belongs to the first group and is the bridge between them. Most arguments that
 * cannot be used give 0 or an empty text instead of an error, so callers cannot tell these from a
 * real zero.
 */
#include "foundation/CMathCalculate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kPublicTable = "PublicLocalizable";
// Keeps the text within the 512 characters of the buffer in fixed: the largest double has 309
// digits before the point, and sign, point and 150 decimals bring it to 461.
constexpr int kMaxDecimals = 150;

int code(KVLengthUnit u) { return static_cast<int>(u); }
// Metre is inside this range, which lets getLengthWithSourceLengthSourceUnitTargetUnit go from a
// metric unit to metres and on to a unit such as the mile.
bool isEnglishGroup(KVLengthUnit u) { return code(u) >= 1 && code(u) <= 8; }

// Metres in one unit of codes 1 to 8, under the international definitions.
double metresPerUnit(KVLengthUnit u) {
  switch (u) {
    case KVLengthUnit::Inch:
      return 0.0254;
    case KVLengthUnit::Foot:
      return 0.3048;
    case KVLengthUnit::Yard:
      return 0.9144;
    case KVLengthUnit::Mile:
      return 1609.344;
    case KVLengthUnit::NauticalMile:
      return 1852.0;
    case KVLengthUnit::Fathom:
      return 1.8288;
    case KVLengthUnit::Furlong:
      return 201.168;
    case KVLengthUnit::Metre:
      return 1.0;
    default:
      return 0;
  }
}

// The length of `source` units expressed in `target` units, both within
// codes 1 to 8: the exact ratio held as a float, the product in float.
float convertEnglish(KVLengthUnit target, KVLengthUnit source, float length) {
  // Only the source is checked. The target must already be within codes 1 to 8, because
  // metresPerUnit gives 0 for others and that would be the divisor below.
  if (!isEnglishGroup(source)) return 0;
  if (source == target) return length;
  // From feet to inches this is 0.3048 / 0.0254 = 12. Dividing in double and narrowing once keeps
  // the rounding error small.
  const float ratio = static_cast<float>(metresPerUnit(source) / metresPerUnit(target));
  return length * ratio;
}

// Decimals outside 0 to 150 are pulled to the nearer end, so -1 prints none. The output does not
// depend on the locale and has a '.' as its decimal point.
std::string fixed(double value, int64_t decimals) {
  int precision = static_cast<int>(std::clamp<int64_t>(decimals, 0, kMaxDecimals));
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return {};
  return std::string(buf, r.ptr);
}

}  // namespace

// Rounds by printing and reading back, so the result is the float nearest to the decimal text:
// 3.14159 with 2 decimals becomes "3.14" and then 3.14.
float CMathCalculate::roundingWithSourceReserved(float value, int64_t decimals) {
  std::string text = roundingStringWithSourceReserved(value, decimals);
  float out = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // On this error from_chars leaves out at 0, so the unrounded value is returned in its place.
  if (r.ec == std::errc::result_out_of_range) return value;
  return out;
}

std::string CMathCalculate::roundingStringWithSourceReserved(float value, int64_t decimals) {
  return fixed(static_cast<double>(value), decimals);
}

// The angle is in radians and measured from the x axis: angle 0 gives the point at center.x +
// radius, level with the centre.
CMathCalculate::Point CMathCalculate::getCirclePointWithCenterRadiusAngle(Point center, double radius, double angle) {
  const float a = static_cast<float>(angle);
  return Point{center.x + radius * static_cast<double>(std::cos(a)),
               center.y + radius * static_cast<double>(std::sin(a))};
}

double CMathCalculate::calculateRounedCornerAngleInRectRounedRadius(Rect rect, double radius) {
  // Half of the straight part of the width, between the two corner radii. With a 100 x 100 rect
  // and radius 20, x is 30 and h is 50, the arc is about 0.540, and the result is about 0.490
  // radians.
  const double x = (rect.size.width - 2 * radius) / 2;
  const double h = rect.size.height / 2;
  const float root = std::sqrt(static_cast<float>(h * h + x * x));
  const float arc = std::asin(static_cast<float>(x / static_cast<double>(root)));
  return 2 * (M_PI / 4 - static_cast<double>(arc));
}

// The centre is moved to the origin, the perspective applied there, and the centre moved back, so
// that things recede towards the centre and not towards the origin. The distance must not be 0;
// 500 gives an m34 of -0.002.
CMathCalculate::Transform3D CMathCalculate::CATransform3DMakePerspectiveWithCenterDistanceZ(Point center,
                                                                                            float distance) {
  Transform3D toCenter = Transform3D::translation(-center.x, -center.y, 0);
  Transform3D fromCenter = Transform3D::translation(center.x, center.y, 0);
  Transform3D perspective;
  perspective.m34 = -1.0 / static_cast<double>(distance);
  return toCenter.concatenating(perspective).concatenating(fromCenter);
}

CMathCalculate::Transform3D CMathCalculate::CATransform3DPerspectTransformCenterDistnaceZ(const Transform3D& t,
                                                                                          Point center,
                                                                                          float distance) {
  // The caller's transform comes first, so the perspective acts on the already transformed
  // content.
  return t.concatenating(CATransform3DMakePerspectiveWithCenterDistanceZ(center, distance));
}

// Yard, fathom, furlong, millimetre and decimetre have no text here and give an empty one, so
// stringFromLengthInUnitPointReservedAppendUnit then appends nothing.
std::string CMathCalculate::getStringWithLengthUnit(KVLengthUnit unit) {
  switch (unit) {
    case KVLengthUnit::Inch:
      return base::localized("public_units_in", kPublicTable);
    case KVLengthUnit::Foot:
      return base::localized("public_units_ft", kPublicTable);
    case KVLengthUnit::Mile:
      return base::localized("public_units_mile", kPublicTable);
    case KVLengthUnit::NauticalMile:
      return base::localized("public_units_nmi", kPublicTable);
    case KVLengthUnit::Metre:
      return base::localized("public_units_m", kPublicTable);
    case KVLengthUnit::Centimetre:
      return base::localized("public_units_cm", kPublicTable);
    case KVLengthUnit::Kilometre:
      return base::localized("public_unit_kilometer", kPublicTable);
    default:
      return {};
  }
}

// This and the six methods after it only fix the target. Their source must be within codes 1 to 8;
// centimetres, for example, give 0. Use getLengthWithSourceLengthSourceUnitTargetUnit to cross the
// groups.
float CMathCalculate::getInLengthWithSourceUnitSourceLength(KVLengthUnit source, float length) {
  return convertEnglish(KVLengthUnit::Inch, source, length);
}
float CMathCalculate::getFtLengthWithSourceUnitSourceLength(KVLengthUnit source, float length) {
  return convertEnglish(KVLengthUnit::Foot, source, length);
}
float CMathCalculate::getYdLengthWithSourceUnitSourceLength(KVLengthUnit source, float length) {
  return convertEnglish(KVLengthUnit::Yard, source, length);
}
float CMathCalculate::getMiLengthWithSourceUnitSourceLength(KVLengthUnit source, float length) {
  return convertEnglish(KVLengthUnit::Mile, source, length);
}
float CMathCalculate::getNmiLengthWithSourceUnitSourceLength(KVLengthUnit source, float length) {
  return convertEnglish(KVLengthUnit::NauticalMile, source, length);
}
float CMathCalculate::getFmLengthWithSourceUnitSourceLength(KVLengthUnit source, float length) {
  return convertEnglish(KVLengthUnit::Fathom, source, length);
}
float CMathCalculate::getFurLengthWithSourceUnitSourceLength(KVLengthUnit source, float length) {
  return convertEnglish(KVLengthUnit::Furlong, source, length);
}

// Unlike the methods above it accepts both groups: the metric units are scaled here and the rest
// go through the table.
float CMathCalculate::getMLengthWithSourceUnitSourceLength(KVLengthUnit source, float length) {
  switch (source) {
    case KVLengthUnit::Millimetre:
      return length / 1000.0f;
    case KVLengthUnit::Centimetre:
      return length / 100.0f;
    case KVLengthUnit::Decimetre:
      return length / 10.0f;
    case KVLengthUnit::Kilometre:
      return length * 1000.0f;
    default:
      return convertEnglish(KVLengthUnit::Metre, source, length);
  }
}

float CMathCalculate::getLengthEnglishConversionhSourceUnitTargetUnit(float length, KVLengthUnit source,
                                                                      KVLengthUnit target) {
  // Guards the division in convertEnglish, which does not check the target itself.
  if (!isEnglishGroup(target)) return 0;
  return convertEnglish(target, source, length);
}

// Metre is not a case here and would give 0, so the caller must treat it separately.
float CMathCalculate::getLengthMetricSystemConversionhWithMLengthTargetUnit(float metres, KVLengthUnit target) {
  switch (target) {
    case KVLengthUnit::Millimetre:
      return metres * 1000.0f;
    case KVLengthUnit::Centimetre:
      return metres * 100.0f;
    case KVLengthUnit::Decimetre:
      return metres * 10.0f;
    case KVLengthUnit::Kilometre:
      return metres * 0.001f;
    default:
      return 0;
  }
}

// The general entry point. Two units of the first group convert in one step; other pairs go
// through metres. 5 kilometres to miles is 5000 metres, then about 3.107.
float CMathCalculate::getLengthWithSourceLengthSourceUnitTargetUnit(float length, KVLengthUnit source,
                                                                    KVLengthUnit target) {
  // Written as a negation so that NaN is turned away together with zero and negative lengths.
  if (!(length > 0)) return 0;
  if (code(source) < 1 || code(source) > 12 || code(target) < 1 || code(target) > 12) return 0;
  if (isEnglishGroup(source) && isEnglishGroup(target)) {
    return getLengthEnglishConversionhSourceUnitTargetUnit(length, source, target);
  }
  const float metres = getMLengthWithSourceUnitSourceLength(source, length);
  if (code(target) > 8) return getLengthMetricSystemConversionhWithMLengthTargetUnit(metres, target);
  // Must come before the final return only in the sense that metres are already the answer; codes
  // above 8 have left by now, so the last line has a valid target.
  if (target == KVLengthUnit::Metre) return metres;
  return convertEnglish(target, KVLengthUnit::Metre, metres);
}

// Each part is converted separately, and a part that is zero or negative adds 0. 6 feet 0 inches
// gives 182.88 and is rounded to 183.
int64_t CMathCalculate::getCmLengthWithFtLengthInLength(int64_t feet, int64_t inches) {
  const float cm = getLengthWithSourceLengthSourceUnitTargetUnit(static_cast<float>(feet), KVLengthUnit::Foot,
                                                                 KVLengthUnit::Centimetre) +
                   getLengthWithSourceLengthSourceUnitTargetUnit(static_cast<float>(inches), KVLengthUnit::Inch,
                                                                 KVLengthUnit::Centimetre);
  const float whole = std::floor(cm);
  // Adds one when the fraction is a half or more, so halves round up.
  return static_cast<int64_t>(whole) + (cm - whole >= 0.5f ? 1 : 0);
}

float CMathCalculate::getGallonVolumeWithSourceUnitSourceVolume(KVVolumeUnit source, float volume) {
  switch (source) {
    case KVVolumeUnit::Gallon:
      return volume;
    case KVVolumeUnit::Litre:
      return volume / 4.0f;
    default:
      return 0;
  }
}

float CMathCalculate::getLVolumeWithSourceUnitSourceVolume(KVVolumeUnit source, float volume) {
  switch (source) {
    case KVVolumeUnit::Gallon:
      return volume * 4.0f;
    case KVVolumeUnit::Litre:
      return volume;
    default:
      return 0;
  }
}

float CMathCalculate::getVolumeMetricSystemConversionhWithLVolumeTargetUnit(float, KVVolumeUnit) { return 0; }

float CMathCalculate::getVolumeEnglishConversionhSourceUnitTargetUnit(float volume, KVVolumeUnit source,
                                                                      KVVolumeUnit target) {
  switch (target) {
    case KVVolumeUnit::Gallon:
      return getGallonVolumeWithSourceUnitSourceVolume(source, volume);
    case KVVolumeUnit::Litre:
      return getLVolumeWithSourceUnitSourceVolume(source, volume);
    default:
      return 0;
  }
}

float CMathCalculate::getVolumeWithSourceVolumeSourceUnitTargetUnit(float volume, KVVolumeUnit source,
                                                                    KVVolumeUnit target) {
  const int s = static_cast<int>(source);
  const int t = static_cast<int>(target);
  if (s <= 2 && t <= 2) return getVolumeEnglishConversionhSourceUnitTargetUnit(volume, source, target);
  const float litres = getLVolumeWithSourceUnitSourceVolume(source, volume);
  if (t > 2) return getVolumeMetricSystemConversionhWithLVolumeTargetUnit(litres, target);
  return getVolumeEnglishConversionhSourceUnitTargetUnit(litres, KVVolumeUnit::Litre, target);
}

std::string CMathCalculate::stringFromLengthInUnitPointReservedAppendUnit(float length, KVLengthUnit unit,
                                                                          int64_t decimals, bool appendUnit) {
  // Exactly zero is always "0", without decimals or unit. A small length such as 0.001 with 2
  // decimals still prints "0.00" and takes its unit.
  if (length == 0) return "0";
  std::string text = fixed(static_cast<double>(length), decimals);
  if (appendUnit) text += getStringWithLengthUnit(unit);
  return text;
}

// Scales the base distance in proportion to the steps: 3000 steps against a base of 10000 steps
// and 7000 give 2100. The conversion to double comes first, so nothing is cut off by integer
// division.
double CMathCalculate::getMetesWithRealTimeStepsBaseStepsBaseStepsDistance(int64_t steps, int64_t baseSteps,
                                                                           int64_t baseDistance) {
  if (baseSteps == 0) return 0;
  return static_cast<double>(steps) * static_cast<double>(baseDistance) / static_cast<double>(baseSteps);
}

double CMathCalculate::getCaloriesWithRealTimeStepsBaseStepsBaseStepsCalories(int64_t steps, int64_t baseSteps,
                                                                              int64_t baseCalories) {
  // Without base steps there is no proportion to apply, and the division below would be by zero.
  if (baseSteps == 0) return 0;
  return static_cast<double>(steps) * static_cast<double>(baseCalories) / static_cast<double>(baseSteps);
}

base::json CMathCalculate::getMetersAndCaloriesWithRealTimeStepsWeightHeight(int64_t steps, double weight,
                                                                             double height) {
  // The height is in centimetres and the stride in metres. A height of 170 gives 0.714, the same
  // as the fallback for a height that is zero or negative.
  const double stride = height > 0 ? height * 0.42 / 100 : 0.714;
  const double s = static_cast<double>(steps);
  // Weight has no fallback, so a weight of 0 gives 0 calories. 10000 steps at weight 60 and height
  // 170 give a distance of 7140 and about 393.5 calories.
  return base::json{{"distance", s * stride}, {"calories", s * (weight * 2.2046 * 1.19) / 4000}};
}

// Reads year and month only. A birthday that does not parse gives age 0, the same as a child under
// one.
int64_t CMathCalculate::getAgesWithBirthday(const std::string& birthday) {
  auto born = base::Calendar::parse(birthday, "yyyy-MM");
  if (!born.ok()) return 0;
  // Integer division drops the unfinished year: 359 months are 29 years.
  return base::Calendar::wholeMonthsBetween(*born, platform::Clock::current().now()) / 12;
}

base::json CMathCalculate::getHeartRateDataWithBirthdayCurrentHR(const std::string& birthday, int64_t currentHR) {
  // An unreadable birthday counts as age 0 and so gives 220.
  const double m = 220.0 - static_cast<double>(getAgesWithBirthday(birthday));
  auto zone = [](int type, double minRate, double maxRate) {
    return base::json{{"type", type}, {"maxHeartRate", maxRate}, {"minHeartRate", minRate}};
  };
  // Neighbouring zones share their boundary. At age 30, m is 190 and the boundaries are 95, 133
  // and 159.6. The last zone ends at 190, or at the current rate if that is higher, so that a rate
  // of 200 still falls inside it.
  return base::json::array({zone(0, 0, 0.5 * m), zone(1, 0.5 * m, 0.7 * m), zone(2, 0.7 * m, 0.84 * m),
                            zone(3, 0.84 * m, std::max(m, static_cast<double>(currentHR)))});
}
