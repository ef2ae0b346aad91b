/*
 * Provides text helpers that keep no state per caller. Many decode UTF-8 into an ICU
 * UnicodeString, work on its code points and encode the result again. The substring family, the
 * occurrence count and the parameter splitting search the raw bytes instead, so there canonically
 * equivalent spellings do not match. The substring variants all end in
 * ys_substringBetweenStringAndStringSearchFromEnd, and the "YES"/"NO" texts in the boolean tests.
 * The transliterator is the one mutable object shared between calls, and a mutex guards it.
 */
#include "foundation/NSStringYSKit.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/JsonParse.h"
#include "foundation/NSStringURLCoder.h"
#include "foundation/detail/TextCoding.h"

namespace {

// ICU replaces malformed UTF-8 with U+FFFD instead of failing, so bad input does not come back
// byte for byte after a round trip.
icu::UnicodeString u16(const std::string& s) { return icu::UnicodeString::fromUTF8(s); }

std::string utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::vector<UChar32> codePoints(const icu::UnicodeString& u) {
  std::vector<UChar32> out;
  for (int32_t i = 0; i < u.length();) {
    UChar32 c = u.char32At(i);
    out.push_back(c);
    // A code point above U+FFFF takes two 16-bit units; stepping by one would land on its second
    // half and collect it twice.
    i += U16_LENGTH(c);
  }
  return out;
}

// Builds a text from the first `count` code points; a count past the end takes them all.
icu::UnicodeString fromCodePoints(const std::vector<UChar32>& cps, size_t count) {
  icu::UnicodeString u;
  for (size_t i = 0; i < count && i < cps.size(); ++i) u.append(cps[i]);
  return u;
}

icu::UnicodeString nfd(const icu::UnicodeString& u) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be deleted. On failure the text is used as it
  // came, without decomposition.
  const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return u;
  icu::UnicodeString out = n->normalize(u, status);
  return U_FAILURE(status) ? u : out;
}

// Decomposition has to come first: "é" as U+00E9 is a single letter, and only NFD splits it into
// "e" and the mark U+0301 that the filter drops. The result stays decomposed.
icu::UnicodeString withoutMarks(const icu::UnicodeString& u) {
  icu::UnicodeString out;
  for (UChar32 c : codePoints(nfd(u))) {
    if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
  }
  return out;
}

