/*
 * Joins three texts into one attributed string, left to right, with a larger, lowered middle part
 * between two sides of the same style. The result is built locally and returned by value, so no
 * state is shared between calls.
 */
#include "training/KVTrainingCenterHelper.h"

#include "base/Format.h"
#include "platform/graphics/Font.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

platform::graphics::AttributedString
KVTrainingCenterHelper::centerAttributedStringWithLeftTextWithMiddleTextWithRightText(const std::string& leftText,
                                                                                      const std::string& middleText,
                                                                                      const std::string& rightText) {
  using platform::graphics::AttributedString;
  using platform::graphics::TextAttributes;
  const TextAttributes side{.font = platform::graphics::Font::fontWithNameSize(kSideFontName, kSideFontSize),
                            .foregroundColor = platform::graphics::Color::white()};
  const TextAttributes middle{.font = KVAppFonts::avenirNextCondensedDemiBoldOfSize(kMiddleFontSize),
                              .foregroundColor = KVAppColor::kvLightWhiteTextColor(),
                              .baselineOffset = kMiddleBaselineOffset};
  AttributedString text(leftText, side);
  // The two spaces belong to the middle run and so take its size 24, not the sides' 16. They are
  // added even when the middle text is empty.
  text.append(AttributedString(base::stringWithFormat(" %@ ", middleText), middle));
  text.append(AttributedString(rightText, side));
  return text;
}
