/*
 * Supplies date arithmetic, styled number texts, share-parameter parsing and Base64 picture
 * decoding as functions that keep no state between calls. The day count builds on nowDateTime, and
 * the number text is assembled from the three attribute helpers. The parser cuts its input into
 * parts and hands most of them to the two separator helpers, which return the tail of a part.
 * Decoding measures the text first, then unpacks it and lets the image library judge the bytes.
 */
#include "discovery/KVDiscoveryUtility.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "ui/style/KVAppFonts.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr double kSpaceFontSize = 14;

// 0..63 for the standard alphabet, -1 for anything else ("=" included).
constexpr std::array<int8_t, 256> kSextets = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The index goes through unsigned char because plain char may be signed, and a byte above 127
  // would then index below the table.
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return table;
}();

// Whether `text` contains `keyword` anywhere.
bool contains(std::string_view text, std::string_view keyword) { return text.find(keyword) != std::string_view::npos; }

// The needle must not be empty, since the search would then never advance. Text joined by a
// removal is not searched again: taking "url=" out of "ururl=l=" leaves "url=".
std::string withoutEvery(std::string_view text, std::string_view needle) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, from)) {
    out.append(text.substr(from, at - from));
    from = at + needle.size();
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

int64_t KVDiscoveryUtility::nowDateTime() {
  const double now = platform::Clock::current().now().secondsSince1970;
  return static_cast<int64_t>(std::trunc(now));
}

int64_t KVDiscoveryUtility::discoveryActivityLastDay(int64_t time) {
  int64_t difference = 0;
  // A time near the limits of int64_t can overflow the subtraction, so the difference is clamped
  // to the limit on the side of time's sign.
  if (__builtin_sub_overflow(time, nowDateTime(), &difference)) {
    difference = time < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  // 90,000 seconds ahead gives 1 + 1 = 2, and one hour ahead gives 0 + 1 = 1. One hour past also
  // gives 1, because the division cuts toward zero; a full day past gives 0. Dividing first keeps
  // the added 1 from overflowing even a clamped difference.
  return difference / kSecondsPerDay + 1;
}

platform::graphics::TextAttributes KVDiscoveryUtility::stringContentAttributesDictionaryWithColorWithFont(
    const Color& color, double fontSize) {
  return TextAttributes{.font = KVAppFonts::systemFontOfSize(fontSize), .foregroundColor = color};
}

platform::graphics::TextAttributes KVDiscoveryUtility::colorContentNumberAttributesDictionaryWithColorWithFont(
    const Color& color, double fontSize) {
  return TextAttributes{.font = KVAppFonts::avenirNextCondensedMediumOfSize(fontSize), .foregroundColor = color};
}

platform::graphics::AttributedString KVDiscoveryUtility::spaceAttributedString() {
  // The size is fixed, so the gaps around a number stay the same whatever font sizes the caller
  // picks.
  return AttributedString(" ", TextAttributes{.font = KVAppFonts::avenirNextCondensedMediumOfSize(kSpaceFontSize)});
}

platform::graphics::AttributedString KVDiscoveryUtility::
    discoveryActivityAttributedStringWithNumberWithNumberColorWithStringColorWithNumberFontWithStringFontWithBeginStringWithEndString(
        int64_t number, const Color& numberColor, const Color& stringColor, double numberFontSize,
        double stringFontSize, const std::string& beginString, const std::string& endString) {
  // Shared by the begin and end texts, so "Only", 3 and "days" read "Only 3 days" with both words
  // styled alike.
  const TextAttributes plain = stringContentAttributesDictionaryWithColorWithFont(stringColor, stringFontSize);
  AttributedString text(beginString, plain);
  text.append(spaceAttributedString());
  text.append(AttributedString(std::to_string(number),
                               colorContentNumberAttributesDictionaryWithColorWithFont(numberColor, numberFontSize)));
  text.append(spaceAttributedString());
  text.append(AttributedString(endString, plain));
  return text;
}

std::map<std::string, std::string> KVDiscoveryUtility::shareItmeFromString(std::string_view text) {
  std::map<std::string, std::string> items;
  size_t from = 0;
  while (true) {
    const size_t end = text.find('&', from);
    const std::string_view part =
        text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    // The keywords in the order they are tested: the first hit wins.
    if (contains(part, "title")) {
      items["title"] = shareItemSeparatedString(part);
    } else if (contains(part, "url")) {
      // An address may hold "=" itself: "url=a/b?c=1" must give "a/b?c=1", where cutting at the
      // last "=" would leave just "1".
      items["url"] = withoutEvery(part, "url=");
    } else if (contains(part, "content")) {
      items["content"] = shareItemSeparatedString(part);
    } else if (contains(part, "topic")) {
      items["topic"] = shareItemSeparatedString(part);
    } else if (contains(part, "show_dialog")) {
      items["showDialog"] = shareItemSeparatedString(part);
    } else if (contains(part, "icon")) {
      items["icon"] = shareItemSeparatedIconString(part);
    }
    // Tested after the part is stored, so the last part, which has no "&" behind it, still counts.
    // Empty text passes through once as an empty part and gives an empty map.
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  return items;
}

std::string KVDiscoveryUtility::shareItemSeparatedString(std::string_view text) {
  const size_t at = text.rfind('=');
  return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

std::string KVDiscoveryUtility::shareItemSeparatedIconString(std::string_view text) {
  // A comma is not in the Base64 alphabet, so the last one can't lie inside the picture data:
  // "icon=data:image/png;base64,TWFu" gives "TWFu".
  const size_t at = text.rfind(',');
  return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

std::shared_ptr<platform::graphics::Image> KVDiscoveryUtility::decodeImageFromBase64String(std::string_view text) {
  size_t sextets = 0;
  // Counts just the characters the decoding loop below will use, so the size is known before any
  // buffer is reserved. Seven of them make 3 + 2 = 5 bytes, five make 3.
  for (unsigned char c : text) sextets += kSextets[c] >= 0 ? 1 : 0;
  // Four characters carry three bytes; a last lone character carries none.
  const size_t decodedSize = sextets / 4 * 3 + (sextets % 4 > 1 ? sextets % 4 - 1 : 0);
  // A size of exactly kMaxIconBytes still passes.
  if (decodedSize > kMaxIconBytes) {
    platform::Console::write(base::stringWithFormat("discovery: refused a share icon of %llu bytes (at most %llu)",
                                                    static_cast<unsigned long long>(decodedSize),
                                                    static_cast<unsigned long long>(kMaxIconBytes)));
    return nullptr;
  }
  std::string bytes;
  bytes.reserve(decodedSize);
  uint32_t group = 0;
  int filled = 0;
  for (unsigned char c : text) {
    const int8_t sextet = kSextets[c];
    // Line breaks and "=" are passed over without ending the text, so a group may span them.
    if (sextet < 0) continue;
    group = (group << 6) | static_cast<uint32_t>(sextet);
    if (++filled == 4) {
      // Four sextets fill 24 bits, and each cast keeps the low eight of what the shift leaves:
      // "TWFu" becomes "Man".
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
      group = 0;
      filled = 0;
    }
  }
  // Three sextets hold 18 bits, so two bytes come out and the lowest two bits are dropped.
  if (filled == 3) {
    bytes.push_back(static_cast<char>(group >> 10));
    bytes.push_back(static_cast<char>(group >> 2));
  } else if (filled == 2) {
    // Twelve bits give one byte and drop four: "TQ==" is 19 and 16, or 1232, and 1232 >> 4 is 77,
    // "M".
    bytes.push_back(static_cast<char>(group >> 4));
  }
  base::Result<platform::graphics::Image> image = platform::graphics::Image::fromData(bytes);
  if (!image.ok()) {
    platform::Console::write("discovery: the share icon is no picture: " + image.error().message);
    return nullptr;
  }
  return std::make_shared<platform::graphics::Image>(std::move(image).value());
}
