/*
 * Checks percent-escaping of UTF-8 text and its reversal, where malformed input yields no value.
 */
#include "foundation/NSStringURLCoder.h"

#include <gtest/gtest.h>

namespace {

TEST(NSStringURLCoderTest, EscapesEverythingButUnreservedCharacters) {
  EXPECT_EQ(NSStringURLCoder::encodeToPercentEscapeString("aZ09-_.~"), "aZ09-_.~");
  EXPECT_EQ(NSStringURLCoder::encodeToPercentEscapeString("!*'();:@&=+$,/?%#[]"),
            "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
  // A character outside ASCII is escaped byte by byte, so this one becomes three escapes.
  EXPECT_EQ(NSStringURLCoder::encodeToPercentEscapeString("a b\"<>汉"), "a%20b%22%3C%3E%E6%B1%89");
}

TEST(NSStringURLCoderTest, DecodesPlusAndEscapesAndRefusesMalformedOnes) {
  EXPECT_EQ(NSStringURLCoder::decodeFromPercentEscapeString("a+b%20c%E6%B1%89"), "a b c汉");
  // The round trip holds because a real plus is sent as %2B; a bare one decodes to a space.
  EXPECT_EQ(
      NSStringURLCoder::decodeFromPercentEscapeString(NSStringURLCoder::encodeToPercentEscapeString("x=1&y=2 +%")),
      "x=1&y=2 +%");
  // "%FF" is a well-formed escape, but its byte is not valid UTF-8.
  for (const char* bad : {"%", "%2", "%zz", "abc%4", "%FF"}) {
    EXPECT_FALSE(NSStringURLCoder::decodeFromPercentEscapeString(bad).has_value()) << bad;
  }
}

}  // namespace
