/*
 * Exercises the image catalog against a folder of real files that each test fills itself. A lookup
 * goes from a name and scale to a PNG file, and where there is none to a placeholder: a glyph if
 * the glyph list maps the name, else a coloured box, in the size from the size list or 30 x 30
 * points. The tests write the files and the two JSON lists first and then create a catalog, taking
 * a new one after a list changes. Console output is captured wherever a lookup is expected to
 * report something, or to stay silent.
 */
#include "platform/graphics/ImageCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Files.h"
#include "support/TestSupport.h"
#include "support/ui/UiDriver.h"

namespace {

using namespace platform::graphics;
using platform::Files;

// Gives each test its own images folder under the temporary home. The base set-up runs first,
// since the folder path is built from home().
class ImageCatalogTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    folder_ = home() + "/images";
    std::filesystem::create_directories(folder_);
  }

  void writePng(const std::string& file, const Rgba& colour, int side) const {
    Image image = Image::blank(side, side).value();
    image.fill(colour);
    ASSERT_TRUE(image.writePngFile(folder_ + "/" + file));
  }
  void writeSizes(const std::string& json) const {
    ASSERT_TRUE(Files::writeFileAtomically(folder_ + "/placeholder-sizes.json", json));
  }
  void writeGlyphs(const std::string& json) const {
    ASSERT_TRUE(Files::writeFileAtomically(folder_ + "/placeholder-glyphs.json", json));
  }

  // The box around the pixels that are not clear.
  struct Ink {
    int left, top, right, bottom;  // right and bottom past the last pixel
  };
  // The box starts inside out (left and top at the image size, right and bottom at 0), so the
  // first pixel that is not clear sets all four sides. A fully clear image keeps left equal to its
  // width, which is how EveryGlyphOfTheBundleTableIsDrawn notices that nothing was drawn.
  static Ink inkOf(const Image& image) {
    Ink ink{image.pixelWidth(), image.pixelHeight(), 0, 0};
    for (int y = 0; y < image.pixelHeight(); ++y) {
      for (int x = 0; x < image.pixelWidth(); ++x) {
        if (image.pixel(x, y).a == 0) continue;
        ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
      }
    }
    return ink;
  }

  std::string folder_;
};

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

TEST_F(ImageCatalogTest, PrefersTheScaledFileThenThePlainOne) {
  // The two files differ in colour and size, so a single pixel tells which one answered. The 8
  // pixel file at scale 2 measures 4 points, the same as the plain 4 pixel file at scale 1.
  writePng("icon@2x.png", kRed, 8);
  writePng("icon.png", kBlue, 4);
  writePng("tab home.png", kBlue, 4);
  ImageCatalog catalog(folder_);

  auto sharp = catalog.named("icon", 2);
  EXPECT_EQ(sharp->pixel(0, 0), kRed);
  EXPECT_EQ(sharp->scale(), 2);
  EXPECT_EQ(sharp->size(), (Size{4, 4}));
  EXPECT_EQ(sharp->name(), "icon");
  auto plain = catalog.named("icon", 3);
  EXPECT_EQ(plain->pixel(0, 0), kBlue) << "no @3x file: the plain one";
  EXPECT_EQ(plain->scale(), 1);
  EXPECT_EQ(catalog.named("tab home", 2)->pixel(0, 0), kBlue) << "names are verbatim, spaces included";
  // This compares pointers, not pixels: a second request for the same name and scale must hand
  // back the same object.
  EXPECT_EQ(catalog.named("icon", 2), sharp) << "loaded once";
  EXPECT_TRUE(catalog.missingNames().empty());
  EXPECT_FALSE(sharp->isPlaceholder());
}

TEST_F(ImageCatalogTest, MissingAssetsGetListedPlaceholdersOfTheirListedSize) {
  writeSizes(R"({"banner": [120, 40], "bad": [0, 10], "worse": "big"})");
  ImageCatalog catalog(folder_);
  const auto capture = platform::Console::capture();
  // Pixel sizes are the listed points times the asked scale: banner is 120 x 40 at 2, so 240 x 80.
  // A zero side or a value that is no pair counts as unlisted and falls back to 30 x 30 points,
  // which gives 60 x 60 for "worse" at 2.
  struct Case {
    const char* name;
    double scale;
    int pixelWidth, pixelHeight;
  } cases[] = {{"banner", 2, 240, 80}, {"unlisted", 3, 90, 90}, {"bad", 1, 30, 30}, {"worse", 2, 60, 60}};
  for (const Case& c : cases) {
    auto image = catalog.named(c.name, c.scale);
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_TRUE(image->isPlaceholder()) << c.name;
    EXPECT_EQ(image->pixelWidth(), c.pixelWidth) << c.name;
    EXPECT_EQ(image->pixelHeight(), c.pixelHeight) << c.name;
    EXPECT_EQ(image->name(), c.name);
  }
  // The names come back sorted, not in the order of the requests, which began with banner.
  EXPECT_EQ(catalog.missingNames(), (std::vector<std::string>{"bad", "banner", "unlisted", "worse"}));
  EXPECT_EQ(catalog.boxedNames(), catalog.missingNames()) << "none has a glyph: each is a box";
}

