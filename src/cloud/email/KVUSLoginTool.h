#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"

namespace cloud {

// A colour with components from 0 to 1.
struct TextColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const TextColor&) const = default;
};

// A styled text: runs in the system font (regular or bold), one line spacing
// for the whole paragraph.
struct StyledText {
  struct Run {
    std::string text;
    double fontSize = 0;
    bool bold = false;
    TextColor color;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> runs;
  double lineSpacing = 0;

  std::string string() const;
};

}  // namespace cloud

// Input errors the e-mail account screens find.
enum KVUSInputErrorType : uint64_t {
  KVUSInputErrorTypeEmail = 0,
  KVUSInputErrorTypePassword = 1,
  KVUSInputErrorTypeNickName = 2,
  KVUSInputErrorTypeAccountOrPassword = 3,
};

// Class-level helpers of the e-mail account: input checks, texts of errors, the
// remembered address, the login source and the once-a-day confirmation check.
// Texts come from the table "KVUSLoginStrings" (the key itself when missing).
// Stored values go to the standard preferences, written through at once; the
// address also to the application's keychain service. Keeps no state in
// memory; meant for the main thread.
class KVUSLoginTool {
 public:
  static constexpr const char* kStringsTable = "KVUSLoginStrings";
  static constexpr const char* kAccountKey = "KVUSEmailAccount";
  static constexpr const char* kLoginSourceKey = "KVLoginSource";
  static constexpr const char* kLastUpdateSuffix = "_LASTUPDATE";
  static constexpr const char* kEmailLoginSource = "email";
  static constexpr long kPasswordMinLength = 8;
  static constexpr long kPasswordMaxLength = 60;
  static constexpr long kNickNameMaxLength = 30;
  // The longest address a mail path carries (RFC 5321).
  static constexpr size_t kEmailMaxLength = 254;

  // Not empty, at most kEmailMaxLength characters, and the whole text matches
  // "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}".
  static bool isValidateEmail(const std::string& email);
  // 8 to 60 UTF-16 units.
  static bool isValidatePassword(const std::string& password);
  // 1 to 30 UTF-16 units, with no control or invisible formatting character
  // (base::hasControlOrInvisibleCharacter): a name shows as it reads.
  static bool isValidateNickName(const std::string& nickName);
  // Percent escapes of everything outside the characters allowed in a URL
  // host ("@" becomes %40, "+" stays).
  static std::string urlEncode(const std::string& text);
  // Base64 of the UTF-8 bytes; nothing for "".
  static std::optional<std::string> base64EncodeString(const std::string& text);
  // The decoded bytes as text; nothing when not Base64 or not UTF-8.
  static std::optional<std::string> base64DecodeString(const std::string& base64);

  // System font 13, line spacing 1.5, red 231/31/19.
  static cloud::StyledText errorTipAttributeStringWithString(const std::string& text);
  // System font 14, line spacing 4, black at 0.87; the first occurrence of
  // `boldString`, when given and found, in bold opaque black.
  static cloud::StyledText attributeStringWithStringBoldString(const std::string& text,
                                                               const std::optional<std::string>& boldString);

  static std::string errorMessageWithType(uint64_t type);
  static std::string errorMessageWithLoginCode(int64_t code);
  static std::string errorMessageWithSignupCode(int64_t code);
  static std::string errorMessageWithChangePWDCode(int64_t code);
  static std::string errorMessageWithResetPWDCode(int64_t code);
  static std::string errorMessageWithGeneralCode(int64_t code);

  // Remembers the address in the preferences and the keychain; nothing for a
  // missing or empty one.
  static void saveAccount(const std::optional<std::string>& account);
  // The keychain's address, else the preferences', else nothing.
  static std::optional<std::string> accountFromLocal();
  static void saveLoginSource(const std::string& source);
  static void removeLoginSource();
  static bool isEmailLoginFromLocal();
  // Stores the date under "<remembered address>_LASTUPDATE", or removes that
  // key for none. Nothing happens without a remembered address.
  static void saveLastCheckEmailDate(const std::optional<base::Date>& date);
  // Only for the e-mail login source: true unless a check on the current
  // calendar day found the address unconfirmed.
  static bool shouldReCheckEmail();
  // The address followed by the suffix; nothing without an address.
  static std::optional<std::string> usKeyWithAccountContentKey(const std::optional<std::string>& account,
                                                               const std::string& contentKey);
};
