#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ui/ImageView.h"
#include "platform/web/ImageViewLoader.h"
#include "platform/web/WebImageCache.h"
#include "platform/web/WebImageDownloader.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using platform::web::ImageLoader;
using platform::web::WebImageCache;
using platform::web::WebImageDownloader;

constexpr Rgba kRed{200, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 200, 255};

std::string png(const Rgba& colour, int side = 2) {
  Image image = Image::blank(side, side).value();
  image.fill(colour);
  return image.pngData().value();
}

std::shared_ptr<const Image> solid(const Rgba& colour) {
  Image image = Image::blank(1, 1).value();
  image.fill(colour);
  return std::make_shared<const Image>(std::move(image));
}

// Answers addresses from a table at once, counting loads; a missing address
// fails like a server error.
class TableLoader : public ImageLoader {
 public:
  void load(const std::string& url, Completion done) override {
    ++loads;
    auto found = table.find(url);
    if (found == table.end()) {
      done(base::Error{"test", 404, "no " + url});
    } else {
      done(found->second);
    }
  }
  std::map<std::string, std::string> table;
  std::atomic<int> loads{0};
};

class WebImageDiskStoreTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    loader->table[kUrl] = png(kRed);
    downloader.setLoader("http", loader);
  }

  static constexpr const char* kUrl = "http://img.example/avatar/7.png";
  std::shared_ptr<TableLoader> loader = std::make_shared<TableLoader>();
  WebImageCache cache;
  WebImageDownloader downloader{cache};
};

TEST_F(WebImageDiskStoreTest, ADownloadedImageOutlivesTheProcessInTheCachesFolder) {
  downloader.downloadImage(kUrl);
  platform::runUntilIdle();
  const std::string path = cache.defaultCachePathForKey(WebImageCache::cacheKeyForURL(kUrl));
  EXPECT_EQ(path.rfind(platform::Files::cachesDirectory() + "/WebImageCache/", 0), 0u) << path;
  EXPECT_TRUE(platform::Files::readFile(path).ok());

  // A later launch: a fresh cache and downloader over the same folder.
  WebImageCache relaunched;
  ASSERT_EQ(relaunched.imageForKey(kUrl), nullptr);
  auto fromDisk = relaunched.imageFromCacheForKey(kUrl);
  ASSERT_NE(fromDisk, nullptr);
  EXPECT_EQ(fromDisk->pixel(1, 1), kRed);
  EXPECT_EQ(relaunched.imageForKey(kUrl), fromDisk) << "a disk hit is kept in memory";

  WebImageCache again;
  WebImageDownloader second(again);
  second.setLoader("http", loader);
  std::shared_ptr<const Image> answered;
  second.downloadImage(kUrl, [&](std::shared_ptr<const Image> image, const std::optional<base::Error>&) {
    answered = std::move(image);
  });
  platform::runUntilIdle();
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->pixel(0, 0), kRed);
  EXPECT_EQ(loader->loads, 1) << "the disk store spared the second load";
}

TEST_F(WebImageDiskStoreTest, AnEntryWithAnExpiryIsAMissFromThatSecondOnAndIsRemoved) {
  const double now = tarlin::test::virtualClock().now().secondsSince1970;
  ASSERT_TRUE(cache.storeImageDataToDisk(png(kRed), "dated", base::Date{now + 10}));
  ASSERT_TRUE(cache.storeImageDataToDisk(png(kBlue), "undated"));
  ASSERT_NE(cache.imageFromCacheForKey("dated"), nullptr) << "kept in memory too";
  platform::runFor(9);
  EXPECT_TRUE(cache.diskImageExistsWithKey("dated"));
  platform::runFor(1);
  EXPECT_FALSE(cache.diskImageExistsWithKey("dated")) << "expired at its second";
  EXPECT_EQ(cache.imageFromCacheForKey("dated"), nullptr);
  EXPECT_EQ(cache.imageForKey("dated"), nullptr) << "the memory copy went with it";
  EXPECT_FALSE(platform::Files::readFile(cache.defaultCachePathForKey("dated")).ok());
  EXPECT_FALSE(platform::Files::readFile(cache.defaultCachePathForKey("dated") + ".expires").ok());

  platform::runFor(365 * 86400.0);
  EXPECT_TRUE(cache.diskImageExistsWithKey("undated")) << "no global age";
  // Storing again without an expiry lifts the earlier one.
  ASSERT_TRUE(cache.storeImageDataToDisk(png(kRed), "again", base::Date{now}));
  ASSERT_TRUE(cache.storeImageDataToDisk(png(kRed), "again"));
  EXPECT_NE(cache.imageFromDiskCacheForKey("again"), nullptr);
}

