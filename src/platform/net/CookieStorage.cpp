/*
 * Keeps cookies in memory and decides which of them go with a request. A reply's fields pass
 * through parseSetCookie(), which checks them against the answering address, and then setCookie(),
 * which adds, replaces or removes. On the way out cookiesForURL() picks the matching cookies and
 * cookieHeaderForCookies() joins them into one line. The main map and its three indexes describe
 * the same cookies, so they change together under one mutex; the methods ending in Locked expect
 * the caller to hold it. Time comes from Clock::current(), and expired cookies may stay stored
 * until a limit is passed, hidden from readers meanwhile.
 */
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

// An empty host is how a failed parse shows. The path is filled in only once libcurl has accepted
// the address, so callers test the host before they use the path.
struct UrlParts {
  std::string scheme;
  std::string host;  // lower case; empty when the address has none
  std::string path;  // "/" at least
};

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a byte
// above 0x7f can be.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the argument and must not outlive it. Text of blanks alone gives an
// empty view.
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
  // curl_url_get hands over an allocated string, so it is copied and then released with curl_free.
  // A part the address lacks comes back as "".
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
  // pathMatches() and defaultPath() count on a path that begins with "/".
  if (parts.path.empty() || parts.path.front() != '/') parts.path = "/";
  return parts;
}

