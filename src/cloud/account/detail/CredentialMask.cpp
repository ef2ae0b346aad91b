#include "cloud/account/detail/CredentialMask.h"

#include <array>

#include <nlohmann/json.hpp>

namespace cloud::detail {

namespace {

constexpr std::array<std::string_view, 7> kCredentialKeys = {
    "login_token", "app_token", "third_token", "third_token_id", "request_token", "token", "token_id",
};

}  // namespace

bool isCredentialKey(std::string_view key) {
  for (std::string_view candidate : kCredentialKeys) {
    if (candidate == key) return true;
  }
  return false;
}

base::json maskCredentials(const base::json& value) { return maskKeys(value, isCredentialKey); }

std::string maskCredentialsInUrl(const std::string& url) { return maskKeysInUrl(url, isCredentialKey); }

}  // namespace cloud::detail
