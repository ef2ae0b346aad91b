// Feeds arbitrary "Set-Cookie" values (and reply addresses) to the cookie
// jar's reader, and checks what the jar and the transport rely on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/CookieStorage.h"
#include "support/FuzzCheck.h"

namespace {

bool hasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

constexpr const char* kAddresses[] = {
    "http://example.com/docs/page",
    "https://www.example.com/",
    "http://127.0.0.1:8080/web/session",
    "http://localhost/",
    "about:blank",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the replying address; a newline, when there is one,
  // ends a fuzzed address in its place.
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string url = kAddresses[data[0] % std::size(kAddresses)];
  if (data[0] >= 0x80) {
    if (size_t newline = input.find('\n'); newline != std::string::npos) {
      url = input.substr(0, newline);
      input.erase(0, newline + 1);
    }
  }
  const base::Date now{1772409600.0};
  base::Result<platform::net::HTTPCookie> parsed = platform::net::CookieStorage::parseSetCookie(input, url, now);
  if (!parsed.ok()) {
    check(parsed.error().domain == platform::net::CookieStorage::kErrorDomain);
    return 0;
  }
  const platform::net::HTTPCookie& cookie = parsed.value();
  check(!cookie.name.empty());
  check(!hasControlCharacter(cookie.name) && !hasControlCharacter(cookie.value));
  check(cookie.name.size() + cookie.value.size() <= platform::net::CookieStorage::kMaxNameValueBytes);
  check(!cookie.path.empty() && cookie.path.front() == '/');
  check(!cookie.domain.empty());
  check(std::none_of(cookie.domain.begin(), cookie.domain.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
  check(cookie.domain != ".");

  // A stored cookie goes back to the address that set it when its path
  // covers that address's path and it is not secure-only.
  platform::net::CookieStorage jar;
  jar.setCookie(cookie);
  const std::string header = platform::net::CookieStorage::cookieHeaderForCookies(jar.cookiesForURL(url));
  check(header.size() <= cookie.name.size() + cookie.value.size() + 1);
  if (!header.empty()) check(header == cookie.name + "=" + cookie.value);
  return 0;
}
