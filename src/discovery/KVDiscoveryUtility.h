#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"

namespace platform::graphics {
class Image;
}

// Helpers of the discovery screens: the current time and a campaign's days
// left, styled texts with a number between two texts, the parser of the share
// parameters outside-service pages send, and the share icon's decoding.
// Class-level only, no state; any thread.
class KVDiscoveryUtility {
 public:
  using Color = platform::graphics::Color;
  using TextAttributes = platform::graphics::TextAttributes;
  using AttributedString = platform::graphics::AttributedString;

  // The largest share icon taken, in decoded bytes: a share icon is a small
  // picture, and the image decoder holds pictures to screen size anyway.
  static constexpr size_t kMaxIconBytes = size_t{8} << 20;

  // Now on the platform clock, whole seconds since 1970 (fraction cut off).
  static int64_t nowDateTime();
  // Days left until `time` (whole seconds since 1970): (time - now) / 86,400
  // cut toward zero, plus 1.
  static int64_t discoveryActivityLastDay(int64_t time);

  // Plain text: the system font of `fontSize` in `color`.
  static TextAttributes stringContentAttributesDictionaryWithColorWithFont(const Color& color, double fontSize);
  // Numbers: "AvenirNextCondensed-Medium" of `fontSize` in `color`.
  static TextAttributes colorContentNumberAttributesDictionaryWithColorWithFont(const Color& color, double fontSize);
  // One blank in "AvenirNextCondensed-Medium" 14, no colour.
  static AttributedString spaceAttributedString();
  // begin text (plain), blank, the number in decimal digits (number
  // attributes), blank, end text (plain).
  static AttributedString
  discoveryActivityAttributedStringWithNumberWithNumberColorWithStringColorWithNumberFontWithStringFontWithBeginStringWithEndString(
      int64_t number, const Color& numberColor, const Color& stringColor, double numberFontSize, double stringFontSize,
      const std::string& beginString, const std::string& endString);

  // The share parameters of a text such as "title=Hi&url=a/b?c=1": split at
  // every "&"; each part stored under the first keyword it contains anywhere
  // ("title", "url", "content", "topic", "show_dialog" as "showDialog",
  // "icon"); "url" keeps the part with every "url=" removed, "icon" the part
  // after its last ",", the others the part after its last "=". Parts with
  // no keyword are skipped; a later part replaces an earlier value. Values
  // stand as sent (no decoding, no trimming).
  static std::map<std::string, std::string> shareItmeFromString(std::string_view text);
  // The part after the last "=" (the whole text without one).
  static std::string shareItemSeparatedString(std::string_view text);
  // The part after the last "," (the whole text without one).
  static std::string shareItemSeparatedIconString(std::string_view text);
  // The picture (PNG or JPEG) of Base64 text whose characters outside the
  // alphabet are skipped; null, with a console line, when the bytes are no
  // picture or would exceed kMaxIconBytes.
  static std::shared_ptr<platform::graphics::Image> decodeImageFromBase64String(std::string_view text);
};
