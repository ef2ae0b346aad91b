/*
 * Checks the drawn captcha by decoding its PNG and counting dark pixels in four equal vertical
 * strips, one for each character. Further checks compare the raw bytes, which must depend on both
 * code and seed and on nothing else.
 */
#include "devcloud/CaptchaPicture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/graphics/Image.h"

namespace devcloud {
namespace {

// The dark pixels (the digits' ink, darker than any speck of the ground) in
// each quarter of the picture's width; -1 for a picture that does not decode.
std::array<int, 4> inkByQuarter(const std::string& png) {
  const auto picture = platform::graphics::Image::fromData(png);
  if (!picture.ok()) return {-1, -1, -1, -1};
  const platform::graphics::Image& image = picture.value();
  const int width = image.pixelWidth();
  std::array<int, 4> ink{};
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < width; ++x) {
      const platform::graphics::Rgba pixel = image.pixel(x, y);
      // Dark means a channel average below 100. The integer division picks the strip: at width
      // 120, x = 59 gives 236 / 120 = 1 and x = 119 gives 3, so the index stays in range.
      if (pixel.r + pixel.g + pixel.b < 3 * 100) ++ink[size_t(4 * x / width)];
    }
  }
  return ink;
}

TEST(CaptchaPictureTest, EachDigitOfTheCodeIsInkInItsQuarterOverALightGround) {
  // Together the three codes use all ten digits.
  for (const char* code : {"4721", "0369", "8158"}) {
    SCOPED_TRACE(code);
    const std::array<int, 4> ink = inkByQuarter(captchaPicture(code, 7));
    for (int quarter : ink) EXPECT_GT(quarter, 40);
  }
  EXPECT_EQ(inkByQuarter(captchaPicture("", 7)), (std::array<int, 4>{0, 0, 0, 0})) << "the ground alone is light";
  const std::array<int, 4> gap = inkByQuarter(captchaPicture("4 21", 7));
  EXPECT_EQ(gap[1], 0) << "a character that is not a digit leaves its place empty";
  EXPECT_GT(gap[2], 40);
}

TEST(CaptchaPictureTest, TheSameCodeAndSeedGiveTheSameBytesAndAnotherEitherOther) {
  const std::string picture = captchaPicture("4721", 3);
  EXPECT_EQ(captchaPicture("4721", 3), picture);
  EXPECT_NE(captchaPicture("4721", 4), picture);
  // The same digits in another order, so their places count too.
  EXPECT_NE(captchaPicture("4712", 3), picture);
  EXPECT_EQ(picture.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace devcloud