// Dotted IPv4 or bracketed IPv6: never matched by a parent domain.
bool isIpAddress(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  return !host.empty() && std::all_of(host.begin(), host.end(),
                                      [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

// The size test comes first because the subtraction after it would wrap around for a shorter text.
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
  // Past this line the request's path is longer than the cookie's, so the index below is in range.
  // Cookie path "/a" covers "/a/b", where the next character is "/", but not "/ab".
  if (requestPath.substr(0, cookiePath.size()) != cookiePath) return false;
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The folder of the request's path: what a cookie without Path covers.
std::string defaultPath(const std::string& path) {
  // "/a/b/c" gives "/a/b"; "/a" has its last slash at 0 and gives "/".
  size_t last = path.rfind('/');
  if (last == std::string::npos || last == 0) return "/";
  return path.substr(0, last);
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes above 0x7f could be negative and count as below 0x20, refusing UTF-8
    // text.
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

// A whole number of seconds, with an optional "-"; anything else is unreadable.
std::optional<double> maxAgeSeconds(std::string_view text) {
  // "-5" is read as -5; "-", "+5" and "1.5" are unreadable.
  bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  double value = 0;
  // The cap is applied at each digit, so a very long number stays at 1e10 instead of growing to
  // infinity.
  for (char c : digits) value = std::min(value * 10 + (c - '0'), kLongestMaxAge);
  return negative ? -value : value;
}

base::Error refusal(long code, const std::string& message) {
  return base::Error{CookieStorage::kErrorDomain, code, message};
}

// What knows a cookie: its name, domain and path, each led by its length so
// that no two triples give the same key.
std::string keyOf(const HTTPCookie& cookie) {
  // Name "ab" with domain "c" starts "2:ab1:c", while "a" with "bc" starts "1:a2:bc". The domain
  // must already be lower case, or the same cookie would get two keys.
  std::string key;
  for (const std::string* part : {&cookie.name, &cookie.domain, &cookie.path}) {
    key += std::to_string(part->size());
    key += ':';
    key += *part;
  }
  return key;
}

// The domain a cookie is counted under: ".example.com" and "example.com" alike.
std::string_view bareDomain(std::string_view domain) {
  return !domain.empty() && domain.front() == '.' ? domain.substr(1) : domain;
}

// A cookie whose date equals now is already expired. One without a date does not expire.
bool expired(const HTTPCookie& cookie, base::Date now) {
  return cookie.expiresDate && cookie.expiresDate->timeIntervalSince1970() <= now.timeIntervalSince1970();
}

}  // namespace

CookieStorage& CookieStorage::sharedHTTPCookieStorage() {
  // The jar is created once, on first use, and not destroyed, so the pointer held by the reset
  // hook stays valid.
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
  for (const auto& [sequence, cookie] : bySequence_) {
    if (!expired(cookie, now)) out.push_back(cookie);
  }
  return out;
}

// Looks up the host and then each parent: "a.b.com" tries "a.b.com", "b.com" and "com". Matches
// are copied under the lock and sorted after it is released.
std::vector<HTTPCookie> CookieStorage::cookiesForURL(const std::string& url) const {
  const UrlParts parts = urlParts(url);
  if (parts.host.empty()) return {};
  const bool secureScheme = parts.scheme == "https";
  const base::Date now = Clock::current().now();
  std::vector<std::pair<Sequence, HTTPCookie>> found;
  {
    std::lock_guard lock(mutex_);
    // Only the host's own domain and its parents can match it.
    std::string_view domain = parts.host;
    for (;;) {
      if (auto group = sequencesOfDomain_.find(std::string(domain)); group != sequencesOfDomain_.end()) {
        for (Sequence sequence : group->second) {
          const HTTPCookie& cookie = bySequence_.at(sequence);
          if (expired(cookie, now) || (cookie.secure && !secureScheme)) continue;
          if (!domainMatches(parts.host, cookie.domain) || !pathMatches(parts.path, cookie.path)) continue;
          found.emplace_back(sequence, cookie);
        }
      }
      const size_t dot = domain.find('.');
      // An IP address is looked up once, whole: cutting it at its dots would give no parent.
      if (isIpAddress(parts.host) || dot == std::string_view::npos) break;
      domain.remove_prefix(dot + 1);
    }
  }
  // The walk finds cookies domain by domain, so the order set is restored first; the stable sort
  // by path length then keeps it among equals. Paths "/", "/a", "/" set in that order come out as
  // second, first, third.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<HTTPCookie> out;
  out.reserve(found.size());
  for (auto& [sequence, cookie] : found) out.push_back(std::move(cookie));
  std::stable_sort(out.begin(), out.end(),
                   [](const HTTPCookie& a, const HTTPCookie& b) { return a.path.size() > b.path.size(); });
  return out;
}

void CookieStorage::setCookie(HTTPCookie cookie) {
  cookie.domain = lowered(cookie.domain);
  const base::Date now = Clock::current().now();
  const bool gone = expired(cookie, now);
  std::lock_guard lock(mutex_);
  auto it = sequenceOfKey_.find(keyOf(cookie));
  if (it != sequenceOfKey_.end()) {
    // Copied out, since eraseLocked() removes the very entry that the iterator points to.
    const Sequence sequence = it->second;
    if (gone) {
      eraseLocked(sequence);
      return;
    }
    HTTPCookie& kept = bySequence_.at(sequence);
    // The old date is part of the entry in expiries_, so it must be taken out before the kept
    // cookie is overwritten. The other two indexes stay right, as name, domain and path are the
    // same.
    if (kept.expiresDate) expiries_.erase({kept.expiresDate->timeIntervalSince1970(), sequence});
    if (cookie.expiresDate) expiries_.insert({cookie.expiresDate->timeIntervalSince1970(), sequence});
    kept = std::move(cookie);
    return;
  }
  if (gone) return;
  // Taken before the cookie is moved away, for the count below.
  const std::string domain(bareDomain(cookie.domain));
  insertLocked(std::move(cookie));
  if (sequencesOfDomain_[domain].size() > kMaxCookiesPerDomain) {
    // The new cookie passed the expiry test with this same time, so it survives and its domain's
    // group still exists. The group is fetched again only after this call, which can remove
    // groups.
    dropExpiredLocked(now);
    // The new cookie is the domain's newest: never the one to go.
    auto& group = sequencesOfDomain_[domain];
    while (group.size() > kMaxCookiesPerDomain) eraseLocked(*group.begin());
  }
  if (bySequence_.size() > kMaxCookies) {
    // The highest sequence belongs to the new cookie, so trimming from the front of bySequence_
    // reaches it last.
    dropExpiredLocked(now);
    while (bySequence_.size() > kMaxCookies) eraseLocked(bySequence_.begin()->first);
  }
}

// Expects a key not yet stored. The cookie is moved into bySequence_ last because the indexes are
// built from its fields.
void CookieStorage::insertLocked(HTTPCookie cookie) {
  const Sequence sequence = nextSequence_++;
  sequenceOfKey_.emplace(keyOf(cookie), sequence);
  sequencesOfDomain_[std::string(bareDomain(cookie.domain))].insert(sequence);
  if (cookie.expiresDate) expiries_.insert({cookie.expiresDate->timeIntervalSince1970(), sequence});
  bySequence_.emplace(sequence, std::move(cookie));
}

// An unknown sequence is ignored. The entry in bySequence_ goes last, since the cookie read for
// the index keys lives in it; a domain's group goes with its last cookie.
void CookieStorage::eraseLocked(Sequence sequence) {
  auto it = bySequence_.find(sequence);
  if (it == bySequence_.end()) return;
  const HTTPCookie& cookie = it->second;
  sequenceOfKey_.erase(keyOf(cookie));
  auto group = sequencesOfDomain_.find(std::string(bareDomain(cookie.domain)));
  if (group != sequencesOfDomain_.end()) {
    group->second.erase(sequence);
    if (group->second.empty()) sequencesOfDomain_.erase(group);
  }
  if (cookie.expiresDate) expiries_.erase({cookie.expiresDate->timeIntervalSince1970(), sequence});
  bySequence_.erase(it);
}

void CookieStorage::dropExpiredLocked(base::Date now) {
  // The soonest expiry is in front, so the loop can stop at the first one still ahead. It advances
  // because eraseLocked() also removes that front pair.
  while (!expiries_.empty() && expiries_.begin()->first <= now.timeIntervalSince1970()) {
    eraseLocked(expiries_.begin()->second);
  }
}

// Only name, domain and path need to match; the value and date are not compared. Here a leading
// "." in the domain makes a difference.
void CookieStorage::deleteCookie(const HTTPCookie& cookie) {
  HTTPCookie key = cookie;
  key.domain = lowered(key.domain);
  std::lock_guard lock(mutex_);
  if (auto it = sequenceOfKey_.find(keyOf(key)); it != sequenceOfKey_.end()) eraseLocked(it->second);
}

void CookieStorage::deleteCookiesForDomain(std::string_view domain) {
  const std::string bare(bareDomain(lowered(domain)));
  std::lock_guard lock(mutex_);
  auto group = sequencesOfDomain_.find(bare);
  if (group == sequencesOfDomain_.end()) return;
  // A copy, because eraseLocked() shrinks the group during the loop and removes it at the end.
  const std::set<Sequence> sequences = group->second;
  for (Sequence sequence : sequences) eraseLocked(sequence);
}

void CookieStorage::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  // The numbering in nextSequence_ runs on, so cookies set later still sort by age.
  bySequence_.clear();
  sequenceOfKey_.clear();
  sequencesOfDomain_.clear();
  expiries_.clear();
}

size_t CookieStorage::setCookiesFromResponseHeaders(const HttpHeaders& headers, const std::string& url) {
  const base::Date now = Clock::current().now();
  size_t stored = 0;
  for (const auto& [name, value] : headers) {
    if (::strcasecmp(name.c_str(), "Set-Cookie") != 0) continue;
    base::Result<HTTPCookie> cookie = parseSetCookie(value, url, now);
    if (!cookie.ok()) continue;
    // setCookie() takes the mutex itself, so it must not be held here. A reply with Max-Age=0 is
    // accepted and counted too, though it only removes a cookie.
    setCookie(std::move(cookie.value()));
    ++stored;
  }
  return stored;
}

std::string CookieStorage::hostOfURL(const std::string& url) { return urlParts(url).host; }

std::string CookieStorage::cookieHeaderForCookies(const std::vector<HTTPCookie>& cookies) {
  std::string header;
  for (const HTTPCookie& cookie : cookies) {
    const size_t separator = header.empty() ? 0 : 2;
    // Counts the separator and the "=" as well: adding b=2 to "a=1" makes 3 + 2 + 1 + 1 + 1 = 8
    // bytes.
    if (header.size() + separator + cookie.name.size() + 1 + cookie.value.size() > kMaxCookieHeaderBytes) continue;
    if (separator != 0) header += "; ";
    header += cookie.name;
    header += '=';
    header += cookie.value;
  }
  return header;
}

base::Result<HTTPCookie> CookieStorage::parseSetCookie(std::string_view header, const std::string& url,
                                                       base::Date now) {
  if (hasControlCharacter(header)) return refusal(kErrorMalformed, "Set-Cookie holds a control character");
  const size_t end = header.find(';');
  const std::string_view pair = header.substr(0, end);
  // Only the first "=" splits, so "a=b=c" is the name "a" with the value "b=c".
  const size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return refusal(kErrorMalformed, "Set-Cookie without \"=\"");
  HTTPCookie cookie;
  cookie.name = std::string(trimmed(pair.substr(0, equals)));
  cookie.value = std::string(trimmed(pair.substr(equals + 1)));
  if (cookie.name.empty()) return refusal(kErrorMalformed, "Set-Cookie without a name");
  if (cookie.name.size() + cookie.value.size() > kMaxNameValueBytes) {
    return refusal(kErrorTooLarge, "Set-Cookie \"" + cookie.name + "\" of " +
                                       std::to_string(cookie.name.size() + cookie.value.size()) + " bytes, more than " +
                                       std::to_string(kMaxNameValueBytes));
  }

  std::optional<double> expires;
  std::optional<double> maxAge;
  std::optional<std::string> domainAttribute;
  std::optional<std::string> path;
  std::string_view rest = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
  // A repeated attribute overwrites the earlier one if it can be read: "Max-Age=5; Max-Age=9"
  // keeps 9, "Max-Age=5; Max-Age=x" keeps 5. Unknown names fall through without effect.
  while (!rest.empty()) {
    const size_t next = rest.find(';');
    const std::string_view attribute = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    const size_t split = attribute.find('=');
    const std::string key = lowered(trimmed(attribute.substr(0, split)));
    const std::string value(split == std::string_view::npos ? std::string_view{}
                                                            : trimmed(attribute.substr(split + 1)));
    if (value.size() > kMaxAttributeBytes) continue;
    if (key == "expires") {
      // curl_getdate needs text ending in NUL, which is why the value is a string and not a view.
      // It returns -1 for a date it cannot read.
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
    cookie.domain =
        isIpAddress(parts.host) || parts.host.find('.') == std::string::npos ? parts.host : "." + parts.host;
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
    // Zero or less becomes a date far in the past, which makes setCookie() remove the stored
    // cookie of the same key.
    cookie.expiresDate = *maxAge <= 0 ? base::Date{0} : now.dateByAddingTimeInterval(*maxAge);
  } else if (expires) {
    cookie.expiresDate = base::Date{*expires};
  }
  cookie.originURL = url;
  return cookie;
}

}  // namespace platform::net
