#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"
#include "platform/net/HttpTypes.h"

namespace cloud {

// User-information keys of the texts an error carries.
inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* kLocalizedFailureReasonKey = "NSLocalizedFailureReason";

// An error of the e-mail account request stack: a domain, a code, user
// information (a JSON object of texts and values by key) and, for a reply whose
// status failed, that reply (status, header fields and body). Transport
// failures and local checks carry no reply. A value type; copies share the
// immutable parts.
class WSError {
 public:
  WSError(std::string domain, long code);
  WSError(std::string domain, long code, const base::json& userInfo);
  // A transport or other local error; its message becomes the localized description.
  static WSError fromError(const base::Error& error);

  const std::string& domain() const { return domain_; }
  long code() const { return code_; }
  // Always an object (empty when there is none).
  const base::json& userInfo() const;
  // The text under kLocalizedDescriptionKey, else the platform's generic
  // sentence naming the domain and the code.
  std::string localizedDescription() const;
  std::optional<std::string> localizedFailureReason() const;

  // The reply of a failing status, or null.
  const platform::net::HttpResponse* response() const { return response_.get(); }
  void setResponse(platform::net::HttpResponse response);

  // Domain, code, user information and the reply's status and header fields,
  // with passwords and tokens masked (safe for the console).
  std::string description() const;

 private:
  std::string domain_;
  long code_ = 0;
  std::shared_ptr<const base::json> userInfo_;
  std::shared_ptr<const platform::net::HttpResponse> response_;
};

}  // namespace cloud
