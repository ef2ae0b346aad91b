// The card scheme's pure parts: table texts with other argument counts, and
// the QR code of the application's page.
#include "screens/dayweek/ShareCardScheme.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/Image.h"
#include "platform/graphics/QRCode.h"

namespace {

namespace scheme = screens::dayweek;

TEST(ShareCardSchemeTest, TableTextsReadMissingArgumentsAsEmptyAndDropExtraOnes) {
  struct Case {
    const char* format;
    std::string expected;
  };
  // The nickname with the four numbers the activity card gives.
  const Case cards[] = {
      {"%@", "Ann"},
      {"%@ %ld/%ld-%ld/%ld", "Ann 12/14-12/20"},
      {"%@ (%d%%)", "Ann (12%)"},
      {"%@ %@ %@ %@ %@ %@", "Ann 12 14 12 20 "},
  };
  for (const Case& c : cards) {
    EXPECT_EQ(scheme::formatTableText(c.format, std::string("Ann"), 12, 14, 12, 20), c.expected) << c.format;
  }
  // The sleep card gives the nickname alone.
  EXPECT_EQ(scheme::formatTableText("%@ %ld/%ld-%ld/%ld", std::string("Ann")), "Ann /-/");
  EXPECT_EQ(scheme::formatTableText("100%% %@", std::string("Ann")), "100% Ann");
  EXPECT_EQ(scheme::formatTableText("no conversion"), "no conversion");
  EXPECT_EQ(scheme::formatTableText("trailing %"), "trailing ");
}

TEST(ShareCardSchemeTest, TheQRCodeIsTheWebEnginesMatrixOfTheAppsPage) {
  const std::string text = scheme::shareQRText();
  EXPECT_EQ(text.substr(text.size() - std::string("v1/app.json").size()), "v1/app.json");
  auto image = scheme::shareQRImage(text);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size().width, scheme::kQRSide);
  EXPECT_EQ(image->size().height, scheme::kQRSide);
  // The web engine's code for the text at level M, 53 points at the screen's scale.
  auto expected =
      platform::graphics::QRCode::image(text, platform::graphics::QRErrorCorrectionLevel::M, scheme::kQRSide, 1);
  ASSERT_TRUE(expected.ok());
  ASSERT_EQ(image->pixelWidth(), expected.value().pixelWidth());
  bool same = true;
  for (int y = 0; y < image->pixelHeight() && same; ++y) {
    for (int x = 0; x < image->pixelWidth() && same; ++x) same = image->pixel(x, y) == expected.value().pixel(x, y);
  }
  EXPECT_TRUE(same);
  // The corners hold the finder patterns' dark modules.
  EXPECT_EQ(image->pixel(image->pixelWidth() / 10, image->pixelHeight() / 10).r < 128,
            expected.value().pixel(expected.value().pixelWidth() / 10, expected.value().pixelHeight() / 10).r < 128);
}

}  // namespace
