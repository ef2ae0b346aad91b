/*
 * Splits an absolute address into parts and compares two addresses as endpoints. Parsing refuses
 * bad characters, takes the scheme, cuts off the fragment and then the query, and only then
 * divides the rest into authority and path. Case and default ports are settled during parsing, so
 * the comparison can use plain equality.
 */
#include "social/PartnerUrl.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace social {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool validScheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

std::optional<PartnerUrl> PartnerUrl::parse(std::string_view address) {
  if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c >= 0x7F; })) {
    return std::nullopt;
  }
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos || !validScheme(address.substr(0, colon))) return std::nullopt;
  PartnerUrl url;
  url.scheme = lower(address.substr(0, colon));
  std::string_view rest = address.substr(colon + 1);
  // The fragment goes before the query because a "?" after "#" belongs to the fragment: "a:b#c?d"
  // has the fragment "c?d" and no query.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    url.hasFragment = true;
    rest = rest.substr(0, hash);
  }
  if (size_t mark = rest.find('?'); mark != std::string_view::npos) {
    url.query = std::string(rest.substr(mark + 1));
    url.hasQuery = true;
    rest = rest.substr(0, mark);
  }
  if (url.scheme == "http") url.port = 80;
  if (url.scheme == "https") url.port = 443;
  if (rest.substr(0, 2) == "//") {
    rest = rest.substr(2);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    url.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    const size_t portMark = authority.rfind(':');
    // A "]" after the last colon means the colon is inside a bracketed IPv6 host: "[::1]" has no
    // port, while "[::1]:8080" has port 8080.
    if (portMark != std::string_view::npos && authority.find(']', portMark) == std::string_view::npos) {
      std::string_view digits = authority.substr(portMark + 1);
      int port = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
      // from_chars stops at the first character it cannot use, so the end test is what refuses
      // "80x".
      if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) {
        return std::nullopt;
      }
      url.port = port;
      authority = authority.substr(0, portMark);
    }
    url.host = lower(authority);
  } else {
    // Without "//" there is no authority: "a:b" leaves the host empty and has the path "b".
    url.path = std::string(rest);
  }
  return url;
}

bool PartnerUrl::sameEndpoint(const PartnerUrl& other) const {
  auto pathOf = [](const std::string& path) { return path.empty() ? std::string("/") : path; };
  return scheme == other.scheme && host == other.host && port == other.port && pathOf(path) == pathOf(other.path);
}

}  // namespace social
