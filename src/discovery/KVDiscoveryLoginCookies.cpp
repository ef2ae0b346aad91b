/*
 * Gives an outside service's page the user's login as cookies and builds the page's first request
 * from the cookie jar. A load clears the old login cookies, asks for the parameter set, stores new
 * cookies if the host is allowed, then hands over a request on the main queue. Clearing comes
 * first, so a login left from an earlier load can't outlive a failed one. The allow-list is the
 * state kept here, behind its own mutex; the cookies themselves live in the jar.
 */
#include "discovery/KVDiscoveryLoginCookies.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "cloud/network/KVNetworkCommon.h"
#include "discovery/KVDiscoveryNetwork.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace {

struct AllowList {
  std::mutex mutex;  // guards hosts
  std::vector<std::string> hosts;
};

// Made on first use and held by pointer, with no delete here. The reset hook empties the hosts,
// which brings back the app server default.
AllowList& allowList() {
  static auto* list = base::withResetHook(new AllowList, [] { KVDiscoveryLoginCookies::setAllowedHosts({}); });
  return *list;
}

// Strings pass unchanged and integers become decimal text, so 42 gives "42". Fractions, booleans,
// null, nested values and missing keys give an empty string, so the cookie is still made, with an
// empty value.
std::string textOf(const base::json& parameters, const char* key) {
  if (!parameters.is_object()) return {};
  auto it = parameters.find(key);
  if (it == parameters.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
  return {};
}

}  // namespace

platform::net::HTTPCookie KVDiscoveryLoginCookies::cookieWithKeyValue(const std::string& name, const std::string& value,
                                                                      const std::string& serviceUrl, base::Date now) {
  platform::net::HTTPCookie cookie;
  cookie.name = name;
  cookie.value = value;
  cookie.domain = platform::net::CookieStorage::hostOfURL(serviceUrl);
  cookie.originURL = serviceUrl;
  cookie.path = "/";
  cookie.version = "0";
  // Lifetime counts from the `now` passed in: at 1000 seconds since 1970 the cookie expires at
  // 2630743.
  cookie.expiresDate = base::Date{now.timeIntervalSince1970() + kLifetime};
  return cookie;
}

std::vector<platform::net::HTTPCookie> KVDiscoveryLoginCookies::cookies(const base::json& parameters,
                                                                        const std::string& serviceUrl, base::Date now) {
  std::vector<platform::net::HTTPCookie> out;
  for (const Field& field : kFields) {
    out.push_back(cookieWithKeyValue(field.cookie, textOf(parameters, field.parameter), serviceUrl, now));
  }
  return out;
}

void KVDiscoveryLoginCookies::setAllowedHosts(std::vector<std::string> hosts) {
  auto& list = allowList();
  std::lock_guard lock(list.mutex);
  list.hosts = std::move(hosts);
}

// The whole host must be equal to an entry, so a subdomain of a listed host needs an entry of its
// own. An address without a host is refused before the list is read.
bool KVDiscoveryLoginCookies::isAllowed(const std::string& url) {
  const std::string host = platform::net::CookieStorage::hostOfURL(url);
  if (host.empty()) return false;
  auto& list = allowList();
  // Copies the list under the lock and searches the copy, so the mutex isn't held while the app
  // server's host is looked up.
  std::vector<std::string> hosts;
  {
    std::lock_guard lock(list.mutex);
    hosts = list.hosts;
  }
  // The default is worked out on each call and not stored, so it follows the current app server
  // address.
  if (hosts.empty()) hosts.push_back(platform::net::CookieStorage::hostOfURL(KVNetworkCommon::appServerHost()));
  return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

// Both name and host must match: the page's other cookies stay, and so do login cookies of other
// hosts.
void KVDiscoveryLoginCookies::clearLoginCookies(platform::net::CookieStorage& jar, const std::string& serviceUrl) {
  const std::string host = platform::net::CookieStorage::hostOfURL(serviceUrl);
  for (const auto& cookie : jar.cookies()) {
    const bool login = std::any_of(kFields.begin(), kFields.end(),
                                   [&cookie](const Field& field) { return cookie.name == field.cookie; });
    if (login && cookie.domain == host) jar.deleteCookie(cookie);
  }
}

// The clearing isn't tied to the allow-list, so a host that has been taken off it loses its old
// login cookies here and gets no new ones. The header is read back from the jar, so it also
// carries other cookies that the jar holds for the address.
std::string KVDiscoveryLoginCookies::storeForLoad(platform::net::CookieStorage& jar, const base::json& parameters,
                                                  const std::string& serviceUrl, base::Date now) {
  clearLoginCookies(jar, serviceUrl);
  if (isAllowed(serviceUrl)) {
    for (auto& cookie : cookies(parameters, serviceUrl, now)) jar.setCookie(std::move(cookie));
  }
  return platform::net::CookieStorage::cookieHeaderForCookies(jar.cookiesForURL(serviceUrl));
}

platform::web::URLRequest KVDiscoveryLoginCookies::requestWithCookies(const std::string& address) {
  auto request = platform::web::URLRequest::requestWithURL(address);
  const auto& jar = platform::net::CookieStorage::sharedHTTPCookieStorage();
  request.setValueForHTTPHeaderField(platform::net::CookieStorage::cookieHeaderForCookies(jar.cookiesForURL(address)),
                                     "Cookie");
  return request;
}

void KVDiscoveryLoginCookies::loadSignedIn(const std::string& address,
                                           std::function<void(const platform::web::URLRequest&)> load,
                                           std::function<void()> missing) {
  platform::globalAsync([address, load = std::move(load), missing = std::move(missing)] {
    auto& jar = platform::net::CookieStorage::sharedHTTPCookieStorage();
    clearLoginCookies(jar, address);
    KVDiscoveryNetwork().getDefaultParameters(
        [address, load, missing](bool success, const std::optional<base::json>& parameters) {
          if (!success || !parameters) {
            // The old cookies are already gone at this point, so the page is left signed out
            // rather than with stale values.
            platform::mainQueue().async(missing);
            return;
          }
          (void)storeForLoad(platform::net::CookieStorage::sharedHTTPCookieStorage(), *parameters, address,
                             platform::Clock::current().now());
          // The request is built inside the main queue block, after the cookies were stored, so it
          // reads the jar as it stands just before the load.
          platform::mainQueue().async([address, load] { load(requestWithCookies(address)); });
        });
  });
}
