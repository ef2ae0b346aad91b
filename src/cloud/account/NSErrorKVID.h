#pragma once

#include <string>

#include "base/Error.h"

// Error constructors of the account client.
class NSErrorKVID {
 public:
  // An error whose domain is `title`, with `code`; the description (when not
  // empty) is its failure reason, carried as the message.
  static base::Error kvID_ErrorWithTitleDescriptionCode(const std::string& title, const std::string& description,
                                                        long code);
  // The local check's error for a missing or empty parameter: "local require
  // parameter error", "<key> 必填项不能为空", code 800.
  static base::Error kvID_LocalParamErrorkey(const std::string& key);
};

inline constexpr long kKVIDLocalParamErrorCode = 800;
