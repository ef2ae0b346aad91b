/*
 * Verifies that the font registry sees the pinned font packages and nothing else, and that font
 * names used by the application resolve to the expected faces. Registries built from altered
 * package descriptions show how a missing folder, a missing family or a wrong version is reported
 * through status(). The last test goes past the registry's own mapping and asks Pango which font
 * it loads for a Latin and a Chinese character, since the mapping alone would not reveal a
 * substitution.
 */
#include "platform/graphics/FontRegistry.h"

#include <gtest/gtest.h>

#include "platform/graphics/detail/PangoText.h"

namespace {

using namespace platform::graphics;

// Runs first in this suite: a machine without the pinned fonts fails here,
// with the package to install in the message.
TEST(FontRegistryTest, PinnedPackagesAreInstalled) {
  const FontRegistry& registry = FontRegistry::shared();
  ASSERT_TRUE(registry.status()) << registry.status().error().message;
  // Only the pinned folders are seen: every family is one of theirs.
  for (const std::string& family : registry.families()) {
    // rfind with position 0 can match at the start and nowhere else, which makes it a prefix test.
    // The Chinese font may also be listed under a name in Chinese characters, so both spellings
    // are accepted.
    EXPECT_TRUE(family.rfind("Liberation ", 0) == 0 || family.find("WenQuanYi") != std::string::npos ||
                family.find("微米黑") != std::string::npos || family == FontRegistry::kIconFamily)
        << family;
  }
}

TEST(FontRegistryTest, MissingFolderOrFamilyNamesThePackage) {
  const FontRegistry noFolder({{"fonts-example", "/nonexistent/fonts", {"Example Sans"}, 0}});
  ASSERT_FALSE(noFolder.status());
  EXPECT_NE(noFolder.status().error().message.find("apt-get install fonts-example"), std::string::npos)
      << noFolder.status().error().message;

  // Starts from a copy of a real package, so its folder and other families are found and the one
  // added name is the sole cause of the error.
  FontPackage liberation = FontRegistry::pinnedPackages().front();
  liberation.families.push_back("Liberation Sans Wide");
  const FontRegistry noFamily({liberation});
  ASSERT_FALSE(noFamily.status());
  EXPECT_NE(noFamily.status().error().message.find("\"Liberation Sans Wide\""), std::string::npos);
  EXPECT_NE(noFamily.status().error().message.find("fonts-liberation"), std::string::npos);
}

TEST(FontRegistryTest, AnotherVersionOfTheFontsIsRefused) {
  FontPackage liberation = FontRegistry::pinnedPackages().front();
  // Versions are held in hundredths: 210 is reported as 2.10, while the installed fonts report
  // 1.07.
  liberation.version = 210;
  const FontRegistry registry({liberation});
  ASSERT_FALSE(registry.status());
  EXPECT_NE(registry.status().error().message.find("version 1.07, not 2.10"), std::string::npos)
      << registry.status().error().message;
}

// What the text engine really loads for each name the screens use, for a
// Latin letter and for a Chinese character: the Chinese names draw Latin
// with the sans face, like the system font beside them.
TEST(FontRegistryTest, EveryApplicationFontNameLoadsItsPinnedFace) {
  constexpr const char* kCjk = "WenQuanYi Micro Hei";
  struct Case {
    const char* name;
    const char* family;
    int weight;
    const char* latin;  // the family that draws "a"
    bool italic = false;
  } cases[] = {
      {"System", "Liberation Sans", 400, "Liberation Sans"},
      {"System-Bold", "Liberation Sans", 700, "Liberation Sans"},
      {"AvenirNextCondensed-DemiBold", "Liberation Sans Narrow", 700, "Liberation Sans Narrow"},
      {"AvenirNextCondensed-Medium", "Liberation Sans Narrow", 400, "Liberation Sans Narrow"},
      {"HelveticaNeue-Light", "Liberation Sans", 400, "Liberation Sans"},
      {"HelveticaNeue-Medium", "Liberation Sans", 400, "Liberation Sans"},
      {"HelveticaNeue-Bold", "Liberation Sans", 700, "Liberation Sans"},
      {"Georgia", "Liberation Serif", 400, "Liberation Serif"},
      {"STHeitiSC-Light", kCjk, 400, "Liberation Sans"},
      {"STHeitiSC-Medium", kCjk, 400, "Liberation Sans"},
      {"STHeitiTC-Light", kCjk, 400, "Liberation Sans"},
      {"PingFang-SC-Light", kCjk, 400, "Liberation Sans"},
      {"Norwester", "Liberation Sans Narrow", 700, "Liberation Sans Narrow"},
      {"Captureit", "Liberation Sans Narrow", 700, "Liberation Sans Narrow"},
      {"LiberationSerif-BoldItalic", "Liberation Serif", 700, "Liberation Serif", true},
      {"LiberationSans-Italic", "Liberation Sans", 400, "Liberation Sans", true},
      {"LiberationMono", "Liberation Mono", 400, "Liberation Mono"},
      {"LiberationMono-Bold", "Liberation Mono", 700, "Liberation Mono"},
      {"WenQuanYiMicroHei", kCjk, 400, "Liberation Sans"},
      {"NoSuchFont-Regular", "Liberation Sans", 400, "Liberation Sans"},
  };
  const FontRegistry& registry = FontRegistry::shared();
  // Held for the whole loop, because the Pango calls below work directly on the registry's shared
  // font map and context.
  std::lock_guard lock(detail::textMutex());
  for (const Case& c : cases) {
    EXPECT_EQ(FontRegistry::faceForName(c.name), (FontFace{c.family, c.weight, c.italic})) << c.name;
    // The description, the fontset and each font and description obtained from it belong to this
    // test and are released by hand: g_object_unref for the objects, pango_font_description_free
    // for the descriptions.
    PangoFontDescription* wanted = detail::describe(Font::fontWithNameSize(c.name, 14));
    PangoFontset* fonts = pango_font_map_load_fontset(registry.impl().fontMap, registry.impl().context, wanted,
                                                      pango_language_from_string("en"));
    ASSERT_NE(fonts, nullptr) << c.name;
    // Each name is tried with both characters. The Chinese one must come from the CJK family even
    // for a Latin font such as Georgia, which proves the fallback; the Latin one must come from
    // the row's own latin column.
    for (const auto& [character, family] : {std::pair{gunichar('a'), c.latin}, std::pair{gunichar(0x4E2D), kCjk}}) {
      PangoFont* font = pango_fontset_get_font(fonts, character);
      ASSERT_NE(font, nullptr) << c.name;
      PangoFontDescription* loaded = pango_font_describe(font);
      EXPECT_STREQ(pango_font_description_get_family(loaded), family) << c.name << " for U+" << std::hex << character;
      // Weight and style are compared for the Latin letter alone. For the Chinese character the
      // family is all that is checked, so a bold row such as System-Bold demands no bold Chinese
      // face.
      if (character == 'a') {
        EXPECT_EQ(pango_font_description_get_weight(loaded), c.weight) << c.name;
        EXPECT_EQ(pango_font_description_get_style(loaded), c.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL)
            << c.name;
      }
      pango_font_description_free(loaded);
      g_object_unref(font);
    }
    g_object_unref(fonts);
    pango_font_description_free(wanted);
  }
  // An unknown name still receives a face, the same one as System, so faceForName can't tell the
  // caller that it fell back. isKnownName can.
  EXPECT_FALSE(FontRegistry::isKnownName("NoSuchFont-Regular"));
  EXPECT_TRUE(FontRegistry::isKnownName("AvenirNextCondensed-DemiBold"));
}

}  // namespace
