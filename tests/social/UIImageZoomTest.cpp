/*
 * Checks how picture data is brought under a byte limit: passed through, or decoded, resized,
 * sharpened and encoded at falling quality. Inputs are generated pictures padded to an exact
 * length, because the length decides whether any work is done. Where the encoder's answers matter,
 * a scripted one is installed with setEncoder, which records what it is given and returns strings
 * of chosen lengths. Console captures show which outcomes also print a line.
 */
#include "social/UIImageZoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPictures.h"
#include "platform/Console.h"
#include "platform/graphics/Image.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using Lines = std::vector<std::string>;
using social::test::photo;

base::Bytes bytesOf(const std::string& text) { return base::Bytes(text.begin(), text.end()); }

base::Bytes jpegOf(const Image& image, double quality = 0.9) { return bytesOf(image.jpegData(quality).value()); }

// Trailing bytes after the end of a JPEG are never read: a picture can be
// given any length from its own up.
base::Bytes paddedTo(base::Bytes bytes, size_t size) {
  if (bytes.size() < size) bytes.resize(size, 0);
  return bytes;
}

// For results that must decode: value() is taken without a check, so data that may fail belongs in
// a test of the optional instead.
Image decoded(const base::Bytes& bytes) {
  return Image::fromData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).value();
}

// Records each encoding's quality and picture and answers bytes of scripted
// lengths, one per encoding (then the last again).
struct ScriptedEncoder {
  explicit ScriptedEncoder(std::vector<size_t> scripted) : lengths(std::move(scripted)) {}
  std::vector<size_t> lengths;
  std::vector<double> qualities;
  std::vector<Image> images;
  // The returned function writes into this recorder through its pointer, so the recorder has to be
  // alive whenever an encoding runs.
  UIImageZoom::Encoder encoder() {
    return [this](const Image& image, double quality) -> base::Result<std::string> {
      qualities.push_back(quality);
      images.push_back(image);
      // The call has already been counted, so the first one reads index 0. With two lengths, a
      // third call gives min(3, 2) - 1 = 1, the last again. The script must not be empty, as the
      // subtraction would wrap.
      const size_t at = std::min(qualities.size(), lengths.size()) - 1;
      return std::string(lengths[at], 'j');
    };
  }
};

class UIImageZoomTest : public ::testing::Test {
 protected:
  // Starts capturing when the fixture is built, before the test body runs.
  platform::ConsoleCapture console = platform::Console::capture();
};

TEST_F(UIImageZoomTest, DataUnderTheEffectiveLimitPassesThroughUntouched) {
  struct Row {
    double limit;
    uint64_t kind;
    size_t size;
    bool passes;
  };
  // The effective limit is the smaller of the one asked for and the kind's own: 32768 for kind 0
  // and 1048576 for kind 1. Kind 7 is held to 32768 like kind 0. Data must be strictly shorter to
  // pass, so 32767 bytes do and 32768 do not.
  const Row rows[] = {
      {32768, 0, 32767, true},     {32768, 0, 32768, false},     {1048576, 0, 32767, true},
      {1048576, 0, 32768, false},  {10485760, 1, 1048575, true}, {12582912, 1, 1048576, false},
      {5242880, 1, 1048575, true}, {1048576, 7, 32768, false},
  };
  const base::Bytes picture = jpegOf(photo(64, 32));
  // Padding cannot shorten, so the rows get their exact sizes only if the plain JPEG is smaller
  // than the smallest of them.
  ASSERT_LT(picture.size(), 32767u);
  for (const Row& row : rows) {
    // One answer of 100 bytes fits either limit, so a row that is sized ends after a single
    // encoding and cannot equal its input.
    ScriptedEncoder recorder({100});
    UIImageZoom::setEncoder(recorder.encoder());
    const base::Bytes input = paddedTo(picture, row.size);
    std::optional<base::Bytes> sized = UIImageZoom::imageDataMaxBytesType(input, row.limit, row.kind);
    ASSERT_TRUE(sized) << row.size;
    EXPECT_EQ(*sized == input, row.passes) << row.limit << " " << row.size;
    EXPECT_EQ(recorder.qualities.empty(), row.passes) << row.limit << " " << row.size;
  }
  EXPECT_FALSE(UIImageZoom::imageDataMaxBytesType(std::nullopt, 32768, 0));
}

