/*
 * Turns an HTTP response into parsed JSON or an error that says why it was refused. The checks run
 * from the outside in: status, content type, blank body, then the JSON itself, and the first that
 * fails decides the error. The helpers normalise the content type, recognise blank bodies and word
 * the status for the message.
 */
#include "cloud/network/KVJSONResponseSerializer.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"

namespace {

// "Application/JSON; charset=utf-8" becomes "application/json", the lowercase form the accepted
// types are listed in. An absent header gives an empty string, which is not among them.
std::string mimeTypeOf(const platform::net::HttpResponse& response) {
  std::string type = platform::net::headerValue(response.headers, "Content-Type").value_or("");
  type = type.substr(0, type.find(';'));
  std::string out;
  for (char c : type) {
    if (!std::isspace(static_cast<unsigned char>(c)))
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

bool isBlank(const std::string& body) {
  for (char c : body) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

const char* statusClass(long status) {
  if (status < 200) return "informational";
  // The caller has already let 200 to 299 through, so this stands for 300 to 399.
  if (status < 400) return "redirected";
  if (status < 500) return "client error";
  return "server error";
}

}  // namespace

KVJSONResponseSerializer::KVJSONResponseSerializer()
    : acceptableContentTypes_{"application/json", "text/json", "text/javascript", "text/html"} {}

base::Result<base::json> KVJSONResponseSerializer::responseObjectForResponse(
    const platform::net::HttpResponse& response) const {
  if (response.status < 200 || response.status > 299) {
    return base::Error{
        platform::net::kURLErrorDomain, platform::net::kURLErrorBadServerResponse,
        base::stringWithFormat("Request failed: %s (%ld)", statusClass(response.status), response.status)};
  }
  std::string mimeType = mimeTypeOf(response);
  // An empty body needs no type. One of blanks alone does, because this check precedes the blank
  // test.
  if (!response.body.empty() && acceptableContentTypes_.count(mimeType) == 0) {
    return base::Error{platform::net::kURLErrorDomain, kURLErrorCannotDecodeContentData,
                       base::stringWithFormat("Request failed: unacceptable content-type: %@",
                                              mimeType.empty() ? std::string("(null)") : mimeType)};
  }
  // Blank text is not valid JSON, so it has to be answered before parsing.
  if (isBlank(response.body)) return base::json();
  base::json parsed = base::parseJson(response.body);
  if (parsed.is_discarded()) {
    return base::Error{kCocoaErrorDomain, kPropertyListReadCorruptError,
                       base::stringWithFormat("The data couldn't be read because it isn't in the correct format "
                                              "(%lu bytes of %@).",
                                              static_cast<unsigned long>(response.body.size()), mimeType)};
  }
  return parsed;
}
