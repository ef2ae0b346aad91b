#include "devcloud/Illustration.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "platform/graphics/Image.h"

namespace devcloud {
namespace {

// What a person sees of a picture: its size, the figure's dark ink in each
// third of the width, and how light its top and bottom rows are (0 to 765).
struct Seen {
  int width = -1, height = -1;
  std::array<int, 3> ink{};
  int top = 0, bottom = 0;
};

Seen look(const std::string& png) {
  Seen seen;
  const auto picture = platform::graphics::Image::fromData(png);
  if (!picture.ok()) return seen;
  const platform::graphics::Image& image = picture.value();
  seen.width = image.pixelWidth();
  seen.height = image.pixelHeight();
  const auto sum = [&image](int x, int y) {
    const platform::graphics::Rgba pixel = image.pixel(x, y);
    return pixel.r + pixel.g + pixel.b;
  };
  for (int y = 0; y < seen.height; ++y) {
    for (int x = 0; x < seen.width; ++x) {
      if (sum(x, y) < 3 * 80) ++seen.ink[size_t(3 * x / seen.width)];
    }
  }
  for (int x = 0; x < seen.width; ++x) {
    seen.top += sum(x, 0);
    seen.bottom += sum(x, seen.height - 1);
  }
  seen.top /= seen.width;
  seen.bottom /= seen.width;
  return seen;
}

// The banners and the workouts' pictures in the sizes the cloud serves: a
// dark figure in the middle third only, over a sky lighter than nothing, on
// ground darker than the sky; never a plain blend of colours.
TEST(IllustrationTest, APersonStandsInTheMiddleOfEachPictureUnderASky) {
  const struct {
    const char* seed;
    int width, height;
  } cases[] = {{"banner-101", 375, 200},   {"banner-102", 375, 200}, {"list7m.png", 375, 200},
               {"detail7f.png", 375, 200}, {"thumb3.png", 80, 80},   {"topic2.png", 375, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    const Seen seen = look(illustration(c.seed, c.width, c.height));
    ASSERT_EQ(seen.width, c.width);
    ASSERT_EQ(seen.height, c.height);
    EXPECT_GT(seen.ink[1], c.width * c.height / 200) << "the figure";
    EXPECT_EQ(seen.ink[0], 0) << "nothing dark at the left";
    EXPECT_EQ(seen.ink[2], 0) << "nothing dark at the right";
    EXPECT_GT(seen.top, 3 * 90) << "a sky";
    EXPECT_LT(seen.bottom, seen.top) << "the ground below it";
  }
}

TEST(IllustrationTest, TheSameSeedGivesTheSameBytesAndSeedsDiffer) {
  const std::string banner = illustration("banner-101", 375, 200);
  EXPECT_EQ(illustration("banner-101", 375, 200), banner);
  std::set<std::string> pictures;
  for (int i = 0; i < 8; ++i) pictures.insert(illustration("card-" + std::to_string(i), 120, 90));
  EXPECT_EQ(pictures.size(), 8u);
  EXPECT_EQ(banner.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace devcloud
