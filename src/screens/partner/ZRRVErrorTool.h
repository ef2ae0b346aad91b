#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"
#include "social/PartnerError.h"

// The sign-in module's error types.
enum ZRRVErrorType : uint64_t {
  ZRRVErrorTypeNoNetwork = 1,
  ZRRVErrorTypeTimeout = 2,
  ZRRVErrorTypeServerUnreachable = 3,
  ZRRVErrorTypeTooFrequent = 4,
  ZRRVErrorTypeDynamicCode = 5,        // needed or wrong
  ZRRVErrorTypeAccountOrPassword = 6,  // wrong account or password
  ZRRVErrorTypeCaptcha = 7,            // needed or wrong
  ZRRVErrorTypeTooManySms = 8,
  ZRRVErrorTypeNumberRegistered = 9,
  ZRRVErrorTypeBadPhoneNumber = 10,
  ZRRVErrorTypeWrongSmsCode = 11,
  ZRRVErrorTypeRequestError = 12,
  ZRRVErrorTypeUnknown = 13,
};

// Turns every error of the module (transport, passport, server replies,
// local parameter errors) into a type and a localised message. A type is
// chosen by the error's own code or by its user information's "code" (types
// 8 and 12 by the own code only); rows are tried in a fixed order and the
// last match wins. Unknown errors keep a message built from the reply's
// "desc" and code, else the error's description and code. Pure; any thread.
class ZRRVErrorTool {
 public:
  static constexpr const char* kErrorCodeKey = "ZRRVErrorCodeKey";
  static constexpr const char* kErrorMessageKey = "ZRRVErrorMessageKey";

  // {"ZRRVErrorCodeKey": type, "ZRRVErrorMessageKey": message}.
  static base::json errorDictionaryWithError(const social::PartnerError& error);
  static std::string errorMessageWithError(const social::PartnerError& error);
  // The integer value of the user information's "code": a number (a
  // fraction cut), a text by its leading decimal digits; 0 otherwise.
  static long replyCode(const social::PartnerError& error);
};
