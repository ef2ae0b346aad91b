#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "devcloud/Http.h"

namespace tarlin::test {

// One HTTP exchange made with libcurl; redirects are never followed.
struct HttpCall {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value", sent in this order
  std::optional<std::string> body;
  bool chunked = false;  // send the body with chunked transfer encoding
  std::string caPem{};   // HTTPS: the authorities trusted instead of the system's
};

struct HttpAnswer {
  long status = 0;  // 0 when the exchange failed
  devcloud::Fields headers;
  std::string body;
  std::string error;  // libcurl's text when the exchange failed

  std::optional<std::string> header(const std::string& name) const;
  base::json json() const;
};

HttpAnswer send(const HttpCall& call);

// The query of a URL split at "&" and "=" without decoding, as the e-mail
// client reads a redirect.
devcloud::Fields rawQuery(const std::string& url);

}  // namespace tarlin::test
