/*
 * Tests the image type from its pixels outward: PNG encoding and decoding, scaling, tinting,
 * orientation and the exchange with Cairo surfaces. Most tests build a small picture of four plain
 * colours, send it through one operation and read single pixels back. Broken or oversized PNGs are
 * made by patching header bytes or by writing a PNG by hand, so that the limits can be tried with
 * small inputs. The last groups run all pairs of channel value and alpha, where rounding and the
 * shortcuts for opaque or clear pixels could differ.
 */
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/graphics/detail/CairoImage.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

// Red, green / blue, white quadrants of `half` pixels a side.
Image quadrants(int half, double scale = 1) {
  // The scale changes the size in points but not the pixels: quadrants(2) is 4 x 4 pixels at any
  // scale.
  Image image = Image::blank(2 * half, 2 * half, scale).value();
  for (int y = 0; y < 2 * half; ++y) {
    for (int x = 0; x < 2 * half; ++x) {
      image.setPixel(x, y, y < half ? (x < half ? kRed : kGreen) : (x < half ? kBlue : kWhite));
    }
  }
  return image;
}

// Filtering may round a channel one step off.
::testing::AssertionResult near(const Rgba& actual, const Rgba& expected) {
  // Subtracts the smaller value from the larger one, so the distance is never negative.
  auto close = [](uint8_t a, uint8_t b) { return (a > b ? a - b : b - a) <= 1; };
  if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
      close(actual.a, expected.a)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not within one step of " << expected;
}

// The size is passed along because the PNG literals contain zero bytes, at which a string built
// from the bare pointer would end.
std::string bytes(const char* literal, size_t size) { return std::string(literal, size); }

// PNGs this test did not write: other colour types and depths.
const std::string kPalettePng = bytes(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x03\x00\x00"
    "\x00\xc3\xfc\x8f\xb8\x00\x00\x00\x06\x50\x4c\x54\x45\x00\x80\xff\x11\x22\x33\xcf\x02\xe1\xdd\x00\x00\x00\x0b\x49"
    "\x44\x41\x54\x78\x9c\x63\x60\x64\x00\x00\x00\x05\x00\x02\xd1\x66\x33\x78\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
    "\x60\x82",
    86);
