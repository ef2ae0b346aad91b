/*
 * Checks account input, encodes and styles text, maps error codes to messages, and keeps the
 * remembered address, login source and last check date. The message functions for single
 * operations handle their own codes first and pass the rest to the general one. The date is stored
 * under a key built from the remembered address, so saveAccount has to come before
 * saveLastCheckEmailDate for the date to be kept. shouldReCheckEmail then combines the login
 * source, that address and the stored date.
 */
#include "cloud/email/KVUSLoginTool.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/TextChecks.h"
#include "foundation/KVKeyChainStore.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"

namespace {

constexpr const char* kEmailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
// The platform's "no network connection" code.
constexpr int64_t kNotConnectedToInternet = -1009;

std::string text(const char* key) { return base::localized(key, KVUSLoginTool::kStringsTable); }

int32_t utf16Length(const std::string& value) { return icu::UnicodeString::fromUTF8(value).length(); }

// Runs the ICU conversion with no output buffer, which only measures the result. Well-formed text
// then reports a buffer overflow, or a mere warning when it is empty, so these statuses count as
// valid; a malformed sequence gives a different error and returns false.
bool isUtf8(const std::string& value) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, value.data(), static_cast<int32_t>(value.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

// Compiled once on first use and kept for the life of the process. If compiling fails the pointer
// stays null, and isValidateEmail then rejects every address.
const icu::RegexPattern* emailPattern() {
  static const icu::RegexPattern* pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    icu::RegexPattern* compiled =
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kEmailPattern), 0, parseError, status);
    return U_SUCCESS(status) ? compiled : nullptr;
  }();
  return pattern;
}

// "%" and "@" are not in the set, nor is any byte from 0x80 up, so urlEncode escapes them.
// Escaping "%" itself is what lets the result be decoded back without ambiguity.
bool allowedInHost(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kOthers = "!$&'()*+,-.:;=[]_~";
  return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

platform::Preferences& defaults() { return platform::Preferences::standard(); }

}  // namespace

std::string cloud::StyledText::string() const {
  std::string all;
  for (const Run& run : runs) all += run.text;
  return all;
}

bool KVUSLoginTool::isValidateEmail(const std::string& email) {
  const icu::RegexPattern* pattern = emailPattern();
  // The pattern takes ASCII alone, so bytes are characters here.
  if (email.empty() || email.size() > kEmailMaxLength || pattern == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(email);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return false;
  bool matches = matcher->matches(status);
  return U_SUCCESS(status) && matches;
}

bool KVUSLoginTool::isValidatePassword(const std::string& password) {
  // Counts UTF-16 units, not visible characters: an emoji outside the basic plane counts as two,
  // so four of them already reach the minimum of 8.
  int32_t length = utf16Length(password);
  return length >= kPasswordMinLength && length <= kPasswordMaxLength;
}

bool KVUSLoginTool::isValidateNickName(const std::string& nickName) {
  int32_t length = utf16Length(nickName);
  return length >= 1 && length <= kNickNameMaxLength && !base::hasControlOrInvisibleCharacter(nickName);
}

std::string KVUSLoginTool::urlEncode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works on UTF-8 bytes, so "é" (C3 A9) becomes "%C3%A9". The unsigned type keeps the shift below
  // from producing a negative index for bytes above 0x7F.
  for (unsigned char c : value) {
    if (allowedInHost(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 0x0F]};
    }
  }
  return out;
}

std::optional<std::string> KVUSLoginTool::base64EncodeString(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return base::base64Encode(value);
}

std::optional<std::string> KVUSLoginTool::base64DecodeString(const std::string& base64) {
  std::optional<base::Bytes> decoded = base::base64Decode(base64);
  if (!decoded) return std::nullopt;
  std::string text = base::stringFromBytes(*decoded);
  // Valid Base64 can still hold arbitrary bytes, so the decoded result is checked before it is
  // handed out as text.
  if (!isUtf8(text)) return std::nullopt;
  return text;
}

cloud::StyledText KVUSLoginTool::errorTipAttributeStringWithString(const std::string& value) {
  cloud::StyledText styled;
  styled.lineSpacing = 1.5;
  styled.runs.push_back({value, 13, false, {231 / 255.0, 31 / 255.0, 19 / 255.0, 1}});
  return styled;
}

cloud::StyledText KVUSLoginTool::attributeStringWithStringBoldString(const std::string& value,
                                                                     const std::optional<std::string>& boldString) {
  const cloud::TextColor regular{0, 0, 0, 0.87};
  const cloud::TextColor bold{0, 0, 0, 1};
  cloud::StyledText styled;
  styled.lineSpacing = 4;
  // An empty bold string is ruled out first, because find would report it at position 0 and
  // produce an empty bold run.
  size_t found = boldString && !boldString->empty() ? value.find(*boldString) : std::string::npos;
  if (found == std::string::npos) {
    styled.runs.push_back({value, 14, false, regular});
    return styled;
  }
  if (found > 0) styled.runs.push_back({value.substr(0, found), 14, false, regular});
  styled.runs.push_back({*boldString, 14, true, bold});
  size_t end = found + boldString->size();
  if (end < value.size()) styled.runs.push_back({value.substr(end), 14, false, regular});
  return styled;
}

// Takes a plain integer rather than the enum, so values outside the enum are possible and get the
// default text.
std::string KVUSLoginTool::errorMessageWithType(uint64_t type) {
  switch (type) {
    case KVUSInputErrorTypeEmail:
      return text("Email invalid");
    case KVUSInputErrorTypePassword:
      return base::stringWithFormat(
          text("Password must contain %ld-%ld characters of letter, number, puctuation mark or any combination of "
               "them."),
          kPasswordMinLength, kPasswordMaxLength);
    case KVUSInputErrorTypeNickName:
      return base::stringWithFormat(text("Nick name must be no longer than %ld characters."), kNickNameMaxLength);
    case KVUSInputErrorTypeAccountOrPassword:
      return text("Enter correct email address or password");
    default:
      return text("Unkown error");
  }
}

