#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"
#include "platform/net/CookieStorage.h"
#include "platform/web/WebEngine.h"

// The login cookies of the outside services' pages (the service page and the
// authorisation page): twelve cookies named after request fields, valued
// from the discovery client's parameter set, on the service address's host,
// path "/", version "0", for 2,629,743 seconds (about a month).
//
// They go only to hosts on the allow-list (the app server's host unless the
// start-up set others), since they carry the app token. A page deletes only
// the login cookies on its own host before it sets them again, and its first
// request carries only the cookies the jar holds for its address. Main
// thread for the allow-list setter; the rest any thread.
class KVDiscoveryLoginCookies {
 public:
  static constexpr double kLifetime = 2629743;
  struct Field {
    const char* cookie;
    const char* parameter;
  };
  // In the order they are set.
  static constexpr std::array<Field, 12> kFields = {{
      {"userid", "userid"},
      {"apptoken", "apptoken"},
      {"device", "device"},
      {"appname", "appname"},
      {"callid", "callid"},
      {"country", "country"},
      {"timezone", "timezone"},
      {"appplatform", "device_type"},
      {"cv", "cv"},
      {"v", "v"},
      {"channel", "channel"},
      {"lang", "lang"},
  }};

  // seviceHTTPCookieWithKey:withValue: for a page of `serviceUrl` at `now`.
  static platform::net::HTTPCookie cookieWithKeyValue(const std::string& name, const std::string& value,
                                                      const std::string& serviceUrl, base::Date now);
  // The twelve in table order; a parameter absent, null or not a text gives
  // an empty value (a number is written in decimal).
  static std::vector<platform::net::HTTPCookie> cookies(const base::json& parameters, const std::string& serviceUrl,
                                                        base::Date now);

  // Hosts (lower case, no port) that may receive the cookies and drive the
  // pages' bridge; empty: the app server's host alone. Forgotten between tests.
  static void setAllowedHosts(std::vector<std::string> hosts);
  static bool isAllowed(const std::string& url);

  // Deletes the login cookies (the twelve names) on the host of `serviceUrl`.
  static void clearLoginCookies(platform::net::CookieStorage& jar, const std::string& serviceUrl);
  // Clears, then (an allowed host only) stores the twelve; the "Cookie"
  // header value of the jar's cookies for `serviceUrl` after that.
  static std::string storeForLoad(platform::net::CookieStorage& jar, const base::json& parameters,
                                  const std::string& serviceUrl, base::Date now);
  // A request for `address` whose "Cookie" carries the shared jar's cookies for it.
  static platform::web::URLRequest requestWithCookies(const std::string& address);
  // A page's load with fresh cookies: on a global queue, its login cookies
  // on the address's host go; then the discovery client's parameter set
  // makes them again and `load` gets requestWithCookies on the main queue.
  // Without a parameter set, `missing` runs on the main queue instead.
  static void loadSignedIn(const std::string& address, std::function<void(const platform::web::URLRequest&)> load,
                           std::function<void()> missing);
};
