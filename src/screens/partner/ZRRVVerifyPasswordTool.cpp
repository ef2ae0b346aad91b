/*
 * Decides whether a new password may be used, through a chain of refusals followed by a count.
 * verifyPasswordString turns away missing or empty text, then control or invisible characters,
 * then CJK units, then text of a single kind, and last holds the number of characters from 0x21 to
 * 0x7E against the length limits. The single-kind checks go through ICU regular expressions, while
 * the CJK check walks UTF-16 units. No state is kept between calls.
 */
#include "screens/partner/ZRRVVerifyPasswordTool.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "base/TextChecks.h"

namespace {

// A compiled case-insensitive pattern; null when ICU refuses it (never for
// the fixed patterns here).
std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
  return U_SUCCESS(status) ? std::move(compiled) : nullptr;
}

bool found(const char* pattern, const std::string& text) {
  // Compiled per call: the tool is used once per registration attempt.
  std::unique_ptr<icu::RegexPattern> compiled = compile(pattern);
  if (!compiled) return false;
  UErrorCode status = U_ZERO_ERROR;
  // The matcher keeps a reference to this string and does not copy it, so it has to be a named
  // local that outlives the matcher.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return false;
  // find accepts a match anywhere; it is the ^ and $ in the callers' patterns that make it cover
  // the whole text.
  const bool hit = matcher->find(status);
  return U_SUCCESS(status) && hit;
}

}  // namespace

bool ZRRVVerifyPasswordTool::isChinese(const std::string& text) {
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
  for (int32_t i = 0; i < units.length(); ++i) {
    const char16_t unit = units.charAt(i);
    if ((unit >= 0x3000 && unit <= 0x303F) || (unit >= 0x4E00 && unit <= 0x9FCC) ||
        (unit >= 0xFF01 && unit <= 0xFF5E)) {
      return true;
    }
  }
  return false;
}

bool ZRRVVerifyPasswordTool::isAllDigitals(const std::string& text) { return found("^\\d+$", text); }

bool ZRRVVerifyPasswordTool::isAllLetters(const std::string& text) { return found("^[A-Za-z]+$", text); }

bool ZRRVVerifyPasswordTool::isAllSigns(const std::string& text) { return found("^\\W+$", text); }

bool ZRRVVerifyPasswordTool::verifyPasswordString(const std::optional<std::string>& password) {
  if (!password || password->empty()) return false;
  // A control or invisible character cannot be checked by eye nor typed again at sign-in.
  if (base::hasControlOrInvisibleCharacter(*password)) return false;
  if (isChinese(*password)) return false;
  if (isAllDigitals(*password) || isAllLetters(*password) || isAllSigns(*password)) return false;
  int allowed = 0;
  // Walks UTF-8 bytes: those of a multi-byte character are all 0x80 or above, so they add nothing.
  // A space (0x20) does not count either: "abcd 1234" gives 8.
  for (unsigned char c : *password) {
    if (c >= 0x21 && c <= 0x7E) ++allowed;
  }
  return allowed >= kMinimumLength && allowed <= kMaximumLength;
}