TEST_F(UIImageZoomTest, TheLongSideTakesItsLengthUpOrDown) {
  struct Row {
    int width;
    int height;
    Image::Orientation orientation;
    uint64_t kind;
    int expectedWidth;
    int expectedHeight;
  };
  // The long side becomes 1024 for kind 1 and 180 for kind 0, and the other side follows in
  // proportion: 100 x 50 is enlarged by 1.8 to 180 x 90. The orientation is applied to the pixels,
  // so 2000 x 1000 turned right comes out as 512 x 1024 marked up.
  const Row rows[] = {
      {2000, 1000, Image::Orientation::up, 1, 1024, 512},    {1000, 2000, Image::Orientation::up, 1, 512, 1024},
      {1500, 1500, Image::Orientation::up, 1, 1024, 1024},   {100, 50, Image::Orientation::up, 0, 180, 90},
      {4096, 2048, Image::Orientation::up, 1, 1024, 512},     // decoded at half size, still within the limits
      {2000, 1000, Image::Orientation::right, 1, 512, 1024},  // upright as shown
  };
  for (const Row& row : rows) {
    // Only the 4096 x 2048 row, with about 8.4 million pixels, passes the threshold and gets a
    // plain fill instead of a photo drawn pixel by pixel.
    Image source = row.width * row.height > 4000000 ? Image::filled({0.2, 0.5, 0.8, 1}, {4096, 2048}).value()
                                                    : photo(row.width, row.height);
    source.setOrientation(row.orientation);
    const double limit = row.kind == 1 ? UIImageZoom::kImageMaxBytes : UIImageZoom::kThumbnailMaxBytes;
    // At least one byte over the limit, otherwise a small JPEG would be passed through at its old
    // size.
    const base::Bytes input = paddedTo(jpegOf(source), static_cast<size_t>(limit) + 1);
    std::optional<base::Bytes> sized = UIImageZoom::imageDataMaxBytesType(input, limit, row.kind);
    ASSERT_TRUE(sized) << row.width << "x" << row.height;
    const Image result = decoded(*sized);
    EXPECT_EQ(result.pixelWidth(), row.expectedWidth) << row.width << "x" << row.height;
    EXPECT_EQ(result.pixelHeight(), row.expectedHeight) << row.width << "x" << row.height;
    EXPECT_EQ(result.orientation(), Image::Orientation::up);
    auto image = UIImageZoom::imageWithImageDataMaxBytesType(input, limit, row.kind);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().width, row.expectedWidth);
  }
  EXPECT_TRUE(console.lines().empty()) << console.text();
}

// The sharpened picture at 1.0 first, then the resized one at 0.8, 0.6 and
// 0.4 while too long; the 0.4 step ends it with the line, fitting or not.
TEST_F(UIImageZoomTest, QualitiesAreLoweredUntilTheResultFits) {
  struct Row {
    std::vector<size_t> lengths;
    std::vector<double> qualities;
    size_t resultLength;
    bool line;
  };
  const size_t limit = 32768;
  const Row rows[] = {
      {{limit}, {1.0}, limit, false},
      {{limit + 1, 900}, {1.0, 0.8}, 900, false},
      {{limit + 1, limit + 1, limit}, {1.0, 0.8, 0.6}, limit, false},
      {{limit + 1, limit + 1, limit + 1, 10}, {1.0, 0.8, 0.6, 0.4}, 10, true},
      {{limit + 1, limit + 1, limit + 1, limit + 5}, {1.0, 0.8, 0.6, 0.4}, limit + 5, true},
  };
  // Exactly limit bytes long, which is already too long to pass through. An encoding of exactly
  // that length is accepted, as the first row shows.
  const base::Bytes input = paddedTo(jpegOf(photo(300, 200)), limit);
  for (const Row& row : rows) {
    ScriptedEncoder recorder(row.lengths);
    UIImageZoom::setEncoder(recorder.encoder());
    platform::ConsoleCapture lines = platform::Console::capture();
    std::optional<base::Bytes> sized = UIImageZoom::imageDataMaxBytesType(input, limit, 0);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->size(), row.resultLength);
    ASSERT_EQ(recorder.qualities.size(), row.qualities.size());
    // Compared with a tolerance, since a quality such as 0.6 may carry a rounding error from the
    // way it was reached.
    for (size_t i = 0; i < row.qualities.size(); ++i) EXPECT_NEAR(recorder.qualities[i], row.qualities[i], 1e-9);
    EXPECT_EQ(lines.lines(), row.line ? Lines{UIImageZoom::kTooLargeLine} : Lines{});
    // Every encoding is of the 180 x 120 picture; only the first is sharpened.
    for (size_t i = 0; i < recorder.images.size(); ++i) {
      EXPECT_EQ(recorder.images[i].pixelWidth(), 180);
      EXPECT_EQ(recorder.images[i].pixelHeight(), 120);
      // Pictures from the third on must match the second at the centre, which shows that lowering
      // the quality starts again from the same unsharpened picture.
      if (i > 1) EXPECT_EQ(recorder.images[i].pixel(90, 60), recorder.images[1].pixel(90, 60));
    }
    if (recorder.images.size() > 1) EXPECT_NE(recorder.images[0].pixel(90, 60), recorder.images[1].pixel(90, 60));
  }
}

