#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace social {

// An absolute address taken apart: "scheme://[userinfo@]host[:port]/path
// ?query#fragment". The scheme and host are lower-cased; the port is the
// scheme's default (80, 443) when none is written (0 for other schemes).
// Query and fragment are kept as written, without "?" and "#"; `hasQuery`
// and `hasFragment` tell an empty one from none. Pure.
struct PartnerUrl {
  std::string scheme;
  std::string host;
  int port = 0;
  std::string path;
  std::string query;
  std::string fragment;
  bool hasQuery = false;
  bool hasFragment = false;

  // None for a text without a scheme, with characters outside printable
  // ASCII or blanks, or with a port that is not 1 to 65535.
  static std::optional<PartnerUrl> parse(std::string_view address);
  // The same endpoint: scheme, host, port and path (an empty path is "/").
  bool sameEndpoint(const PartnerUrl& other) const;
};

}  // namespace social
