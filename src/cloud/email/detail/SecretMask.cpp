/*
 * Prepares URLs, headers and bodies for console lines by two rules. The first goes by name:
 * isSecretKey is handed to the shared key masker for JSON and for URL queries. The second goes by
 * content and applies to URLs only: a path segment or query value that holds "@" once decoded is
 * replaced. maskSecretsInUrl applies the name rule first and the content rule to its result;
 * headers take the URL route and bodies the JSON route.
 */
#include "cloud/email/detail/SecretMask.h"

#include <array>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"

namespace cloud::detail {

namespace {

constexpr std::array<std::string_view, 8> kSecretKeys = {
    "password", "old", "reset", "new", "access", "refresh", "access_token", "refresh_token",
};

// Masks every part of `text` between separators whose decoded text holds an
// e-mail address.
std::string maskAddressParts(std::string_view text, char separator) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Only query parts are split at "="; in a path it belongs to the segment, which is judged
    // whole.
    size_t equals = separator == '&' ? part.find('=') : std::string_view::npos;
    std::string_view value = equals == std::string_view::npos ? part : part.substr(equals + 1);
    // Decoding makes "%40" count as "@". Only the test uses the decoded copy, so parts without an
    // address are written back exactly as they came.
    if (base::percentDecoded(value).find('@') != std::string::npos) {
      // Keeps the name and its "=": for "mail=a%40b.c" that is 12 - 7 = 5 characters. For a path
      // segment the kept length is 0.
      out.append(part.substr(0, part.size() - value.size()));
      out.append(kMaskedSecret);
    } else {
      out.append(part);
    }
    if (end == std::string_view::npos) break;
    out.push_back(separator);
    start = end + 1;
  }
  return out;
}

// The address is a path segment of the registration and password requests
// ("/registrations/<address>") and may be a query value.
std::string maskAddressesInUrl(const std::string& url) {
  size_t authority = url.find("://");
  // Skipping the three characters of "://" makes the search find the slash after the host;
  // otherwise the host would be treated as a path segment.
  size_t path = url.find('/', authority == std::string::npos ? 0 : authority + 3);
  if (path == std::string::npos) return url;
  // Whichever of "?" and "#" comes first ends the path. If it is "#", a later "?" belongs to the
  // fragment and the query branch is skipped.
  size_t query = url.find_first_of("?#", path);
  size_t fragment = url.find('#', path);
  std::string_view view(url);
  std::string out = url.substr(0, path);
  out += maskAddressParts(view.substr(path, (query == std::string::npos ? url.size() : query) - path), '/');
  if (query != std::string::npos && url[query] == '?') {
    size_t end = fragment == std::string::npos ? url.size() : fragment;
    out += '?';
    out += maskAddressParts(view.substr(query + 1, end - query - 1), '&');
  }
  if (fragment != std::string::npos) out += url.substr(fragment);
  return out;
}

}  // namespace

bool isSecretKey(std::string_view key) {
  for (std::string_view candidate : kSecretKeys) {
    // Compares whole names, so "new" matches and "news" does not.
    if (candidate == key) return true;
  }
  return false;
}

base::json maskSecrets(const base::json& value) { return cloud::maskKeys(value, isSecretKey); }

std::string maskSecretsInUrl(const std::string& url) {
  return maskAddressesInUrl(cloud::maskKeysInUrl(url, isSecretKey));
}

base::json maskedHeaders(const platform::net::HttpHeaders& headers) {
  base::json object = base::json::object();
  for (const auto& [name, value] : headers) object[name] = maskSecretsInUrl(value);
  return object;
}

std::string maskedBody(std::string_view body) {
  if (body.empty()) return {};
  base::json parsed = base::parseJson(body);
  if (parsed.is_discarded()) return base::stringWithFormat("<%lu bytes>", static_cast<unsigned long>(body.size()));
  // Indent -1 keeps the body on one line, and the replace handler substitutes invalid UTF-8, on
  // which dump would otherwise throw.
  return maskSecrets(parsed).dump(-1, ' ', false, base::json::error_handler_t::replace);
}

}  // namespace cloud::detail
