#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Json.h"

// How text searches compare; the values are the platform's option bits.
enum KVStringSearchOptions : unsigned {
  KVCaseInsensitiveSearch = 1,
  KVLiteralSearch = 2,  // compare code points; otherwise canonically equivalent texts match
  KVBackwardsSearch = 4,
  KVAnchoredSearch = 8,  // only at the start (at the end when backwards)
  KVDiacriticInsensitiveSearch = 128,
};

// Measures the width of a text in some font (points).
using KVTextWidth = std::function<double(const std::string&)>;

// Text helpers used across the application. Texts are UTF-8; "characters"
// are code points unless said otherwise. A nil text of the platform is an
// empty std::optional here.
class NSStringYSKit {
 public:
  // Mandarin transliterated to Latin letters, diacritics removed ("中国" -> "zhong guo").
  static std::string ys_pinyinFromString(const std::string& text);
  // Whether `text` contains `other`; an empty `other` is never contained.
  static bool ys_containsString(const std::string& text, const std::string& other);
  static bool ys_containsStringOptions(const std::string& text, const std::string& other, unsigned options);
  // Shortened from the end until it fits `width` in the measured font, then
  // "..." appended; a text that fits comes back unchanged.
  static std::string ys_stringTrimToWidthLengthWithFont(const std::string& text, double width, const KVTextWidth& font);
  // MD5 of the UTF-8 bytes up to the first zero byte, 32 upper-case hex digits.
  static std::string ys_MD5String(const std::string& text);
  // Every HTML tag removed (quoted attribute values may hold ">").
  static std::string ys_extractedHTMLContent(const std::string& text);
  // The text parsed as JSON with an array or object at the top; nothing on any error.
  static std::optional<base::json> ys_JSONValue(const std::string& text);
  // No character outside the decimal digits (the empty text counts).
  static bool ys_isInteger(const std::string& text);
  // The user-perceived characters (grapheme clusters).
  static std::vector<std::string> ys_componentsSeparatedAtEachCharacter(const std::string& text);
  // Non-overlapping occurrences of `other`; 0 when `other` is empty.
  static size_t ys_numberOfOccurrencesOfString(const std::string& text, const std::string& other);
  // Without the characters of `set` (the set given as a text of its members).
  static std::string ys_stringByRemovingCharactersInSet(const std::string& text, const std::string& set);
  // Texts under two characters wholly upper-cased, else the first character.
  static std::string ys_firstLetterCapitalizedString(const std::string& text);
  // Nothing for 0, the text for 1, else `count` copies.
  static std::optional<std::string> ys_stringRepeated(const std::string& text, size_t count);
  // Canonical decomposition (NFD), then lower case.
  static std::string ys_normalizedString(const std::string& text);
  // The characters in reverse order.
  static std::string ys_reverseString(const std::string& text);
  static std::string ys_URLEncodedString(const std::string& text);
  // Percent escapes decoded as UTF-8 ("+" stays); nothing when malformed.
  static std::optional<std::string> ys_URLDecodedString(const std::string& text);
  // "a=1&b=2" -> {a: 1, b: 2}; values percent-decoded, keys not; parts with
  // an empty or missing key or value skipped; a later key wins.
  static std::map<std::string, std::string> ys_parametersFromURLString(const std::string& text);

  static std::string ys_substringFromString(const std::string& text, const std::string& from);
  static std::string ys_substringToString(const std::string& text, const std::string& to);
  static std::string ys_substringBetweenStringAndString(const std::string& text, const std::string& from,
                                                        const std::string& to);
  static std::string ys_substringFromStringSearchFromEnd(const std::string& text, const std::string& from,
                                                         bool fromEnd);
  static std::string ys_substringToStringSearchFromEnd(const std::string& text, const std::string& to, bool fromEnd);
  // The piece after `from` (index 0 when not found or empty) and before the
  // next `to` (the end when not found or empty), searching backwards when
  // `fromEnd`. An empty text answers itself.
  static std::string ys_substringBetweenStringAndStringSearchFromEnd(const std::string& text, const std::string& from,
                                                                     const std::string& to, bool fromEnd);

  // Nil, empty, or only blanks and line breaks.
  static bool ys_isBlank(std::optional<std::string_view> text);
  static bool ys_isNotBlank(std::optional<std::string_view> text);
  static bool ys_isEmpty(std::optional<std::string_view> text);
  static bool ys_isNotEmpty(std::optional<std::string_view> text);
  // "YES" or "NO" for the four tests above.
  static std::string ys_isBlankString(std::optional<std::string_view> text);
  static std::string ys_isNotBlankString(std::optional<std::string_view> text);
  static std::string ys_isEmptyString(std::optional<std::string_view> text);
  static std::string ys_isNotEmptyString(std::optional<std::string_view> text);
};
