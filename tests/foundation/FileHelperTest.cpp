/*
 * Checks path building, file handling, resource lookup and image redrawing against a temp home
 * whose documents folder serves as the root for relative paths. The image tests share one routine
 * that writes a small four-colour PNG and another that looks at the corners of whatever picture
 * comes back, so a flipped, cropped or misread image shows up as a wrong colour. Some calls under
 * test take a path relative to the documents folder and others an absolute one; passing the wrong
 * kind gives no image, and the tests pin down which call wants which.
 */
#include "foundation/FileHelper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FoundationHome.h"
#include "platform/Files.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

class FileHelperTest : public tarlin::test::FoundationHome {
 protected:
  // A 4 x 4 PNG of red, green / blue, white quadrants in the documents folder.
  std::string writeQuadrants(const std::string& relativePath) {
    Image image = Image::blank(4, 4).value();
    for (int y = 0; y < 4; ++y) {
      // Rows 0 and 1 are the top half, columns 0 and 1 the left half: pixel (3, 0) becomes green
      // and pixel (0, 3) blue. With four different colours, a swap of the axes or a mirrored row
      // order can't go unnoticed.
      for (int x = 0; x < 4; ++x) image.setPixel(x, y, y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite));
    }
    std::string path = documents() + "/" + relativePath;
    // Uses EXPECT and not ASSERT because the method returns a string, and a fatal gtest assertion
    // only compiles in a function that returns void. After a failed write the caller still gets
    // the path and fails at its own check.
    EXPECT_TRUE(image.writePngFile(path).ok());
    return path;
  }

  // The corners keep their quadrant's colour (filtering may round a
  // channel one step off).
  static void expectQuadrants(const Image& image, const std::string& what) {
    auto near = [](const Rgba& a, const Rgba& b) {
      // Subtracts the smaller from the larger, so the distance is never negative: 254 against 255
      // gives 1 and passes, 253 against 255 gives 2 and fails.
      auto close = [](uint8_t x, uint8_t y) { return (x > y ? x - y : y - x) <= 1; };
      return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
    };
    // Index of the last column, not the width: a picture 4 pixels wide is probed at 0 and 3. In a
    // 2 x 2 picture the four probes cover every pixel.
    int w = image.pixelWidth() - 1;
    int h = image.pixelHeight() - 1;
    EXPECT_TRUE(near(image.pixel(0, 0), kRed)) << what << " " << image.pixel(0, 0);
    EXPECT_TRUE(near(image.pixel(w, 0), kGreen)) << what << " " << image.pixel(w, 0);
    EXPECT_TRUE(near(image.pixel(0, h), kBlue)) << what << " " << image.pixel(0, h);
    EXPECT_TRUE(near(image.pixel(w, h), kWhite)) << what << " " << image.pixel(w, h);
  }
};

TEST_F(FileHelperTest, ContentPathsAreRelativeToTheDocumentsFolder) {
  EXPECT_EQ(FileHelper::getContentsRootPath(), documents());
  EXPECT_EQ(FileHelper::getContentFilePath("a/b.txt"), documents() + "/a/b.txt");
  // The URL form percent-encodes the space, while the plain path forms around it only join the
  // folder and the name.
  EXPECT_EQ(FileHelper::getContentFileURL("my file.txt"), "file://" + documents() + "/my%20file.txt");
  EXPECT_EQ(NSStringKVPath::stringOfDocumentPathWithFileName("log.txt"), documents() + "/log.txt");
}

TEST_F(FileHelperTest, CreatesListsAndDeletes) {
  // Creating and listing take paths relative to the documents folder, whereas the existence checks
  // and the deletion below are given absolute ones.
  ASSERT_TRUE(FileHelper::createDirectoryAtPath("box/inner"));
  ASSERT_TRUE(FileHelper::createFileWithPath("box/one.txt"));
  ASSERT_TRUE(FileHelper::createFileWithPath("box/two.txt"));
  // The list holds bare names of files; the subfolder "inner", which also lies in "box", must not
  // appear.
  EXPECT_EQ(FileHelper::showAllFileInPath("box"), (std::vector<std::string>{"one.txt", "two.txt"}));
  EXPECT_TRUE(FileHelper::dirExist(documents() + "/box/inner"));
  EXPECT_FALSE(FileHelper::dirExist(documents() + "/box/one.txt"));
  EXPECT_TRUE(FileHelper::fileExist(documents() + "/box/one.txt"));
  EXPECT_TRUE(FileHelper::deleteFile(documents() + "/box/one.txt"));
  EXPECT_FALSE(FileHelper::fileExist(documents() + "/box/one.txt"));
  // A second deletion finds nothing and answers false, so the result tells whether a file was
  // really removed.
  EXPECT_FALSE(FileHelper::deleteFile(documents() + "/box/one.txt"));
  EXPECT_TRUE(FileHelper::showAllFileInPath("no/such/folder").empty());
}

