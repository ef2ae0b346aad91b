/*
 * Checks which login cookies are made from the request parameters and which page hosts receive
 * them. cookies() only builds the list, while storeForLoad() also updates a jar and returns the
 * cookie header for the address being loaded. The allowed hosts are static state of the class, so
 * the second test sets them before each group of checks and ends by restoring the default. The
 * current time is passed in, which makes the expiry exact.
 */
#include "discovery/KVDiscoveryLoginCookies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/network/KVNetworkCommon.h"

namespace {

using platform::net::CookieStorage;
using platform::net::HTTPCookie;

// The path and the query are there to show that the cookie domain is the bare host and the cookie
// path is "/", whatever page is loaded.
constexpr const char* kService = "https://pages.example/offer/index.html?x=1";
const base::Date kNow{1772438400};

// All values are texts except callid, a number that has to come out as plain digits in its cookie.
base::json parameters() {
  return {
      {"userid", "1000000001"},  {"apptoken", "at_1"}, {"device", "ios_9.3"},         {"appname", "com.korva.borvale"},
      {"callid", 1772438400000}, {"country", "CN"},    {"timezone", "Asia/Shanghai"}, {"device_type", "ios_phone"},
      {"cv", "75_2.1"},          {"v", "1.0"},         {"channel", "appstore"},       {"lang", "zh_CN"}};
}

TEST(KVDiscoveryLoginCookiesTest, TwelveCookiesInTableOrderOnTheServiceHostForAMonth) {
  const auto cookies = KVDiscoveryLoginCookies::cookies(parameters(), kService, kNow);
  std::vector<std::string> pairs;
  for (const HTTPCookie& cookie : cookies) {
    pairs.push_back(cookie.name + "=" + cookie.value);
    EXPECT_EQ(cookie.domain, "pages.example");
    EXPECT_EQ(cookie.path, "/");
    EXPECT_EQ(cookie.version, "0");
    EXPECT_EQ(cookie.originURL, kService);
    // 2629743 seconds are about 30.4 days, counted from the time passed in and not from the clock.
    EXPECT_EQ(cookie.expiresDate->timeIntervalSince1970(), kNow.timeIntervalSince1970() + 2629743);
  }
  // Compared as a vector, so the order counts too. The names equal the parameter names with one
  // exception: device_type is sent as appplatform.
  EXPECT_EQ(pairs, (std::vector<std::string>{"userid=1000000001", "apptoken=at_1", "device=ios_9.3",
                                             "appname=com.korva.borvale", "callid=1772438400000", "country=CN",
                                             "timezone=Asia/Shanghai", "appplatform=ios_phone", "cv=75_2.1", "v=1.0",
                                             "channel=appstore", "lang=zh_CN"}));

  // A removed and a null parameter both leave a cookie with an empty value in its place, so the
  // positions hold: country stays at index 5 and lang at 11.
  base::json missing = parameters();
  missing.erase("lang");
  missing["country"] = nullptr;
  const auto partial = KVDiscoveryLoginCookies::cookies(missing, "no host at all", kNow);
  EXPECT_EQ(partial[5].value, "");
  EXPECT_EQ(partial[11].value, "");
  EXPECT_EQ(partial[0].domain, "") << "an address without a host";
}

TEST(KVDiscoveryLoginCookiesTest, OnlyAllowedHostsGetThemAndAPageClearsOnlyItsOwn) {
  // One cookie for each case: another site's, the page host's own non-login cookie, an old login
  // cookie of the page host, and a login cookie of a different host.
  CookieStorage jar;
  HTTPCookie foreign{.name = "session", .value = "s", .domain = "other.example"};
  HTTPCookie sameHostOther{.name = "theme", .value = "dark", .domain = "pages.example"};
  HTTPCookie staleLogin{.name = "apptoken", .value = "old", .domain = "pages.example"};
  HTTPCookie loginElsewhere{.name = "apptoken", .value = "keep", .domain = "elsewhere.example"};
  for (const auto& cookie : {foreign, sameHostOther, staleLogin, loginElsewhere}) jar.setCookie(cookie);

  KVDiscoveryLoginCookies::setAllowedHosts({"pages.example"});
  EXPECT_TRUE(KVDiscoveryLoginCookies::isAllowed(kService));
  // The host is compared without regard to case, and the port is ignored. The next two addresses
  // contain the listed name in the query or as the start of a longer host; neither counts, because
  // the whole host has to match.
  EXPECT_TRUE(KVDiscoveryLoginCookies::isAllowed("http://PAGES.example:8080/x"));
  EXPECT_FALSE(KVDiscoveryLoginCookies::isAllowed("https://evil.example/?pages.example"));
  EXPECT_FALSE(KVDiscoveryLoginCookies::isAllowed("https://pages.example.evil.example/"));
  const std::string header = KVDiscoveryLoginCookies::storeForLoad(jar, parameters(), kService, kNow);
  EXPECT_EQ(header.find("apptoken=old"), std::string::npos);
  EXPECT_NE(header.find("theme=dark"), std::string::npos) << "the address's own cookies go with it";
  EXPECT_NE(header.find("apptoken=at_1"), std::string::npos);
  EXPECT_EQ(header.find("session=s"), std::string::npos) << "another site's cookie is not sent";
  // Of the four cookies at the start, only the page host's old apptoken is replaced. Three stay,
  // the other host's apptoken among them, and twelve are added.
  EXPECT_EQ(jar.cookies().size(), 3u + 12u) << "other sites' cookies stay in the jar";

  // The page's host is now off the list, so the twelve cookies stored by the call above must no
  // longer be sent to it; its own theme cookie still is.
  KVDiscoveryLoginCookies::setAllowedHosts({"elsewhere.example"});
  const std::string refused = KVDiscoveryLoginCookies::storeForLoad(jar, parameters(), kService, kNow);
  EXPECT_EQ(refused, "theme=dark") << "a host off the list loads without login cookies";

  // An empty list does not mean "no host": it brings back the default, the app server's host
  // alone.
  KVDiscoveryLoginCookies::setAllowedHosts({});
  EXPECT_TRUE(KVDiscoveryLoginCookies::isAllowed(KVNetworkCommon::appServerHost() + "web/x"))
      << "the default is the app server's host";
  EXPECT_FALSE(KVDiscoveryLoginCookies::isAllowed(kService));
}

}  // namespace
