#include "base/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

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

// Every length and byte value against a bit-by-bit reading of the alphabet.
TEST(Base64Test, AnyBytesEncodeAsTheirSextetsAndReadBack) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto reference = [&](const base::Bytes& bytes) {
    std::string bits;
    for (uint8_t b : bytes) {
      for (int k = 7; k >= 0; --k) bits += (b >> k & 1) != 0 ? '1' : '0';
    }
    while (bits.size() % 6 != 0) bits += '0';
    std::string text;
    for (size_t i = 0; i < bits.size(); i += 6) text += alphabet[std::stoul(bits.substr(i, 6), nullptr, 2)];
    while (text.size() % 4 != 0) text += '=';
    return text;
  };
  std::mt19937 random(64);
  for (size_t size = 0; size < 70; ++size) {
    base::Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    std::string text = base::base64Encode(bytes);
    EXPECT_EQ(text, reference(bytes)) << size;
    EXPECT_EQ(base::base64Decode(text), bytes) << size;
  }
}

TEST(Base64Test, RefusesTextThatIsNotPaddedStandardBase64) {
  const char* bad[] = {
      "Zg",          // unpadded
      "Zg=",         // short padding
      "Z===",        // too much padding
      "====",        // padding only
      "Zg==Zm8=",    // padding before the end
      "Zm=v",        // padding inside a group
      "Zm9v\nYmFy",  // line break
      "Zm9 v",       // blank
      "Zm9-",        // URL alphabet
      "Zm9_",       "not base64!",
  };
  for (const char* text : bad) EXPECT_EQ(base::base64Decode(text), std::nullopt) << text;
}

// Canonical means the round trip gives the text back, the property a caller
// relies on when it sends a stored text instead of encoding the bytes again.
TEST(Base64Test, CanonicalTextIsExactlyWhatTheEncoderWrites) {
  auto roundTrips = [](const std::string& text) {
    std::optional<base::Bytes> bytes = base::base64Decode(text);
    return bytes && base::base64Encode(*bytes) == text;
  };
  const struct {
    const char* text;
    bool canonical;
  } cases[] = {
      {"", true},         {"Zg==", true},      {"Zm8=", true},     {"Zm9v", true},
      {"AP/+Pj8=", true}, {"Zh==", false},     {"Zm9=", false},    {"QR==", false},
      {"Zm+/", true},     {"Zg", false},       {"Zg=", false},     {"Z===", false},
      {"====", false},    {"Zg==Zm8=", false}, {"Zm=v", false},    {"Zm9v\nYmFy", false},
      {"Zm9-", false},    {"Zm9 ", false},     {"Zm9\xc3", false}, {"Zg=a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::isCanonicalBase64(c.text), c.canonical) << c.text;
    EXPECT_EQ(roundTrips(c.text), c.canonical) << c.text;
  }
  // Encoded bytes of every length, then each with one character changed to
  // any byte: the check and the round trip agree on every text.
  std::mt19937 random(46);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  for (size_t size = 0; size < 40; ++size) {
    base::Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const std::string text = base::base64Encode(bytes);
    EXPECT_TRUE(base::isCanonicalBase64(text)) << text;
    for (int k = 0; k < 40 && !text.empty(); ++k) {
      std::string changed = text;
      const char replacement = k % 4 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
      changed[random() % changed.size()] = replacement;
      EXPECT_EQ(base::isCanonicalBase64(changed), roundTrips(changed)) << changed;
    }
  }
}

}  // namespace

TEST(Base64Test, TheServicesReadingSkipsBlanksAndPaddingAndRefusesStrayCharacters) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"Zm9vYmFy", "foobar"},
      {"Zm9v\nYmE=", "fooba"},
      {" Zm 9v\tYg==\r\n", "foob"},
      {"Zg=\n=", "f"},
      {"Zm=9v", "foo"},          // "=" inside the text is skipped
      {"Zm9vY", "foo"},          // a last lone character adds no byte
      {"Zm9vY=", std::nullopt},  // but one "=" after it alone is refused
      {"Zm9v*", std::nullopt},
      {"Zm9v\xc3\xa9", std::nullopt},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base::base64DecodeSkippingBlanks(c.text), c.bytes) << c.text;
}
