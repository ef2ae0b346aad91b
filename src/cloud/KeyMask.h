#pragma once

#include <string>
#include <string_view>

#include "base/Json.h"
#include "foundation/LogMask.h"

namespace cloud {

// What stands in a diagnostic line for a secret value.
inline constexpr const char* kMaskedValue = foundation::kMaskedValue;

// Decides which names carry secret values; each request stack has its own list.
using SecretKeyTest = bool (*)(std::string_view key);

// A copy of `value` with the value of every secret key masked, at any depth,
// JSON carried inside a text value included (re-encoded as text).
base::json maskKeys(const base::json& value, SecretKeyTest isSecret);

// `url` with the values of secret keys in its query masked, inside query values
// that are JSON text too. Keys are compared percent-decoded, so an escaped key
// hides nothing.
std::string maskKeysInUrl(const std::string& url, SecretKeyTest isSecret);

}  // namespace cloud
