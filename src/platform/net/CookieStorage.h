#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Date.h"
#include "base/Result.h"
#include "platform/net/HttpTypes.h"

namespace platform::net {

// One cookie as the jar keeps it.
struct HTTPCookie {
  std::string name;
  std::string value;
  // Lower case. With a leading "." it matches that host and every host
  // under it; without, that host alone.
  std::string domain;
  std::string path = "/";
  std::string version = "0";
  // None: a session cookie, kept until the process ends.
  std::optional<base::Date> expiresDate;
  // The address of the reply (or the caller) that made it.
  std::string originURL;
  // Sent over https only.
  bool secure = false;
  bool httpOnly = false;

  bool operator==(const HTTPCookie&) const = default;
};

// The process's cookie jar: what every CurlHttpTransport sends in "Cookie"
// (when the request carries none) and where it keeps each "Set-Cookie" of a
// reply. A cookie is known by its name, domain and path; setting one of the
// same three replaces it, keeping its place in the order set. Expired cookies
// are never handed out.
//
// Bounded as browsers bound their jars: at most kMaxCookiesPerDomain cookies
// share a domain (with and without its leading "." alike) and at most
// kMaxCookies are kept in all. A new cookie past either bound first drops the
// expired ones, then the oldest set of that domain, or of the whole jar.
// Storing, replacing and looking up take logarithmic time, so a server that
// sends thousands of cookies costs no more than it sends. All members may be
// called from any thread; the shared jar is emptied between tests.
class CookieStorage {
 public:
  // Errors of a refused "Set-Cookie": domain and codes.
  static constexpr const char* kErrorDomain = "platform.net.cookie";
  static constexpr long kErrorMalformed = 1;       // no "=", no name, a control character
  static constexpr long kErrorTooLarge = 2;        // name and value over kMaxNameValueBytes
  static constexpr long kErrorNoHost = 3;          // the reply's address has no host
  static constexpr long kErrorForeignDomain = 4;   // Domain does not cover the replying host
  static constexpr long kErrorTopLevelDomain = 5;  // Domain is a bare top-level name
  static constexpr size_t kMaxNameValueBytes = 4096;
  // A longer attribute value is ignored (the attribute, not the cookie).
  static constexpr size_t kMaxAttributeBytes = 1024;
  // RFC 6265 asks a jar to keep at least 50 a domain and 3000 in all; these
  // are the browsers' figures.
  static constexpr size_t kMaxCookiesPerDomain = 180;
  static constexpr size_t kMaxCookies = 3000;
  // The most a "Cookie" header carries: what common servers read of one
  // header line.
  static constexpr size_t kMaxCookieHeaderBytes = 8192;

  static CookieStorage& sharedHTTPCookieStorage();

  CookieStorage() = default;
  CookieStorage(const CookieStorage&) = delete;
  CookieStorage& operator=(const CookieStorage&) = delete;

  // Every unexpired cookie, in the order set.
  std::vector<HTTPCookie> cookies() const;
  // The unexpired cookies to send to `url`: the domain matches its host, the
  // path covers its path, and a secure cookie only for https. Longer paths
  // first, then in the order set. A URL without a host matches none.
  std::vector<HTTPCookie> cookiesForURL(const std::string& url) const;
  // Stores the cookie, replacing one of the same name, domain and path; an
  // already expired cookie only removes that one.
  void setCookie(HTTPCookie cookie);
  void deleteCookie(const HTTPCookie& cookie);
  // Every cookie whose domain is `domain`, with or without a leading ".".
  void deleteCookiesForDomain(std::string_view domain);
  void deleteAllCookies();

  // Stores the cookie of each "Set-Cookie" field of a reply from `url`;
  // refused ones are skipped. The number stored.
  size_t setCookiesFromResponseHeaders(const HttpHeaders& headers, const std::string& url);

  // The host of `url` as the jar reads it, lower case; "" when it has none.
  static std::string hostOfURL(const std::string& url);

  // The "Cookie" header value of `cookies`: "a=1; b=2"; "" for none. A cookie
  // that would carry it past kMaxCookieHeaderBytes is left out (the later,
  // smaller ones may still go), so no server refuses the whole request.
  static std::string cookieHeaderForCookies(const std::vector<HTTPCookie>& cookies);

  // One "Set-Cookie" value received from `url` at `now`, as the jar reads it.
  // Refused (an error naming why): no "=" or no name before it, a control
  // character, name and value over 4 KB, a reply address without a host, a
  // Domain that does not cover the host or is a bare top-level name.
  // Ignored (the cookie kept without it): an Expires date that cannot be
  // read, a Max-Age that is not a whole number, a Path not starting with
  // "/", any attribute value over 1 KB. Max-Age wins over Expires; Domain
  // gives a "."-led domain, none the host alone (an IP address is always
  // matched alone).
  static base::Result<HTTPCookie> parseSetCookie(std::string_view header, const std::string& url, base::Date now);

 private:
  using Sequence = uint64_t;
  void insertLocked(HTTPCookie cookie);
  void eraseLocked(Sequence sequence);
  void dropExpiredLocked(base::Date now);

  mutable std::mutex mutex_;  // guards the fields below
  // Every cookie by the order it was first set in: the oldest first.
  std::map<Sequence, HTTPCookie> bySequence_;
  // Name, domain and path to the cookie's sequence.
  std::unordered_map<std::string, Sequence> sequenceOfKey_;
  // The sequences of each domain, without its leading ".".
  std::unordered_map<std::string, std::set<Sequence>> sequencesOfDomain_;
  // Cookies with an expiry, the soonest first.
  std::set<std::pair<double, Sequence>> expiries_;
  Sequence nextSequence_ = 0;
};

}  // namespace platform::net
