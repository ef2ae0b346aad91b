/*
 * Exercises the cookie jar from the text of a Set-Cookie field to the Cookie field of a later
 * request. A table drives parseSetCookie on its own; the fixture then feeds parsed cookies into a
 * fresh jar and asks which of them a URL would get. Parsing and storing are separate calls, so a
 * refused header fails before it reaches the jar. Expiry is reached by advancing the virtual
 * clock, and the lists are compared in order, so the jar's ordering is checked along with its
 * content. The final test uses the process-wide jar and resets it between rounds.
 */
#include "platform/net/CookieStorage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/SharedInstance.h"
#include "support/TestSupport.h"

namespace platform::net {
namespace {

using tarlin::test::kStartDate;

// The parse table passes kStartDate as the current time, so a Max-Age of 60 has to give exactly
// kNow + 60.
constexpr double kNow = kStartDate.secondsSince1970;

// Keeps order and duplicates, so a comparison with a literal list also checks the order in which
// the jar returned its cookies.
std::vector<std::string> names(const std::vector<HTTPCookie>& cookies) {
  std::vector<std::string> out;
  for (const auto& cookie : cookies) out.push_back(cookie.name);
  return out;
}

// One row of the parse table. A refused row stops at the error code; the fields after it are the
// expected cookie of an accepted row, and their defaults describe a session cookie without flags.
struct ParseCase {
  const char* label;
  std::string header;
  // A std::string rather than a char pointer, because one row carries a NUL byte inside the
  // address and needs its full length.
  std::string url;
  long error = 0;  // 0: accepted
  std::string domain = "";
  std::string path = "";
  // Empty means the cookie must have no expiry date at all, which differs from 0.0, a date long
  // past.
  std::optional<double> expires = std::nullopt;
  bool secure = false;
  bool httpOnly = false;
};

// Every accepted row must name its cookie "a", because the loop below checks that name for all of
// them.
TEST(CookieStorageTest, ReadsSetCookieFieldsAsTheJarKeepsThem) {
  // The value alone is already one byte past 4096, so the row does not depend on whether the name
  // is counted too.
  const std::string longValue(4097, 'v');
  // 1101 characters with the slash. The cookie is still accepted, with the default path "/", so an
  // overlong attribute costs the attribute and not the cookie.
  const std::string longPath = "/" + std::string(1100, 'p');
  // A host-only cookie keeps the bare host, while an accepted Domain is stored with a leading dot,
  // except for a one-label host or an address. Without a usable Path the folder of the URL is
  // taken: /docs/page.html gives /docs, and /page gives "/". The control character row splits its
  // literal because "\x01c" would be read as one longer hex escape. The NUL row passes its length,
  // 18 + 1 + 10 = 29, since a plain literal would end at the NUL.
  const ParseCase cases[] = {
      {"host alone, folder of the path", "a=1", "http://Example.com/docs/page.html", 0, "example.com", "/docs"},
      {"root path for a top-level file", "a=1", "http://example.com/page", 0, "example.com", "/"},
      {"Domain covers subdomains", "a=1; Path=/; Domain=example.com", "http://www.example.com/", 0, ".example.com",
       "/"},
      {"leading dot and case dropped", "a=1; Domain=.Example.COM", "http://example.com/", 0, ".example.com", "/"},
      {"blanks around the parts", "  a = 1 ; path=/x ;secure", "https://example.com/", 0, "example.com", "/x",
       std::nullopt, true},
      {"flags", "a=1; Secure; HttpOnly", "http://example.com/", 0, "example.com", "/", std::nullopt, true, true},
      {"Expires", "a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT", "http://example.com/", 0, "example.com", "/",
       1623233894.0},
      {"unreadable Expires ignored", "a=1; Expires=someday soon", "http://example.com/", 0, "example.com", "/"},
      {"Max-Age wins over Expires", "a=1; Max-Age=60; Expires=Wed, 09 Jun 2021 10:18:14 GMT", "http://example.com/", 0,
       "example.com", "/", kNow + 60},
      {"Max-Age 0 is already expired", "a=1; Max-Age=0", "http://example.com/", 0, "example.com", "/", 0.0},
      {"unreadable Max-Age ignored", "a=1; Max-Age=1e3", "http://example.com/", 0, "example.com", "/"},
      {"relative Path ignored", "a=1; Path=docs", "http://example.com/x/y", 0, "example.com", "/x"},
      {"overlong attribute ignored", "a=1; Path=" + longPath, "http://example.com/", 0, "example.com", "/"},
      {"one-label host names itself", "a=1; Domain=localhost", "http://localhost/", 0, "localhost", "/"},
      {"an address is matched alone", "a=1; Domain=127.0.0.1", "http://127.0.0.1:8080/", 0, "127.0.0.1", "/"},
      {"no =", "novalue", "http://example.com/", CookieStorage::kErrorMalformed},
      {"no name", "=value", "http://example.com/", CookieStorage::kErrorMalformed},
      {"control character",
       std::string("a=b\x01"
                   "c"),
       "http://example.com/", CookieStorage::kErrorMalformed},
      {"line break", "a=b\r\nSet-Cookie: c=d", "http://example.com/", CookieStorage::kErrorMalformed},
      {"over 4 KB", "a=" + longValue, "http://example.com/", CookieStorage::kErrorTooLarge},
      {"another site's domain", "a=1; Domain=other.com", "http://example.com/", CookieStorage::kErrorForeignDomain},
      {"a subdomain of the host", "a=1; Domain=www.example.com", "http://example.com/",
       CookieStorage::kErrorForeignDomain},
      {"a suffix that is not a parent", "a=1; Domain=ample.com", "http://example.com/",
       CookieStorage::kErrorForeignDomain},
      {"part of an address", "a=1; Domain=0.0.1", "http://127.0.0.1/", CookieStorage::kErrorForeignDomain},
      {"bare top-level name", "a=1; Domain=com", "http://example.com/", CookieStorage::kErrorTopLevelDomain},
      {"no host", "a=1", "about:blank", CookieStorage::kErrorNoHost},
      {"not an address", "a=1", "not a url", CookieStorage::kErrorNoHost},
      {"empty label", "a=1", "http://.example.com/", CookieStorage::kErrorNoHost},
      {"NUL in the address", "a=1", std::string("http://example.com\0.evil.org/", 29), CookieStorage::kErrorNoHost},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.label);
    base::Result<HTTPCookie> parsed = CookieStorage::parseSetCookie(c.header, c.url, kStartDate);
    // A refused row has no cookie to inspect, so the loop checks the error's domain and code and
    // moves on.
    if (c.error != 0) {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error().domain, CookieStorage::kErrorDomain);
      EXPECT_EQ(parsed.error().code, c.error) << parsed.error().message;
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const HTTPCookie& cookie = parsed.value();
    EXPECT_EQ(cookie.name, "a");
    EXPECT_EQ(cookie.domain, c.domain);
    EXPECT_EQ(cookie.path, c.path);
    // Presence is compared first; the dates are dereferenced only when both sides have one, so a
    // mismatch is reported here instead of reading an empty optional.
    EXPECT_EQ(cookie.expiresDate.has_value(), c.expires.has_value());
    if (cookie.expiresDate && c.expires) EXPECT_DOUBLE_EQ(cookie.expiresDate->secondsSince1970, *c.expires);
    EXPECT_EQ(cookie.secure, c.secure);
    EXPECT_EQ(cookie.httpOnly, c.httpOnly);
    // The address is kept as it was given: the first row expects the capital in Example.com here
    // although its domain is lower-cased.
    EXPECT_EQ(cookie.originURL, c.url);
    EXPECT_EQ(cookie.version, "0");
  }
}

// The quotes belong to the value and are not stripped, and the later equals signs stay in it:
// everything after "token=" comes back unchanged.
TEST(CookieStorageTest, ValuesKeepTheirBytesAndOnlyTheFirstEqualsSplits) {
  auto parsed = CookieStorage::parseSetCookie("token=\"a=b==\"; Path=/", "http://example.com/", kStartDate);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().value, "\"a=b==\"");
  // An empty value is accepted, unlike an empty name, which the table above expects to be refused.
  auto empty = CookieStorage::parseSetCookie("cleared=", "http://example.com/", kStartDate);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value().value, "");
}