// Records the header fields each load was given.
class HeaderLoader : public ImageLoader {
 public:
  void load(const std::string&, Completion done) override { done(base::Error{"test", 1, "use the headers"}); }
  void loadWithHeaders(const std::string&, const Headers& headers, Completion done) override {
    seen.push_back(headers);
    done(png(kRed));
  }
  std::vector<Headers> seen;
};

TEST_F(WebImageDiskStoreTest, TheDownloaderSendsItsHeaderFieldsWithEveryLoad) {
  auto headers = std::make_shared<HeaderLoader>();
  downloader.setLoader("http", headers);
  downloader.setValueForHTTPHeaderField("text/html,*/*;q=0.8", "Accept");
  downloader.setValueForHTTPHeaderField("a", "X-One");
  downloader.setValueForHTTPHeaderField("image/*", "accept");  // one value per field, any case
  EXPECT_EQ(downloader.valueForHTTPHeaderField("ACCEPT"), "image/*");
  downloader.downloadImage("http://img.example/1.png");
  platform::runUntilIdle();
  downloader.setValueForHTTPHeaderField("", "X-One");
  downloader.downloadImage("http://img.example/2.png");
  platform::runUntilIdle();
  using Headers = ImageLoader::Headers;
  ASSERT_EQ(headers->seen.size(), 2u);
  EXPECT_EQ(headers->seen[0], (Headers{{"X-One", "a"}, {"accept", "image/*"}}));
  EXPECT_EQ(headers->seen[1], (Headers{{"accept", "image/*"}}));
  EXPECT_EQ(downloader.httpHeaders(), headers->seen[1]);
}

TEST_F(WebImageDiskStoreTest, KeepsNoCopyOfFilesOrFailuresAndDropsADamagedFile) {
  const std::string local = platform::Files::documentsDirectory() + "/pic.png";
  ASSERT_TRUE(platform::Files::writeFileAtomically(local, png(kBlue)).ok());
  downloader.downloadImage("file://" + local);
  downloader.downloadImage("http://img.example/missing.png");
  platform::runUntilIdle();
  EXPECT_NE(cache.imageForKey("file://" + local), nullptr);
  EXPECT_FALSE(platform::Files::readFile(cache.defaultCachePathForKey("file://" + local)).ok());
  EXPECT_FALSE(platform::Files::readFile(cache.defaultCachePathForKey("http://img.example/missing.png")).ok());

  const std::string path = cache.defaultCachePathForKey(kUrl);
  ASSERT_TRUE(platform::Files::writeFileAtomically(path, "half a png").ok());
  EXPECT_EQ(cache.imageFromDiskCacheForKey(kUrl), nullptr);
  EXPECT_FALSE(platform::Files::readFile(path).ok()) << "the damaged file is removed";

  ASSERT_TRUE(cache.storeImageDataToDisk(png(kBlue), kUrl));
  cache.removeImageFromDiskForKey(kUrl);
  EXPECT_EQ(cache.imageFromDiskCacheForKey(kUrl), nullptr);
}

