/*
 * Checks where the partner module finds its images and texts, and how it remembers the last
 * account. The fixture points the module at an empty bundle folder under a temporary home, and the
 * image tests fill it with files whose names matter more than their contents.
 */
#include "screens/partner/ZRRVResource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/Localization.h"
#include "platform/Preferences.h"
#include "platform/graphics/Image.h"
#include "screens/partner/ZRRVAccountManager.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class ZRRVResourceTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    bundle_ = fs::path(home()) / "ZRRVResource.bundle";
    fs::create_directories(bundle_);
    // The path is static state, so setting it here gives every test its own bundle even after
    // another has cleared it.
    ZRRVResource::setBundlePath(bundle_.string());
  }
  void put(const std::string& file, const std::string& contents = "x") const {
    std::ofstream(bundle_ / file) << contents;
  }
  std::string at(const std::string& file) const { return (bundle_ / file).string(); }

  fs::path bundle_;
};

TEST_F(ZRRVResourceTest, ProbesTheImageSuffixesInOrder) {
  put("plain");
  put("both.jpg");
  put("both@2x.png");
  put("retina@2x.png");
  put("large@3x.jpg");
  put("first.png");
  put("first.jpg");
  struct Case {
    const char* name;
    std::string path;
  };
  // The bare name wins first; .jpg beats @2x.png for "both", and .png beats .jpg for "first". When
  // no file exists the last candidate's path is still returned, as "absent" shows.
  const Case cases[] = {
      {"plain", at("plain")},        {"both", at("both.jpg")},   {"retina", at("retina@2x.png")},
      {"large", at("large@3x.jpg")}, {"first", at("first.png")}, {"absent", at("absent@3x.jpg")},
  };
  for (const Case& c : cases) EXPECT_EQ(NSStringZRRV::imageFilePathWithImageName(c.name), c.path) << c.name;
}

TEST_F(ZRRVResourceTest, ImagesComeFromTheFileElseFromThePlaceholders) {
  // 4 points at scale 2 make the 8 pixels expected below.
  auto drawn = platform::graphics::Image::filled(platform::graphics::Color::black(), {4, 3}, 2).value();
  put("zr_rv_test@2x.png", drawn.pngData().value());
  auto image = ZRRVResource::imageNamed("zr_rv_test");
  EXPECT_EQ(image->pixelWidth(), 8);
  EXPECT_EQ(image->scale(), 2) << "the file's scale";

  // With no bundle path there is no file to find, so the placeholder must answer.
  ZRRVResource::setBundlePath({});
  auto stand = ZRRVResource::imageNamed("zr_rv_back_normal");
  ASSERT_TRUE(stand);
  EXPECT_EQ(stand->size().width, 22) << "the bundle's placeholder size";
}

TEST_F(ZRRVResourceTest, TextsComeFromTheModulesTableByTheirChineseKey) {
  const std::string language = base::localizationLanguage();
  struct Case {
    const char* language;
    const char* cancel;
    const char* locale;
  };
  // Korean is expected to fall back to the Chinese text and locale.
  for (const Case& c : {Case{"en", "Cancel", "en"}, Case{"zh-Hans", "取消", "cn"}, Case{"ko", "取消", "cn"}}) {
    base::setLocalizationLanguage(c.language);
    EXPECT_EQ(ZRRVResource::localizedString("取消"), c.cancel) << c.language;
    EXPECT_EQ(ZRRVResource::localizedString(ZRRVResource::kLocaleKey), c.locale) << c.language;
  }
  EXPECT_EQ(base::localized("取消", ZRRVResource::kStringsTable), "取消") << "not a table of the main bundle";
  base::setLocalizationLanguage(language);
}

TEST_F(ZRRVResourceTest, TheAccountMemoryKeepsTheLastNonEmptyAccount) {
  EXPECT_EQ(ZRRVAccountManager::userAccount(), "");
  ZRRVAccountManager::saveUserAccount("alice@mail.test");
  // Saving an empty account must leave the earlier one in place.
  ZRRVAccountManager::saveUserAccount("");
  EXPECT_EQ(ZRRVAccountManager::userAccount(), "alice@mail.test");
  EXPECT_EQ(platform::Preferences::standard().stringForKey("ZRRVAccount"), "alice@mail.test");
  // A stored value that is not text reads back as no account.
  platform::Preferences::standard().setObjectForKey(7, "ZRRVAccount");
  EXPECT_EQ(ZRRVAccountManager::userAccount(), "");
}

}  // namespace
