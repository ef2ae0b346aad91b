#include "platform/web/WebImageDownloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/web/WebImageCache.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using platform::web::ImageLoader;
using platform::web::WebImageCache;
using platform::web::WebImageDownloader;

constexpr Rgba kTeal{0, 128, 128, 255};

std::string tealPng(int width, int height) {
  Image image = Image::blank(width, height).value();
  image.fill(kTeal);
  return image.pngData().value();
}

struct Answer {
  int calls = 0;
  std::shared_ptr<const Image> image;
  std::optional<base::Error> error;
  bool onMainThread = false;
};

// Serves addresses from a table, counting loads; optionally answers from a
// thread outside the test's world.
class TableLoader : public ImageLoader {
 public:
  explicit TableLoader(bool answerFromOutside = false) : outside_(answerFromOutside) {}
  ~TableLoader() override {
    for (std::thread& t : threads_) t.join();
  }

  void load(const std::string& url, Completion done) override {
    ++loads;
    auto found = table.find(url);
    base::Result<std::string> bytes =
        found == table.end() ? base::Result<std::string>(base::Error{"test", 404, "no " + url}) : found->second;
    if (!outside_) {
      done(bytes);
      return;
    }
    threads_.emplace_back([done = std::move(done), bytes] {
      for (int i = 0; i < 1000; ++i) std::this_thread::yield();
      done(bytes);
    });
  }

  std::map<std::string, std::string> table;
  std::atomic<int> loads{0};

 private:
  bool outside_;
  std::vector<std::thread> threads_;
};

class WebImageDownloaderTest : public tarlin::test::TempHome {
 protected:
  WebImageDownloader::Completion record(std::shared_ptr<Answer> answer) {
    return [answer](std::shared_ptr<const Image> image, const std::optional<base::Error>& error) {
      ++answer->calls;
      answer->image = std::move(image);
      answer->error = error;
      answer->onMainThread = platform::isMainThread();
    };
  }

  std::string writeFile(const std::string& name, const std::string& contents) {
    std::string path = platform::Files::documentsDirectory() + "/" + name;
    EXPECT_TRUE(platform::Files::writeFileAtomically(path, contents).ok());
    return path;
  }

  WebImageCache cache;
  WebImageDownloader downloader{cache};
};

TEST_F(WebImageDownloaderTest, LoadsAFileAddressIntoTheCacheAndAnswersOnTheMainQueue) {
  std::string path = writeFile("my picture.png", tealPng(3, 2));
  std::string url = "file://" + platform::Files::documentsDirectory() + "/my%20picture.png";
  auto answer = std::make_shared<Answer>();
  downloader.downloadImage(url, record(answer));
  EXPECT_EQ(answer->calls, 0) << "the download returns at once";

  platform::runUntilIdle();
  ASSERT_EQ(answer->calls, 1);
  EXPECT_TRUE(answer->onMainThread);
  ASSERT_FALSE(answer->error) << answer->error->toString();
  ASSERT_NE(answer->image, nullptr);
  EXPECT_EQ(answer->image->pixelWidth(), 3);
  EXPECT_EQ(answer->image->pixel(2, 1), kTeal);
  EXPECT_EQ(cache.imageForKey(url), answer->image);
  EXPECT_EQ(cache.imageCount(), 1u);

  // "localhost" names this machine too.
  std::string local = "file://localhost" + path;
  downloader.downloadImage(local);
  platform::runUntilIdle();
  EXPECT_NE(cache.imageForKey(local), nullptr);
}

