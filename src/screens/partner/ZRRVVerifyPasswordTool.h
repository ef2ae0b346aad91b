#pragma once

#include <optional>
#include <string>

#include "social/UIButtonZRHitTestEdgeInsets.h"

// The password rule of a new partner account: a text, with no CJK symbol,
// ideograph or full-width form (per UTF-16 unit), not of one kind only (all
// digits, all letters or all signs, by case-insensitive Unicode patterns),
// and of 8 to 16 characters from 0x21 to 0x7E (other characters do not
// count; the password is used as typed), with no control or invisible
// formatting character (base::hasControlOrInvisibleCharacter). Pure; any thread.
class ZRRVVerifyPasswordTool {
 public:
  static constexpr int kMinimumLength = 8;
  static constexpr int kMaximumLength = 16;

  // None: not a text.
  static bool verifyPasswordString(const std::optional<std::string>& password);
  static bool isChinese(const std::string& text);
  // "^\d+$", "^[A-Za-z]+$" and "^\W+$", each found at least once.
  static bool isAllDigitals(const std::string& text);
  static bool isAllLetters(const std::string& text);
  static bool isAllSigns(const std::string& text);
};

// The module's buttons with enlarged touch areas are the hub's kind under
// the module's name; its insets under the module's accessors.
using ZRRVHitTestEdgeInsets = UIButtonZRHitTestEdgeInsets;
