#pragma once

#include "platform/graphics/Font.h"

// The font factory. Only the scaled DemiBold grows with the screen class;
// every other font keeps its point size on every phone. Any thread.
class KVAppFonts {
 public:
  using Font = platform::graphics::Font;

  static Font systemFontOfSize(double size);
  static Font boldSystemFontOfSize(double size);
  static Font avenirNextCondensedDemiBoldOfSize(double size);
  static Font avenirNextCondensedMediumOfSize(double size);
  static Font avenirNextCondensedDemiBoldOfScaledSize(double size);
  // KVDeviceHelper::deviceFloatWithFloat of the size.
  static double scaledFontSizeOfSize(double size);
  // KVDeviceHelper::fontFloatWithFloat of the size (the size itself).
  static double actualFontSizeOfSize(double size);

  static constexpr const char* kDemiBoldName = "AvenirNextCondensed-DemiBold";
  static constexpr const char* kMediumName = "AvenirNextCondensed-Medium";
};
