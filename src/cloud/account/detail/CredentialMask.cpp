/*
 * Hides sensitive values in JSON and in URL queries by handing one and the same key test to
 * maskKeys and maskKeysInUrl, so a name added to the list is masked in both forms.
 */
#include "cloud/account/detail/CredentialMask.h"

#include <array>

#include <nlohmann/json.hpp>

namespace cloud::detail {

namespace {

constexpr std::array<std::string_view, 7> kCredentialKeys = {
    "login_token", "app_token", "third_token", "third_token_id", "request_token", "token", "token_id",
};

}  // namespace

// Compares whole names, case included: "token" matches, "Token" and "token_type" do not.
bool isCredentialKey(std::string_view key) {
  for (std::string_view candidate : kCredentialKeys) {
    if (candidate == key) return true;
  }
  return false;
}

bool isAccountIdentifierKey(std::string_view key) { return key == "user_id" || key == "third_id"; }

namespace {

bool isMaskedKey(std::string_view key) { return isCredentialKey(key) || isAccountIdentifierKey(key); }

}  // namespace

base::json maskCredentials(const base::json& value) { return maskKeys(value, isMaskedKey); }

std::string maskCredentialsInUrl(const std::string& url) { return maskKeysInUrl(url, isMaskedKey); }

}  // namespace cloud::detail
