#pragma once

#include <string>

#include "base/Json.h"
#include "cloud/email/WSError.h"

// The e-mail account request engine's local errors (class-level constructors).
// Their domain is "NSError"; the title is the localized description, the
// description the localized failure reason.
class NSErrorWebServie {
 public:
  // "local check header error", code 700.
  static cloud::WSError wsLocalHeaderErrorMessage(const std::string& message);
  // "local require parameter error", "<key> 必填项不能为空", code 701.
  static cloud::WSError wsLocalParamErrorkey(const std::string& key);
  // "local check parameter error", code 701.
  static cloud::WSError wsLocalParamErrorMessage(const std::string& message);
  // "local check response struct error", code 702.
  static cloud::WSError wsLocalResponseErrorMessage(const std::string& message);

  static cloud::WSError wsErrorWithTitleCodeOtherInfo(const std::string& title, long code, const base::json& otherInfo);
  // An empty title or description is left out; the entries of `otherInfo` (an
  // object) go on top.
  static cloud::WSError wsErrorWithTitleDescriptionCodeOtherInfo(const std::string& title,
                                                                 const std::string& description, long code,
                                                                 const base::json& otherInfo);
};

inline constexpr const char* kWSErrorDomain = "NSError";
inline constexpr long kWSLocalHeaderErrorCode = 700;
inline constexpr long kWSLocalParamErrorCode = 701;
inline constexpr long kWSLocalResponseErrorCode = 702;
