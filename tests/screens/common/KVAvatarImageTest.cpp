/*
 * Checks how an avatar picture is turned upright and how it is stored as a JPEG in a folder named
 * after a numeric id. Most cases start from marked(), a tiny picture whose pixels all differ, and
 * the orientation case compares pictures through rendered(), so it judges what is shown rather
 * than how the pixels are stored. The fixture works in a temporary home, and iconPath() states
 * where under the documents folder a written icon must turn up.
 */
#include "screens/common/KVAvatarImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Image.h"
#include "support/FaultyFileSystem.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using Orientation = Image::Orientation;

// Three by two pixels, each its own colour, so any turn or mirror shows.
std::shared_ptr<const Image> marked(Orientation orientation, double scale = 1) {
  Image image = Image::blank(3, 2, scale).value();
  const Rgba colours[] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                          {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  // The table is read row by row: pixel (1, 1) takes entry 1 * 3 + 1 = 4, the cyan one.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, colours[y * 3 + x]);
  }
  // Set after the pixels, so every orientation starts from the same stored grid and differs only
  // in how it is to be shown.
  image.setOrientation(orientation);
  return std::make_shared<const Image>(std::move(image));
}

// The image as the renderer shows it, at one pixel a point.
Image rendered(const Image& image) {
  auto context = platform::graphics::CairoContext::imageContext(image.size(), 1).value();
  context->drawImage(std::make_shared<const Image>(image), platform::graphics::Rect{{0, 0}, image.size()});
  return context->image().value();
}

class KVAvatarImageTest : public tarlin::test::TempHome {
 protected:
  static std::string iconPath(const std::string& id) {
    return platform::Files::documentsDirectory() + "/" + id + "/icon.jpg";
  }
};

TEST_F(KVAvatarImageTest, EachOrientationBecomesAnUprightCopyThatShowsTheSame) {
  // Orientation::up is missing here on purpose: it gives back the same object instead of a copy
  // and is checked after the loop.
  const Orientation all[] = {Orientation::down,         Orientation::left,         Orientation::right,
                             Orientation::upMirrored,   Orientation::downMirrored, Orientation::leftMirrored,
                             Orientation::rightMirrored};
  for (Orientation orientation : all) {
    SCOPED_TRACE(static_cast<int>(orientation));
    // A scale of 2 rather than the default 1 catches a copy that drops the scale of its source.
    auto photo = marked(orientation, 2);
    auto upright = KVAvatarImage::fixOrientation(photo);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->orientation(), Orientation::up);
    EXPECT_EQ(upright->scale(), 2);
    EXPECT_EQ(upright->size(), photo->size());
    const Image shown = rendered(*photo), shownUpright = rendered(*upright);
    // Stops on a different width, because the loop below reads both pictures at the same
    // coordinates.
    ASSERT_EQ(shown.pixelWidth(), shownUpright.pixelWidth());
    for (int y = 0; y < shown.pixelHeight(); ++y) {
      for (int x = 0; x < shown.pixelWidth(); ++x)
        EXPECT_EQ(shownUpright.pixel(x, y), shown.pixel(x, y)) << x << "," << y;
    }
  }
  auto up = marked(Orientation::up);
  // Shared pointers are compared, so this passes only for the very same object, not for an equal
  // copy.
  EXPECT_EQ(KVAvatarImage::fixOrientation(up), up) << "an upright picture is used as it is";
  EXPECT_EQ(KVAvatarImage::fixOrientation(nullptr), nullptr);
}

TEST_F(KVAvatarImageTest, TheIconIsWrittenInTheIdsFolderAndReadsBack) {
  auto path = KVAvatarImage::writeIconFile("30000001", *marked(Orientation::up));
  ASSERT_TRUE(path.ok()) << path.error().message;
  EXPECT_EQ(path.value(), iconPath("30000001"));
  auto decoded = Image::readFile(path.value());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().pixelWidth(), 3);
  EXPECT_EQ(decoded.value().pixelHeight(), 2);
  // A second picture replaces the first.
  ASSERT_TRUE(KVAvatarImage::writeIconFile("30000001", Image::blank(5, 5).value().drawnInto(7, 4).value()).ok());
  // The first picture was 3 pixels wide, so a width of 7 can only come from the second write.
  EXPECT_EQ(Image::readFile(path.value()).value().pixelWidth(), 7);
}

TEST_F(KVAvatarImageTest, OnlyAPlainNumberNamesAFolder) {
  const std::string documents = platform::Files::documentsDirectory();
  // Signs, spaces, dots, slashes, letters and digits outside ASCII are all refused, and so are 21
  // digits, one more than the longest id accepted below.
  const std::vector<std::string> refused = {
      "", "../x", "..", "12a", "1/2", "-5", " 12", "12 ", "1.5", std::string(21, '1'), "१२"};
  for (const std::string& id : refused) {
    auto written = KVAvatarImage::writeIconFile(id, *marked(Orientation::up));
    ASSERT_FALSE(written.ok()) << id;
    EXPECT_EQ(written.error().code, KVAvatarImage::kErrorBadId) << id;
    EXPECT_NE(written.error().message.find(id), std::string::npos) << "the message names the id";
  }
  EXPECT_TRUE(std::filesystem::is_empty(documents)) << "nothing written anywhere";
  EXPECT_FALSE(std::filesystem::exists(platform::Files::root() + "/x"));
  EXPECT_TRUE(KVAvatarImage::isPlainNumericId(std::string(20, '9')));
  EXPECT_TRUE(KVAvatarImage::isPlainNumericId("0"));
}

TEST_F(KVAvatarImageTest, APictureTooLargeToReadBackIsScaledDownFirst) {
  const Image wide = Image::blank(Image::kMaxDecodedSide + 4, 2).value();
  // Shows that the limit really bites: without this, the test could pass with no scaling at all.
  ASSERT_FALSE(Image::fromJpegData(wide.jpegData(0).value()).ok()) << "as it is it could not be shown again";
  auto path = KVAvatarImage::writeIconFile("42", wide);
  ASSERT_TRUE(path.ok());
  auto decoded = Image::readFile(path.value());
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(decoded.value().pixelWidth(), Image::kMaxDecodedSide);
}

TEST_F(KVAvatarImageTest, AFailedWriteIsAnErrorAndLeavesNoFile) {
  auto files = tarlin::test::FaultyFileSystem::install();
  files->failWrite(1);
  auto written = KVAvatarImage::writeIconFile("42", *marked(Orientation::up));
  EXPECT_FALSE(written.ok());
  // Not even a partly written icon may stay at the final path.
  EXPECT_FALSE(std::filesystem::exists(iconPath("42")));
}

}  // namespace
