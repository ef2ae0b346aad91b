/*
 * Runs image downloads end to end against a local HTTP server: an address goes to the shared
 * downloader, a loader fetches it, and the outcome is read from the shared image cache or from the
 * completion's error. The fixture serves one real PNG and one HTML page under an image's name;
 * tests add a larger picture or stop the server. Results arrive asynchronously, so they are read
 * after runUntilIdle(). The downloader and the cache belong to the whole process, so the fixture
 * puts them back after a test.
 */
#include "platform/net/WebImageHttpLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/CurlHttpTransport.h"
#include "platform/net/HttpTypes.h"
#include "devcloud/DevCloud.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/web/WebImageCache.h"
#include "platform/web/WebImageDownloader.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using platform::web::WebImageCache;
using platform::web::WebImageDownloader;

constexpr Rgba kOrange{255, 128, 0, 255};

class WebImageHttpLoaderTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_TRUE(cloud_.start().ok());
    Image dot = Image::blank(2, 2).value();
    dot.fill(kOrange);
    // The handler keeps its own copy of these bytes, because requests come long after this local
    // has gone out of scope.
    std::string png = dot.pngData().value();
    cloud_.setHandler("GET", "/images/dot.png", [png](const devcloud::Request&) {
      return devcloud::Reply{200, {}, png, "image/png"};
    });
    cloud_.setHandler("GET", "/images/page.png", [](const devcloud::Request&) {
      return devcloud::Reply{200, {}, "<html>moved</html>", "text/html"};
    });
    platform::net::WebImageHttpLoader::registerAtStartUp();
  }

  void TearDown() override {
    // Queued work is drained first, while the server still runs, so that a late completion cannot
    // put an image back once the cache is cleared.
    platform::runUntilIdle();
    WebImageDownloader::shared().resetLoaders();
    WebImageCache::shared().clearMemory();
    cloud_.stop();
    TempHome::TearDown();
  }

  std::string url(const std::string& path) const { return cloud_.baseUrl() + path; }

  devcloud::DevCloud cloud_;
};

TEST_F(WebImageHttpLoaderTest, AnImageAddressIsDownloadedIntoTheSharedCache) {
  WebImageDownloader::shared().downloadImage(url("/images/dot.png?size=2"));
  platform::runUntilIdle();

  // The query belongs to the cache key, while the server finds its handler and its recorded
  // request by the path alone.
  std::shared_ptr<const Image> cached = WebImageCache::shared().imageForKey(url("/images/dot.png?size=2"));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->pixelWidth(), 2);
  EXPECT_EQ(cached->pixel(1, 1), kOrange);
  std::optional<devcloud::Request> sent = cloud_.lastRequest("/images/dot.png");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "GET");
  EXPECT_EQ(sent->param("size"), "2");
}

TEST_F(WebImageHttpLoaderTest, RepliesThatAreNoImageLeaveTheCacheAndAreLogged) {
  struct Case {
    const char* path;
    long code;
    const char* logged;
  };
  // No handler answers the first path, hence the 404. The second gets status 200 and a body that
  // does not decode, so the two rows fail at different stages.
  const Case cases[] = {
      {"/images/missing.png", platform::web::kErrorBadStatus, "HTTP status 404"},
      {"/images/page.png", platform::web::kErrorUndecodable, "not a PNG image"},
  };
  for (const Case& c : cases) {
    auto console = platform::Console::capture();
    // The completion writes here by reference, so the queue has to be drained before this loop
    // body ends. If it never ran, the value stays empty and the assertion stops the test before it
    // is read.
    std::optional<base::Error> error;
    WebImageDownloader::shared().downloadImage(
        url(c.path), [&error](std::shared_ptr<const Image>, const std::optional<base::Error>& e) { error = e; });
    platform::runUntilIdle();
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(error->domain, platform::web::kErrorDomain) << c.path;
    EXPECT_EQ(error->code, c.code) << c.path << ": " << error->message;
    EXPECT_EQ(WebImageCache::shared().imageCount(), 0u) << c.path;
    EXPECT_NE(console.text().find(c.logged), std::string::npos) << console.text();
  }
}

TEST_F(WebImageHttpLoaderTest, AReplyLongerThanTheLoadersLimitReachesNeitherCache) {
  Image big = Image::blank(64, 64).value();
  big.fill(kOrange);
  const std::string bigPng = big.pngData().value();
  const std::string small = cloud_.baseUrl() + "/images/dot.png";
  cloud_.setHandler("GET", "/images/big.png", [bigPng](const devcloud::Request&) {
    return devcloud::Reply{200, {}, bigPng, "image/png"};
  });
  auto transport = std::make_shared<platform::net::CurlHttpTransport>(platform::net::CurlHttpTransport::Settings{});
  // One byte under the big picture's size, so that picture is over the limit by the least possible
  // amount while the small dot still fits.
  const size_t limit = bigPng.size() - 1;
  WebImageDownloader::shared().setLoader("http", std::make_shared<platform::net::WebImageHttpLoader>(transport, limit));
  struct Case {
    std::string address;
    std::optional<long> code;
  };
  for (const Case& c :
       {Case{url("/images/big.png"), platform::net::kURLErrorDataLengthExceedsMaximum}, Case{small, std::nullopt}}) {
    SCOPED_TRACE(c.address);
    auto console = platform::Console::capture();
    std::optional<base::Error> error;
    WebImageDownloader::shared().downloadImage(
        c.address, [&error](std::shared_ptr<const Image>, const std::optional<base::Error>& e) { error = e; });
    platform::runUntilIdle();
    // A row without a code expects success: no error, and the image both in memory and on disk.
    // With a code, the error has to match and both places must lack the key, which is what !c.code
    // says in the two checks below.
    EXPECT_EQ(error ? std::optional<long>(error->code) : std::nullopt, c.code);
    const std::string key = WebImageCache::cacheKeyForURL(c.address);
    EXPECT_EQ(WebImageCache::shared().imageForKey(key) != nullptr, !c.code);
    EXPECT_EQ(std::filesystem::exists(WebImageCache::shared().defaultCachePathForKey(key)), !c.code);
  }
}

TEST_F(WebImageHttpLoaderTest, AnUnreachableServerIsATransportError) {
  // Taken while the server runs; after stop() nothing listens at this address and the connection
  // is refused.
  std::string address = cloud_.baseUrl() + "/images/dot.png";
  cloud_.stop();
  std::optional<base::Error> error;
  WebImageDownloader::shared().downloadImage(
      address, [&error](std::shared_ptr<const Image>, const std::optional<base::Error>& e) { error = e; });
  platform::runUntilIdle();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, platform::net::kURLErrorDomain);
  EXPECT_EQ(error->code, platform::net::kURLErrorCannotConnectToHost) << error->message;
  EXPECT_EQ(WebImageCache::shared().imageForKey(address), nullptr);
}

}  // namespace
