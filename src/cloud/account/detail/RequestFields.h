#pragma once

#include <string>

#include "base/Json.h"
#include "base/Result.h"

namespace cloud::detail {

// Adds "device_id_type" and "device_id"; an empty one is sent as "unknown" and
// written back into the request's field.
void addDeviceFields(base::json& parameters, std::string& deviceIdType, std::string& deviceId);
// Adds "lang", "source" (the app name) and "device_model".
void addClientFields(base::json& parameters, const std::string& appName);

// The reply's "token_info" object, when it carries what the request reads:
// a login token with a lifetime above 0 (`login`) and/or an app token with a
// lifetime above 0 and a user id (`app`). Otherwise an unreadable-reply error
// naming the request and the missing field.
base::Result<const base::json*> tokenInfo(const base::json& body, const std::string& requestName, bool login, bool app);
// A non-empty text member of `object` or an unreadable-reply error.
base::Result<std::string> requiredText(const base::json& object, const char* key, const std::string& where);
// A text member of `object` that is an http or https address with a host,
// without spaces or control characters, and https whenever `namedBy` (the
// address of the service that named it) is: the host named gets a credential
// next, never over a weaker transport. Otherwise an unreadable-reply error.
base::Result<std::string> requiredAddress(const base::json& object, const char* key, const std::string& where,
                                          const std::string& namedBy);

}  // namespace cloud::detail