const std::string kGrayPng = bytes(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00\x00"
    "\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x68\x00\x00\x00\x82\x00\x81\x77\xcd\x72\xb6\x00"
    "\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67);
const std::string kRgb16Png = bytes(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x10\x02\x00\x00"
    "\x00\xc0\xe7\x8f\x9d\x00\x00\x00\x0f\x49\x44\x41\x54\x78\x9c\x63\x10\x12\x0a\x0b\x9b\x35\x0b\x00\x04\xf5\x02\x05"
    "\x78\x84\x2b\xa2\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    72);

// Overwrites four bytes in place, highest byte first, as PNG stores its numbers: 0x01020304
// becomes 01 02 03 04. The string must already reach to offset + 3.
void setBigEndian32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

class ImageTest : public tarlin::test::TempHome {};

TEST_F(ImageTest, PngRoundTripKeepsSizeAndEveryPixel) {
  Image image = quadrants(2);
  // Replaces a white corner with a clear pixel, so alpha is part of the comparison too. All pixels
  // are fully opaque or fully clear, which is why they can be compared exactly.
  image.setPixel(3, 3, kClear);
  base::Result<std::string> png = image.pngData();
  ASSERT_TRUE(png.ok()) << png.error().toString();
  base::Result<Image> back = Image::fromPngData(png.value());
  ASSERT_TRUE(back.ok()) << back.error().toString();
  ASSERT_EQ(back->pixelWidth(), 4);
  ASSERT_EQ(back->pixelHeight(), 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(back->pixel(x, y), image.pixel(x, y)) << x << "," << y;
  }
}

TEST_F(ImageTest, SemiTransparentPixelsComeBackWithinOneStep) {
  Image image = Image::blank(1, 1).value();
  // Half transparent colours can lose a step to rounding. By the rule that ImagePixelsTest spells
  // out, 200 at alpha 128 is stored as 100 and comes back as 199.
  image.setPixel(0, 0, {200, 100, 50, 128});
  Image back = Image::fromPngData(image.pngData().value()).value();
  Rgba p = back.pixel(0, 0);
  EXPECT_EQ(p.a, 128);
  EXPECT_NEAR(p.r, 200, 1);
  EXPECT_NEAR(p.g, 100, 1);
  EXPECT_NEAR(p.b, 50, 1);
}

TEST_F(ImageTest, DecodesOtherColourTypesAsOpaqueRgba) {
  struct Case {
    const char* name;
    // A reference is enough here, because the PNG strings are constants of the file and outlive
    // the table.
    const std::string& png;
    std::vector<Rgba> pixels;
  };
  const Case cases[] = {
      {"palette", kPalettePng, {{0x11, 0x22, 0x33, 255}, {0x00, 0x80, 0xff, 255}}},
      {"grey", kGrayPng, {{0x80, 0x80, 0x80, 255}}},
      {"16-bit RGB", kRgb16Png, {{0x12, 0x56, 0x9a, 255}}},
  };
  for (const Case& c : cases) {
    base::Result<Image> image = Image::fromPngData(c.png);
    ASSERT_TRUE(image.ok()) << c.name << ": " << image.error().toString();
    ASSERT_EQ(image->pixelWidth(), static_cast<int>(c.pixels.size())) << c.name;
    for (size_t x = 0; x < c.pixels.size(); ++x) EXPECT_EQ(image->pixel(static_cast<int>(x), 0), c.pixels[x]) << c.name;
  }
}

TEST_F(ImageTest, RefusesDataThatIsNoUsablePng) {
  std::string good = quadrants(2).pngData().value();
  std::string truncated = good.substr(0, good.size() / 2);
  std::string badData = good;
  // A PNG ends with the 12 bytes of its IEND chunk, and the 4 before them are the checksum of the
  // data chunk. Counting 20 back from the end therefore lands in the data itself.
  badData[good.size() - 20] = static_cast<char>(badData[good.size() - 20] ^ 0x5A);  // inside the image data
  std::string wide = good;
  // The width stands at byte 16 and the height at byte 20, after the 8 byte signature and the
  // length and type of the first chunk. The header's checksum is left as it was, so the size must
  // be refused, with code 1, before a checksum error can be reported as code 2.
  setBigEndian32(wide, 16, Image::kMaxSide + 1);
  std::string large = good;  // each side allowed, the area not
  setBigEndian32(large, 16, Image::kMaxSide);
  setBigEndian32(large, 20, Image::kMaxSide);
  std::string empty = good;
  setBigEndian32(empty, 16, 0);
  struct Case {
    const char* name;
    std::string bytes;
    long code;
  };
  // Code 2 stands for bytes that cannot be decoded, code 1 for a readable header whose size is not
  // accepted. The signature alone belongs to the first group.
  const Case cases[] = {
      {"no bytes", "", 2},
      {"text", "definitely not an image, but long enough", 2},
      {"signature only", good.substr(0, 8), 2},
      {"truncated", truncated, 2},
      {"corrupt data", badData, 2},
      {"too wide", wide, 1},
      {"too many pixels", large, 1},
      {"no width", empty, 1},
  };
  for (const Case& c : cases) {
    base::Result<Image> image = Image::fromPngData(c.bytes);
    ASSERT_FALSE(image.ok()) << c.name;
    EXPECT_EQ(image.error().domain, "platform.graphics") << c.name;
    EXPECT_EQ(image.error().code, c.code) << c.name << ": " << image.error().message;
  }
}

TEST_F(ImageTest, FilesGiveTheirScaleByName) {
  std::string folder = platform::Files::documentsDirectory();
  Image image = quadrants(2);
  // The last name has no extension, and its @2x must count all the same.
  for (const char* name : {"plain.png", "icon@2x.png", "icon@3x.png", "icon@2x"}) {
    ASSERT_TRUE(image.writePngFile(folder + "/" + name).ok()) << name;
  }
  struct Case {
    const char* name;
    double scale;
  };
  for (const Case& c : {Case{"plain.png", 1}, Case{"icon@2x.png", 2}, Case{"icon@3x.png", 3}, Case{"icon@2x", 2}}) {
    base::Result<Image> read = Image::readPngFile(folder + "/" + c.name);
    ASSERT_TRUE(read.ok()) << c.name;
    EXPECT_EQ(read->scale(), c.scale) << c.name;
    // The size in points is the 4 pixels divided by the scale and is not rounded: at scale 3 it is
    // 4/3.
    EXPECT_EQ(read->size(), (platform::graphics::Size{4 / c.scale, 4 / c.scale})) << c.name;
  }
}

TEST_F(ImageTest, ReadErrorsNameTheFile) {
  std::string folder = platform::Files::documentsDirectory();
  base::Result<Image> missing = Image::readPngFile(folder + "/missing.png");
  ASSERT_FALSE(missing.ok());
  // The code from reading the file is passed through unchanged, so callers can tell a missing file
  // from one that does not decode.
  EXPECT_EQ(missing.error().code, platform::Files::kErrorNotFound);

  ASSERT_TRUE(platform::Files::writeFileAtomically(folder + "/corrupt.png", "not a png").ok());
  base::Result<Image> corrupt = Image::readPngFile(folder + "/corrupt.png");
  ASSERT_FALSE(corrupt.ok());
  EXPECT_NE(corrupt.error().message.find(folder + "/corrupt.png"), std::string::npos) << corrupt.error().message;
}

TEST_F(ImageTest, StretchingKeepsEachQuadrantsColourUpToTheCorners) {
  // Each source pixel covers 20 x 10 of the result, with its centre 10 across and 5 down in its
  // quadrant. Blending between neighbours happens between those centres, so the points checked
  // below lie on the outer side of them, where the colour must be pure.
  Image source = quadrants(1);  // 2 x 2 pixels
  base::Result<Image> wide = source.drawnInto(40, 20);
  ASSERT_TRUE(wide.ok()) << wide.error().toString();
  EXPECT_EQ(wide->pixelWidth(), 40);
  EXPECT_EQ(wide->pixelHeight(), 20);
  EXPECT_EQ(wide->scale(), 1);
  // The corners and the middle of each quadrant keep the colour: the edges
  // do not fade to transparent.
  EXPECT_EQ(wide->pixel(0, 0), kRed);
  EXPECT_EQ(wide->pixel(5, 2), kRed);
  EXPECT_EQ(wide->pixel(39, 0), kGreen);
  EXPECT_EQ(wide->pixel(34, 2), kGreen);
  EXPECT_EQ(wide->pixel(0, 19), kBlue);
  EXPECT_EQ(wide->pixel(5, 17), kBlue);
  EXPECT_EQ(wide->pixel(39, 19), kWhite);
  EXPECT_EQ(wide->pixel(34, 17), kWhite);
}

TEST_F(ImageTest, ShrinkingAveragesWithinQuadrantsOnly) {
  // Turns 8 x 8 pixels into 2 x 2, so each result pixel averages a 4 x 4 block of a single colour.
  // The third argument is the scale of the result, which makes it 1 x 1 point.
  base::Result<Image> small = quadrants(4).drawnInto(2, 2, 2);
  ASSERT_TRUE(small.ok()) << small.error().toString();
  EXPECT_EQ(small->scale(), 2);
  EXPECT_EQ(small->size(), (platform::graphics::Size{1, 1}));
  EXPECT_TRUE(near(small->pixel(0, 0), kRed));
  EXPECT_TRUE(near(small->pixel(1, 0), kGreen));
  EXPECT_TRUE(near(small->pixel(0, 1), kBlue));
  EXPECT_TRUE(near(small->pixel(1, 1), kWhite));
}

// A black 1-bit grey PNG: a few kilobytes however large it claims to be.
std::string blackPng(uint32_t width, uint32_t height) {
  // Builds one PNG chunk: data length, type, data, checksum. The checksum covers the type and the
  // data but not the length, hence the 4 bytes skipped at the front.
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string out(4, '\0');
    setBigEndian32(out, 0, static_cast<uint32_t>(data.size()));
    out += type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 4), static_cast<uInt>(out.size() - 4));
    std::string tail(4, '\0');
    setBigEndian32(tail, 0, static_cast<uint32_t>(crc));
    return out + tail;
  };
  // The header is 13 bytes long. Those not set below stay 0, which selects grey, the standard
  // compression and filtering, and no interlacing.
  std::string header(13, '\0');
  setBigEndian32(header, 0, width);
  setBigEndian32(header, 4, height);
  header[8] = 1;  // bit depth; colour type 0 (grey), no interlace
  // Each row takes one filter byte plus its bits rounded up to whole bytes: 1290 pixels need 162 +
  // 1 bytes. The zeros mean an unfiltered row of black pixels and pack down to very little.
  std::string raw(static_cast<size_t>(height) * (1 + (width + 7) / 8), '\0');
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  // Goes in as the room available and comes back as the bytes used, so the string has to be cut to
  // it afterwards.
  uLongf packedSize = packed.size();
  // A fatal ASSERT cannot be used in a function that returns a value, so a failure is only
  // recorded here.
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                      static_cast<uLong>(raw.size()), 9),
            Z_OK);
  packed.resize(packedSize);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

