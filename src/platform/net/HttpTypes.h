#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <iterator>
#include <utility>
#include <vector>

namespace platform::net {

// Header fields in the order they are sent or were received.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first value of `name` in `headers`; names compare without regard to case.
std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name);
// Sets `name` (replacing every field of that name, case-insensitively) at the
// place of its first occurrence, or appends it.
void setHeaderValue(HttpHeaders& headers, const std::string& name, const std::string& value);

// The method of a request stack's method number (0 GET, 1 POST, 2 PUT,
// 3 DELETE, 4 PATCH); none for any other number.
inline std::optional<std::string> methodForNumber(uint64_t method) {
  static constexpr const char* kMethods[] = {"GET", "POST", "PUT", "DELETE", "PATCH"};
  if (method >= std::size(kMethods)) return std::nullopt;
  return kMethods[method];
}

// One HTTP request as a request stack hands it to its transport.
struct HttpRequest {
  std::string method = "GET";       // "GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"
  std::string url;                  // absolute, query included
  HttpHeaders headers;              // sent in this order, after none of the transport's own
  std::optional<std::string> body;  // sent as is; none sends no body
  bool followRedirects = true;      // false: a 3xx reply is the answer, with its "Location"
  // Overrides the session's time-out for this request (seconds of clock time).
  std::optional<double> timeoutSeconds;
  // Streams the body of a successful (2xx) final reply instead of keeping it:
  // called on the transport's own thread for every chunk as it arrives, with
  // the reply's status and headers (its body stays empty). Returning false
  // ends the request with an error.
  std::function<bool(long status, const HttpHeaders& headers, std::string_view chunk)> bodySink;
  // Overrides the session's body limit for this request (bytes after
  // decompression, kept or streamed). A download states what it expects here
  // (an image's announced size, a file's declared length): a reply that
  // announces more is refused before its first byte reaches the sink.
  std::optional<size_t> maxBodyBytes;
};

// What came back. On a transport failure the status is 0 and the rest empty.
struct HttpResponse {
  std::string url;  // the last address reached (after redirects)
  long status = 0;
  HttpHeaders headers;  // of the final reply, in arrival order
  std::string body;
};

// Transport failures carry the platform's URL-loading domain and codes, which
// callers compare with (a time-out is -1001 everywhere).
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr long kURLErrorUnknown = -1;
inline constexpr long kURLErrorCancelled = -999;
inline constexpr long kURLErrorBadURL = -1000;
inline constexpr long kURLErrorTimedOut = -1001;
inline constexpr long kURLErrorUnsupportedURL = -1002;
inline constexpr long kURLErrorCannotFindHost = -1003;
inline constexpr long kURLErrorCannotConnectToHost = -1004;
inline constexpr long kURLErrorNetworkConnectionLost = -1005;
inline constexpr long kURLErrorHTTPTooManyRedirects = -1007;
inline constexpr long kURLErrorBadServerResponse = -1011;
inline constexpr long kURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr long kURLErrorServerCertificateUntrusted = -1202;

}  // namespace platform::net
