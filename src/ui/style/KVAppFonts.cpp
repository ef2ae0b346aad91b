/*
 * Builds fonts by first passing the requested size through one of two KVDeviceHelper conversions.
 * Four factories use actualFontSizeOfSize and one uses scaledFontSizeOfSize, so a change to either
 * conversion reaches all the fonts behind it.
 */
#include "ui/style/KVAppFonts.h"

#include "ui/style/KVDeviceHelper.h"

using Font = platform::graphics::Font;

Font KVAppFonts::systemFontOfSize(double size) { return Font::systemFontOfSize(actualFontSizeOfSize(size)); }

Font KVAppFonts::boldSystemFontOfSize(double size) { return Font::boldSystemFontOfSize(actualFontSizeOfSize(size)); }

Font KVAppFonts::avenirNextCondensedDemiBoldOfSize(double size) {
  return Font::fontWithNameSize(kDemiBoldName, actualFontSizeOfSize(size));
}

Font KVAppFonts::avenirNextCondensedMediumOfSize(double size) {
  return Font::fontWithNameSize(kMediumName, actualFontSizeOfSize(size));
}

// Takes the unscaled design size despite its name; passing the result of scaledFontSizeOfSize
// would scale it twice.
Font KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(double size) {
  return Font::fontWithNameSize(kDemiBoldName, scaledFontSizeOfSize(size));
}

double KVAppFonts::scaledFontSizeOfSize(double size) { return KVDeviceHelper::deviceFloatWithFloat(size); }

double KVAppFonts::actualFontSizeOfSize(double size) { return KVDeviceHelper::fontFloatWithFloat(size); }