// A 4 KB file of 16384 x 2048 would decode into hundreds of megabytes: decoding
// stops at what a screen shows, before any pixel is allocated.
TEST_F(ImageTest, DecodingIsHeldToScreenSizedImages) {
  struct Case {
    uint32_t width;
    uint32_t height;
    bool decoded;
  };
  // The sides and the area are limited separately. The phone screen passes with a side of 2796, so
  // 2048 x 2049 breaks no side limit and is refused for its 4,196,352 pixels alone; the phone
  // screen has 3,606,840.
  const Case cases[] = {
      {16384, 2048, false}, {Image::kMaxDecodedSide + 1, 1, false}, {1, Image::kMaxDecodedSide + 1, false},
      {2048, 2049, false},  {Image::kMaxDecodedSide, 1024, true},   {1290, 2796, true},  // a large phone screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string png = blackPng(c.width, c.height);
    // Keeps the cases meaningful: the refusal has to come from the size the header claims, not
    // from the length of the file.
    ASSERT_LT(png.size(), 8192u);
    base::Result<Image> image = Image::fromPngData(png);
    if (!c.decoded) {
      ASSERT_FALSE(image.ok());
      EXPECT_EQ(image.error().code, 1);
      EXPECT_NE(image.error().message.find("refused"), std::string::npos) << image.error().message;
      continue;
    }
    ASSERT_TRUE(image.ok()) << image.error().toString();
    EXPECT_EQ(image->pixelWidth(), static_cast<int>(c.width));
    EXPECT_EQ(image->pixelHeight(), static_cast<int>(c.height));
    // The last pixel of the last row is read, so a decode that stopped early would show. Grey
    // input comes back as opaque black.
    EXPECT_EQ(image->pixel(static_cast<int>(c.width) - 1, static_cast<int>(c.height) - 1), (Rgba{0, 0, 0, 255}));
  }
}

