/*
 * Checks the blur function on small synthetic pictures and the shared helper that makes series of
 * ever more blurred copies of a catalogue image. The function is compared with known pixels and
 * with a Gaussian computed here. The helper stores a series under the image's name, where it can
 * be read as soon as the call returns, and announces it through the notification centre on the
 * main queue. Tests therefore settle a simulated world before they look at what was posted. The
 * helper is a single shared object, so its series carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/DeviceProfile.h"
#include "support/ui/UiWorld.h"
#include "ui/views/KVImageBlurHelper.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rgba;

// A black square on white: blurring spreads the edge.
Image edge() {
  Image image = Image::blank(32, 32, 2).value();
  image.fill({255, 255, 255, 255});
  // The square covers 12 to 19 in both directions, so pixels 11 and 20 are the white ones touching
  // it; the tests below probe them.
  for (int y = 12; y < 20; ++y) {
    for (int x = 12; x < 20; ++x) image.setPixel(x, y, {0, 0, 0, 255});
  }
  return image;
}

TEST(KVImageBlurTest, RadiusSpreadsTheEdgeTintAndSaturationRecolour) {
  const Image original = edge();
  // Radius 0, a fully transparent tint and saturation 1 each leave the picture alone; later calls
  // change one of them at a time.
  const Image none = ui::applyBlur(original, 0, Color::fromWhite(1, 0), 1);
  EXPECT_EQ(none.pixel(11, 16), original.pixel(11, 16)) << "radius 0 changes nothing";
  EXPECT_EQ(none.pixel(12, 16), original.pixel(12, 16));
  // Starts at pure white, so even the smallest radius must darken the pixel, and each larger one
  // must darken it further.
  int previous = 255;
  for (double radius : {0.2, 0.6, 1.2}) {
    const Image blurred = ui::applyBlur(original, radius, Color::fromWhite(1, 0), 1);
    const int outside = blurred.pixel(11, 16).r;  // white next to the square
    EXPECT_LT(outside, previous) << "a larger radius darkens the white next to the edge, radius " << radius;
    previous = outside;
    EXPECT_EQ(blurred.pixel(0, 0).r, 255) << "far corners stay white";
  }
  const Image tinted = ui::applyBlur(original, 0, Color{1, 0, 0, 0.5}, 1);
  // Half-transparent red over the black centre: 0.5 * 255 = 127.5, rounded to 128.
  EXPECT_EQ(tinted.pixel(16, 16), (Rgba{128, 0, 0, 255}));
  Image colour = Image::blank(1, 1).value();
  colour.fill({255, 0, 0, 255});
  const Rgba grey = ui::applyBlur(colour, 0, Color::fromWhite(1, 0), 0).pixel(0, 0);
  EXPECT_EQ(grey.r, grey.g) << "saturation 0 leaves the luminance only";
  // The mask is only 2 by 1 pixels and is stretched over the 32 by 32 picture: its left pixel
  // governs columns 0 to 15 and its right one 16 to 31. Column 11 is thus kept and column 20
  // blurred.
  Image mask = Image::blank(2, 1).value();
  mask.setPixel(1, 0, {0, 0, 0, 255});  // the right half is blurred
  const Image masked = ui::applyBlur(original, 1.2, Color::fromWhite(1, 0), 1, &mask);
  EXPECT_EQ(masked.pixel(11, 16), original.pixel(11, 16)) << "the left half keeps its pixels";
  EXPECT_LT(masked.pixel(20, 16).r, 255);
}

// Wide radii take three boxes in place of the Gaussian: the square's edge
// must still fall off as the Gaussian's does, to within six levels of 255.
TEST(KVImageBlurTest, AWideRadiusFollowsTheGaussian) {
  const Image original = edge();
  for (double radius : {0.8, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0}) {
    // The radius is in points and the blur works in pixels, so at scale 2 a radius of 0.8 means a
    // sigma of 1.6.
    const double sigma = radius * original.scale();
    // Weights beyond four sigmas are negligible. For sigma 1.6 this is ceil(6.4) = 7, a kernel of
    // 15 weights.
    const int half = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> kernel;
    double total = 0;
    // emplace_back returns the stored weight, so the same expression fills the kernel and sums it;
    // dividing by the total later keeps flat areas at their level.
    for (int i = -half; i <= half; ++i) total += kernel.emplace_back(std::exp(-i * i / (2 * sigma * sigma)));
    // Repeats the border pixels outward. The 31 is tied to the 32-pixel side of edge().
    auto at = [](int v) { return std::clamp(v, 0, 31); };
    std::vector<double> across(32 * 32), expected(32 * 32);
    // A Gaussian separates into a horizontal and a vertical pass. The first result stays in
    // doubles, so no rounding error enters the reference, and red alone is enough because the
    // picture is grey.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        double sum = 0;
        for (int i = -half; i <= half; ++i) sum += kernel[i + half] * original.pixel(at(x + i), y).r;
        across[y * 32 + x] = sum / total;
      }
    }
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        double sum = 0;
        // The vertical pass reads the horizontal result, not the original; with the original it
        // would blur in one direction only.
        for (int i = -half; i <= half; ++i) sum += kernel[i + half] * across[at(y + i) * 32 + x];
        expected[y * 32 + x] = sum / total;
      }
    }
    const Image blurred = ui::applyBlur(original, radius, Color::fromWhite(1, 0), 1);
    double worst = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) worst = std::max(worst, std::abs(blurred.pixel(x, y).r - expected[y * 32 + x]));
    }
    EXPECT_LE(worst, 6) << "radius " << radius;
  }
}

// Collects the image names from the helper's finished notifications and notes whether they all
// arrived on the main thread.
class KVImageBlurHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The observer's closure captures this and the centre is shared, so TearDown must remove it
    // before the fixture is destroyed.
    base::NotificationCenter::defaultCenter().addObserver(
        this, KVImageBlurHelper::kFinishedNotification, [this](const base::Notification& note) {
          // Joined with the earlier value, so a single delivery off the main thread leaves it
          // false for good.
          onMain = onMain && platform::isMainThread();
          posted.push_back(note.userInfo().at(KVImageBlurHelper::kImageNameKey));
        });
  }
  void TearDown() override { base::NotificationCenter::defaultCenter().removeObserver(this); }

  std::vector<std::string> posted;
  bool onMain = true;
};

// The length is count times screen scale with the fraction dropped: 1.7 * 2 = 3.4 gives 3 copies,
// and 2 at scale 3 gives 6.
TEST_F(KVImageBlurHelperTest, SeriesLengthFollowsCountTimesScale) {
  struct Case {
    platform::ui::DeviceProfile profile;
    double count;
    size_t images;
  };
  const Case cases[] = {
      {platform::ui::DeviceProfile::phone4Point7Inch(), 10, 20},
      {platform::ui::DeviceProfile::phone5Point5Inch(), 2, 6},
      {platform::ui::DeviceProfile::phone4Point7Inch(), 1.7, 3},
      {platform::ui::DeviceProfile::phone4Point7Inch(), 0.4, 0},  // 0.8 copies: none
      {platform::ui::DeviceProfile::phone4Point7Inch(), 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh world per case sets the screen scale, while the shared helper still holds the
    // previous case's series, which this call has to replace.
    tarlin::test::UiWorld world(c.profile);
    posted.clear();
    auto& helper = KVImageBlurHelper::sharedInstance();
    helper.blurImagesWithOriginalImageNameCount(KVImageBlurHelper::kMeBackgroundImageName, c.count);
    const auto series = helper.blurImagesForName(KVImageBlurHelper::kMeBackgroundImageName);
    EXPECT_EQ(series.size(), c.images) << "count " << c.count;
    // The series is already readable at this point, but the main queue has not run yet; settle()
    // below delivers the post.
    EXPECT_TRUE(posted.empty()) << "the notification goes through the main queue";
    world.settle();
    EXPECT_EQ(posted, std::vector<std::string>{KVImageBlurHelper::kMeBackgroundImageName});
    EXPECT_TRUE(helper.blurImages().count(KVImageBlurHelper::kMeBackgroundImageName)) << "even an empty series";
    // With fewer than two copies there is nothing to compare, and back() on an empty series would
    // be undefined.
    if (series.size() >= 2) {
      EXPECT_NE(series[0]->pngData().value(), series.back()->pngData().value()) << "blurred more and more";
    }
  }
}

// The copies are kept from one call to the next: each must still be its own
// picture's, at its own scale and radius.
TEST_F(KVImageBlurHelperTest, EveryCopyIsItsPicturesBlurAtItsScaleAndRadiusAfterAReset) {
  struct Case {
    platform::ui::DeviceProfile profile;
    const char* name;
    double count;
  };
  // Neighbouring cases differ in scale or in picture, and the last returns to the first picture
  // with fewer copies. A kept copy looked up without its name or scale would come back wrong here.
  const Case cases[] = {
      {platform::ui::DeviceProfile::phone4Point7Inch(), KVImageBlurHelper::kMeBackgroundImageName, 2},
      {platform::ui::DeviceProfile::phone5Point5Inch(), KVImageBlurHelper::kMeBackgroundImageName, 1},
      {platform::ui::DeviceProfile::phone4Point7Inch(), "band_connected_img", 1},
      {platform::ui::DeviceProfile::phone4Point7Inch(), KVImageBlurHelper::kMeBackgroundImageName, 1},
  };
  auto& helper = KVImageBlurHelper::sharedInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(static_cast<int>(c.profile.scale)));
    tarlin::test::UiWorld world(c.profile);
    helper.reset();
    helper.blurImagesWithOriginalImageNameCount(c.name, c.count);
    const auto series = helper.blurImagesForName(c.name);
    const auto original = platform::graphics::ImageCatalog::shared().named(c.name, c.profile.scale);
    ASSERT_EQ(series.size(), static_cast<size_t>(c.count * c.profile.scale));
    for (size_t k = 1; k <= series.size(); ++k) {
      // Copy k is blurred straight from the original with radius 0.2 * k, so the fourth has 0.8;
      // it is not a further blur of the copy before it.
      const Image expected = ui::applyBlur(*original, 0.2 * static_cast<double>(k), Color::fromWhite(1, 0), 1);
      const Image& copy = *series[k - 1];
      ASSERT_EQ(copy.pixelWidth(), expected.pixelWidth()) << "copy " << k;
      ASSERT_EQ(copy.pixelHeight(), expected.pixelHeight()) << "copy " << k;
      EXPECT_EQ(copy.scale(), expected.scale()) << "copy " << k;
      // Four bytes a pixel. Both sizes were asserted equal first, so the comparison does not run
      // past the end of the copy.
      const size_t bytes = static_cast<size_t>(expected.pixelWidth()) * expected.pixelHeight() * 4;
      EXPECT_TRUE(std::equal(copy.rgbaBytes(), copy.rgbaBytes() + bytes, expected.rgbaBytes())) << "copy " << k;
    }
    // A reset empties the helper's series but not the copies it has made: asking again must return
    // the very same objects, not equal ones made anew.
    helper.reset();
    helper.blurImagesWithOriginalImageNameCount(c.name, c.count);
    const auto again = helper.blurImagesForName(c.name);
    ASSERT_EQ(again.size(), series.size());
    for (size_t k = 0; k < again.size(); ++k) EXPECT_EQ(again[k], series[k]) << "made once, copy " << k + 1;
    world.settle();
  }
}

TEST_F(KVImageBlurHelperTest, ABackgroundSeriesIsNeverSeenHalfWritten) {
  tarlin::test::UiWorld world;
  auto& helper = KVImageBlurHelper::sharedInstance();
  // Written before the thread starts, so the reader never meets a missing series; 2 * 2 gives the
  // length 4.
  helper.blurImagesWithOriginalImageNameCount("me_appbar_img_background_appbar", 2);
  std::atomic<bool> done{false};
  // Replaces the series five times, switching between 3 * 2 = 6 and 1 * 2 = 2 copies while the
  // main thread keeps reading.
  std::thread writer([&] {
    for (int i = 0; i < 5; ++i)
      helper.blurImagesWithOriginalImageNameCount("me_appbar_img_background_appbar", i % 2 ? 1 : 3);
    done = true;
  });
  std::vector<size_t> seen;
  while (!done) {
    seen.push_back(helper.blurImagesForName("me_appbar_img_background_appbar").size());
  }
  writer.join();
  // Only complete lengths may have been seen; a 1, 3 or 5, or a 0 between two series, would mean a
  // reader caught one in the making.
  for (size_t size : seen) EXPECT_TRUE(size == 2 || size == 4 || size == 6) << size;
  world.settle();
  // One post for the first series and five from the writer, all delivered on the main thread
  // although the writer ran on another.
  EXPECT_EQ(posted.size(), 6u);
  EXPECT_TRUE(onMain);
}

}  // namespace
