#pragma once

#include <string>

#include "platform/net/CookieStorage.h"

namespace social::detail {

// A session cookie of the partner cookie domain, path "/".
platform::net::HTTPCookie partnerCookie(const std::string& name, const std::string& value);

}  // namespace social::detail
