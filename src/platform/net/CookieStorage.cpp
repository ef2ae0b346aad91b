#include "platform/net/CookieStorage.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/SharedInstance.h"
#include "platform/Clock.h"

namespace platform::net {

namespace {

// A Max-Age beyond a few centuries says "keep it"; capped so the date stays finite.
constexpr double kLongestMaxAge = 1e10;

struct UrlParts {
  std::string scheme;
  std::string host;  // lower case; empty when the address has none
  std::string path;  // "/" at least
};

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

UrlParts urlParts(const std::string& url) {
  UrlParts parts;
  // The library reads up to a NUL: it would judge another address.
  if (url.find('\0') != std::string::npos) return parts;
  std::unique_ptr<CURLU, void (*)(CURLU*)> handle(curl_url(), curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return parts;
  auto part = [&handle](CURLUPart which) {
    char* text = nullptr;
    std::string out;
    if (curl_url_get(handle.get(), which, &text, 0) == CURLUE_OK && text != nullptr) out = text;
    curl_free(text);
    return out;
  };
  parts.scheme = lowered(part(CURLUPART_SCHEME));
  parts.host = lowered(part(CURLUPART_HOST));
  // The library lets empty labels through; such a name reaches no server,
  // and a leading "." would make a host's own cookie cover other hosts.
  if (parts.host.empty() || parts.host.front() == '.' || parts.host.find("..") != std::string::npos) {
    parts.host.clear();
  }
  parts.path = part(CURLUPART_PATH);
  if (parts.path.empty() || parts.path.front() != '/') parts.path = "/";
  return parts;
}

// Dotted IPv4 or bracketed IPv6: never matched by a parent domain.
bool isIpAddress(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return c == '.' || std::isdigit(static_cast<unsigned char>(c));
  });
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool domainMatches(std::string_view host, std::string_view domain) {
  if (domain.empty() || host.empty()) return false;
  if (domain.front() != '.') return host == domain;
  std::string_view parent = domain.substr(1);
  if (host == parent) return true;
  return !isIpAddress(host) && endsWith(host, domain);
}

// The cookie's path covers the request's path at a segment boundary.
bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath) return true;
  if (requestPath.substr(0, cookiePath.size()) != cookiePath) return false;
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The folder of the request's path: what a cookie without Path covers.
std::string defaultPath(const std::string& path) {
  size_t last = path.rfind('/');
  if (last == std::string::npos || last == 0) return "/";
  return path.substr(0, last);
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

// A whole number of seconds, with an optional "-"; anything else is unreadable.
std::optional<double> maxAgeSeconds(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  double value = 0;
  for (char c : digits) value = std::min(value * 10 + (c - '0'), kLongestMaxAge);
  return negative ? -value : value;
}

base::Error refusal(long code, const std::string& message) {
  return base::Error{CookieStorage::kErrorDomain, code, message};
}

bool sameCookie(const HTTPCookie& a, const HTTPCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

bool expired(const HTTPCookie& cookie, base::Date now) {
  return cookie.expiresDate && cookie.expiresDate->timeIntervalSince1970() <= now.timeIntervalSince1970();
}

}  // namespace

CookieStorage& CookieStorage::sharedHTTPCookieStorage() {
  static CookieStorage* shared = [] {
    auto* made = new CookieStorage;
    base::registerResetHook([made] { made->deleteAllCookies(); });
    return made;
  }();
  return *shared;
}

std::vector<HTTPCookie> CookieStorage::cookies() const {
  const base::Date now = Clock::current().now();
  std::lock_guard lock(mutex_);
  std::vector<HTTPCookie> out;
  for (const HTTPCookie& cookie : cookies_) {
    if (!expired(cookie, now)) out.push_back(cookie);
  }
  return out;
}

std::vector<HTTPCookie> CookieStorage::cookiesForURL(const std::string& url) const {
  const UrlParts parts = urlParts(url);
  if (parts.host.empty()) return {};
  const bool secureScheme = parts.scheme == "https";
  std::vector<HTTPCookie> out;
  for (HTTPCookie& cookie : cookies()) {
    if (cookie.secure && !secureScheme) continue;
    if (!domainMatches(parts.host, cookie.domain) || !pathMatches(parts.path, cookie.path)) continue;
    out.push_back(std::move(cookie));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const HTTPCookie& a, const HTTPCookie& b) { return a.path.size() > b.path.size(); });
  return out;
}

void CookieStorage::setCookie(HTTPCookie cookie) {
  cookie.domain = lowered(cookie.domain);
  const bool gone = expired(cookie, Clock::current().now());
  std::lock_guard lock(mutex_);
  auto it = std::find_if(cookies_.begin(), cookies_.end(),
                         [&cookie](const HTTPCookie& kept) { return sameCookie(kept, cookie); });
  if (gone) {
    if (it != cookies_.end()) cookies_.erase(it);
  } else if (it != cookies_.end()) {
    *it = std::move(cookie);
  } else {
    cookies_.push_back(std::move(cookie));
  }
}

void CookieStorage::deleteCookie(const HTTPCookie& cookie) {
  HTTPCookie key = cookie;
  key.domain = lowered(key.domain);
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&key](const HTTPCookie& kept) { return sameCookie(kept, key); });
}

