#pragma once

#include <string>
#include <string_view>

#include "base/Json.h"
#include "cloud/KeyMask.h"

namespace cloud::detail {

// True for the names whose values are credentials: "login_token",
// "app_token", "third_token", "third_token_id", "request_token", and the
// converted platform credential's "token" and "token_id".
bool isCredentialKey(std::string_view key);
// True for the names whose values identify the account: "user_id" (the ID
// service's user) and "third_id" (the account at its provider).
bool isAccountIdentifierKey(std::string_view key);

// A copy of `value` with every credential's and account identifier's value
// masked, at any depth.
base::json maskCredentials(const base::json& value);

// `url` with the values of credential and account identifier keys in its
// query masked.
std::string maskCredentialsInUrl(const std::string& url);

}  // namespace cloud::detail