TEST_F(ImageTest, RefusesSizesOutsideTheLimits) {
  struct Case {
    int width;
    int height;
    double scale;
  };
  // The fourth case has two permitted sides and is refused for its area. The final two hold a
  // valid size with a scale that is not positive.
  const Case cases[] = {{0, 1, 1}, {1, -1, 1}, {Image::kMaxSide + 1, 1, 1}, {Image::kMaxSide, Image::kMaxSide, 1},
                        {1, 1, 0}, {1, 1, -2}};
  Image source = quadrants(1);
  // Creating and drawing must refuse the same sizes, so each case goes through both.
  for (const Case& c : cases) {
    EXPECT_FALSE(Image::blank(c.width, c.height, c.scale).ok()) << c.width << " x " << c.height << " @" << c.scale;
    EXPECT_FALSE(source.drawnInto(c.width, c.height, c.scale).ok()) << c.width << " x " << c.height << " @" << c.scale;
  }
  base::Result<Image> blank = Image::blank(3, 2);
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ(blank->pixel(2, 1), kClear);
}

}  // namespace

namespace {

using platform::graphics::Color;
using platform::graphics::Size;

TEST_F(ImageTest, OneColourImagesRoundTheirPixelSize) {
  // 10.4 x 3.2 points at scale 2 are 20.8 x 6.4 pixels, rounded to 21 x 6. The channel value 0.5
  // becomes 127.5 and is rounded up to 128.
  const Image image = Image::filled(Color{1, 0.5, 0, 0.5}, Size{10.4, 3.2}, 2).value();
  EXPECT_EQ(image.pixelWidth(), 21);
  EXPECT_EQ(image.pixelHeight(), 6);
  EXPECT_EQ(image.pixel(20, 5), (Rgba{255, 128, 0, 128}));
  // An empty size is raised to a single pixel, while a size beyond the limits is an error and is
  // not cut down.
  EXPECT_EQ(Image::filled(Color::black(), Size{0, 0}).value().pixelWidth(), 1);
  EXPECT_FALSE(Image::filled(Color::black(), Size{1e9, 1}).ok());
}

TEST_F(ImageTest, TemplateTintKeepsOnlyTheAlpha) {
  Image image = quadrants(1);
  image.setPixel(1, 1, Rgba{10, 20, 30, 0});
  image.setPixel(0, 1, Rgba{10, 20, 30, 100});
  // The result takes its colour from the tint and multiplies the two alphas: 255 becomes 128, 100
  // becomes 50 and 0 stays 0. Even the clear pixel carries the tint's green, so nothing of the
  // source colour is left.
  const Image tinted = image.withRenderingMode(Image::RenderingMode::alwaysTemplate).tinted(Color{0, 1, 0, 0.5});
  EXPECT_EQ(tinted.renderingMode(), Image::RenderingMode::alwaysTemplate);
  EXPECT_EQ(tinted.pixel(0, 0), (Rgba{0, 255, 0, 128}));
  EXPECT_EQ(tinted.pixel(0, 1), (Rgba{0, 255, 0, 50}));
  EXPECT_EQ(tinted.pixel(1, 1), (Rgba{0, 255, 0, 0}));
}

TEST_F(ImageTest, QuarterTurnedOrientationsSwapTheSize) {
  // 40 x 20 pixels at scale 2 are 20 x 10 points. Only the quarter turns swap the sides; mirroring
  // alone does not.
  Image image = Image::blank(40, 20, 2).value();
  struct Case {
    Image::Orientation orientation;
    Size size;
  } cases[] = {{Image::Orientation::up, {20, 10}},
               {Image::Orientation::down, {20, 10}},
               {Image::Orientation::left, {10, 20}},
               {Image::Orientation::rightMirrored, {10, 20}},
               {Image::Orientation::upMirrored, {20, 10}}};
  for (const Case& c : cases) {
    image.setOrientation(c.orientation);
    EXPECT_EQ(image.size(), c.size) << static_cast<int>(c.orientation);
  }
}

}  // namespace

