/*
 * Checks how URL protocols are registered, chosen and used by the HTTP transport. The registry is
 * reached through static calls and outlives a single test, so both tests take their protocols out
 * again at the end. The test protocol receives a request from the transport, sends a changed copy
 * through that same transport and tags the body of the reply on its way back. The second test runs
 * this against a DevCloud server it starts itself, and looks at both ends: the target the server
 * received and the body the caller got.
 */
#include "platform/net/URLProtocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "platform/Dispatch.h"
#include "platform/net/CurlHttpTransport.h"
#include "support/TestSupport.h"

namespace {

using platform::net::HttpRequest;
using platform::net::HttpTransport;
using platform::net::URLProtocolRegistry;

// Takes requests whose URL contains its word, unless it marked them itself.
class WordProtocol final : public platform::net::URLProtocol {
 public:
  explicit WordProtocol(std::string word) : word_(std::move(word)) {}
  // The copy made in taskForRequest still contains the word. Refusing marked URLs keeps the
  // protocol from taking its own copy again and going round without end.
  bool canInitWithRequest(const HttpRequest& request) const override {
    return request.url.find(word_) != std::string::npos && request.url.find("seen-by-") == std::string::npos;
  }
  std::shared_ptr<platform::net::HttpTask> taskForRequest(HttpTransport& transport, HttpRequest request,
                                                          HttpTransport::Completion completion) override {
    // Loads a marked copy through the transport, as a measuring protocol does.
    HttpRequest copy = request;
    // With the word "?take", a URL ending in "/p?take" becomes "/p?take&seen-by-?take".
    copy.url += "&seen-by-" + word_;
    // The callback holds a copy of the word instead of `this`, so it does not need the protocol to
    // be alive when the reply arrives.
    auto word = word_;
    return transport.dataTask(std::move(copy), [completion, word](const platform::net::HttpResponse& response,
                                                                  const std::optional<base::Error>& error) {
      // The response comes as const, so the tag goes on a copy; the error is passed on as it came.
      platform::net::HttpResponse tagged = response;
      tagged.body = word + ":" + response.body;
      completion(tagged, error);
    });
  }

 private:
  std::string word_;
};

TEST(URLProtocolRegistryTest, OffersHttpRequestsToTheNewestProtocolFirst) {
  // Both protocols accept the same URLs, so the order of registration alone decides between them.
  auto older = std::make_shared<WordProtocol>("/x");
  auto newer = std::make_shared<WordProtocol>("/x");
  URLProtocolRegistry::registerClass(older);
  URLProtocolRegistry::registerClass(newer);
  // A repeated registration leaves nothing extra behind: after the single unregisterClass(newer)
  // below, `older` is the one found.
  URLProtocolRegistry::registerClass(newer);
  HttpRequest request;
  request.url = "https://a.example/x";
  EXPECT_EQ(URLProtocolRegistry::protocolForRequest(request), newer);
  // This URL still contains "/x", so the protocols themselves would accept it; the refusal comes
  // from the registry.
  request.url = "ftp://a.example/x";
  EXPECT_EQ(URLProtocolRegistry::protocolForRequest(request), nullptr) << "only http and https are offered";
  request.url = "https://a.example/y";
  EXPECT_EQ(URLProtocolRegistry::protocolForRequest(request), nullptr);
  URLProtocolRegistry::unregisterClass(newer);
  // The capital letters show that the scheme is matched without regard to case.
  request.url = "HTTP://a.example/x";
  EXPECT_EQ(URLProtocolRegistry::protocolForRequest(request), older);
  URLProtocolRegistry::unregisterClass(older);
  EXPECT_EQ(URLProtocolRegistry::protocolForRequest(request), nullptr);
}

TEST(URLProtocolRegistryTest, TransportHandsTakenRequestsToTheProtocol) {
  devcloud::DevCloud cloud;
  ASSERT_TRUE(cloud.start().ok());
  cloud.setHandler("GET", "/p", [](const devcloud::Request&) { return devcloud::Reply::json(200, {{"ok", 1}}); });
  auto protocol = std::make_shared<WordProtocol>("?take");
  URLProtocolRegistry::registerClass(protocol);
  {
    // The inner block ends the transport's life before its protocol is unregistered and the server
    // stops.
    platform::net::CurlHttpTransport transport({});
    std::string body;
    HttpRequest request;
    request.url = cloud.baseUrl() + "/p?take";
    transport
        .dataTask(request, [&body](const platform::net::HttpResponse& response,
                                   const std::optional<base::Error>&) { body = response.body; })
        ->resume();
    // The completion writes to `body` by reference, so it has to have run before `body` is read
    // and goes out of scope.
    platform::runUntilIdle();
    EXPECT_EQ(body, R"(?take:{"ok":1})");
    ASSERT_TRUE(cloud.lastRequest("/p"));
    EXPECT_EQ(cloud.lastRequest("/p")->target, "/p?take&seen-by-?take");
  }
  URLProtocolRegistry::unregisterClass(protocol);
  cloud.stop();
}

}  // namespace
