/*
 * Turns a JSON object of parameters into a GET address, sends it through one shared transport and
 * hands the block either a JSON value or an error. A send builds the query, takes the transport,
 * wraps the caller's block in a completion that decodes first, and then resumes the task. The
 * transport slot is the only state: it is looked up at each send and filled on first use.
 */
#include "social/ZRSoicalRequestHandler.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "foundation/ServiceRequests.h"
#include "platform/net/CurlHttpTransport.h"

namespace {

// The slot lives on the heap behind a static pointer, so no destructor runs for it at exit. The
// hook only empties it; the next transport() call fills it again.
std::shared_ptr<platform::net::HttpTransport>& sharedTransport() {
  static auto* transport =
      base::withResetHook(new std::shared_ptr<platform::net::HttpTransport>, [] { sharedTransport().reset(); });
  return *transport;
}

std::shared_ptr<platform::net::HttpTransport> transport() {
  std::shared_ptr<platform::net::HttpTransport>& transport = sharedTransport();
  if (!transport) {
    platform::net::CurlHttpTransport::Settings settings;
    settings.label = "social.request";
    transport = std::make_shared<platform::net::CurlHttpTransport>(std::move(settings));
  }
  return transport;
}

}  // namespace

std::string ZRSoicalRequestHandler::queryWithParams(const base::json& params) {
  std::string query;
  // Anything but an object gives an empty query, so the request address then ends in a bare "?".
  if (!params.is_object()) return query;
  for (const auto& [key, value] : params.items()) {
    // The separator goes in front of every pair but the first: {"a":"1","b":2} becomes "a=1&b=2".
    if (!query.empty()) query += '&';
    query += foundation::formEncode(key) + "=" + foundation::formEncode(foundation::formText(value));
  }
  return query;
}

std::shared_ptr<platform::net::HttpTask> ZRSoicalRequestHandler::sendAsynWithURLParamsCompleteHandle(
    const std::string& url, const base::json& params, CompleteHandle completeHandle) {
  if (!completeHandle) return nullptr;
  platform::net::HttpRequest request;
  // The "?" is added unconditionally, so `url` must come without a query of its own.
  request.url = url + "?" + queryWithParams(params);
  auto task = transport()->dataTask(
      std::move(request), [completeHandle = std::move(completeHandle)](const platform::net::HttpResponse& response,
                                                                       const std::optional<base::Error>& error) {
        DecodedReply decoded = decodeReply(response, error);
        completeHandle(decoded.reply, decoded.error);
      });
  task->resume();
  return task;
}

ZRSoicalRequestHandler::DecodedReply ZRSoicalRequestHandler::decodeReply(const platform::net::HttpResponse& response,
                                                                         const std::optional<base::Error>& error) {
  // A transport error wins: the body is not parsed.
  if (error) return {base::json(), error};
  std::string problem;
  // A parse failure comes back as a discarded value, with its reason in `problem`. The HTTP status
  // only enters the error text, so a 400 with a JSON body is still a reply without an error.
  base::json reply = base::parseJson(response.body, &problem);
  if (reply.is_discarded()) {
    return {base::json(),
            base::Error{kErrorDomain, kErrorNotJson,
                        "the reply (HTTP " + std::to_string(response.status) + ") is not JSON: " + problem}};
  }
  return {std::move(reply), std::nullopt};
}

void ZRSoicalRequestHandler::setTransport(std::shared_ptr<platform::net::HttpTransport> transport) {
  sharedTransport() = std::move(transport);
}
