/*
 * Builds the Bluetooth hint page for several types and interface languages and checks its texts,
 * its picture and what its button does. A page gets its type and its block at creation, then
 * becomes the root, is presented or is pushed, as the check requires. The language is shared state
 * set through base, so the picture test sets it before it creates each page.
 */
#include "screens/devices/KVBluetoothIgnoreHintViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Localization.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "support/TestSupport.h"
#include "ui/style/KVAppColor.h"
#include "support/ui/ScreenWorld.h"
#include "DevicesTestSupport.h"

namespace {

using Hint = KVBluetoothIgnoreHintViewController;
using tarlin::test::ScreenWorld;

class KVBluetoothIgnoreHintViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { devices::test::registerDevicesScreensAlone(); }

  // String tables that answer "app_language" with `language` alone.
  void languageOnly(const std::string& language) {
    const std::string root = platform::Files::root() + "/hint-strings";
    // Directories that already exist are accepted, so the languages of one test can share this
    // root.
    std::filesystem::create_directories(root + "/strings/" + language);
    // The stream is a temporary, destroyed at the end of the statement, which flushes and closes
    // the file. The table is thus complete on disk before the localization root points at it; a
    // named stream could still hold the text in its buffer.
    std::ofstream(root + "/strings/" + language + "/Localizable.json") << "{\"app_language\": \"" << language << "\"}";
    base::setLocalizationRoot(root);
    base::setLocalizationLanguage(language);
  }
  // Takes the string tables from the source tree's resources, so keys give real translations
  // instead of answering themselves.
  void shippedLanguage(const std::string& language) {
    base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
    base::setLocalizationLanguage(language);
  }

  std::string picture() { return world.one<platform::ui::ImageView>(Hint::kImageId)->image()->name(); }
  // A label without attributed text gives an empty string object, so type 7 can be compared with
  // "" like the other cases.
  platform::graphics::AttributedString explanation() {
    return world.one<platform::ui::Label>(Hint::kExplanationId)
        ->attributedText()
        .value_or(platform::graphics::AttributedString());
  }

  ScreenWorld world;
};

// The explanation: first text, the 16-point icon on the line, second text,
// all in the body style; keys answer themselves here.
TEST_F(KVBluetoothIgnoreHintViewControllerTest, EachTypeExplainsWithItsTextsAroundTheIcon) {
  // The bytes EF BF BC are UTF-8 for U+FFFC, the character that holds an attachment's place in a
  // text. Each literal is split after them because a hex escape takes in all hex digits that
  // follow: joined, the "b" of "blueTooth" would become part of the escape. Type 7 has no texts,
  // yet its title and button must still show.
  const std::tuple<int32_t, std::string> cases[] = {
      {0,
       "blueTooth_set\xEF\xBF\xBC"
       "blueTooth_setGoOn"},
      {1,
       "blueTooth_set_am\xEF\xBF\xBC"
       "blueTooth_ignore"},
      {7, ""},
  };
  for (const auto& [type, text] : cases) {
    SCOPED_TRACE(type);
    world.setRoot(Hint::initWithTypeCompleted(type, nullptr));
    EXPECT_EQ(world.one<platform::ui::Label>(Hint::kTitleId)->text(), "blueTooth_disConnect");
    EXPECT_EQ(world.one<platform::ui::Label>(Hint::kTitleId)->font().pointSize, 18);
    EXPECT_EQ(world.one<platform::ui::Button>(Hint::kUnderstandId)->currentTitle(), "public_Iknow");
    const auto shown = explanation();
    EXPECT_EQ(shown.string(), text);
    // An empty explanation has no attachment to find, and its length minus one would wrap around
    // to a huge index.
    if (text.empty()) continue;
    const size_t icon = shown.rangeOfString(platform::graphics::AttributedString::kAttachmentCharacter)->location;
    const auto attachment = shown.attributesAt(icon).value().attachment;
    ASSERT_TRUE(attachment.has_value());
    EXPECT_EQ(attachment->bounds, platform::ui::Rect::make(0, -2.5, 16, 16));
    EXPECT_EQ(attachment->image->name(), Hint::kInlineImage);
    // One probe in each part: the first character lies in the first text, the second is the icon,
    // the last lies in the second text. The icon is a run of its own, so its style has to be
    // checked separately.
    for (size_t at : {size_t{0}, icon, shown.length() - 1}) {
      const auto a = shown.attributesAt(at).value();
      EXPECT_EQ(a.font->pointSize, 14) << at;
      EXPECT_EQ(a.paragraphStyle->lineSpacing, 6) << at;
      EXPECT_EQ(a.foregroundColor, KVAppColor::kvLightGrayTextColor()) << at;
    }
  }
}