void CookieStorage::deleteCookiesForDomain(std::string_view domain) {
  std::string bare = lowered(domain);
  if (!bare.empty() && bare.front() == '.') bare.erase(0, 1);
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&bare](const HTTPCookie& kept) {
    return kept.domain == bare || (kept.domain.size() == bare.size() + 1 && kept.domain.front() == '.' &&
                                   std::string_view(kept.domain).substr(1) == bare);
  });
}

void CookieStorage::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

size_t CookieStorage::setCookiesFromResponseHeaders(const HttpHeaders& headers, const std::string& url) {
  const base::Date now = Clock::current().now();
  size_t stored = 0;
  for (const auto& [name, value] : headers) {
    if (::strcasecmp(name.c_str(), "Set-Cookie") != 0) continue;
    base::Result<HTTPCookie> cookie = parseSetCookie(value, url, now);
    if (!cookie.ok()) continue;
    setCookie(std::move(cookie.value()));
    ++stored;
  }
  return stored;
}

std::string CookieStorage::hostOfURL(const std::string& url) { return urlParts(url).host; }

std::string CookieStorage::cookieHeaderForCookies(const std::vector<HTTPCookie>& cookies) {
  std::string header;
  for (const HTTPCookie& cookie : cookies) {
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

base::Result<HTTPCookie> CookieStorage::parseSetCookie(std::string_view header, const std::string& url,
                                                       base::Date now) {
  if (hasControlCharacter(header)) return refusal(kErrorMalformed, "Set-Cookie holds a control character");
  const size_t end = header.find(';');
  const std::string_view pair = header.substr(0, end);
  const size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return refusal(kErrorMalformed, "Set-Cookie without \"=\"");
  HTTPCookie cookie;
  cookie.name = std::string(trimmed(pair.substr(0, equals)));
  cookie.value = std::string(trimmed(pair.substr(equals + 1)));
  if (cookie.name.empty()) return refusal(kErrorMalformed, "Set-Cookie without a name");
  if (cookie.name.size() + cookie.value.size() > kMaxNameValueBytes) {
    return refusal(kErrorTooLarge, "Set-Cookie \"" + cookie.name + "\" of " +
                                       std::to_string(cookie.name.size() + cookie.value.size()) +
                                       " bytes, more than " + std::to_string(kMaxNameValueBytes));
  }

  std::optional<double> expires;
  std::optional<double> maxAge;
  std::optional<std::string> domainAttribute;
  std::optional<std::string> path;
  std::string_view rest = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
  while (!rest.empty()) {
    const size_t next = rest.find(';');
    const std::string_view attribute = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    const size_t split = attribute.find('=');
    const std::string key = lowered(trimmed(attribute.substr(0, split)));
    const std::string value(split == std::string_view::npos ? std::string_view{} : trimmed(attribute.substr(split + 1)));
    if (value.size() > kMaxAttributeBytes) continue;
    if (key == "expires") {
      time_t when = curl_getdate(value.c_str(), nullptr);
      if (when != -1) expires = static_cast<double>(when);
    } else if (key == "max-age") {
      if (std::optional<double> seconds = maxAgeSeconds(value)) maxAge = seconds;
    } else if (key == "domain") {
      std::string domain = lowered(value);
      if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
      if (!domain.empty()) domainAttribute = domain;
    } else if (key == "path") {
      if (!value.empty() && value.front() == '/') path = value;
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    } else if (key == "version") {
      if (!value.empty()) cookie.version = value;
    }
  }

  const UrlParts parts = urlParts(url);
  if (parts.host.empty()) return refusal(kErrorNoHost, "Set-Cookie from an address without a host");
  if (!domainAttribute) {
    cookie.domain = parts.host;
  } else if (isIpAddress(parts.host) || *domainAttribute == parts.host) {
    if (*domainAttribute != parts.host) {
      return refusal(kErrorForeignDomain,
                     "Set-Cookie domain \"" + *domainAttribute + "\" does not match the host " + parts.host);
    }
    // An address or a one-label name covers itself alone.
    cookie.domain = isIpAddress(parts.host) || parts.host.find('.') == std::string::npos ? parts.host
                                                                                         : "." + parts.host;
  } else if (domainAttribute->find('.') == std::string::npos) {
    return refusal(kErrorTopLevelDomain, "Set-Cookie domain \"" + *domainAttribute + "\" is a top-level name");
  } else if (!endsWith(parts.host, "." + *domainAttribute)) {
    return refusal(kErrorForeignDomain,
                   "Set-Cookie domain \"" + *domainAttribute + "\" does not match the host " + parts.host);
  } else {
    cookie.domain = "." + *domainAttribute;
  }
  cookie.path = path.value_or(defaultPath(parts.path));
  if (maxAge) {
    cookie.expiresDate = *maxAge <= 0 ? base::Date{0} : now.dateByAddingTimeInterval(*maxAge);
  } else if (expires) {
    cookie.expiresDate = base::Date{*expires};
  }
  cookie.originURL = url;
  return cookie;
}

}  // namespace platform::net
