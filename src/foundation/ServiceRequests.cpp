/*
 * Turns JSON values into form bodies and query strings, and handles what comes back: percent
 * decoding, the choice of failures to retry, and the merging of reply entries. Both builders take
 * their value text from formText, so null becomes an empty field in either. They differ in
 * escaping: the form escapes names as well as values, the query only values. No state is shared
 * between calls.
 */
#include "foundation/ServiceRequests.h"

#include <nlohmann/json.hpp>

#include "foundation/detail/TextCoding.h"
#include "platform/net/HttpTypes.h"

namespace foundation {

std::string formEncode(std::string_view text) { return detail::percentEscape(text, "-._"); }

std::string formText(const base::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump(-1, ' ', false, base::json::error_handler_t::replace);
}

std::string formBody(const base::json& form) {
  std::string body;
  if (!form.is_object()) return body;
  // {"a": 1, "b": null} gives "a=1&b=".
  for (const auto& [key, value] : form.items()) {
    if (!body.empty()) body.push_back('&');
    body += formEncode(key) + "=" + formEncode(formText(value));
  }
  return body;
}

void appendQuery(std::string& url, const base::json& params, bool encode) {
  if (!params.is_object()) return;
  bool first = true;
  for (const auto& [key, value] : params.items()) {
    const std::string text = formText(value);
    // The first separator is "?" whatever `url` holds, so the url must come without a query of its
    // own.
    url += (first ? "?" : "&") + key + "=" + (encode ? detail::percentEscape(text) : text);
    first = false;
  }
}

std::optional<std::string> percentDecodeLenient(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the "%": "%zz%41" becomes "%zzA", and a final "%4"
    // stays as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = detail::hexDigitValue(text[i + 1]);
      const int low = detail::hexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  if (!detail::isValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

bool isRetriedTransportError(const base::Error& error) {
  // Codes have a meaning only within their domain, so the domain is compared too.
  return error.domain == platform::net::kURLErrorDomain &&
         (error.code == platform::net::kURLErrorTimedOut || error.code == platform::net::kURLErrorCannotConnectToHost ||
          error.code == platform::net::kURLErrorNetworkConnectionLost);
}

void mergeEntries(base::json& output, const base::json& entries) {
  // Done before `entries` is looked at, so the output ends as an object even when nothing is
  // merged.
  if (!output.is_object()) output = base::json::object();
  if (!entries.is_object()) return;
  // The merge is one level deep: a nested object under an equal key is replaced whole.
  for (const auto& [key, value] : entries.items()) output[key] = value;
}

}  // namespace foundation