TEST_F(WebImageDownloaderTest, AFailureLeavesTheCacheAsItWasAndWritesOneLineWithoutSecrets) {
  writeFile("notes.png", "these are notes, not a picture");
  std::string documents = platform::Files::documentsDirectory();
  struct Case {
    const char* name;
    std::string url;
    std::string domain;
    long code;
  };
  const Case cases[] = {
      {"missing file", "file://" + documents + "/missing.png", platform::Files::kErrorDomain,
       platform::Files::kErrorNotFound},
      {"not an image", "file://" + documents + "/notes.png", platform::web::kErrorDomain,
       platform::web::kErrorUndecodable},
      {"another machine's file", "file://server/share/a.png", platform::web::kErrorDomain,
       platform::web::kErrorUnsupportedAddress},
      {"no loader for the scheme", "https://user:secret@img.example/a.png?token=abc", platform::web::kErrorDomain,
       platform::web::kErrorUnsupportedAddress},
      {"no scheme", "a.png", platform::web::kErrorDomain, platform::web::kErrorUnsupportedAddress},
  };
  cache.storeImage(std::make_shared<const Image>(Image::blank(1, 1).value()), "kept");
  for (const Case& c : cases) {
    auto answer = std::make_shared<Answer>();
    auto console = platform::Console::capture();
    downloader.downloadImage(c.url, record(answer));
    platform::runUntilIdle();
    ASSERT_EQ(answer->calls, 1) << c.name;
    EXPECT_EQ(answer->image, nullptr) << c.name;
    ASSERT_TRUE(answer->error) << c.name;
    EXPECT_EQ(answer->error->domain, c.domain) << c.name;
    EXPECT_EQ(answer->error->code, c.code) << c.name << ": " << answer->error->message;
    EXPECT_EQ(cache.imageForKey(c.url), nullptr) << c.name;
    EXPECT_EQ(cache.imageCount(), 1u) << c.name;
    ASSERT_EQ(console.lines().size(), 1u) << c.name << ": " << console.text();
    EXPECT_NE(console.text().find(platform::web::addressForLog(c.url)), std::string::npos) << console.text();
    EXPECT_EQ(console.text().find("secret"), std::string::npos) << console.text();
    EXPECT_EQ(console.text().find("token"), std::string::npos) << console.text();
  }
}

TEST_F(WebImageDownloaderTest, RequestsInFlightShareOneLoadAndACachedAddressLoadsNothing) {
  auto loader = std::make_shared<TableLoader>();
  loader->table["test://a"] = tealPng(1, 1);
  downloader.setLoader("TEST", loader);
  auto first = std::make_shared<Answer>();
  auto second = std::make_shared<Answer>();
  downloader.downloadImage("test://a", record(first));
  downloader.downloadImage("test://a", record(second));
  platform::runUntilIdle();
  EXPECT_EQ(loader->loads.load(), 1);
  ASSERT_EQ(first->calls, 1);
  ASSERT_EQ(second->calls, 1);
  EXPECT_NE(first->image, nullptr);
  EXPECT_EQ(first->image, second->image);

  auto cached = std::make_shared<Answer>();
  downloader.downloadImage("test://a", record(cached));
  platform::runUntilIdle();
  EXPECT_EQ(loader->loads.load(), 1);
  EXPECT_EQ(cached->image, first->image);

  downloader.resetLoaders();
  auto console = platform::Console::capture();
  auto gone = std::make_shared<Answer>();
  downloader.downloadImage("test://b", record(gone));
  platform::runUntilIdle();
  EXPECT_EQ(loader->loads.load(), 1);
  ASSERT_TRUE(gone->error);
  EXPECT_EQ(gone->error->code, platform::web::kErrorUnsupportedAddress);
}

TEST_F(WebImageDownloaderTest, RunUntilIdleWaitsForALoaderThatAnswersFromOutsideTheWorld) {
  auto loader = std::make_shared<TableLoader>(/*answerFromOutside=*/true);
  for (int i = 0; i < 8; ++i) loader->table["test://" + std::to_string(i)] = tealPng(i + 1, 1);
  downloader.setLoader("test", loader);
  std::vector<std::shared_ptr<Answer>> answers;
  for (int i = 0; i < 8; ++i) {
    answers.push_back(std::make_shared<Answer>());
    downloader.downloadImage("test://" + std::to_string(i), record(answers.back()));
  }
  tarlin::test::VirtualStopwatch watch;
  platform::runUntilIdle();
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(answers[i]->calls, 1) << i;
    ASSERT_NE(answers[i]->image, nullptr) << i;
    EXPECT_EQ(answers[i]->image->pixelWidth(), i + 1);
  }
  EXPECT_EQ(watch.elapsed(), 0);
}

TEST(WebImageAddressTest, LogLinesLeaveOutCredentialsQueryAndFragment) {
  struct Case {
    const char* url;
    const char* shown;
  };
  const Case cases[] = {
      {"https://user:pw@img.example:8080/a/b.png?sig=1#top", "https://img.example:8080/a/b.png"},
      {"http://img.example/a.png", "http://img.example/a.png"},
      {"http://host/at@path.png", "http://host/at@path.png"},
      {"file:///tmp/x.png?v=2", "file:///tmp/x.png"},
      {"no scheme?q", "no scheme"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::web::addressForLog(c.url), c.shown) << c.url;
}

}  // namespace