TEST_F(UIImageZoomTest, DataThatCannotBeSizedGivesNoBytesAndALine) {
  // Quality 1.0 makes this JPEG exceed the limit without padding, so it reaches the encoder in the
  // last case of this test.
  const base::Bytes big = jpegOf(photo(600, 400), 1.0);
  ASSERT_GT(big.size(), 32768u);
  base::Bytes truncated(big.begin(), big.begin() + static_cast<long>(big.size() * 2 / 3));
  // One pixel wider than the 4096 that the resizing test accepts, and padded beyond the limit of
  // 32768.
  const base::Bytes tooWideJpeg = paddedTo(jpegOf(Image::filled({1, 0, 0, 1}, {4097, 8}).value()), 40000);
  const base::Bytes tooWidePng =
      paddedTo(bytesOf(Image::filled({1, 0, 0, 1}, {4097, 8}).value().pngData().value()), 40000);
  // Each side is well under 4096, but 2100 x 2100 makes 4.41 million pixels. The larger JPEG in
  // the resizing test passes because it is decoded at half size.
  const base::Bytes tooManyPngPixels =
      paddedTo(bytesOf(Image::filled({0, 1, 0, 1}, {2100, 2100}).value().pngData().value()), 40000);
  struct Row {
    const char* what;
    base::Bytes data;
  };
  // The second row shows that data under the limit must decode too: being short does not let 100
  // meaningless bytes through.
  const Row rows[] = {
      {"undecodable", base::Bytes(40000, 0x5A)},
      {"a few undecodable bytes, under the limit", base::Bytes(100, 0x5A)},
      {"a small PNG declaring 65500 x 65500", social::test::pngDeclaring(65500, 65500)},
      {"a small PNG declaring 64 x 64 without its pixels", social::test::pngDeclaring(64, 64)},
      {"empty", {}},
      {"truncated", truncated},
      {"JPEG wider than the decoder takes", tooWideJpeg},
      {"PNG wider than the decoder takes", tooWidePng},
      {"PNG of too many pixels", tooManyPngPixels},
  };
  for (const Row& row : rows) {
    platform::ConsoleCapture lines = platform::Console::capture();
    EXPECT_FALSE(UIImageZoom::imageDataMaxBytesType(row.data, 32768, 0)) << row.what;
    ASSERT_EQ(lines.lines().size(), 1u) << row.what;
    // Searching backwards from position 0 can match at the very start only, so this tests for the
    // prefix.
    EXPECT_EQ(lines.lines()[0].rfind("UIImageZoom: ", 0), 0u) << row.what << ": " << lines.lines()[0];
  }
  EXPECT_EQ(UIImageZoom::imageWithImageDataMaxBytesType(base::Bytes(40000, 1), 32768, 0), nullptr);

  // A failing encoder ends the sizing with no bytes.
  UIImageZoom::setEncoder([](const Image&, double) -> base::Result<std::string> {
    return base::Error{"test", 1, "the encoder failed"};
  });
  // A new capture, so that the comparison sees the encoder's message and none of the lines printed
  // earlier.
  platform::ConsoleCapture lines = platform::Console::capture();
  EXPECT_FALSE(UIImageZoom::imageDataMaxBytesType(big, 32768, 0));
  EXPECT_EQ(lines.lines(), Lines{"UIImageZoom: the encoder failed"});
}