TEST_F(FileHelperTest, ResourcesAreFoundByName) {
  EXPECT_EQ(FileHelper::getResourceFilePath("strings"), platform::Files::bundleResourceDirectory() + "/strings");
  EXPECT_EQ(FileHelper::getResourceFilePath("no-such-resource"), std::nullopt);
  EXPECT_EQ(FileHelper::getResourceFileURL("no-such-resource"), std::nullopt);
}

TEST_F(FileHelperTest, ContentImagesAreReadByPathsRelativeToTheDocumentsFolder) {
  std::string absolute = writeQuadrants("pictures/square.png");
  std::optional<Image> image = FileHelper::getImageFromContentsPath("pictures/square.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 4);
  expectQuadrants(*image, "read");
  EXPECT_FALSE(FileHelper::getImageFromContentsPath(absolute)) << "an absolute path is taken as relative";
  EXPECT_FALSE(FileHelper::getImagePathWithSize("pictures/square.png", {4, 4})) << "a relative path is not resolved";
  EXPECT_TRUE(FileHelper::getImagePathWithSize(absolute, {4, 4}));
}

TEST_F(FileHelperTest, MissingOrUndecodableFilesGiveNoImage) {
  // The hex escape ends before the P, which is no hex digit. The file thus starts like a PNG but
  // has no valid signature or image data after it, unlike the plain text in the next one.
  writeFile(documents() + "/broken.png", "\x89PNG but nothing after");
  writeFile(documents() + "/notes.png", "plain text");
  for (const char* name : {"missing.png", "broken.png", "notes.png"}) {
    std::string absolute = documents() + "/" + name;
    EXPECT_FALSE(FileHelper::getImageFromContentsPath(name)) << name;
    EXPECT_FALSE(FileHelper::getImagePathWithSize(absolute, {8, 8})) << name;
    EXPECT_FALSE(FileHelper::getImagePathWithScale(absolute, 2)) << name;
  }
  EXPECT_FALSE(FileHelper::getImageFromResource("no-such-image.png"));
  EXPECT_FALSE(FileHelper::getImageFromResource("strings/en/Localizable.json")) << "a resource that is no image";
}

TEST_F(FileHelperTest, DrawsTheImageStretchedIntoExactlyTheGivenSize) {
  std::string path = writeQuadrants("square.png");
  struct Case {
    platform::ui::Size size;
    int width;
    int height;
  };
  // Each side is stretched on its own, so the 4 x 4 square becomes 40 x 10 without keeping its
  // proportions. Fractions round up to whole pixels: 10.2 gives 11 and 3.5 gives 4.
  for (const Case& c : {Case{{40, 10}, 40, 10}, Case{{2, 2}, 2, 2}, Case{{10.2, 3.5}, 11, 4}}) {
    std::optional<Image> drawn = FileHelper::getImagePathWithSize(path, c.size);
    // Must stop the test when no image came back, because the lines below dereference the
    // optional.
    ASSERT_TRUE(drawn) << c.size;
    EXPECT_EQ(drawn->pixelWidth(), c.width) << c.size;
    EXPECT_EQ(drawn->pixelHeight(), c.height) << c.size;
    EXPECT_EQ(drawn->scale(), 1) << c.size;
    expectQuadrants(*drawn, "stretched");
  }
  // An empty side, a negative side and a side one past the largest allowed are refused with no
  // image, rather than being clamped.
  for (platform::ui::Size refused :
       {platform::ui::Size{0, 10}, platform::ui::Size{10, -1}, platform::ui::Size{Image::kMaxSide + 1.0, 1}}) {
    EXPECT_FALSE(FileHelper::getImagePathWithSize(path, refused)) << refused;
  }
}

TEST_F(FileHelperTest, ScalesTheImagesSizeInPoints) {
  std::string plain = writeQuadrants("square.png");
  std::string doubled = writeQuadrants("square@2x.png");  // 4 pixels are 2 points
  struct Case {
    std::string path;
    double factor;
    int pixels;
  };
  // The factor applies to points and the result has one pixel per point. The plain file is 4
  // points wide, so 0.5 gives 2 pixels and 3 gives 12; the @2x file is 2 points wide, so 3 gives 6
  // and a factor of 1 still halves its 4 pixels to 2.
  for (const Case& c : {Case{plain, 0.5, 2}, Case{plain, 3, 12}, Case{doubled, 3, 6}, Case{doubled, 1, 2}}) {
    std::optional<Image> drawn = FileHelper::getImagePathWithScale(c.path, c.factor);
    ASSERT_TRUE(drawn) << c.path << " x" << c.factor;
    EXPECT_EQ(drawn->pixelWidth(), c.pixels) << c.path << " x" << c.factor;
    EXPECT_EQ(drawn->pixelHeight(), c.pixels) << c.path << " x" << c.factor;
    expectQuadrants(*drawn, c.path);
  }
  EXPECT_FALSE(FileHelper::getImagePathWithScale(plain, 0));
  EXPECT_FALSE(FileHelper::getImagePathWithScale(plain, -1));
}

}  // namespace
