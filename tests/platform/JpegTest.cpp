/*
 * Exercises the JPEG side of Image by encoding small pictures, decoding them again and comparing a
 * few sampled pixels within a tolerance, since the codec is lossy. Damaged and unusual input is
 * mostly made from a good encoding: helpers find a marker by its bytes, overwrite header fields in
 * place or splice an EXIF segment in, and the test then checks the error code or orientation that
 * comes back. Fixed grey and CMYK files cover input that the encoder here is not used to produce.
 * Later tests check the size limits of shrinking decodes and camera stills. The unnamed namespaces
 * are one within this translation unit, so the later tests share the helpers and the fixture
 * defined first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using platform::graphics::Size;
using Orientation = Image::Orientation;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Red, green / blue, white quadrants of 16 pixels a side: whole blocks of
// the codec, so their middles keep their colour.
Image quadrants() {
  Image image = Image::blank(32, 32).value();
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) image.setPixel(x, y, y < 16 ? (x < 16 ? kRed : kGreen) : (x < 16 ? kBlue : kWhite));
  }
  return image;
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
  // The parameters are int so that the difference can go negative before abs is taken. The
  // tolerance is inclusive and applies to each channel by itself: 26 with tolerance 3 accepts 23
  // to 29. Alpha has to match exactly.
  auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
  if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
      actual.a == expected.a) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// The offset of the first marker segment of that kind; npos when none.
size_t findMarker(const std::string& jpeg, uint8_t kind) {
  // Starts at 2 to step over the start marker. Writing i + 1 < size() rather than i < size() - 1
  // keeps an empty string from wrapping the unsigned size.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    // The casts matter where char is signed: there the byte 0xFF reads as -1 and would not equal
    // 0xFF. The result is the offset of the 0xFF itself, so callers count the fields of the
    // segment from there.
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == kind) return i;
  }
  return std::string::npos;
}

// Overwrites two existing bytes, high byte first, and never grows the string, so offset + 1 must
// lie inside it. 4097 is stored as 0x10 0x01; bits above the sixteenth are lost.
void setBigEndian16(std::string& bytes, size_t offset, unsigned value) {
  bytes[offset] = static_cast<char>(value >> 8);
  bytes[offset + 1] = static_cast<char>(value & 0xFF);
}

// The JPEG with an EXIF segment of the given TIFF body put right after the
// start marker.
std::string withExif(const std::string& jpeg, const std::string& tiff) {
  // The explicit length 6 keeps both null bytes, which a plain C string conversion would drop at
  // the first one.
  std::string segment = std::string("Exif\0\0", 6) + tiff;
  std::string marker = "\xFF\xE1";
  // The segment length counts its own two bytes but not the marker. A TIFF body of 26 bytes gives
  // 6 + 26 + 2 = 34, written as 0x00 0x22.
  marker += static_cast<char>((segment.size() + 2) >> 8);
  marker += static_cast<char>((segment.size() + 2) & 0xFF);
  return jpeg.substr(0, 2) + marker + segment + jpeg.substr(2);
}

// Files this test did not write: a grey one and an Adobe CMYK one (left
// half cyan, right half white), as hexadecimal.
const std::string kGreyJpegHex =
    "ffd8ffe000104a46494600010100000100010000ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912"
    "130f141d1a1f1e1d1a1c1c20242e2720222c231c1c2837292c30313434341f27393d38323c2e333432ffc0000b08000c"
    "001001011100ffc4001f0000010501010101010100000000000000000102030405060708090a0bffc400b51000020103"
    "03020403050504040000017d01020300041105122131410613516107227114328191a1082342b1c11552d1f024336272"
    "82090a161718191a25262728292a3435363738393a434445464748494a535455565758595a636465666768696a737475"
    "767778797a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9"
    "cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9faffda0008010100003f00e1ec3c37d3e4fd2b"
    "a7b0f0df4f93f4aea6c6c60e3e4ae9ac6c60e3e4afffd9";
const std::string kCmykJpegHex =
    "ffd8ffee000e41646f626500640000000000ffdb00430001010101010101010101010101010101010101010101010101"
    "010101010101010101010101010101010101010101010101010101010101010101010101010101ffc000140800080008"
    "044311004d11005911004b1100ffc4001f0000010501010101010100000000000000000102030405060708090a0bffc4"
    "00b5100002010303020403050504040000017d01020300041105122131410613516107227114328191a1082342b1c115"
    "52d1f02433627282090a161718191a25262728292a3435363738393a434445464748494a535455565758595a63646566"
    "6768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2"
    "c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9faffda000e0443004d005900"
    "4b00003f008ffe0c63ff009ca2ff00dd937fefdc57f7f15fdfc57f7f15ffd9";

std::string fromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte, so "ffd8" becomes 0xFF 0xD8. An odd last digit is ignored, and
  // std::stoi throws when a pair does not begin with a hexadecimal digit.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

class JpegTest : public tarlin::test::TempHome {};

TEST_F(JpegTest, RoundTripKeepsTheSizeAndTheColoursOfWholeBlocks) {
  const Image source = quadrants();
  struct Case {
    double quality;
    int tolerance;
  };
  size_t previousSize = 0;
  // The order from low to high quality is part of the test, as each size is compared with the one
  // before. The first comparison is with 0 and only asks for some output. Tolerances tighten as
  // the quality rises.
  for (const Case& c : {Case{0.2, 40}, Case{0.9, 12}, Case{1, 8}}) {
    SCOPED_TRACE("quality " + std::to_string(c.quality));
    base::Result<std::string> jpeg = source.jpegData(c.quality);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error().toString();
    EXPECT_GT(jpeg->size(), previousSize) << "a better quality takes more bytes";
    previousSize = jpeg->size();
    base::Result<Image> back = Image::fromJpegData(jpeg.value());
    ASSERT_TRUE(back.ok()) << back.error().toString();
    // The sides are asserted before any pixel is read, so that the sample coordinates below are
    // known to be inside the decoded picture.
    ASSERT_EQ(back->pixelWidth(), 32);
    ASSERT_EQ(back->pixelHeight(), 32);
    EXPECT_EQ(back->orientation(), Orientation::up);
    // One point in each quadrant, 4 pixels in from the outer edges. The colour borders at 16 are
    // far enough away that the blocks holding these points contain a single colour.
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{27, 4}, std::pair{4, 27}, std::pair{27, 27}}) {
      EXPECT_TRUE(near(back->pixel(x, y), source.pixel(x, y), c.tolerance)) << x << "," << y;
    }
  }
}

TEST_F(JpegTest, DecodesGreyAndCmykAsOpaqueRgba) {
  base::Result<Image> grey = Image::fromJpegData(fromHex(kGreyJpegHex));
  ASSERT_TRUE(grey.ok()) << grey.error().toString();
  EXPECT_EQ(grey->pixelWidth(), 16);
  EXPECT_EQ(grey->pixelHeight(), 12);
  const Rgba g = grey->pixel(8, 6);
  // Only the equality of the three channels is checked, not a particular shade.
  EXPECT_EQ(g.r, g.g);
  EXPECT_EQ(g.g, g.b);
  EXPECT_EQ(g.a, 255);

  base::Result<Image> cmyk = Image::fromJpegData(fromHex(kCmykJpegHex));
  ASSERT_TRUE(cmyk.ok()) << cmyk.error().toString();
  // The picture is 8 pixels wide and changes colour at column 4, so columns 1 and 6 stay clear of
  // the border.
  EXPECT_TRUE(near(cmyk->pixel(1, 4), {0, 255, 255, 255}, 6));
  EXPECT_TRUE(near(cmyk->pixel(6, 4), kWhite, 6));
}

TEST_F(JpegTest, TransparentPixelsAreWrittenAsTheyShowOverBlack) {
  Image image = Image::blank(16, 16).value();
  // Over black a channel becomes value * alpha / 255: 200 * 128 / 255 is about 100, and likewise
  // 100 gives 50 and 50 gives 25. Dropping the alpha without blending would leave 200, 100, 50.
  image.fill({200, 100, 50, 128});
  Image back = Image::fromJpegData(image.jpegData(1).value()).value();
  EXPECT_TRUE(near(back.pixel(8, 8), {100, 50, 25, 255}, 4));
  // The fill has to replace the old pixels, because painting a fully transparent colour over them
  // would leave the previous one. White at alpha 0 must then come out black, not white.
  image.fill({255, 255, 255, 0});
  back = Image::fromJpegData(image.jpegData(1).value()).value();
  EXPECT_TRUE(near(back.pixel(8, 8), {0, 0, 0, 255}, 2));
}

TEST_F(JpegTest, EveryOrientationSurvivesARoundTripThroughExif) {
  // The sides differ on purpose: with a square picture, a size() whose width and height were
  // swapped would go unnoticed.
  Image image = Image::blank(24, 8).value();
  image.fill(kBlue);
  for (Orientation o :
       {Orientation::up, Orientation::down, Orientation::left, Orientation::right, Orientation::upMirrored,
        Orientation::downMirrored, Orientation::leftMirrored, Orientation::rightMirrored}) {
    SCOPED_TRACE(static_cast<int>(o));
    image.setOrientation(o);
    Image back = Image::fromJpegData(image.jpegData(0.8).value()).value();
    EXPECT_EQ(back.orientation(), o);
    EXPECT_EQ(back.size(), image.size());
  }
}

TEST_F(JpegTest, ReadsTheOrientationOfEitherByteOrderAndIgnoresBrokenExif) {
  // Encoded upright, so an orientation other than up can only come from the segment spliced in.
  // That segment sits directly after the start marker, ahead of whatever the encoder wrote.
  const std::string plain = quadrants().jpegData(0.8).value();
  // TIFF header, directory at 8, then entries of 12 bytes.
  const std::string littleRight(
      "II\x2a\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00"
      "\x00\x00\x00\x00",
      26);
  // The wanted tag is the second entry, so a reader has to step over the first by its 12 bytes. A
  // 16-bit value sits at the front of its four-byte field: here 00 08 and then two bytes of
  // padding, which read as one 32-bit number would not be 8.
  const std::string bigLeft(
      "MM\x00\x2a\x00\x00\x00\x08\x00\x02\x01\x0f\x00\x02\x00\x00\x00\x04XYZ\x00"
      "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x08\x00\x00\x00\x00\x00\x00",
      38);
  const std::string noTag("II\x2a\x00\x08\x00\x00\x00\x01\x00\x10\x01\x02\x00\x04\x00\x00\x00XYZ\x00", 22);
  // The header points to a directory at 0xf0, that is 240, in a body of 8 bytes.
  const std::string directoryPastTheEnd("II\x2a\x00\xf0\x00\x00\x00", 8);
  // The directory claims 0x40 entries, 64 * 12 = 768 bytes, but only two bytes follow the count.
  const std::string entriesPastTheEnd("MM\x00\x2a\x00\x00\x00\x08\x00\x40\x01\x12", 12);
  const std::string notTiff("XX\x2a\x00\x08\x00\x00\x00\x00\x00", 10);
  struct Case {
    const char* name;
    std::string tiff;
    Orientation expected;
  };
  const Case cases[] = {
      {"little-endian, 6", littleRight, Orientation::right},
      {"big-endian, second entry 8", bigLeft, Orientation::left},
      {"no orientation tag", noTag, Orientation::up},
      {"directory past the end", directoryPastTheEnd, Orientation::up},
      {"entries past the end", entriesPastTheEnd, Orientation::up},
      {"no TIFF header", notTiff, Orientation::up},
  };
  for (const Case& c : cases) {
    base::Result<Image> image = Image::fromJpegData(withExif(plain, c.tiff));
    // Bad EXIF data must not cost the picture: decoding succeeds in every row, and the broken ones
    // fall back to up.
    ASSERT_TRUE(image.ok()) << c.name << ": " << image.error().toString();
    EXPECT_EQ(image->orientation(), c.expected) << c.name;
    EXPECT_EQ(image->pixelWidth(), 32) << c.name;
  }
}

TEST_F(JpegTest, RefusesDataThatIsNoUsableJpeg) {
  const std::string good = quadrants().jpegData(0.9).value();
  const size_t frame = findMarker(good, 0xC0);  // baseline frame: length, precision, height, width
  const size_t huffman = findMarker(good, 0xC4);
  ASSERT_NE(frame, std::string::npos);
  ASSERT_NE(huffman, std::string::npos);
  std::string wide = good;
  // Counted from the marker: 2 bytes of marker, 2 of length and 1 of precision put the height at
  // +5 and the width at +7.
  setBigEndian16(wide, frame + 7, Image::kMaxDecodedSide + 1);
  std::string tooManyPixels = good;  // each side allowed, the area not
  setBigEndian16(tooManyPixels, frame + 5, Image::kMaxDecodedSide);
  setBigEndian16(tooManyPixels, frame + 7, Image::kMaxDecodedSide);
  std::string noWidth = good;
  setBigEndian16(noWidth, frame + 7, 0);
  std::string badTable = good;
  // After the marker, the length and one byte naming the table come 16 counts, one for each code
  // length, at +5 to +20. Setting them all to 255 claims 16 * 255 = 4080 codes, while a table
  // holds at most 256.
  for (size_t i = huffman + 5; i < huffman + 21; ++i) badTable[i] = '\xFF';  // more codes than a table holds
  struct Case {
    const char* name;
    std::string bytes;
    long code;
  };
  // The code separates data that cannot be read from a readable header that asks for too much. A
  // width of 0 belongs to the first kind. A picture cut short is an error as well, not a partly
  // filled image.
  const Case cases[] = {
      {"no bytes", "", Image::kErrorUndecodable},
      {"text", "definitely not a picture", Image::kErrorUndecodable},
      {"start marker only", good.substr(0, 4), Image::kErrorUndecodable},
      {"cut inside the headers", good.substr(0, frame + 4), Image::kErrorUndecodable},
      {"cut inside the picture", good.substr(0, good.size() * 2 / 3), Image::kErrorUndecodable},
      {"broken code table", badTable, Image::kErrorUndecodable},
      {"no width", noWidth, Image::kErrorUndecodable},
      {"too wide", wide, Image::kErrorInvalidSize},
      {"too many pixels", tooManyPixels, Image::kErrorInvalidSize},
  };
  for (const Case& c : cases) {
    base::Result<Image> image = Image::fromJpegData(c.bytes);
    ASSERT_FALSE(image.ok()) << c.name;
    EXPECT_EQ(image.error().domain, Image::kErrorDomain) << c.name;
    EXPECT_EQ(image.error().code, c.code) << c.name << ": " << image.error().message;
    EXPECT_NE(image.error().message.find("JPEG"), std::string::npos) << c.name << ": " << image.error().message;
  }
}

TEST_F(JpegTest, EncodedBytesAndFilesAreToldApartByTheirFirstBytes) {
  const Image source = quadrants();
  const std::string folder = platform::Files::documentsDirectory();
  ASSERT_TRUE(platform::Files::writeFileAtomically(folder + "/photo@2x.jpg", source.jpegData(1).value()).ok());
  ASSERT_TRUE(source.writePngFile(folder + "/photo.png").ok());
  // Enough bytes to be recognised as a JPEG but not to be decoded, so the failure has to come from
  // the JPEG reader and say so.
  ASSERT_TRUE(platform::Files::writeFileAtomically(folder + "/photo.jpg", "\xFF\xD8\xFF but nothing more").ok());

  base::Result<Image> jpeg = Image::readFile(folder + "/photo@2x.jpg");
  ASSERT_TRUE(jpeg.ok()) << jpeg.error().toString();
  // The @2x in the file name sets the scale: 32 pixels a side become a size of 16, while pixel()
  // goes on counting in pixels, up to 31.
  EXPECT_EQ(jpeg->scale(), 2);
  EXPECT_EQ(jpeg->size(), (Size{16, 16}));
  EXPECT_TRUE(near(jpeg->pixel(27, 27), kWhite, 8));

  base::Result<Image> png = Image::readFile(folder + "/photo.png");
  ASSERT_TRUE(png.ok()) << png.error().toString();
  EXPECT_EQ(png->pixel(27, 4), kGreen) << "PNG stays lossless";

  base::Result<Image> broken = Image::readFile(folder + "/photo.jpg");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().message.find(folder + "/photo.jpg"), std::string::npos) << broken.error().message;
  EXPECT_NE(broken.error().message.find("JPEG"), std::string::npos) << broken.error().message;

  EXPECT_FALSE(Image::fromData("plain text").ok());
}

}  // namespace

namespace {

// A JPEG is shrunk while it is read by the most of 1/2, 1/4, 1/8 that keeps
// its long side at the minimum asked; the area limit then holds for what is
// decoded, the side limit for the file.
TEST(DecodeShrinkingTest, ShrinksJpegsWithinTheLimits) {
  struct Row {
    int width;
    int height;
    int minimumLongSide;
    int decodedWidth;  // 0: refused
    int decodedHeight;
  };
  // With 4096 and a minimum of 1024, a quarter gives exactly 1024 and is taken; at 1025 it is too
  // small, so a half is used. A minimum of 0 asks for no shrinking, and the full area is refused.
  // 2000 stays whole for 1024, since half is 1000. Fractions round up: 3001 / 8 = 375.125 gives
  // 376. 4097 is refused even where an eighth would be small, because the side limit looks at the
  // file.
  const Row rows[] = {
      {4096, 2048, 1024, 1024, 512},
      {4096, 2048, 1025, 2048, 1024},
      {4096, 2048, 0, 0, 0},
      {2000, 1000, 1024, 2000, 1000},
      {2000, 1000, 180, 250, 125},
      {3001, 2001, 180, 376, 251},
      {4097, 8, 1, 0, 0},
      {8, 4097, 4096, 0, 0},
  };
  for (const Row& row : rows) {
    const std::string jpeg =
        Image::filled({0.1, 0.6, 0.3, 1}, {static_cast<double>(row.width), static_cast<double>(row.height)})
            .value()
            .jpegData(0.8)
            .value();
    auto decoded = platform::graphics::decodeShrinking(jpeg, row.minimumLongSide);
    const std::string label = std::to_string(row.width) + "x" + std::to_string(row.height) + " at least " +
                              std::to_string(row.minimumLongSide);
    // A refused row has no image to look at, so it ends here after its error code is checked.
    if (row.decodedWidth == 0) {
      ASSERT_FALSE(decoded.ok()) << label;
      EXPECT_EQ(decoded.error().code, Image::kErrorInvalidSize) << label;
      continue;
    }
    ASSERT_TRUE(decoded.ok()) << label << ": " << decoded.error().message;
    EXPECT_EQ(decoded->image.pixelWidth(), row.decodedWidth) << label;
    EXPECT_EQ(decoded->image.pixelHeight(), row.decodedHeight) << label;
    // The file's own sides are reported beside the shrunk image: 2000 by 1000 for a picture
    // decoded at 250 by 125.
    EXPECT_EQ(decoded->fileWidth, row.width) << label;
    EXPECT_EQ(decoded->fileHeight, row.height) << label;
    // The fill colour in bytes: 0.1 * 255 = 25.5, 0.6 * 255 = 153 and 0.3 * 255 = 76.5, rounded up
    // where needed.
    EXPECT_TRUE(near(decoded->image.pixel(row.decodedWidth / 2, row.decodedHeight / 2), {26, 153, 77, 255}, 3))
        << label;
  }
  // PNGs are decoded whole.
  const std::string png = Image::filled({1, 0, 0, 1}, {100, 50}).value().pngData().value();
  // A JPEG of this size could be shrunk to an eighth, 13 pixels wide, and still meet the minimum
  // of 10, so a width of 100 shows that PNGs are left alone.
  auto whole = platform::graphics::decodeShrinking(png, 10);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->image.pixelWidth(), 100);
  EXPECT_EQ(whole->fileHeight, 50);
  EXPECT_FALSE(platform::graphics::decodeShrinking("not an image", 10).ok());
}

}  // namespace

namespace {

TEST_F(JpegTest, CameraStillsHaveLimitsOfTheirOwn) {
  // An 8 MP still, as the back camera takes it: too large for a decoded
  // picture, within the camera's limits.
  Image still = Image::blank(3264, 2448).value();
  still.fill(kBlue);
  still.setOrientation(Orientation::right);
  const std::string jpeg = still.jpegData(0.5).value();
  // The same bytes go through both entry points, so the different outcome comes from the limits
  // and not from the data.
  EXPECT_EQ(Image::fromJpegData(jpeg).error().code, Image::kErrorInvalidSize);
  base::Result<Image> decoded = Image::fromCameraStillData(jpeg);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // The orientation is kept as a property and the pixels are not turned: the stored width is still
  // 3264, and the sample below is addressed in stored coordinates.
  EXPECT_EQ(decoded->pixelWidth(), 3264);
  EXPECT_EQ(decoded->orientation(), Orientation::right);
  EXPECT_TRUE(near(decoded->pixel(3000, 2000), kBlue, 8));

  const std::string small = quadrants().jpegData(0.9).value();
  const size_t frame = findMarker(small, 0xC0);
  struct Case {
    int width, height;
    bool fits;
  };
  // 4096 is the last side allowed, in both directions at once, and 4097 is refused in either.
  // Patching the header of a 32 by 32 picture tests this without encoding a huge one.
  const Case cases[] = {{4096, 4096, true}, {4097, 16, false}, {16, 4097, false}, {0, 16, false}};
  for (const Case& c : cases) {
    std::string sized = small;
    setBigEndian16(sized, frame + 5, c.height);
    setBigEndian16(sized, frame + 7, c.width);
    // A header that fits gets as far as the picture, which is too short.
    const long expected = c.fits || c.width == 0 ? Image::kErrorUndecodable : Image::kErrorInvalidSize;
    EXPECT_EQ(Image::fromCameraStillData(sized).error().code, expected) << c.width << " x " << c.height;
  }
}

}  // namespace