TEST_F(ImageCatalogTest, ACorruptSizeListGivesDefaultPlaceholders) {
  writeSizes("{\"banner\": [120, 4");
  ImageCatalog catalog(folder_);
  const auto capture = platform::Console::capture();
  EXPECT_EQ(catalog.named("banner", 1)->size(), (Size{30, 30}));
}

TEST_F(ImageCatalogTest, PlaceholdersAreTheSamePixelsEveryRunAndDifferByName) {
  const std::string first = ImageCatalog::placeholder("sport_icon", {40, 20}, 2).value().pngData().value();
  // This catalog is asked before the size list exists, so it draws the default 30 x 30 points. The
  // one below is created after the list is written and has to match the directly drawn 40 x 20
  // placeholder.
  const std::string again = ImageCatalog(folder_).named("sport_icon", 2)->pngData().value();
  writeSizes(R"({"sport_icon": [40, 20]})");
  const std::string listed = ImageCatalog(folder_).named("sport_icon", 2)->pngData().value();
  EXPECT_EQ(listed, first) << "byte-identical PNGs";
  EXPECT_NE(again, first) << "other size";
  const Image a = ImageCatalog::placeholder("a", {30, 30}, 1).value();
  const Image b = ImageCatalog::placeholder("b", {30, 30}, 1).value();
  // The point (15, 5) lies off both the border and the diagonal, so it shows the fill. The checks
  // below use (0, 10) on the border and (15, 15) on the diagonal for the ink.
  EXPECT_NE(a.pixel(15, 5), b.pixel(15, 5)) << "fill from the name";
  EXPECT_EQ(a.pixel(0, 10), a.pixel(15, 15)) << "border and diagonal share the ink";
  EXPECT_NE(a.pixel(0, 10), a.pixel(20, 5));
}

