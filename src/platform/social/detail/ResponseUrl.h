#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/social/SdkRecord.h"

// The URLs through which a platform's app answers the application:
// "<scheme>://<host>?<name>=<value>&...", names and values percent-encoded.
namespace platform::social::detail {

// Longer URLs are not a platform's answer.
inline constexpr size_t kMaxResponseUrlBytes = 8192;

// Every byte but ASCII letters, digits and "-._~" as "%XX".
std::string percentEncoded(std::string_view text);

// The fields percent-encoded.
std::string responseUrl(std::string_view scheme, std::string_view host, const Fields& fields);

struct ResponseUrl {
  std::string host;
  Fields fields;
};

// The host and the decoded fields; none unless the URL is at most
// kMaxResponseUrlBytes of UTF-8, its scheme is `scheme` (letters compared
// without regard to case), it names a host and its query has at least one
// field, and every decoded name and value is UTF-8.
std::optional<ResponseUrl> parseResponseUrl(std::string_view url, std::string_view scheme);

// The whole text as a decimal integer; none otherwise.
std::optional<long long> integerField(const Fields& fields, std::string_view name);

bool isUtf8(std::string_view text);

}  // namespace platform::social::detail
