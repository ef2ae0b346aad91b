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

}  // namespace

bool isSecretKey(std::string_view key) {
  for (std::string_view candidate : kSecretKeys) {
    if (candidate == key) return true;
  }
  return false;
}

base::json maskSecrets(const base::json& value) { return cloud::maskKeys(value, isSecretKey); }

std::string maskSecretsInUrl(const std::string& url) { return cloud::maskKeysInUrl(url, isSecretKey); }

base::json maskedHeaders(const platform::net::HttpHeaders& headers) {
  base::json object = base::json::object();
  for (const auto& [name, value] : headers) object[name] = maskSecretsInUrl(value);
  return object;
}

std::string maskedBody(std::string_view body) {
  if (body.empty()) return {};
  base::json parsed = base::parseJson(body);
  if (parsed.is_discarded()) return base::stringWithFormat("<%lu bytes>", static_cast<unsigned long>(body.size()));
  return maskSecrets(parsed).dump(-1, ' ', false, base::json::error_handler_t::replace);
}

}  // namespace cloud::detail