std::string KVUSLoginTool::errorMessageWithLoginCode(int64_t code) {
  switch (code) {
    case 401:
      return text("Enter correct Email address or Password");
    case 400:
      // Returned as it stands, without a lookup in the strings table, like the texts for sign-up
      // codes 4 and 5.
      return "\"token\" neither \"access\" nor \"refresh\"";
    default:
      return errorMessageWithGeneralCode(code);
  }
}

std::string KVUSLoginTool::errorMessageWithSignupCode(int64_t code) {
  switch (code) {
    case 1:
      return text("The email has already be taken");
    case 2:
      // Codes 2 and 3 reuse the texts of the local input errors, so a rejection by the service
      // reads the same as one found on the device.
      return errorMessageWithType(KVUSInputErrorTypePassword);
    case 3:
      return errorMessageWithType(KVUSInputErrorTypeNickName);
    case 4:
      return "Invalid subscriptions excluding blank";
    case 5:
      return "Invalid region";
    case 6:
      return text("Unavailable email address");
    default:
      return errorMessageWithGeneralCode(code);
  }
}

std::string KVUSLoginTool::errorMessageWithChangePWDCode(int64_t code) {
  switch (code) {
    case 401:
      return text("Old password is incorrect");
    case 400:
      return errorMessageWithType(KVUSInputErrorTypePassword);
    default:
      return errorMessageWithGeneralCode(code);
  }
}

std::string KVUSLoginTool::errorMessageWithResetPWDCode(int64_t code) {
  if (code == 404) return text("The account does not exist");
  return errorMessageWithGeneralCode(code);
}

// The common fallback of the login, sign-up, password change and reset messages. A code they
// handle themselves never gets here: 401 at login has its own text, whereas 401 passed directly to
// this function ends in the default.
std::string KVUSLoginTool::errorMessageWithGeneralCode(int64_t code) {
  switch (code) {
    case 408:
    case kNotConnectedToInternet:
      return text("Request timed out");
    case 413:
    case 500:
      return text("Internal Server Error");
    case 429:
      return text("Too Many attempts");
    case 451:
      return text("Unavailable email address");
    default:
      // The code is appended so that unknown failures can be told apart: 503 gives the
      // unknown-error text followed by "(503)".
      return base::stringWithFormat("%@(%ld)", text("Unkown error"), code);
  }
}

void KVUSLoginTool::saveAccount(const std::optional<std::string>& account) {
  if (!account || account->empty()) return;
  defaults().setObjectForKey(*account, kAccountKey);
  defaults().synchronize();
  // accountFromLocal reads this keychain entry first; the preferences copy written above serves
  // when the keychain yields nothing.
  KVKeyChainStore::storeStrForKey(*account, kAccountKey);
}

std::optional<std::string> KVUSLoginTool::accountFromLocal() {
  // An empty stored value counts as missing, so it cannot hide a usable address in the
  // preferences.
  if (std::optional<std::string> stored = KVKeyChainStore::getStrForKey(kAccountKey); stored && !stored->empty()) {
    return stored;
  }
  if (std::optional<std::string> stored = defaults().stringForKey(kAccountKey); stored && !stored->empty()) {
    return stored;
  }
  return std::nullopt;
}

void KVUSLoginTool::saveLoginSource(const std::string& source) {
  defaults().setObjectForKey(source, kLoginSourceKey);
  defaults().synchronize();
}

void KVUSLoginTool::removeLoginSource() {
  if (!defaults().objectForKey(kLoginSourceKey)) return;
  defaults().removeObjectForKey(kLoginSourceKey);
  defaults().synchronize();
}

// An absent source compares unequal to the constant, so the answer is false when nothing was
// saved.
bool KVUSLoginTool::isEmailLoginFromLocal() { return defaults().stringForKey(kLoginSourceKey) == kEmailLoginSource; }

void KVUSLoginTool::saveLastCheckEmailDate(const std::optional<base::Date>& date) {
  std::optional<std::string> key = usKeyWithAccountContentKey(accountFromLocal(), kLastUpdateSuffix);
  if (!key) return;
  if (date) {
    // Stored as a plain number of seconds, the form shouldReCheckEmail reads back; it treats any
    // other type as no date at all.
    defaults().setObjectForKey(date->timeIntervalSince1970(), *key);
  } else {
    defaults().removeObjectForKey(*key);
  }
  defaults().synchronize();
}

bool KVUSLoginTool::shouldReCheckEmail() {
  if (!isEmailLoginFromLocal()) return false;
  std::optional<std::string> key = usKeyWithAccountContentKey(accountFromLocal(), kLastUpdateSuffix);
  if (!key) return true;
  std::optional<base::json> stored = defaults().objectForKey(*key);
  if (!stored || !stored->is_number()) return true;
  base::DateComponents checked = base::Calendar::components(base::Date{stored->get<double>()});
  base::DateComponents today = base::Calendar::components(platform::Clock::current().now());
  // Compares calendar days, not elapsed time: after a check at 23:50 the next is due at 00:10,
  // while one at 00:10 holds until midnight.
  bool sameDay = checked.year == today.year && checked.month == today.month && checked.day == today.day;
  return !sameDay;
}

std::optional<std::string> KVUSLoginTool::usKeyWithAccountContentKey(const std::optional<std::string>& account,
                                                                     const std::string& contentKey) {
  if (!account || account->empty()) return std::nullopt;
  return *account + contentKey;
}
