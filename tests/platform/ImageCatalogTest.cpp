#include "platform/graphics/ImageCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Console.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::graphics;
using platform::Files;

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

  std::string folder_;
};

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

TEST_F(ImageCatalogTest, PrefersTheScaledFileThenThePlainOne) {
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
  EXPECT_EQ(catalog.named("icon", 2), sharp) << "loaded once";
  EXPECT_TRUE(catalog.missingNames().empty());
  EXPECT_FALSE(sharp->isPlaceholder());
}

TEST_F(ImageCatalogTest, MissingAssetsGetListedPlaceholdersOfTheirListedSize) {
  writeSizes(R"({"banner": [120, 40], "bad": [0, 10], "worse": "big"})");
  ImageCatalog catalog(folder_);
  const auto capture = platform::Console::capture();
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
  EXPECT_EQ(catalog.missingNames(), (std::vector<std::string>{"bad", "banner", "unlisted", "worse"}));
}

TEST_F(ImageCatalogTest, ACorruptSizeListGivesDefaultPlaceholders) {
  writeSizes("{\"banner\": [120, 4");
  ImageCatalog catalog(folder_);
  const auto capture = platform::Console::capture();
  EXPECT_EQ(catalog.named("banner", 1)->size(), (Size{30, 30}));
}

TEST_F(ImageCatalogTest, PlaceholdersAreTheSamePixelsEveryRunAndDifferByName) {
  const std::string first = ImageCatalog::placeholder("sport_icon", {40, 20}, 2).value().pngData().value();
  const std::string again = ImageCatalog(folder_).named("sport_icon", 2)->pngData().value();
  writeSizes(R"({"sport_icon": [40, 20]})");
  const std::string listed = ImageCatalog(folder_).named("sport_icon", 2)->pngData().value();
  EXPECT_EQ(listed, first) << "byte-identical PNGs";
  EXPECT_NE(again, first) << "other size";
  const Image a = ImageCatalog::placeholder("a", {30, 30}, 1).value();
  const Image b = ImageCatalog::placeholder("b", {30, 30}, 1).value();
  EXPECT_NE(a.pixel(15, 5), b.pixel(15, 5)) << "fill from the name";
  EXPECT_EQ(a.pixel(0, 10), a.pixel(15, 15)) << "border and diagonal share the ink";
  EXPECT_NE(a.pixel(0, 10), a.pixel(20, 5));
}

TEST_F(ImageCatalogTest, NamesThatLeaveTheFolderNeverReadAFile) {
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

}  // namespace

namespace {

TEST(SharedImageCatalogTest, ReadsTheBundleImagesFolder) {
  // A name without a file in the repository's folder gets the default placeholder.
  auto image = platform::graphics::ImageCatalog::shared().named("an image nobody drew", 2);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->isPlaceholder());
  EXPECT_EQ(image->size(), (platform::graphics::Size{30, 30}));
}

}  // namespace
