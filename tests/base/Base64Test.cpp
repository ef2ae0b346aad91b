#include "base/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"ann@b.example", "YW5uQGIuZXhhbXBsZQ=="},
      {std::string("\x00\xFF\xFE\x3E\x3F", 5), "AP/+Pj8="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::base64Encode(c.bytes), c.text);
    EXPECT_EQ(base::base64Encode(base::bytesFromString(c.bytes)), c.text);
    std::optional<base::Bytes> back = base::base64Decode(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(base::stringFromBytes(*back), c.bytes) << c.text;
  }
}

TEST(Base64Test, RefusesTextThatIsNotPaddedStandardBase64) {
  const char* bad[] = {
      "Zg",         // unpadded
      "Zg=",        // short padding
      "Z===",       // too much padding
      "====",       // padding only
      "Zg==Zm8=",   // padding before the end
      "Zm=v",       // padding inside a group
      "Zm9v\nYmFy", // line break
      "Zm9 v",      // blank
      "Zm9-",       // URL alphabet
      "Zm9_",
      "not base64!",
  };
  for (const char* text : bad) EXPECT_EQ(base::base64Decode(text), std::nullopt) << text;
}

}  // namespace
