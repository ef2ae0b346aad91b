#include "devcloud/CaptchaPicture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace devcloud {
namespace {

struct Reading {
  const std::string* bytes;
  size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* reading = static_cast<Reading*>(closure);
  if (reading->at + length > reading->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  reading->bytes->copy(reinterpret_cast<char*>(data), length, reading->at);
  reading->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The dark pixels (the digits' ink, darker than any speck of the ground) in
// each quarter of the picture's width; -1 for a picture that does not decode.
std::array<int, 4> inkByQuarter(const std::string& png) {
  Reading reading{&png};
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png_stream(&readBytes, &reading), &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {-1, -1, -1, -1};
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  std::array<int, 4> ink{};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
      const int sum = int((pixel >> 16) & 0xff) + int((pixel >> 8) & 0xff) + int(pixel & 0xff);
      if (sum < 3 * 100) ++ink[size_t(4 * x / width)];
    }
  }
  return ink;
}

TEST(CaptchaPictureTest, EachDigitOfTheCodeIsInkInItsQuarterOverALightGround) {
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
  EXPECT_NE(captchaPicture("4712", 3), picture);
  EXPECT_EQ(picture.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace devcloud