// GoogleTest builds a new fixture for each test, so every test starts with its own empty jar.
class CookieJarTest : public ::testing::Test {
 protected:
  // Parses at the virtual clock's present time, so a Max-Age counts from the moment of the call
  // even after the clock was advanced. The assertion leaves just this helper: after a refused
  // header the test itself runs on with that cookie absent.
  void set(const std::string& header, const std::string& url) {
    auto parsed = CookieStorage::parseSetCookie(header, url, tarlin::test::virtualClock().now());
    ASSERT_TRUE(parsed.ok()) << header << ": " << parsed.error().message;
    jar.setCookie(parsed.value());
  }
  std::vector<std::string> sentTo(const std::string& url) const { return names(jar.cookiesForURL(url)); }

  CookieStorage jar;
};

TEST_F(CookieJarTest, SendsWhatTheDomainPathAndSchemeAllow) {
  set("host=1", "http://example.com/");
  set("wide=1; Domain=example.com", "http://example.com/");
  set("docs=1; Path=/docs", "http://example.com/");
  set("deep=1; Path=/docs/api/", "http://example.com/");
  set("safe=1; Secure", "https://example.com/");
  set("ip=1", "http://127.0.0.1:9000/");

  struct Case {
    const char* url;
    std::vector<std::string> sent;
  };
  // Longer paths come first and equal ones follow in the order stored: /docs/api/list gives deep,
  // docs, then host and wide. A path matches on whole segments, so /docs does not cover
  // /docsearch, and a domain matches on whole labels, so badexample.com gets nothing. The port
  // plays no part: a cookie set on 9000 also goes to 9001.
  const Case cases[] = {
      {"http://example.com/", {"host", "wide"}},
      {"https://example.com/", {"host", "wide", "safe"}},
      {"http://EXAMPLE.com/docs", {"docs", "host", "wide"}},
      {"http://example.com/docs/api/list", {"deep", "docs", "host", "wide"}},
      {"http://example.com/docsearch", {"host", "wide"}},
      {"http://www.example.com/docs/x", {"wide"}},
      {"http://badexample.com/", {}},
      {"http://127.0.0.1:9000/a", {"ip"}},
      {"http://127.0.0.1:9001/", {"ip"}},
      {"about:blank", {}},
      {"/docs", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sentTo(c.url), c.sent) << c.url;
  EXPECT_EQ(CookieStorage::cookieHeaderForCookies(jar.cookiesForURL("http://example.com/docs")),
            "docs=1; host=1; wide=1");
  // No cookies give an empty string, with no stray separator.
  EXPECT_EQ(CookieStorage::cookieHeaderForCookies({}), "");
}

TEST_F(CookieJarTest, ExpiredCookiesAreDroppedAndAnExpiredOneRemovesItsNamesake) {
  set("short=1; Max-Age=60", "http://example.com/");
  set("session=1", "http://example.com/");
  set("gone=1; Max-Age=60", "http://example.com/");
  // One second before the 60-second cookies end, so all three are still sent.
  tarlin::test::virtualClock().advance(59);
  EXPECT_EQ(sentTo("http://example.com/"), (std::vector<std::string>{"short", "session", "gone"}));
  set("gone=x; Expires=Thu, 01 Jan 1970 00:00:01 GMT", "http://example.com/");
  // Now exactly 60 seconds have passed and short is no longer sent: the expiry moment itself
  // already counts as expired.
  tarlin::test::virtualClock().advance(1);
  EXPECT_EQ(sentTo("http://example.com/"), (std::vector<std::string>{"session"}));
  EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"session"}));
}

