/*
 * Checks QR codes from the choice of version to the finished picture. encode() turns text into a
 * square grid of dark and light modules, the image() of a code draws that grid at a side given in
 * pixels, and the static image() does both in one call and passes on the error of either step. The
 * tests look at the grid first, then compare the pixels with it module by module.
 */
#include "platform/graphics/QRCode.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::graphics {
namespace {

using Level = QRErrorCorrectionLevel;

TEST(QRCodeTest, TheSmallestVersionThatHoldsTheBytesAtTheLevel) {
  struct Case {
    size_t bytes;
    Level level;
    int version;
  };
  // Byte-mode capacities: version 1 holds 17, 14, 11 and 7 bytes at L, M, Q
  // and H; version 2 holds 32 at L; version 40 holds 2953 at L, 1273 at H.
  const Case cases[] = {
      {1, Level::L, 1},  {17, Level::L, 1}, {18, Level::L, 2},    {14, Level::M, 1},
      {15, Level::M, 2}, {11, Level::Q, 1}, {7, Level::H, 1},     {8, Level::H, 2},
      {32, Level::L, 2}, {33, Level::L, 3}, {2953, Level::L, 40}, {1273, Level::H, 40},
  };
  for (const Case& c : cases) {
    auto code = QRCode::encode(std::string(c.bytes, 'a'), c.level);
    ASSERT_TRUE(code.ok()) << c.bytes << ": " << code.error().message;
    EXPECT_EQ(code.value().version(), c.version) << c.bytes << " bytes at level " << static_cast<int>(c.level);
    // The side grows by four modules a version: version 1 has 21, version 40 has 177.
    EXPECT_EQ(code.value().width(), 17 + 4 * c.version);
  }
}

TEST(QRCodeTest, RefusesEmptyAndOverlongTextWithoutAPicture) {
  struct Case {
    std::string text;
    Level level;
    long code;
  };
  // 2954 and 1274 are one byte more than version 40, the largest, holds at L and at H.
  const Case cases[] = {
      {"", Level::M, QRCode::kErrorEmpty},
      {std::string(2954, 'a'), Level::L, QRCode::kErrorTooLong},
      {std::string(1274, 'a'), Level::H, QRCode::kErrorTooLong},
      {std::string(100000, 'a'), Level::L, QRCode::kErrorTooLong},
  };
  for (const Case& c : cases) {
    auto picture = QRCode::image(c.text, c.level, 200);
    ASSERT_FALSE(picture.ok()) << c.text.size();
    EXPECT_EQ(picture.error().domain, QRCode::kErrorDomain);
    EXPECT_EQ(picture.error().code, c.code) << picture.error().message;
  }
  // Even the smallest symbol is 21 modules wide, so 20 pixels are too few for any text.
  auto small = QRCode::image("http://127.0.0.1/v1/app.json", Level::M, 20);
  ASSERT_FALSE(small.ok());
  EXPECT_EQ(small.error().code, QRCode::kErrorSide) << "a side below the module count cannot show every module";
}

// The 7 x 7 finder pattern: a dark ring, a light ring, a dark 3 x 3 core,
// and a light separator outside it on the symbol's side.
void expectFinder(const QRCode& code, int left, int top) {
  // Runs from -1 to 7 and not from 0 to 6, to take in the light separator around the pattern.
  for (int y = -1; y <= 7; ++y) {
    for (int x = -1; x <= 7; ++x) {
      const int mx = left + x;
      const int my = top + y;
      // Part of the separator falls outside the symbol: for the top left pattern -1 is off the
      // edge, while 7 is inside and is checked.
      if (mx < 0 || my < 0 || mx >= code.width() || my >= code.width()) continue;
      const bool inside = x >= 0 && x <= 6 && y >= 0 && y <= 6;
      const bool ring = inside && (x == 0 || x == 6 || y == 0 || y == 6);
      const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      EXPECT_EQ(code.isDark(mx, my), ring || core) << "module " << mx << "," << my;
    }
  }
}

TEST(QRCodeTest, HasTheThreeFinderPatternsAndTheDarkModule) {
  // The second text is given its length, since a string made from the literal alone would end at
  // the zero byte.
  for (const std::string& text : {std::string("https://app.example.com/v1/app.json"), std::string("a\0b", 3)}) {
    auto code = QRCode::encode(text, Level::M);
    ASSERT_TRUE(code.ok());
    // The far patterns take up the last seven modules: at width 21 they start at 14 and end at 20.
    const int last = code.value().width() - 7;
    expectFinder(code.value(), 0, 0);
    expectFinder(code.value(), last, 0);
    expectFinder(code.value(), 0, last);
    // Column 8, row 4 x version + 9; for version 1 that is row 13.
    EXPECT_TRUE(code.value().isDark(8, 4 * code.value().version() + 9)) << "the always-dark module";
  }
}

TEST(QRCodeTest, EveryModuleCentreTakesItsModulesColourWithoutSmoothing) {
  auto code = QRCode::encode("http://127.0.0.1:8080/v1/app.json", Level::M);
  ASSERT_TRUE(code.ok());
  const int width = code.value().width();
  // A side that is no multiple of the width gives modules of unequal size, which is where
  // smoothing would show.
  for (int side : {width, 53, 106, 159}) {
    auto picture = code.value().image(side, 2);
    ASSERT_TRUE(picture.ok());
    const Image& image = picture.value();
    EXPECT_EQ(image.pixelWidth(), side);
    EXPECT_EQ(image.scale(), 2);
    // The middle pixel of the pixels a module covers.
    auto centre = [side, width](int module) {
      const int first = (module * side + width - 1) / width;
      const int last = ((module + 1) * side + width - 1) / width - 1;
      return (first + last) / 2;
    };
    for (int my = 0; my < width; ++my) {
      for (int mx = 0; mx < width; ++mx) {
        const int px = centre(mx);
        const int py = centre(my);
        const Rgba expected = code.value().isDark(mx, my) ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
        ASSERT_EQ(image.pixel(px, py), expected) << "side " << side << ", module " << mx << "," << my;
      }
    }
    // The centres would not show blending at the edges between modules, so every pixel is checked
    // for pure black or white.
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const Rgba pixel = image.pixel(x, y);
        ASSERT_TRUE(pixel == (Rgba{0, 0, 0, 255}) || pixel == (Rgba{255, 255, 255, 255})) << "no grey at " << x;
      }
    }
  }
}

TEST(QRCodeTest, TheSameTextGivesTheSameBytes) {
  auto first = QRCode::image("http://127.0.0.1:8080/v1/app.json", Level::M, 106, 2);
  auto second = QRCode::image("http://127.0.0.1:8080/v1/app.json", Level::M, 106, 2);
  ASSERT_TRUE(first.ok() && second.ok());
  // Comparing the PNG bytes and not just the pixels also catches an encoding that differs from one
  // call to the next.
  EXPECT_EQ(first.value().pngData().value(), second.value().pngData().value());
  // One letter changes and the length stays, so the difference comes from the content and not from
  // a larger symbol.
  auto other = QRCode::image("http://127.0.0.1:8080/v1/app.jsoN", Level::M, 106, 2);
  ASSERT_TRUE(other.ok());
  EXPECT_NE(first.value().pngData().value(), other.value().pngData().value());
}

}  // namespace
}  // namespace platform::graphics
