#pragma once

#include <string>
#include <string_view>

#include "base/Json.h"
#include "cloud/KeyMask.h"
#include "platform/net/HttpTypes.h"

namespace cloud::detail {

// What stands in a console line for a secret value.
inline constexpr const char* kMaskedSecret = cloud::kMaskedValue;

// The names whose values are secret: the passwords and reset code this stack
// sends ("password", "old", "reset", "new") and the tokens the service hands
// back ("access", "refresh", "access_token", "refresh_token").
bool isSecretKey(std::string_view key);

// A copy with every secret value masked, at any depth.
base::json maskSecrets(const base::json& value);
// `url` with the values of secret keys in its query masked, and every path
// segment or query value that holds an e-mail address.
std::string maskSecretsInUrl(const std::string& url);
// Header fields as a JSON object, URL-valued fields (such as "Location") masked.
base::json maskedHeaders(const platform::net::HttpHeaders& headers);
// A body for the console: JSON masked; anything else only by its length, since
// its secrets cannot be told apart.
std::string maskedBody(std::string_view body);

}  // namespace cloud::detail
