/*
 * Checks which answers an image request gives, when, and on which queue. A request for an asset
 * returns an id at once; its progress reports and images arrive later, while platform::runFor
 * moves the virtual clock, and Log turns each into one line of text. Whole transcripts are
 * compared, so an extra, missing, late or misplaced callback fails the test. Cancelling, delivered
 * sizes, unreadable files and the record of caching calls are covered as well.
 */
#include "platform/media/ImageManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/media/PhotoLibrary.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::media;
using platform::graphics::Image;
using platform::graphics::Size;

double now() { return platform::Clock::current().monotonicSeconds(); }

// One line per thing the application heard, with the virtual time since the
// request and where it ran: "0.050 main image 75x100 degraded".
class Log {
 public:
  // Times are counted from here, so a Log has to be created just before the request it listens to.
  // In the cancel test the second Log starts after more than a second of virtual time and still
  // reads 0.100 for its first line.
  Log() : start_(now()) {}

  // The handler keeps a pointer to this Log, so the Log must outlive the deliveries. The tests run
  // the clock for a second before theirs goes out of scope.
  ImageManager::ResultHandler result() {
    return [this](std::shared_ptr<const Image> image, const ImageResultInfo& info) {
      std::string line = "image ";
      line += image ? std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight()) : "none";
      if (info.degraded) line += " degraded";
      if (info.inCloud) line += " in-cloud";
      if (info.cancelled) line += " cancelled";
      if (info.error) line += " error " + std::to_string(info.error->code);
      add(line);
    };
  }
  // Builds options that allow the network and record each progress report. With stopAtHalf the
  // handler raises the stop flag from 0.50 on; the report of a failure carries -1.00 and does not
  // raise it.
  ImageRequestOptions download(bool stopAtHalf = false) {
    ImageRequestOptions options;
    options.networkAccessAllowed = true;
    options.progressHandler = [this, stopAtHalf](double progress, const std::optional<base::Error>& error, bool& stop) {
      char text[48];
      std::snprintf(text, sizeof text, "progress %.2f", progress);
      add(std::string(text) + (error ? " error " + std::to_string(error->code) : ""));
      if (stopAtHalf && progress >= 0.5) stop = true;
    };
    return options;
  }
  std::vector<std::string> lines() const { return lines_.calls(); }

 private:
  void add(const std::string& what) {
    char at[16];
    std::snprintf(at, sizeof at, "%.3f ", now() - start_);
    // Away from the main thread the label of the current queue is written, so the transcripts also
    // prove that progress arrives on the download queue and images on the main one.
    std::string queue = platform::isMainThread() ? "main " : platform::DispatchQueue::currentLabel() + " ";
    lines_.add(at + queue + what);
  }
  double start_;
  tarlin::test::CallRecorder lines_;
};

class ImageManagerTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The file is only 30 x 40 pixels while asset() claims 300 x 400. Delivered sizes must follow
    // the asset's numbers, and the shared 3:4 shape keeps the scaled picture undistorted.
    Image fixture = Image::blank(30, 40).value();
    fixture.fill({10, 120, 200, 255});
    fixturePath = platform::Files::documentsDirectory() + "/fixture.jpg";
    ASSERT_TRUE(platform::Files::writeFileAtomically(fixturePath, fixture.jpegData(0.9).value()).ok());
  }

  // The two kinds of asset share one picture file and differ in the identifier and the cloud flag,
  // so a difference in delivery comes from the flag alone.
  Asset asset(bool inCloud = false) const {
    Asset a;
    a.localIdentifier = inCloud ? "cloud-1" : "phone-1";
    a.pixelWidth = 300;
    a.pixelHeight = 400;
    a.inCloudOnly = inCloud;
    a.imageFile = fixturePath;
    return a;
  }

  std::string fixturePath;
  ImageManager manager;
};