// The layout's picture serves the three Chinese interfaces; any other
// language gets the English picture.
TEST_F(KVBluetoothIgnoreHintViewControllerTest, ThePictureFollowsTheInterfaceLanguage) {
  struct Case {
    const char* language;
    // True reads the language from the resources, false writes a table for it that holds
    // app_language alone.
    bool shipped;
    const char* picture;
  };
  // The zh-Hant-TW row keeps the match strict: a test for the prefix "zh" would pass the other
  // rows and fail this one.
  const Case cases[] = {
      {"en", true, Hint::kEnglishImage},          {"zh-Hans", true, Hint::kLayoutImage},
      {"zh-Hant", false, Hint::kLayoutImage},     {"zh-Hant-HK", false, Hint::kLayoutImage},
      {"zh-Hant-TW", false, Hint::kEnglishImage}, {"ko", false, Hint::kEnglishImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    if (c.shipped) {
      shippedLanguage(c.language);
    } else {
      languageOnly(c.language);
    }
    world.setRoot(Hint::initWithTypeCompleted(1, nullptr));
    EXPECT_EQ(picture(), c.picture);
  }
  // With the shipped table the texts must be translations and no longer bare keys. The explanation
  // is searched, not compared, because the first text and the icon precede the part looked for.
  shippedLanguage("zh-Hans");
  world.setRoot(Hint::initWithTypeCompleted(0, nullptr));
  EXPECT_EQ(world.one<platform::ui::Label>(Hint::kTitleId)->text(), base::localized("blueTooth_disConnect"));
  EXPECT_NE(explanation().string().find(base::localized("blueTooth_setGoOn")), std::string::npos);
}

// The button closes the page the way it was shown, then runs the block.
TEST_F(KVBluetoothIgnoreHintViewControllerTest, TheButtonClosesByTypeThenRunsTheBlock) {
  // Type 1 is presented and has to be dismissed; type 0, further down, is pushed and has to be
  // popped.
  auto host = platform::ui::ViewController::create();
  world.setRoot(host);
  std::vector<std::string> calls;
  // The host is asked when the block runs, not when it is created. If it still reports a presented
  // page, the dismissal is under way; "block, gone" would mean the block had waited for its end.
  auto presented = Hint::initWithTypeCompleted(
      1, [&] { calls.push_back(host->presentedViewController() ? "block, dismissing" : "block, gone"); });
  host->presentViewController(presented, false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(Hint::kUnderstandId)));
  // Lets the dismissal finish: until then the host still reports the page, as the block's own
  // entry shows.
  world.advance(1);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"block, dismissing"}) << "the block runs once the close has started";

  auto pushed = Hint::initWithTypeCompleted(0, [&] { calls.push_back("pushed block"); });
  auto navigation = world.showInNavigation(pushed);
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(Hint::kUnderstandId)));
  world.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  // The entry of the presented page is still in the list, so just the newest one is compared.
  EXPECT_EQ(calls.back(), "pushed block");

  // Another type closes nothing; a page without a block only closes.
  auto odd = Hint::initWithTypeCompleted(4, [&] { calls.push_back("odd block"); });
  navigation = world.showInNavigation(odd);
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(Hint::kUnderstandId)));
  world.settle();
  EXPECT_EQ(navigation->topViewController(), odd);
  EXPECT_EQ(calls.back(), "odd block");
  navigation = world.showInNavigation(Hint::initWithTypeCompleted(0, nullptr));
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(Hint::kUnderstandId)));
  world.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

}  // namespace
