#pragma once

#include <set>
#include <string>

#include "base/Json.h"
#include "base/Result.h"
#include "platform/net/HttpTypes.h"

// The reply parser of the makers' cloud client: JSON replies of a successful
// status. Accepted content types are "application/json", "text/json",
// "text/javascript" and "text/html". Stateless; any thread.
class KVJSONResponseSerializer {
 public:
  static constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
  static constexpr long kPropertyListReadCorruptError = 3840;
  static constexpr long kURLErrorCannotDecodeContentData = -1016;

  KVJSONResponseSerializer();

  const std::set<std::string>& acceptableContentTypes() const { return acceptableContentTypes_; }

  // The parsed reply: null for an empty (or blank) body. Errors: a status
  // outside 200-299 (kURLErrorBadServerResponse), a body whose content type is
  // not accepted (kURLErrorCannotDecodeContentData), a body that is not JSON
  // (kPropertyListReadCorruptError). Never throws.
  [[nodiscard]] base::Result<base::json> responseObjectForResponse(const platform::net::HttpResponse& response) const;

 private:
  std::set<std::string> acceptableContentTypes_;
};
