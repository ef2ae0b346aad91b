#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"

namespace platform::net {
class HttpTask;
class HttpTransport;
struct HttpResponse;
}  // namespace platform::net

// The small GET request utility of the Weibo profile: the parameters go into
// the query, the reply comes back decoded from JSON.
//
// Contract: the block runs once on the main queue with the decoded reply
// (whatever the HTTP status: the API reports its errors in JSON) or with the
// transport's error or the decoding error (kErrorDomain), never both.
// Replies run through the shared transport (libcurl by default, which
// refuses bodies past 8 MB). Main thread.
class ZRSoicalRequestHandler {
 public:
  using CompleteHandle = std::function<void(const base::json& reply, const std::optional<base::Error>& error)>;
  static constexpr const char* kErrorDomain = "ZRSoicalRequestHandler";
  static constexpr long kErrorNotJson = 1;

  // Starts a GET of `url`, "?" and the query of `params` (an object); the
  // started task. Without a block nothing starts and the answer is null.
  static std::shared_ptr<platform::net::HttpTask> sendAsynWithURLParamsCompleteHandle(const std::string& url,
                                                                                      const base::json& params,
                                                                                      CompleteHandle completeHandle);
  // "key=value" for each entry in the object's order, joined by "&", keys
  // and values percent-encoded (values of other kinds as compact JSON).
  static std::string queryWithParams(const base::json& params);

  struct DecodedReply {
    base::json reply;
    std::optional<base::Error> error;
  };
  static DecodedReply decodeReply(const platform::net::HttpResponse& response, const std::optional<base::Error>& error);

  // The transport of every request; null restores the default.
  static void setTransport(std::shared_ptr<platform::net::HttpTransport> transport);
};
