/*
 * Runs real requests through the curl transport against a local server and watches the shared
 * cookie jar between them. A page sets cookies, the transport files them in the jar, and the next
 * request's Cookie field, as the server recorded it, shows what was sent. Cookies set here are
 * bound to the server's address, so the path decides which of them return.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devcloud/DevCloud.h"
#include "devcloud/WebPageService.h"
#include "platform/Dispatch.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/CurlHttpTransport.h"
#include "support/TestSupport.h"

namespace {

using platform::net::CookieStorage;
using platform::net::CurlHttpTransport;
using platform::net::HttpRequest;

// The transport against the development cloud's web pages: the shared jar
// between replies and requests.
class CookieTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server must be running before a test reads baseUrl() to build its addresses.
    ASSERT_TRUE(cloud.start().ok());
    pages = devcloud::WebPageService::install(cloud);
  }

  // Sends a GET and waits for its answer; the status.
  long get(const std::string& path, platform::net::HttpHeaders headers = {}) {
    HttpRequest request;
    request.url = cloud.baseUrl() + path;
    request.headers = std::move(headers);
    // Shared with the callback, so it stays valid however late the answer comes. It stays 0 when
    // no reply arrives.
    auto status = std::make_shared<long>(0);
    transport
        .dataTask(std::move(request), [status](const platform::net::HttpResponse& response,
                                               const std::optional<base::Error>&) { *status = response.status; })
        ->resume();
    platform::runUntilIdle();
    return *status;
  }

  // Gives nothing both when the path was never requested and when the request had no Cookie field,
  // so tests check the reply's status where the difference matters.
  std::optional<std::string> cookieSentTo(const std::string& path) const {
    auto sent = cloud.lastRequest(path);
    return sent ? sent->header("Cookie") : std::nullopt;
  }

  static CookieStorage& jar() { return CookieStorage::sharedHTTPCookieStorage(); }

  devcloud::DevCloud cloud;
  std::shared_ptr<devcloud::WebPageService> pages;
  // Declared after cloud and therefore destroyed before it, so the transport ends while the server
  // still exists.
  CurlHttpTransport transport{CurlHttpTransport::Settings{}};
};

TEST_F(CookieTransportTest, ARouteThatSetsACookieFillsTheJarAndTheNextRequestCarriesIt) {
  EXPECT_EQ(get(devcloud::WebPageService::kSessionPath), 200);
  EXPECT_EQ(cookieSentTo(devcloud::WebPageService::kSessionPath), std::nullopt) << "the jar was empty";
  auto kept = jar().cookies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, "web_session");
  EXPECT_EQ(kept[0].value, "s1");
  EXPECT_EQ(kept[0].domain, "127.0.0.1");
  EXPECT_TRUE(kept[0].httpOnly);
  EXPECT_EQ(kept[0].originURL, cloud.baseUrl() + devcloud::WebPageService::kSessionPath);

  EXPECT_EQ(get("/web/help.html"), 200);
  EXPECT_EQ(cookieSentTo("/web/help.html"), "web_session=s1");
}

TEST_F(CookieTransportTest, ARequestsOwnCookieFieldIsSentInsteadOfTheJars) {
  get(devcloud::WebPageService::kSessionPath);
  get("/web/own", {{"Cookie", "chosen=1"}});
  auto sent = cloud.lastRequest("/web/own");
  ASSERT_TRUE(sent);
  int cookieFields = 0;
  // Counts the fields instead of looking one up, since a lookup would not reveal a second Cookie
  // field added from the jar.
  for (const auto& [name, value] : sent->headers) cookieFields += name == "Cookie";
  EXPECT_EQ(cookieFields, 1);
  EXPECT_EQ(sent->header("Cookie"), "chosen=1");
}

TEST_F(CookieTransportTest, KeepsTheCookiesOfARedirectAndOfEveryField) {
  // The cookie arrives on the 302 itself, a reply the caller never sees, so the transport has to
  // collect cookies at every hop.
  cloud.setHandler("GET", "/web/hop", [this](const devcloud::Request&) {
    devcloud::Reply reply = devcloud::Reply::redirect(302, cloud.baseUrl() + "/web/landing");
    reply.headers.emplace_back("Set-Cookie", "hop=1; Path=/");
    return reply;
  });
  pages->setPage("/web/landing", "<html></html>", {"first=1; Path=/web", "second=2; Path=/"});
  EXPECT_EQ(get("/web/hop"), 200);
  // first leads because /web is the longer path; hop and second share "/" and follow in the order
  // they were stored.
  EXPECT_EQ(CookieStorage::cookieHeaderForCookies(jar().cookiesForURL(cloud.baseUrl() + "/web/x")),
            "first=1; hop=1; second=2");
  get("/other");
  EXPECT_EQ(cookieSentTo("/other"), "hop=1; second=2") << "the /web cookie stays on its path";
}

TEST_F(CookieTransportTest, ACookieTheJarRefusesIsNotSentBackByAnyoneElse) {
  // One cookie names a foreign domain and the other is past 4 KB, so the jar refuses both.
  pages->setPage("/web/foreign", "<html></html>",
                 {"stolen=1; Domain=example.org; Path=/", "big=" + std::string(5000, 'x')});
  get("/web/foreign");
  EXPECT_TRUE(jar().cookies().empty());
  get("/web/next");
  EXPECT_EQ(cookieSentTo("/web/next"), std::nullopt) << "the library's own cookie engine stays off";
}

}  // namespace