// The platform's whitespace-and-newline set: space separators, line and
// paragraph separators, tab and the line-break controls.
bool isBlankCodePoint(UChar32 c) {
  // These are control characters, which the separator categories below do not cover, so they are
  // listed by value. A no-break space, by contrast, is found through its category.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  const int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// One shared transliterator: building it reads rule data, and ICU does not
// promise that one instance may transliterate on two threads at once.
std::string transliterate(const std::string& text) {
  static std::mutex mutex;  // guards translit
  static std::unique_ptr<icu::Transliterator> translit;
  // Held until the function returns, because the transliterate call itself must not overlap with
  // another one, not just the construction.
  std::lock_guard lock(mutex);
  if (!translit) {
    UErrorCode status = U_ZERO_ERROR;
    // The steps run from left to right: Han-Latin writes syllables with tone marks, NFD splits the
    // marks from their letters, the next step deletes them and NFC recomposes the rest. Accents on
    // text that was already Latin go the same way.
    translit.reset(
        icu::Transliterator::createInstance("Han-Latin; NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
      // Leaving the pointer empty makes the next call try the construction again; this call
      // answers its input unchanged.
      translit.reset();
      return text;
    }
  }
  icu::UnicodeString u = u16(text);
  translit->transliterate(u);
  return utf8(u);
}

}  // namespace

std::string NSStringYSKit::ys_pinyinFromString(const std::string& text) { return transliterate(text); }

bool NSStringYSKit::ys_containsString(const std::string& text, const std::string& other) {
  return ys_containsStringOptions(text, other, 0);
}

bool NSStringYSKit::ys_containsStringOptions(const std::string& text, const std::string& other, unsigned options) {
  // An empty needle would otherwise pass both anchored tests, since every text starts and ends
  // with the empty text.
  if (other.empty()) return false;
  icu::UnicodeString hay = u16(text);
  icu::UnicodeString needle = u16(other);
  // This option wins over KVLiteralSearch when both are set. Whatever is chosen, text and needle
  // must get the same treatment, or equal texts could stop matching.
  if (options & KVDiacriticInsensitiveSearch) {
    hay = withoutMarks(hay);
    needle = withoutMarks(needle);
  } else if (!(options & KVLiteralSearch)) {
    hay = nfd(hay);
    needle = nfd(needle);
  }
  // Case folding is used rather than lower-casing, so that "ß" and "ss" match. Both sides are
  // folded after the normalization above.
  if (options & KVCaseInsensitiveSearch) {
    hay.foldCase();
    needle.foldCase();
  }
  // Direction matters only here; for plain containment below, searching from either end gives the
  // same yes or no, so KVBackwardsSearch alone has no effect.
  if (options & KVAnchoredSearch) {
    return (options & KVBackwardsSearch) ? hay.endsWith(needle) : hay.startsWith(needle);
  }
  return hay.indexOf(needle) >= 0;
}

std::string NSStringYSKit::ys_stringTrimToWidthLengthWithFont(const std::string& text, double width,
                                                              const KVTextWidth& font) {
  // One wide character serves as the yardstick for estimating how many characters to cut.
  const double wide = font("汉");
  double current = font(text);
  if (current <= width) return text;
  // Cutting by code points keeps the shortened text from ending in half a character.
  std::vector<UChar32> cps = codePoints(u16(text));
  size_t keep = cps.size();
  // Each round cuts about as many characters as the excess is wide; a font
  // that measures nothing still shortens one character a round, and an
  // empty text ends the loop whatever it measures.
  while (current > width && keep > 0) {
    // Dividing by one and a half wide characters keeps each cut cautious, and the next round
    // measures again. With width 100, current 190 and wide 20, the cut is 90 / 30 = 3 characters.
    const double cut = wide > 0 ? (current - width) / (1.5 * wide) : 1;
    // Comparing as doubles before the cast keeps a huge quotient out of size_t and stops `keep -=
    // k` from wrapping below zero.
    size_t k = cut >= static_cast<double>(keep) ? keep : static_cast<size_t>(cut);
    if (k < 1) k = 1;
    keep -= k;
    current = font(utf8(fromCodePoints(cps, keep)));
  }
  return utf8(fromCodePoints(cps, keep)) + "...";
}

std::string NSStringYSKit::ys_MD5String(const std::string& text) {
  const size_t n = text.find('\0');
  const std::string_view bytes(text.data(), n == std::string::npos ? text.size() : n);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed digest gives the empty text, so callers can tell it from a real result, which has 32
  // digits.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of each byte comes first, so 0x3F is written "3F".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

std::string NSStringYSKit::ys_extractedHTMLContent(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  // A quoted run is consumed whole, so the ">" inside <a title="x>y"> does not end the tag. At
  // least one item is required between the brackets, so "<>" stays, as does a "<" with no closing
  // ">". Only the tags match: text between them is kept and entities are not decoded.
  static const icu::UnicodeString kTag = icu::UnicodeString::fromUTF8(R"(<("[^"]*"['"]*|'[^']*'['"]*|[^'">])+>)");
  const icu::UnicodeString input = u16(text);  // the matcher keeps a reference to it
  icu::RegexMatcher matcher(kTag, input, UREGEX_DOTALL, status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = matcher.replaceAll(icu::UnicodeString(), status);
  // A text too deep for the matcher's backtracking stack is kept whole.
  return U_FAILURE(status) ? text : utf8(out);
}

std::optional<base::json> NSStringYSKit::ys_JSONValue(const std::string& text) {
  base::json value = base::parseJson(text);
  // A failed parse shows as a discarded value; a bare number or string parses but is refused here
  // as well.
  if (value.is_discarded() || !(value.is_object() || value.is_array())) return std::nullopt;
  return value;
}

bool NSStringYSKit::ys_isInteger(const std::string& text) {
  if (!foundation::detail::isValidUtf8(text)) return false;
  for (UChar32 c : codePoints(u16(text))) {
    // u_isdigit accepts the decimal digits of every script, not only 0-9. A sign or a point is no
    // digit, so "-5" and "1.0" answer false.
    if (!u_isdigit(c)) return false;
  }
  return true;
}

std::vector<std::string> NSStringYSKit::ys_componentsSeparatedAtEachCharacter(const std::string& text) {
  std::vector<std::string> out;
  icu::UnicodeString u = u16(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return out;
  // The iterator reads from `u`, which must therefore stay alive and unchanged during the walk.
  it->setText(u);
  int32_t start = it->first();
  // Each pair of neighbouring boundaries encloses one cluster, so a letter with its combining
  // marks comes out as one entry. The offsets count 16-bit units, not code points. An empty text
  // has no second boundary and gives no entries.
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    out.push_back(utf8(icu::UnicodeString(u, start, end - start)));
  }
  return out;
}

size_t NSStringYSKit::ys_numberOfOccurrencesOfString(const std::string& text, const std::string& other) {
  // An empty `other` would match at the same position forever, since the search below advances by
  // its length.
  if (other.empty()) return 0;
  size_t count = 0;
  // The search resumes after the whole match, so "aa" is counted twice in "aaaa", not three times.
  for (size_t pos = text.find(other); pos != std::string::npos; pos = text.find(other, pos + other.size())) ++count;
  return count;
}

std::string NSStringYSKit::ys_stringByRemovingCharactersInSet(const std::string& text, const std::string& set) {
  const std::vector<UChar32> members = codePoints(u16(set));
  icu::UnicodeString out;
  for (UChar32 c : codePoints(u16(text))) {
    // Code points are compared as they are, without normalization: a precomposed "é" in the set
    // does not remove an "e" followed by a separate accent.
    if (std::find(members.begin(), members.end(), c) == members.end()) out.append(c);
  }
  return utf8(out);
}

std::string NSStringYSKit::ys_firstLetterCapitalizedString(const std::string& text) {
  icu::UnicodeString u = u16(text);
  // This also takes the empty text, which has no first character to read below. Upper-casing may
  // lengthen the text: "ß" becomes "SS".
  if (u.countChar32() < 2) return utf8(u.toUpper(icu::Locale::getRoot()));
  // The first character may take two 16-bit units, and splitting after one would break it. The
  // rest is left as it is, so "hELLO" becomes "HELLO".
  const int32_t first = U16_LENGTH(u.char32At(0));
  icu::UnicodeString head(u, 0, first);
  icu::UnicodeString rest(u, first);
  return utf8(head.toUpper(icu::Locale::getRoot()) + rest);
}

std::optional<std::string> NSStringYSKit::ys_stringRepeated(const std::string& text, size_t count) {
  if (count == 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

std::string NSStringYSKit::ys_normalizedString(const std::string& text) {
  // Accents are split off but kept, so "É" becomes "e" followed by U+0301. The root locale makes
  // the result independent of the device language, such as the Turkish rules for "I".
  return utf8(nfd(u16(text)).toLower(icu::Locale::getRoot()));
}

std::string NSStringYSKit::ys_reverseString(const std::string& text) {
  // Reversed by code points: reversing 16-bit units would split surrogate
  // pairs into text that no longer encodes.
  std::vector<UChar32> cps = codePoints(u16(text));
  icu::UnicodeString out;
  for (auto it = cps.rbegin(); it != cps.rend(); ++it) out.append(*it);
  return utf8(out);
}

std::string NSStringYSKit::ys_URLEncodedString(const std::string& text) {
  return NSStringURLCoder::encodeToPercentEscapeString(text);
}

std::optional<std::string> NSStringYSKit::ys_URLDecodedString(const std::string& text) {
  // The false leaves "+" as it is, so text from a form that writes blanks as "+" keeps the plus
  // signs.
  return foundation::detail::percentUnescape(text, false);
}

std::map<std::string, std::string> NSStringYSKit::ys_parametersFromURLString(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    const std::string part = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    // After the last part, start moves past text.size() to end the loop; stopping at text.size()
    // would still satisfy the condition and run another round.
    start = amp == std::string::npos ? text.size() + 1 : amp + 1;
    const size_t eq = part.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = part.substr(0, eq);
    const size_t eq2 = part.find('=', eq + 1);
    // The value ends at a second "=", so "a=b=c" stores "b" under "a".
    const std::string raw = part.substr(eq + 1, eq2 == std::string::npos ? std::string::npos : eq2 - eq - 1);
    if (key.empty() || raw.empty()) continue;
    auto value = foundation::detail::percentUnescape(raw, false);
    // A value that does not decode is skipped before the assignment, so an earlier value of the
    // same key survives it.
    if (!value || value->empty()) continue;
    out[key] = *value;
  }
  return out;
}

std::string NSStringYSKit::ys_substringFromString(const std::string& text, const std::string& from) {
  return ys_substringBetweenStringAndStringSearchFromEnd(text, from, "", false);
}

std::string NSStringYSKit::ys_substringToString(const std::string& text, const std::string& to) {
  return ys_substringBetweenStringAndStringSearchFromEnd(text, "", to, false);
}

std::string NSStringYSKit::ys_substringBetweenStringAndString(const std::string& text, const std::string& from,
                                                              const std::string& to) {
  return ys_substringBetweenStringAndStringSearchFromEnd(text, from, to, false);
}

std::string NSStringYSKit::ys_substringFromStringSearchFromEnd(const std::string& text, const std::string& from,
                                                               bool fromEnd) {
  return ys_substringBetweenStringAndStringSearchFromEnd(text, from, "", fromEnd);
}

std::string NSStringYSKit::ys_substringToStringSearchFromEnd(const std::string& text, const std::string& to,
                                                             bool fromEnd) {
  return ys_substringBetweenStringAndStringSearchFromEnd(text, "", to, fromEnd);
}

std::string NSStringYSKit::ys_substringBetweenStringAndStringSearchFromEnd(const std::string& text,
                                                                           const std::string& from,
                                                                           const std::string& to, bool fromEnd) {
  if (text.empty()) return text;
  size_t begin = 0;
  if (!from.empty()) {
    const size_t at = fromEnd ? text.rfind(from) : text.find(from);
    // A missing `from` leaves begin at 0. One that ends the text puts begin at text.size(), which
    // substr accepts and answers with an empty rest.
    if (at != std::string::npos) begin = at + from.size();
  }
  const std::string rest = text.substr(begin);
  if (to.empty()) return rest;
  // `to` is looked for only in what follows `from`. In "[a][b]" with "[" and "]", the forward
  // search leaves "a][b]" and answers "a"; the backward one leaves "b]" and answers "b".
  const size_t end = fromEnd ? rest.rfind(to) : rest.find(to);
  return end == std::string::npos ? rest : rest.substr(0, end);
}

bool NSStringYSKit::ys_isBlank(std::optional<std::string_view> text) {
  if (!text || text->empty()) return true;
  // The view is copied into a string because the conversion takes one; the first visible character
  // ends the check.
  for (UChar32 c : codePoints(u16(std::string(*text)))) {
    if (!isBlankCodePoint(c)) return false;
  }
  return true;
}

bool NSStringYSKit::ys_isNotBlank(std::optional<std::string_view> text) { return !ys_isBlank(text); }
bool NSStringYSKit::ys_isEmpty(std::optional<std::string_view> text) { return !text || text->empty(); }
// Testing the optional first matters, because a nil text has no view to ask; nil thus counts as
// empty here and in the test above.
bool NSStringYSKit::ys_isNotEmpty(std::optional<std::string_view> text) { return text && !text->empty(); }

std::string NSStringYSKit::ys_isBlankString(std::optional<std::string_view> text) {
  return ys_isBlank(text) ? "YES" : "NO";
}
std::string NSStringYSKit::ys_isNotBlankString(std::optional<std::string_view> text) {
  return ys_isNotBlank(text) ? "YES" : "NO";
}
std::string NSStringYSKit::ys_isEmptyString(std::optional<std::string_view> text) {
  return ys_isEmpty(text) ? "YES" : "NO";
}
std::string NSStringYSKit::ys_isNotEmptyString(std::optional<std::string_view> text) {
  return ys_isNotEmpty(text) ? "YES" : "NO";
}