TEST_F(WebImageDiskStoreTest, AJpegIsDecodedKeptAsDownloadedAndACutOneIsRefused) {
  Image photo = Image::blank(16, 16).value();
  photo.fill(kRed);
  photo.setOrientation(Image::Orientation::right);
  const std::string jpeg = photo.jpegData(1).value();
  const std::string url = "http://img.example/photo.jpg";
  const std::string cut = "http://img.example/cut.jpg";
  loader->table[url] = jpeg;
  loader->table[cut] = jpeg.substr(0, jpeg.size() / 2);
  std::optional<base::Error> cutError;
  auto console = platform::Console::capture();
  downloader.downloadImage(url);
  downloader.downloadImage(
      cut, [&](std::shared_ptr<const Image>, const std::optional<base::Error>& error) { cutError = error; });
  platform::runUntilIdle();

  std::shared_ptr<const Image> shown = cache.imageForKey(url);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->orientation(), Image::Orientation::right);
  EXPECT_NEAR(shown->pixel(8, 8).r, 200, 6);
  EXPECT_EQ(platform::Files::readFile(cache.defaultCachePathForKey(url)).value(), jpeg) << "stored as downloaded";
  WebImageCache relaunched;
  std::shared_ptr<const Image> fromDisk = relaunched.imageFromDiskCacheForKey(url);
  ASSERT_NE(fromDisk, nullptr);
  EXPECT_EQ(fromDisk->orientation(), Image::Orientation::right);

  ASSERT_TRUE(cutError);
  EXPECT_EQ(cutError->code, platform::web::kErrorUndecodable) << cutError->message;
  EXPECT_EQ(cache.imageForKey(cut), nullptr);
  EXPECT_FALSE(platform::Files::readFile(cache.defaultCachePathForKey(cut)).ok());
  EXPECT_NE(console.text().find("JPEG"), std::string::npos) << console.text();
}

TEST_F(WebImageDiskStoreTest, TheImageViewShowsThePlaceholderUntilTheLoadEnds) {
  struct Case {
    const char* name;
    std::string url;
    Rgba shown;
    bool failed;
  };
  const Case cases[] = {
      {"loaded", kUrl, kRed, false},
      {"failing download keeps the placeholder", "http://img.example/missing.png", kBlue, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = platform::ui::ImageView::create();
    int completions = 0;
    bool failed = false;
    platform::web::setImageWithURL(
        view, c.url, solid(kBlue),
        [&](std::shared_ptr<const Image>, const std::optional<base::Error>& error) {
          ++completions;
          failed = error.has_value();
        },
        &downloader);
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->pixel(0, 0), kBlue) << "placeholder at once";
    EXPECT_EQ(platform::web::imageURLOfView(*view), c.url);
    platform::runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(view->image()->pixel(0, 0), c.shown);
  }
}

TEST_F(WebImageDiskStoreTest, ALateImageReachesNeitherAReleasedViewNorOneAskedForAnotherAddress) {
  loader->table["http://img.example/b.png"] = png(kRed);
  auto released = platform::ui::ImageView::create();
  std::weak_ptr<platform::ui::ImageView> watch = released;
  int completions = 0;
  platform::web::setImageWithURL(
      released, kUrl, nullptr, [&](std::shared_ptr<const Image>, const std::optional<base::Error>&) { ++completions; },
      &downloader);
  released.reset();
  EXPECT_TRUE(watch.expired()) << "the load holds the view weakly";

  auto reused = platform::ui::ImageView::create();
  platform::web::setImageWithURL(reused, "http://img.example/b.png", nullptr, {}, &downloader);
  platform::web::setImageWithURL(reused, "http://img.example/slow.png", solid(kBlue), {}, &downloader);
  platform::runUntilIdle();
  EXPECT_EQ(completions, 1) << "the caller still hears of the load";
  ASSERT_NE(reused->image(), nullptr);
  EXPECT_EQ(reused->image()->pixel(0, 0), kBlue) << "the earlier address must not replace the later request";
  EXPECT_EQ(platform::web::imageURLOfView(*reused), "http://img.example/slow.png");

  // A cancelled load leaves what was set since.
  auto cancelled = platform::ui::ImageView::create();
  bool heard = false;
  platform::web::setImageWithURL(
      cancelled, "http://img.example/b.png", nullptr,
      [&](std::shared_ptr<const Image>, const std::optional<base::Error>&) { heard = true; }, &downloader);
  platform::web::cancelImageLoad(*cancelled);
  cancelled->setImage(solid(kBlue));
  platform::runUntilIdle();
  EXPECT_TRUE(heard);
  EXPECT_EQ(cancelled->image()->pixel(0, 0), kBlue);
  EXPECT_EQ(platform::web::imageURLOfView(*cancelled), "");
}

}  // namespace
