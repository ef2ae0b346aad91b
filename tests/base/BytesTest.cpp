/*
 * Checks the byte writer and reader against each other and against literal bytes, then the two hex
 * forms of a byte string. The reader's failures are tested for leaving its position alone, and the
 * hex output is compared with a slow reference built in the test.
 */
#include "base/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using base::ByteReader;
using base::Bytes;
using base::ByteWriter;

TEST(BytesTest, WriterAndReaderAgreeOnLittleAndBigEndian) {
  // The values are chosen so that the output counts up from 1, and a wrong byte order shows as
  // swapped numbers: u16le(0x0302) gives 2, 3 and u16be(0x0405) gives 4, 5.
  Bytes b =
      ByteWriter().u8(0x01).u16le(0x0302).u16be(0x0405).u24le(0x080706).u32le(0x0c0b0a09).u32be(0x0d0e0f10).take();
  EXPECT_EQ(b, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  ByteReader r(b);
  EXPECT_EQ(*r.u8(), 0x01);
  EXPECT_EQ(*r.u16le(), 0x0302);
  EXPECT_EQ(*r.u16be(), 0x0405);
  EXPECT_EQ(*r.u24le(), 0x080706u);
  EXPECT_EQ(*r.u32le(), 0x0c0b0a09u);
  EXPECT_EQ(*r.u32be(), 0x0d0e0f10u);
  EXPECT_TRUE(r.atEnd());
}

TEST(BytesTest, ReadingPastTheEndIsAnErrorAndDoesNotMove) {
  Bytes b{0xaa, 0xbb, 0xcc};
  ByteReader r(b);
  ASSERT_TRUE(r.u16le().ok());
  // One byte is left and two are asked for. The offset stays at 2, so the u8() below still reads
  // 0xcc.
  auto tooFar = r.u16le();
  ASSERT_FALSE(tooFar.ok());
  EXPECT_NE(tooFar.error().message.find("offset 2"), std::string::npos);
  EXPECT_EQ(r.offset(), 2u);
  EXPECT_EQ(*r.u8(), 0xcc);
  EXPECT_FALSE(r.u8().ok());
  EXPECT_FALSE(r.bytes(1).ok());
  EXPECT_FALSE(r.skip(1).ok());
  EXPECT_FALSE(r.seek(4).ok());
  EXPECT_TRUE(r.seek(0).ok());
}

TEST(BytesTest, SignedAndFloatRoundTrip) {
  // -2 is written as its unsigned pattern 0xfffe, which i16le() must read back with its sign.
  Bytes b = ByteWriter().u16le(uint16_t(-2)).f32le(1.5f).take();
  ByteReader r(b);
  EXPECT_EQ(*r.i16le(), -2);
  EXPECT_FLOAT_EQ(*r.f32le(), 1.5f);
}

TEST(BytesTest, DescriptionGroupsFourBytesInLowerCaseHex) {
  EXPECT_EQ(base::describeBytes({}), "<>");
  EXPECT_EQ(base::describeBytes({0x0a, 0xB0, 0x00, 0xff}), "<0ab000ff>");
  EXPECT_EQ(base::describeBytes({0x01, 0x02, 0x03, 0x04, 0xfe, 0x10, 0x20, 0x30, 0x40}), "<01020304 fe102030 40>");
  EXPECT_EQ(base::describeBytes({0x01, 0x02, 0x03, 0x04, 0x05}), "<01020304 05>");
  // A full last group is not followed by a blank.
  EXPECT_EQ(base::describeBytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}), "<01020304 05060708>");
}

// Both hex forms against a byte-at-a-time printf reading, for every length
// up to a few groups and a day of minutes, every byte value included.
TEST(BytesTest, HexFormsMatchThePrintfReadingAtEveryLength) {
  auto digits = [](const Bytes& b) {
    std::string out;
    char pair[3];
    for (uint8_t v : b) {
      std::snprintf(pair, sizeof pair, "%02x", v);
      out += pair;
    }
    return out;
  };
  auto described = [&digits](const Bytes& b) {
    std::string out = "<";
    for (size_t i = 0; i < b.size(); i += 4) {
      if (i > 0) out += ' ';
      // The end is capped for a short last group: with 5 bytes the slices are 0 to 4 and 4 to 5.
      out += digits(Bytes(b.begin() + static_cast<std::ptrdiff_t>(i),
                          b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), i + 4))));
    }
    return out + ">";
  };
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(4320);
  Bytes every(256);
  for (size_t v = 0; v < every.size(); ++v) every[v] = static_cast<uint8_t>(v);
  std::vector<Bytes> cases = {every};
  for (size_t size : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 17, 4320}) {
    Bytes b(size);
    for (uint8_t& v : b) v = static_cast<uint8_t>(random());
    cases.push_back(b);
  }
  for (const Bytes& b : cases) {
    EXPECT_EQ(base::describeBytes(b), described(b)) << b.size();
    EXPECT_EQ(base::hexDigits(b), digits(b)) << b.size();
  }
}

}  // namespace