namespace {

// Every channel value at every alpha goes through a Cairo surface and back as
// the premultiplying rule says: the opaque and empty shortcuts change no byte.
TEST(ImagePixelsTest, EveryValueAtEveryAlphaRoundTripsByTheRule) {
  auto made = Image::blank(256, 256);
  ASSERT_TRUE(made.ok());
  Image image = std::move(made.value());
  uint8_t* in = platform::graphics::detail::ImagePixels::rgbaOf(image);
  // The row is the alpha and the column the channel value, so 256 x 256 pixels hold each pair
  // once. Red, green and blue get different values, which makes swapped channels show up as well.
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      uint8_t* p = in + (static_cast<size_t>(a) * 256 + c) * 4;
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(255 - c);
      p[2] = static_cast<uint8_t>(c / 2);
      p[3] = static_cast<uint8_t>(a);
    }
  }
  auto surface = platform::graphics::detail::ImagePixels::surfaceOf(image);
  // The surface stays owned by the variable above; imageOf is only lent the pointer.
  auto back = platform::graphics::detail::ImagePixels::imageOf(surface.get(), 1);
  ASSERT_TRUE(back.ok());
  const uint8_t* out = platform::graphics::detail::ImagePixels::rgbaOf(back.value());
  int wrong = 0;
  for (size_t i = 0; i < 256u * 256u * 4; i += 4) {
    const uint32_t a = in[i + 3];
    // Works out the expected byte independently. For 200 at alpha 128 the premultiplied value is
    // (25600 + 127) / 255 = 100, and going back gives (25500 + 64) / 128 = 199. Alpha 0 is handled
    // apart because it would divide by zero, and its colour must come back as 0.
    for (int k = 0; k < 3; ++k) {
      const uint32_t premultiplied = (in[i + k] * a + 127) / 255;
      const uint32_t expected = a == 0 ? 0 : std::min<uint32_t>(255, (premultiplied * 255 + a / 2) / a);
      // Mismatches are counted rather than reported one by one, since a broken rule could fail for
      // many thousands of channels.
      wrong += out[i + k] != expected;
    }
    wrong += out[i + 3] != a;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

// Every channel value at every alpha, the opaque picture of quadrants, and
// one clear pixel among opaque ones.
struct PngCase {
  const char* name;
  Image image;
};

// The three pictures take different paths through a shortcut for opaque images: mixed alpha, none
// but opaque pixels, and a 6 x 6 picture where one clear pixel must keep it from being treated as
// opaque.
std::vector<PngCase> pngCases() {
  Image everyAlpha = Image::blank(256, 256).value();
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      everyAlpha.setPixel(c, a,
                          {static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c), static_cast<uint8_t>(c / 2),
                           static_cast<uint8_t>(a)});
    }
  }
  Image oneClear = quadrants(3);
  oneClear.setPixel(1, 4, kClear);
  return {{"every alpha", everyAlpha}, {"opaque", quadrants(5)}, {"one clear", oneClear}};
}