TEST_F(ImageCatalogTest, MappedNamesAreDrawnAsTheirGlyphInTheirSizeAndColour) {
  writeSizes(R"({"home": [40, 20]})");
  writeGlyphs(R"({"home": {"glyph": "f015", "color": "#FF000080"}, "grey": {"glyph": "F14E"}})");
  ImageCatalog catalog(folder_);
  const auto capture = platform::Console::capture();
  auto home = catalog.named("home", 2);
  tarlin::test::UiDriver::keepRendering(*home, "catalog-glyph-home");
  EXPECT_TRUE(home->isPlaceholder());
  EXPECT_EQ(home->name(), "home");
  EXPECT_EQ(home->pixelWidth(), 80);
  EXPECT_EQ(home->pixelHeight(), 40);
  // As large as fits 40 x 20 less 2 points all round, the ink centred.
  const Ink ink = inkOf(*home);
  // At scale 2 the 40 x 20 points are 80 x 40 pixels and the 2 point margin is 4 pixels, so the
  // ink may span rows 4 to 36. One pixel of slack at each end allows for soft edges.
  EXPECT_GE(ink.top, 4 - 1);
  EXPECT_LE(ink.bottom, 36 + 1);
  EXPECT_GE(ink.bottom - ink.top, 32 - 2) << "the height limits the home glyph";
  // The right and bottom of the box lie one past the last pixel, so 80 - right and 40 - bottom are
  // the free margins to compare with left and top.
  EXPECT_NEAR(ink.left, 80 - ink.right, 1.0) << "centred across";
  EXPECT_NEAR(ink.top, 40 - ink.bottom, 1.0) << "centred down";
  int solid = 0;
  // The listed colour ends in 80 hex, an alpha of 128. Pixels on the glyph's edge may be fainter,
  // so the exact colour is asked only of those that reach 128, and their count shows that the body
  // was really filled.
  for (int y = ink.top; y < ink.bottom; ++y) {
    for (int x = ink.left; x < ink.right; ++x) {
      const Rgba p = home->pixel(x, y);
      if (p.a == 0) continue;
      EXPECT_LE(p.a, 128) << "no pixel more opaque than the colour";
      if (p.a == 128) {
        ++solid;
        EXPECT_EQ(p, (Rgba{255, 0, 0, 128}));
      }
    }
  }
  EXPECT_GT(solid, 200) << "the glyph's body in the listed colour";

  auto grey = catalog.named("grey", 1);
  EXPECT_EQ(grey->size(), (Size{30, 30}));
  const Ink greyInk = inkOf(*grey);
  // Samples the middle column one row below the top of the ink, where this glyph must be fully
  // covered. The entry's upper case hex digits have to be accepted for it to be drawn at all.
  EXPECT_EQ(grey->pixel((greyInk.left + greyInk.right) / 2, greyInk.top + 1), (Rgba{128, 128, 128, 255}))
      << "grey when no colour is listed";
  EXPECT_TRUE(capture.lines().empty());
  // A name drawn as a glyph still counts as missing, because no image file was found for it. Only
  // the boxed list leaves it out.
  EXPECT_EQ(catalog.missingNames(), (std::vector<std::string>{"grey", "home"}));
  EXPECT_TRUE(catalog.boxedNames().empty()) << "glyphs are no boxes";
  EXPECT_EQ(ImageCatalog(folder_).named("home", 2)->pngData().value(), home->pngData().value())
      << "the same pixels every run";
}

TEST_F(ImageCatalogTest, UnmappedNamesBadEntriesAndMissingGlyphsKeepThePlaceholder) {
  // The entries fail in different ways: d800 is a surrogate, 110000 lies past the last Unicode
  // code point, zz is not hex, red is not a hex colour and "bare" is no object. The entry "letter"
  // is well formed, but the face has no such glyph.
  writeGlyphs(R"({"letter": {"glyph": "41"}, "half": {"glyph": "d800"}, "nonsense": {"glyph": "zz"},
                  "far": {"glyph": "110000"}, "tinted": {"glyph": "f015", "color": "red"}, "bare": "f015"})");
  ImageCatalog catalog(folder_);
  const auto capture = platform::Console::capture();
  for (const char* name : {"unmapped", "letter", "half", "nonsense", "far", "tinted", "bare"}) {
    EXPECT_EQ(catalog.named(name, 2)->pngData().value(),
              ImageCatalog::placeholder(name, {30, 30}, 2).value().pngData().value())
        << name;
  }
  const std::vector<std::string> lines = capture.lines();
  // The unmapped name prints nothing. The line for "letter" comes last although four of the bad
  // names are asked for after it, so bad entries are reported ahead of the glyph lookup and not
  // when their name is requested.
  ASSERT_EQ(lines.size(), 6u) << "five bad entries and one glyph the face lacks";
  EXPECT_NE(lines.back().find("\"letter\": the icon face \"FontAwesome\" has no glyph U+0041"), std::string::npos)
      << lines.back();

  writeGlyphs("[1, 2]");
  const auto again = platform::Console::capture();
  EXPECT_TRUE(ImageCatalog(folder_).named("x", 1)->isPlaceholder());
  EXPECT_EQ(again.lines().size(), 1u) << "a list that is no object is said once";
}

TEST_F(ImageCatalogTest, ACountRepeatsTheGlyphInEqualCellsAcross) {
  writeSizes(R"({"stars": [60, 20], "one": [20, 20]})");
  writeGlyphs(R"({"stars": {"glyph": "f005", "count": 3}, "one": {"glyph": "f005"},
                  "none": {"glyph": "f005", "count": 0}, "many": {"glyph": "f005", "count": 6},
                  "text": {"glyph": "f005", "count": "2"}})");
  ImageCatalog catalog(folder_);
  const auto capture = platform::Console::capture();
  // Three cells across 60 points are 20 points each, 40 pixels at scale 2. Each cell must
  // therefore equal the single star drawn in 20 x 20 points, pixel for pixel.
  auto stars = catalog.named("stars", 2);
  auto one = catalog.named("one", 2);
  ASSERT_EQ(stars->pixelWidth(), 120);
  for (int cell = 0; cell < 3; ++cell) {
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(stars->pixel(cell * 40 + x, y), one->pixel(x, y)) << cell << " at " << x << ", " << y;
      }
    }
  }
  // A count of 0, a count of 6 and a count given as text each refuse the whole entry: the name
  // gets the plain box and one console line, rather than a corrected count.
  for (const char* refused : {"none", "many", "text"}) {
    EXPECT_EQ(catalog.named(refused, 1)->pngData().value(),
              ImageCatalog::placeholder(refused, {30, 30}, 1).value().pngData().value())
        << refused;
  }
  EXPECT_EQ(capture.lines().size(), 3u);
}