TEST_F(CookieJarTest, OneCookiePerNameDomainAndPath) {
  set("a=1", "http://example.com/");
  set("a=2", "http://example.com/");
  set("a=3; Path=/docs", "http://example.com/");
  set("a=4; Domain=example.com", "http://example.com/");
  // All these cookies share one name, so their values tell them apart. The 2 stands first because
  // a replacement takes the place of the cookie it replaces.
  std::vector<std::string> values;
  for (const auto& cookie : jar.cookies()) values.push_back(cookie.value);
  EXPECT_EQ(values, (std::vector<std::string>{"2", "3", "4"}));

  // Name, domain and path are enough to pick a cookie; the value is left unset. The domain is
  // matched without regard to case, but ".example.com" is a different key, so the cookie with
  // value 4 survives.
  HTTPCookie key;
  key.name = "a";
  key.domain = "EXAMPLE.COM";
  key.path = "/";
  jar.deleteCookie(key);
  values.clear();
  for (const auto& cookie : jar.cookies()) values.push_back(cookie.value);
  EXPECT_EQ(values, (std::vector<std::string>{"3", "4"}));
}

TEST_F(CookieJarTest, DeletesADomainOrEverything) {
  set("a=1", "http://example.com/");
  set("b=1; Domain=example.com", "http://example.com/");
  set("c=1", "http://www.example.com/");
  set("d=1", "http://other.org/");
  jar.deleteCookiesForDomain(".example.com");
  EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"c", "d"}));
  jar.deleteAllCookies();
  EXPECT_TRUE(jar.cookies().empty());
}

TEST_F(CookieJarTest, StoresEverySetCookieOfAReplyAndSkipsRefusedOnes) {
  // Field names differ in case on purpose, and all four spellings must be read. "bad" has no
  // equals sign and other.org is foreign to the host, so two of the four are stored.
  const HttpHeaders reply = {{"Content-Type", "text/html"},
                             {"Set-Cookie", "a=1; Path=/"},
                             {"set-cookie", "bad"},
                             {"SET-COOKIE", "b=2; Domain=other.org"},
                             {"Set-Cookie", "c=3; Path=/"}};
  EXPECT_EQ(jar.setCookiesFromResponseHeaders(reply, "http://example.com/login"), 2u);
  EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"a", "c"}));
}