TEST_F(ImageManagerTest, DeliveryPatternsFollowWhereThePhotoIsAndWhatWasAsked) {
  struct Case {
    const char* name;
    bool inCloud;
    bool singleDelivery;
    int failsAfter;
    bool network;
    ImageRequestDeliveryMode mode;
    std::vector<std::string> expected;
  };
  const std::string q = "media.image.download ";
  // The 1000 x 1000 target is larger than the photo, so the full image is 300 x 400 and the
  // preview a quarter of each side, 75 x 100. A phone photo gives its preview at 0.050 and its
  // image at 0.200. A download reports every 0.1 seconds and delivers 0.1 after the last report;
  // failing after two steps turns the third report into -1.00 with the error, followed at once by
  // a result without an image.
  const Case cases[] = {
      {"phone photo: preview then image",
       false,
       false,
       -1,
       false,
       ImageRequestDeliveryMode::opportunistic,
       {"0.050 main image 75x100 degraded", "0.200 main image 300x400"}},
      {"phone photo scripted as one image",
       false,
       true,
       -1,
       false,
       ImageRequestDeliveryMode::opportunistic,
       {"0.200 main image 300x400"}},
      {"high quality asked",
       false,
       false,
       -1,
       false,
       ImageRequestDeliveryMode::highQualityFormat,
       {"0.200 main image 300x400"}},
      {"fast format asked",
       false,
       false,
       -1,
       false,
       ImageRequestDeliveryMode::fastFormat,
       {"0.050 main image 75x100 degraded"}},
      {"cloud photo downloaded",
       true,
       false,
       -1,
       true,
       ImageRequestDeliveryMode::opportunistic,
       {"0.100 " + q + "progress 0.25", "0.200 " + q + "progress 0.50", "0.300 " + q + "progress 0.75",
        "0.400 " + q + "progress 1.00", "0.500 main image 300x400"}},
      {"cloud photo without network",
       true,
       false,
       -1,
       false,
       ImageRequestDeliveryMode::opportunistic,
       {"0.050 main image 75x100 degraded in-cloud"}},
      {"download failing after two reports",
       true,
       false,
       2,
       true,
       ImageRequestDeliveryMode::opportunistic,
       {"0.100 " + q + "progress 0.25", "0.200 " + q + "progress 0.50", "0.300 " + q + "progress -1.00 error 2",
        "0.300 main image none in-cloud error 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Asset a = asset(c.inCloud);
    a.singleDelivery = c.singleDelivery;
    a.downloadFailsAfterSteps = c.failsAfter;
    Log log;
    // Without network the options stay at their defaults and carry no progress handler, so a
    // transcript of that case can hold result lines only.
    ImageRequestOptions options = c.network ? log.download() : ImageRequestOptions{};
    options.deliveryMode = c.mode;
    ImageRequestID id =
        manager.requestImageForAsset(a, {1000, 1000}, ImageContentMode::aspectFit, options, log.result());
    EXPECT_NE(id, kInvalidImageRequestID);
    // The caller must have its id before a handler runs, so even the preview of a local photo
    // waits for the clock to move.
    EXPECT_TRUE(log.lines().empty()) << "nothing answers during the call";
    platform::runFor(1);
    EXPECT_EQ(log.lines(), c.expected);
    EXPECT_TRUE(manager.activeRequests().empty());
  }
  // One manager serves all the cases. Finished requests leave activeRequests() but stay in
  // requests(), which therefore grows by one for each case.
  EXPECT_EQ(manager.requests().size(), std::size(cases));
}

TEST_F(ImageManagerTest, ACancelledRequestStopsAndARunningDownloadSaysSo) {
  Log phone;
  // Filling 100 x 100 from 300 x 400 takes a third of the photo, 100 x 133, and the preview is a
  // quarter of that, 25 x 33. No full image may follow, since the cancel falls between 0.050 and
  // 0.200.
  ImageRequestID first =
      manager.requestImageForAsset(asset(), {100, 100}, ImageContentMode::aspectFill, {}, phone.result());
  platform::runFor(0.1);  // the preview came
  manager.cancelImageRequest(first);
  platform::runFor(1);
  EXPECT_EQ(phone.lines(), (std::vector<std::string>{"0.050 main image 25x33 degraded"}))
      << "no image after the cancel";

  Log cloud;
  ImageRequestID second = manager.requestImageForAsset(asset(true), {100, 100}, ImageContentMode::aspectFit,
                                                       cloud.download(), cloud.result());
  // Stops between the reports at 0.100 and 0.200. Unlike the phone photo, which falls silent, a
  // running download answers the cancel straight away: first a last progress call with error 3,
  // then a result marked cancelled. Cancelling again must not repeat that pair.
  platform::runFor(0.15);
  manager.cancelImageRequest(second);
  manager.cancelImageRequest(second);  // once is enough
  manager.cancelImageRequest(9999);    // unknown
  platform::runFor(1);
  EXPECT_EQ(cloud.lines(), (std::vector<std::string>{"0.100 media.image.download progress 0.25",
                                                     "0.150 media.image.download progress -1.00 error 3",
                                                     "0.150 main image none in-cloud cancelled error 3"}));

  Log stopped;
  // Here the progress handler ends the download itself by raising its stop flag at 0.50. The
  // closing pair is the same as after cancelImageRequest, and it comes at the time of that report.
  manager.requestImageForAsset(asset(true), {100, 100}, ImageContentMode::aspectFit, stopped.download(true),
                               stopped.result());
  platform::runFor(1);
  EXPECT_EQ(stopped.lines(), (std::vector<std::string>{"0.100 media.image.download progress 0.25",
                                                       "0.200 media.image.download progress 0.50",
                                                       "0.200 media.image.download progress -1.00 error 3",
                                                       "0.200 main image none in-cloud cancelled error 3"}));

  std::vector<ImageManager::Request> requests = manager.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The request stopped by its own handler is recorded as cancelled, just like the two cancelled
  // by id.
  EXPECT_TRUE(requests[0].cancelled && requests[1].cancelled && requests[2].cancelled);
  EXPECT_EQ(requests[1].assetId, "cloud-1");
  EXPECT_TRUE(requests[1].networkAccessAllowed);
  EXPECT_EQ(requests[0].contentMode, ImageContentMode::aspectFill);
}

TEST_F(ImageManagerTest, DeliveredSizesFitOrFillTheTargetButNeverGrowThePhoto) {
  struct Case {
    Size target;
    ImageContentMode mode;
    Size expected;
  };
  // Fit takes the smaller ratio and fill the larger one, neither above 1. For 150 x 150 the ratios
  // are 0.5 and 0.375: fit gives 112.5 x 150, rounded to 113 x 150, and fill gives 150 x 200. For
  // 60 x 400 fill reaches 1 and returns the whole photo. A side that would round to 0 is raised to
  // 1 pixel.
  const Case cases[] = {
      {{150, 150}, ImageContentMode::aspectFit, {113, 150}},
      {{150, 150}, ImageContentMode::aspectFill, {150, 200}},
      {{60, 400}, ImageContentMode::aspectFit, {60, 80}},
      {{60, 400}, ImageContentMode::aspectFill, {300, 400}},
      {{3000, 3000}, ImageContentMode::aspectFit, {300, 400}},
      {kImageManagerMaximumSize, ImageContentMode::aspectFit, {300, 400}},
      {{0.2, 0.2}, ImageContentMode::aspectFit, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageManager::deliveredSize(asset(), c.target, c.mode), c.expected)
        << c.target.width << "x" << c.target.height << " mode " << static_cast<int>(c.mode);
  }
}

TEST_F(ImageManagerTest, APhotoWhoseFileCannotBeReadAnswersOnceWithTheError) {
  Asset broken = asset();
  broken.imageFile = platform::Files::documentsDirectory() + "/broken.jpg";
  // The file exists but holds only a few bytes, so it is the decoding that fails and not the
  // search for the file.
  ASSERT_TRUE(platform::Files::writeFileAtomically(broken.imageFile, "\xFF\xD8\xFF\xE0 cut").ok());
  auto console = platform::Console::capture();
  Log log;
  manager.requestImageForAsset(broken, {100, 100}, ImageContentMode::aspectFit, {}, log.result());
  platform::runFor(1);
  // The error takes the place of the preview at 0.050 and ends the request: nothing more comes at
  // 0.200, when the full image would be due. The console gets one line, which names the asset.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"0.050 main image none error 4"}));
  ASSERT_EQ(console.lines().size(), 1u) << console.text();
  EXPECT_NE(console.text().find("phone-1"), std::string::npos) << console.text();
  EXPECT_NE(console.text().find("JPEG"), std::string::npos) << console.text();
}

TEST_F(ImageManagerTest, TheDeliveredImageIsTheFixtureDrawnAtThatSize) {
  std::shared_ptr<const Image> delivered;
  // The high quality mode sends no preview, so the handler runs once and the variable holds the
  // final image. The blue channel gets a tolerance of 6 because JPEG does not keep colours
  // exactly.
  manager.requestImageForAsset(asset(), {30, 40}, ImageContentMode::aspectFit,
                               {ImageRequestDeliveryMode::highQualityFormat, false, {}},
                               [&](std::shared_ptr<const Image> image, const ImageResultInfo&) { delivered = image; });
  platform::runFor(1);
  ASSERT_NE(delivered, nullptr);
  EXPECT_EQ(delivered->pixelWidth(), 30);
  EXPECT_EQ(delivered->scale(), 1);
  EXPECT_NEAR(delivered->pixel(15, 20).b, 200, 6);
}

TEST_F(ImageManagerTest, CachingIsRecordedPerSizeAndMode) {
  CachingImageManager caching;
  auto one = std::make_shared<const Asset>(asset());
  Asset otherAsset = asset();
  otherAsset.localIdentifier = "phone-2";
  auto two = std::make_shared<const Asset>(otherAsset);
  // The first asset is cached at two sizes. Stopping it at 80 must leave the entry for 40, so its
  // id disappears from the set only after the second stop.
  caching.startCachingImagesForAssets({one, two}, {80, 80}, ImageContentMode::aspectFill, {});
  caching.startCachingImagesForAssets({one}, {40, 40}, ImageContentMode::aspectFill, {});
  caching.stopCachingImagesForAssets({one}, {80, 80}, ImageContentMode::aspectFill, {});
  EXPECT_EQ(caching.cachedAssetIds(), (std::set<std::string>{"phone-1", "phone-2"})) << "still cached at 40";
  caching.stopCachingImagesForAssets({one}, {40, 40}, ImageContentMode::aspectFill, {});
  EXPECT_EQ(caching.cachedAssetIds(), (std::set<std::string>{"phone-2"}));
  caching.stopCachingImagesForAllAssets();
  EXPECT_TRUE(caching.cachedAssetIds().empty());

  const auto calls = caching.cachingCalls();
  // The log keeps each call in order, two starts, two stops and the final stop for all, even
  // though nothing is cached any more.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].kind, CachingImageManager::CachingCall::Kind::start);
  EXPECT_EQ(calls[0].assetIds, (std::vector<std::string>{"phone-1", "phone-2"}));
  EXPECT_EQ(calls[0].targetSize, (Size{80, 80}));
  EXPECT_EQ(calls[4].kind, CachingImageManager::CachingCall::Kind::stopAll);
}

}  // namespace
