/*
 * Pins down how colours are read from hex text, written back, taken apart and blended. Malformed
 * text still yields a colour from whatever digits were read, and opaque black when there were
 * none.
 */
#include "ui/style/UIColorExtension.h"

#include <gtest/gtest.h>

namespace {

using Color = platform::graphics::Color;

// Divides in single precision and widens afterwards, which can differ from a double division in
// the last bits.
double f(int byte) { return static_cast<float>(byte) / 255.0f; }

TEST(UIColorExtensionTest, HexTextsGiveTheirComponents) {
  // The text is read as one number whose low 24 bits count: "fff" is 0x000fff, so red is 0, green
  // 15 and blue 255.
  struct Case {
    const char* text;
    double alpha;
    Color expected;
  } cases[] = {
      {"#ff8000", 1, {1, f(0x80), 0, 1}},
      {"ff8000", 1, {1, f(0x80), 0, 1}},
      {"FF8000", 0.5, {1, f(0x80), 0, 0.5}},
      {"fff", 1, {0, f(15), 1, 1}},                     // fewer digits are not widened
      {"##00#BA8B", 1, {0, f(0xBA), f(0x8B), 1}},       // every "#" goes first
      {"12345678", 1, {f(0x34), f(0x56), f(0x78), 1}},  // digits beyond six are lost
      {"123456789abcdef0", 1, {f(0xbc), f(0xde), f(0xf0), 1}},
      {"00ff00zz11", 1, {0, 1, 0, 1}},  // reading stops at the first other character
      {"zz", 1, {0, 0, 0, 1}},
      {"", 1, {0, 0, 0, 1}},
      {" ff", 1, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UIColorExtension::colorWithHEXStrAlpha(c.text, c.alpha), c.expected) << c.text;
  }
  EXPECT_EQ(UIColorExtension::colorWithHEXStr("ff8000"), UIColorExtension::colorWithHEXStr("#ff8000"));
}

TEST(UIColorExtensionTest, HexStringCutsEachComponent) {
  EXPECT_EQ(UIColorExtension::hexString(UIColorExtension::colorWithHEXStr("ff8000")), "ff8000");
  EXPECT_EQ(UIColorExtension::hexString(UIColorExtension::colorWithHEXStr("00BA8B")), "00ba8b");
  // 0.5 * 255 = 127.5 is cut to 127, which is 7f.
  EXPECT_EQ(UIColorExtension::hexString(Color::fromWhite(0.5)), "7f7f7f");
  EXPECT_EQ(UIColorExtension::hexString(Color{2, -1, 1, 1}), "ff00ff") << "out of range clamps";
}

TEST(UIColorExtensionTest, ComponentsListsAndBlends) {
  EXPECT_EQ(UIColorExtension::colorWithDRedDGreenDBlueAlpha(255, 51, 0, 0.5), (Color{1, 0.2, 0, 0.5}));
  EXPECT_EQ(UIColorExtension::rgbaArray(Color{0.1, 0.2, 0.3, 0.4}), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
  // The factor is the first colour's weight: 0.25 of red and 0.75 of blue.
  const Color blend = UIColorExtension::composeColor1Color2Factor(Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, 0.25);
  EXPECT_EQ(blend, (Color{0.25, 0, 0.75, 1}));
  EXPECT_EQ(UIColorExtension::composeColor1Color2Factor(Color{1, 1, 1, 1}, Color{0, 0, 0, 0}, 1), (Color{1, 1, 1, 1}));
}

}  // namespace