TEST_F(CookieJarTest, ADomainKeepsItsNewestCookiesUpToItsBound) {
  constexpr size_t kBound = CookieStorage::kMaxCookiesPerDomain;
  set("neighbour=1", "http://other.org/");
  // Host and domain cookies count together; a burst far past the bound keeps the newest.
  for (size_t i = 0; i < 50000; ++i) {
    set("c" + std::to_string(i) + (i % 2 ? "=1; Domain=example.com" : "=1"), "http://example.com/");
  }
  // With a bound of B, the cookies c(50000 - B) to c49999 remain, oldest first.
  const std::vector<std::string> sent = sentTo("http://example.com/");
  ASSERT_EQ(sent.size(), kBound);
  EXPECT_EQ(sent.front(), "c" + std::to_string(50000 - kBound));
  EXPECT_EQ(sent.back(), "c49999");
  EXPECT_EQ(sentTo("http://other.org/"), (std::vector<std::string>{"neighbour"}));
  // The extra one is the neighbour: another domain's burst must not push it out.
  EXPECT_EQ(jar.cookies().size(), kBound + 1);

  // Replacing a kept cookie adds none and keeps its place.
  set("c49900=2", "http://example.com/");
  // Index 49900 is even, so that cookie was stored host-only and a header without Domain addresses
  // the same one. With Domain it would be a new cookie and evict the oldest.
  EXPECT_EQ(sentTo("http://example.com/"), sent);
  jar.deleteCookiesForDomain("example.com");
  EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"neighbour"}));
}

TEST_F(CookieJarTest, ExpiredCookiesMakeRoomBeforeTheOldest) {
  set("oldest=1", "http://example.com/");
  set("brief=1; Max-Age=10", "http://example.com/");
  // Starts at 2 because oldest and brief already take two places; the domain is then exactly full.
  for (size_t i = 2; i < CookieStorage::kMaxCookiesPerDomain; ++i)
    set("c" + std::to_string(i) + "=1", "http://example.com/");
  // One second past the life of brief. Its place goes to the new cookie; evicting by age alone
  // would have dropped oldest, and the front would differ.
  tarlin::test::virtualClock().advance(11);
  set("new=1", "http://example.com/");
  const std::vector<std::string> sent = sentTo("http://example.com/");
  ASSERT_EQ(sent.size(), CookieStorage::kMaxCookiesPerDomain);
  EXPECT_EQ(sent.front(), "oldest");
  EXPECT_EQ(sent.back(), "new");
}

TEST_F(CookieJarTest, TheWholeJarKeepsItsNewestCookiesUpToItsBound) {
  constexpr size_t kBound = CookieStorage::kMaxCookies;
  // Each cookie gets a host of its own, so the bound per domain cannot interfere. Ten too many are
  // stored, which pushes out h0 to h9.
  for (size_t i = 0; i < kBound + 10; ++i) set("c=" + std::to_string(i), "http://h" + std::to_string(i) + ".example/");
  const std::vector<HTTPCookie> kept = jar.cookies();
  ASSERT_EQ(kept.size(), kBound);
  EXPECT_EQ(kept.front().domain, "h10.example");
  EXPECT_EQ(kept.back().domain, "h" + std::to_string(kBound + 9) + ".example");
  EXPECT_TRUE(sentTo("http://h9.example/").empty());
  EXPECT_EQ(sentTo("http://h10.example/"), (std::vector<std::string>{"c"}));
}

TEST_F(CookieJarTest, TheCookieHeaderStaysWithinItsBound) {
  // Each cookie is small enough to be stored. The header grows to 4006 bytes, then 8015; third
  // would bring it to 12023, while small brings it to 8024. Leaving one out must therefore not
  // stop the walk, or small would be lost too.
  const std::string big(4000, 'v');
  set("first=" + big, "http://example.com/");
  set("second=" + big, "http://example.com/");
  set("third=" + big, "http://example.com/");
  set("small=1", "http://example.com/");
  const std::string header = CookieStorage::cookieHeaderForCookies(jar.cookiesForURL("http://example.com/"));
  EXPECT_LE(header.size(), CookieStorage::kMaxCookieHeaderBytes);
  EXPECT_EQ(header, "first=" + big + "; second=" + big + "; small=1") << "the one past the bound is left out";
}

TEST(CookieStorageSharedTest, TheSharedJarStartsEmptyInEveryTest) {
  // Run twice in one process (the test main resets shared state), each
  // finds nothing left by the other.
  for (int run = 0; run < 2; ++run) {
    // Fetched anew in each round, so nothing relies on a reference that outlives the reset.
    CookieStorage& shared = CookieStorage::sharedHTTPCookieStorage();
    EXPECT_TRUE(shared.cookies().empty());
    shared.setCookiesFromResponseHeaders({{"Set-Cookie", "a=1"}}, "http://example.com/");
    base::resetSharedInstances();
  }
}

}  // namespace
}  // namespace platform::net