TEST_F(UIImageZoomTest, SharpeningKeepsTheOuterRingAndFlatAreas) {
  const Image source = photo(40, 30);
  const Image sharpened = UIImageZoom::unsharpen(source).value();
  ASSERT_EQ(sharpened.pixelWidth(), 40);
  ASSERT_EQ(sharpened.pixelHeight(), 30);
  int changed = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // The outermost pixels lack a full set of eight neighbours and are copied unchanged.
      const bool ring = x == 0 || y == 0 || x == 39 || y == 29;
      if (ring) {
        EXPECT_EQ(sharpened.pixel(x, y), source.pixel(x, y)) << x << "," << y;
      } else {
        changed += sharpened.pixel(x, y) != source.pixel(x, y);
      }
    }
  }
  // The inside has 38 x 28 = 1064 pixels. A good part must change, but not all, since the kernel
  // leaves flat spots as they are.
  EXPECT_GT(changed, 100);

  // A centre against grey neighbours: (17 c - 8 n) / 9, clamped.
  struct Row {
    uint8_t centre;
    uint8_t neighbours;
    uint8_t result;
  };
  // Results are rounded to the nearest value: 200 among 100 gives 2600 / 9 = 288.9, clamped to
  // 255; 50 among 100 gives 50 / 9 = 5.6, so 6; 10 among 200 is negative and becomes 0.
  const Row rows[] = {{77, 77, 77}, {200, 100, 255}, {50, 100, 6}, {10, 200, 0}, {110, 100, 119}};
  for (const Row& row : rows) {
    Image grid = Image::filled(platform::graphics::Color::fromWhite(row.neighbours / 255.0), {3, 3}).value();
    grid.setPixel(1, 1, Rgba{row.centre, row.centre, row.centre, 255});
    const Rgba out = UIImageZoom::unsharpen(grid).value().pixel(1, 1);
    EXPECT_EQ(out, (Rgba{row.result, row.result, row.result, 255})) << int(row.centre) << " " << int(row.neighbours);
  }
  // The same cases side by side in one wide picture, each a 3 x 3 block of
  // its own: a row's channels go through the kernel many at a time.
  constexpr int kBlocks = 8;
  // Eight blocks make a row of 24 pixels, and the five cases repeat from block 5 on. A block's
  // centre touches only pixels of its own block, so the expected values stay the same.
  Image wide = Image::blank(3 * kBlocks, 3).value();
  for (int b = 0; b < kBlocks; ++b) {
    const Row& row = rows[b % std::size(rows)];
    const Rgba grey{row.neighbours, row.neighbours, row.neighbours, 255};
    for (int y = 0; y < 3; ++y) {
      for (int x = 3 * b; x < 3 * b + 3; ++x) wide.setPixel(x, y, grey);
    }
    wide.setPixel(3 * b + 1, 1, Rgba{row.centre, row.centre, row.centre, 255});
  }
  const Image sharpenedWide = UIImageZoom::unsharpen(wide).value();
  for (int b = 0; b < kBlocks; ++b) {
    const Row& row = rows[b % std::size(rows)];
    EXPECT_EQ(sharpenedWide.pixel(3 * b + 1, 1), (Rgba{row.result, row.result, row.result, 255})) << "block " << b;
  }

  // Transparent neighbours count as nothing: the kernel runs on premultiplied values.
  Image clear = Image::filled(platform::graphics::Color::clear(), {3, 3}).value();
  // With neighbours of zero, 17 * 100 / 9 = 188.9 gives 189, and the alpha is clamped back to 255.
  clear.setPixel(1, 1, Rgba{100, 100, 100, 255});
  EXPECT_EQ(UIImageZoom::unsharpen(clear).value().pixel(1, 1), (Rgba{189, 189, 189, 255}));

  // A picture of scale 2 is sharpened in a bitmap of its size in points.
  Image retina = Image::filled({0.5, 0.5, 0.5, 1}, {5.5, 4}, 2).value();
  const Image half = UIImageZoom::unsharpen(retina).value();
  // The width of 5.5 points is cut down to 5 whole pixels.
  EXPECT_EQ(half.pixelWidth(), 5);
  EXPECT_EQ(half.pixelHeight(), 4);
}

TEST_F(UIImageZoomTest, ReencodesAtTheQualityGiven) {
  ScriptedEncoder recorder({64});
  UIImageZoom::setEncoder(recorder.encoder());
  std::optional<base::Bytes> again = UIImageZoom::imageDataCompressionQuality(jpegOf(photo(20, 10)), 0.3);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 64u);
  // Compared exactly: the quality is handed on as given, and there is one encoding with no search
  // for a fitting size.
  EXPECT_EQ(recorder.qualities, std::vector<double>{0.3});
  EXPECT_FALSE(UIImageZoom::imageDataCompressionQuality(base::Bytes(10, 1), 0.3));
}

}  // namespace