// The fast encoding decodes to the compact one's pixels, and the opaque
// picture to its own.
TEST(ImagePngEncodingTest, FastAndCompactDecodeToTheSamePixels) {
  for (const PngCase& c : pngCases()) {
    SCOPED_TRACE(c.name);
    // The two results are compared with each other and not with the source, because a colour at
    // low alpha may already change by rounding. Both encodings then have to change it in the same
    // way.
    auto fast = c.image.pngData(Image::PngEncoding::fast);
    auto compact = c.image.pngData(Image::PngEncoding::compact);
    ASSERT_TRUE(fast.ok()) << fast.error().toString();
    ASSERT_TRUE(compact.ok()) << compact.error().toString();
    Image fromFast = Image::fromPngData(fast.value()).value();
    Image fromCompact = Image::fromPngData(compact.value()).value();
    ASSERT_EQ(fromFast.pixelWidth(), c.image.pixelWidth());
    ASSERT_EQ(fromFast.pixelHeight(), c.image.pixelHeight());
    int differing = 0;
    for (int y = 0; y < c.image.pixelHeight(); ++y) {
      for (int x = 0; x < c.image.pixelWidth(); ++x) differing += fromFast.pixel(x, y) != fromCompact.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
  }
  // Opaque pixels lose nothing to rounding, so this picture can be compared directly with its
  // source.
  const Image opaque = quadrants(5);
  Image back = Image::fromPngData(opaque.pngData(Image::PngEncoding::fast).value()).value();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(back.pixel(x, y), opaque.pixel(x, y)) << x << "," << y;
  }
}

// A drawn picture is encoded from its surface a row at a time: the same
// bytes as from its RGBA pixels.
TEST(ImagePngEncodingTest, APictureEncodedFromItsSurfaceGivesTheBytesOfItsPixels) {
  using platform::graphics::detail::ImagePixels;
  for (const PngCase& c : pngCases()) {
    SCOPED_TRACE(c.name);
    // The temporary surface lives until the end of this statement, long enough for imageOf to make
    // its image from it.
    auto drawn = ImagePixels::imageOf(ImagePixels::surfaceOf(c.image).get(), 1);
    ASSERT_TRUE(drawn.ok());
    // A copy is taken so that the pixels can be asked for on it alone. The drawn image must not be
    // read before it is encoded, or both sides of the comparison could start from RGBA pixels; the
    // cast picks the read-only access.
    Image read = drawn.value();
    ASSERT_NE(ImagePixels::rgbaOf(static_cast<const Image&>(read)), nullptr);
    auto fromSurface = drawn.value().pngData(Image::PngEncoding::fast);
    auto fromPixels = read.pngData(Image::PngEncoding::fast);
    ASSERT_TRUE(fromSurface.ok()) << fromSurface.error().toString();
    ASSERT_TRUE(fromPixels.ok()) << fromPixels.error().toString();
    EXPECT_EQ(fromSurface.value(), fromPixels.value());
  }
}

}  // namespace
