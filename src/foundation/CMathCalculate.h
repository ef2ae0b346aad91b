#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"
#include "platform/graphics/Geometry.h"

// Length units. Codes 1 to 8 convert directly into each other; 9 to 12 are
// reached only through metres. Other codes are accepted and answer 0.
enum class KVLengthUnit : uint8_t {
  Inch = 1,
  Foot = 2,
  Yard = 3,
  Mile = 4,
  NauticalMile = 5,
  Fathom = 6,
  Furlong = 7,
  Metre = 8,
  Millimetre = 9,
  Centimetre = 10,
  Decimetre = 11,
  Kilometre = 12,
};

// A gallon counts as 4 litres here, not 3.785: the displays were built so.
enum class KVVolumeUnit : uint8_t {
  Gallon = 1,
  Litre = 2,
};

// Numeric helpers of the screens and the device layers. Lengths and volumes
// are computed in single precision with single-precision unit ratios.
class CMathCalculate {
 public:
  using Point = platform::graphics::Point;
  using Rect = platform::graphics::Rect;
  using Transform3D = platform::graphics::Transform3D;

  // The value printed with `decimals` decimals and read back (negative
  // decimals count as 0, more than 150 as 150: a float has no more).
  static float roundingWithSourceReserved(float value, int64_t decimals);
  static std::string roundingStringWithSourceReserved(float value, int64_t decimals);

  // (centre.x + radius cos a, centre.y + radius sin a), sine and cosine in
  // single precision.
  static Point getCirclePointWithCenterRadiusAngle(Point center, double radius, double angle);
  // 2 (pi/4 - asin(x / sqrt(h^2 + x^2))) with x = (width - 2r)/2, h = height/2.
  static double calculateRounedCornerAngleInRectRounedRadius(Rect rect, double radius);
  // Perspective about `center`: m34 = -1/distance between a move to and from
  // the centre. A distance of 0 gives infinite entries, as the division does.
  static Transform3D CATransform3DMakePerspectiveWithCenterDistanceZ(Point center, float distance);
  static Transform3D CATransform3DPerspectTransformCenterDistnaceZ(const Transform3D& t, Point center, float distance);

  // Localised unit name from the table "PublicLocalizable"; "" for units
  // without one.
  static std::string getStringWithLengthUnit(KVLengthUnit unit);

  // Single-unit converters: the length in the converter's unit. They take
  // source units 1 to 8 (metres: 1 to 12); any other answers 0.
  static float getInLengthWithSourceUnitSourceLength(KVLengthUnit source, float length);
  static float getFtLengthWithSourceUnitSourceLength(KVLengthUnit source, float length);
  static float getYdLengthWithSourceUnitSourceLength(KVLengthUnit source, float length);
  static float getMiLengthWithSourceUnitSourceLength(KVLengthUnit source, float length);
  static float getNmiLengthWithSourceUnitSourceLength(KVLengthUnit source, float length);
  static float getFmLengthWithSourceUnitSourceLength(KVLengthUnit source, float length);
  static float getFurLengthWithSourceUnitSourceLength(KVLengthUnit source, float length);
  static float getMLengthWithSourceUnitSourceLength(KVLengthUnit source, float length);

  // Within codes 1 to 8; other codes answer 0.
  static float getLengthEnglishConversionhSourceUnitTargetUnit(float length, KVLengthUnit source, KVLengthUnit target);
  // Metres into unit 9, 10, 11 or 12; other targets answer 0.
  static float getLengthMetricSystemConversionhWithMLengthTargetUnit(float metres, KVLengthUnit target);
  // Any unit to any unit; a length of 0 or less, or a code 0 or above 12, answers 0.
  static float getLengthWithSourceLengthSourceUnitTargetUnit(float length, KVLengthUnit source, KVLengthUnit target);
  // Feet and inches as whole centimetres, half up.
  static int64_t getCmLengthWithFtLengthInLength(int64_t feet, int64_t inches);

  static float getGallonVolumeWithSourceUnitSourceVolume(KVVolumeUnit source, float volume);
  static float getLVolumeWithSourceUnitSourceVolume(KVVolumeUnit source, float volume);
  // There is no metric volume unit besides the litre: always 0.
  static float getVolumeMetricSystemConversionhWithLVolumeTargetUnit(float litres, KVVolumeUnit target);
  static float getVolumeEnglishConversionhSourceUnitTargetUnit(float volume, KVVolumeUnit source, KVVolumeUnit target);
  static float getVolumeWithSourceVolumeSourceUnitTargetUnit(float volume, KVVolumeUnit source, KVVolumeUnit target);

  // "0" for 0, else the length with `decimals` decimals (negative counts as
  // 0), followed by the unit name when `appendUnit`.
  static std::string stringFromLengthInUnitPointReservedAppendUnit(float length, KVLengthUnit unit, int64_t decimals,
                                                                   bool appendUnit);

  // Proportional estimates; 0 when the base steps are 0.
  static double getMetesWithRealTimeStepsBaseStepsBaseStepsDistance(int64_t steps, int64_t baseSteps,
                                                                    int64_t baseDistance);
  static double getCaloriesWithRealTimeStepsBaseStepsBaseStepsCalories(int64_t steps, int64_t baseSteps,
                                                                       int64_t baseCalories);
  // {"distance": metres, "calories": kcal} from steps, weight (kg), height (cm).
  static base::json getMetersAndCaloriesWithRealTimeStepsWeightHeight(int64_t steps, double weight, double height);

  // Whole years from a "yyyy-MM" birthday to now (platform clock, default
  // time zone); 0 when the text does not parse.
  static int64_t getAgesWithBirthday(const std::string& birthday);
  // Four zone records {"type", "minHeartRate", "maxHeartRate"} for M = 220 - age.
  static base::json getHeartRateDataWithBirthdayCurrentHR(const std::string& birthday, int64_t currentHR);
};