// The kit's own table: every entry names a glyph the face has.
TEST_F(ImageCatalogTest, EveryGlyphOfTheBundleTableIsDrawn) {
  const std::string table = Files::bundleResourceDirectory() + "/images/placeholder-glyphs.json";
  ASSERT_TRUE(std::filesystem::copy_file(table, folder_ + "/placeholder-glyphs.json"));
  const nlohmann::json entries = nlohmann::json::parse(Files::readFile(table).value());
  ASSERT_FALSE(entries.empty());
  ImageCatalog catalog(folder_);
  const auto capture = platform::Console::capture();
  for (const auto& [name, entry] : entries.items()) {
    auto image = catalog.named(name, 2);
    tarlin::test::UiDriver::keepRendering(*image, "catalog-kit-" + name);
    EXPECT_LT(inkOf(*image).left, image->pixelWidth()) << name << ": something drawn";
    EXPECT_NE(image->pixel(0, 0).a, 255) << name << ": a glyph, not the bordered placeholder";
  }
  // The streamed front() is evaluated only when the check fails, so it is never called on an empty
  // list.
  EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
}

TEST_F(ImageCatalogTest, NamesThatLeaveTheFolderNeverReadAFile) {
  // This file really exists beside the images folder, so joining the folder and "../outside" would
  // find it. The plain "inside" lookup at the end shows that the placeholders come from the names
  // and not from an unreadable folder.
  writePng("../outside.png", kRed, 4);
  writePng("inside.png", kRed, 4);
  ImageCatalog catalog(folder_);
  for (const char* name : {"../outside", "..", "a/b", "sub\\x", ""}) {
    auto image = catalog.named(name, 1);
    ASSERT_NE(image, nullptr) << name;
    EXPECT_TRUE(image->isPlaceholder()) << name;
  }
  EXPECT_FALSE(catalog.named("inside", 1)->isPlaceholder());
}

TEST_F(ImageCatalogTest, AFilePathThatGivesNoImageIsNull) {
  writePng("ok.png", kRed, 4);
  ASSERT_TRUE(Files::writeFileAtomically(folder_ + "/broken.png", "not a png"));
  EXPECT_NE(ImageCatalog::contentsOfFile(folder_ + "/ok.png"), nullptr);
  EXPECT_EQ(ImageCatalog::contentsOfFile(folder_ + "/none.png"), nullptr);
  EXPECT_EQ(ImageCatalog::contentsOfFile(folder_ + "/broken.png"), nullptr);
}

TEST_F(ImageCatalogTest, AFileReadAgainIsDecodedOnlyWhenItsBytesChanged) {
  const std::string path = folder_ + "/splash@2x.png";
  writePng("splash@2x.png", kRed, 4);
  auto first = ImageCatalog::contentsOfFile(path);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->scale(), 2) << "the scale by the name";
  // Equal pointers show that the kept image was returned. After the file is rewritten, the
  // caller's first image must stay red, so new contents have to go into a new object.
  EXPECT_EQ(ImageCatalog::contentsOfFile(path), first) << "the same bytes: the image decoded before";
  // The same size and name, other pixels: never the kept image.
  writePng("splash@2x.png", kBlue, 4);
  auto second = ImageCatalog::contentsOfFile(path);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->pixel(0, 0), kBlue);
  EXPECT_EQ(first->pixel(0, 0), kRed) << "an image handed out stays as it was";
  ASSERT_TRUE(Files::fileSystem().removeFile(path));
  EXPECT_EQ(ImageCatalog::contentsOfFile(path), nullptr) << "a file gone gives no image, kept or not";
}

}  // namespace

namespace {

// Uses the process-wide catalog on the bundle's own folder, so it needs no temporary home and asks
// for a name that has no file there.
TEST(SharedImageCatalogTest, ReadsTheBundleImagesFolder) {
  // A name without a file in the repository's folder gets the default placeholder.
  auto image = platform::graphics::ImageCatalog::shared().named("an image nobody drew", 2);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->isPlaceholder());
  EXPECT_EQ(image->size(), (platform::graphics::Size{30, 30}));
}

}  // namespace
