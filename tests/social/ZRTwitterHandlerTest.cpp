/*
 * Takes Twitter through registration, login and sharing on the hub. A login is answered by the
 * driver with a session or an error, whereas a share puts a compose sheet on the test's screen and
 * ends when Post or Cancel is tapped there. The kit's recorder shows which start calls a
 * registration made. Tests that log in or share must register Twitter first, since SetUp just
 * marks it as installed and shows the screen.
 */
#include <gtest/gtest.h>

#include "PlatformHandlerFixture.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/social/ComposeSheet.h"
#include "platform/social/TwitterKit.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "social/ZRTwitterHandler.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::social::ComposeSheet;
using platform::social::TwitterKit;
using social::test::ImageContent;
using social::test::Reports;
using social::test::TextContent;
using social::test::WebPageContent;
using Lines = std::vector<std::string>;

// Turns the recorded calls into text, so that one comparison covers their number, order and
// arguments.
Lines lines(const platform::social::SdkRecorder& recorder) {
  Lines out;
  for (const auto& call : recorder.calls()) out.push_back(call.line());
  return out;
}

class ZRTwitterHandlerTest : public social::test::PlatformHandlerTest {
 protected:
  void SetUp() override {
    PlatformHandlerTest::SetUp();
    driver.setInstalled(ZRSocialPlatformTwitter, true);
    // The sheet is presented on this screen, which must be part of the world before taps can reach
    // the sheet's buttons.
    world.setRoot(screen);
  }

  // The application never registers Twitter; these tests do.
  void registerTwitter() { registerPlatform(ZRSocialPlatformTwitter); }
  // Clears the reports itself, so a test can sign in repeatedly; share() does not, and its callers
  // reset them between shares.
  bool authorise() {
    reports = {};
    return reports.during([&] {
      return hub->authWithPlatformAuthModeControllerHandler(ZRSocialPlatformTwitter, ZRAuthModeToken, nullptr,
                                                            reports.auth());
    });
  }
  // The default scene is deliberately not Twitter's own, which lets a test see that the handler
  // reports its own scene whatever was asked.
  bool share(uint64_t kind, const std::shared_ptr<ZRSocialShareContentProtocol>& content, uint64_t scene = 7) {
    return reports.during([&] {
      return hub->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
          ZRSocialPlatformTwitter, screen.get(), scene, kind, content, reports.share());
    });
  }
  // Gives null when nothing is presented and also when the presented controller is no compose
  // sheet.
  std::shared_ptr<ComposeSheet> shownSheet() const {
    return std::dynamic_pointer_cast<ComposeSheet>(screen->presentedViewController());
  }
  // Once the sheet has slid in.
  void tap(const char* identifier) {
    world.advance(1);
    ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(identifier)));
    // Lets the dismissal run to its end, so the caller finds the screen free again.
    world.advance(1);
  }

  tarlin::test::ScreenWorld world;
  std::shared_ptr<platform::ui::ViewController> screen = platform::ui::ViewController::create();
  std::shared_ptr<TwitterKit> kit = TwitterKit::shared();
  Reports reports;
};

TEST_F(ZRTwitterHandlerTest, RegistrationStartsTheInstanceOnlyWithKeyAndSecret) {
  struct Row {
    const char* key;
    const char* secret;
    Lines calls;
  };
  // The kit is started only if neither value is empty, but the container call is made in all three
  // rows.
  const Row rows[] = {
      {"k", "s", {"start consumerKey=k consumerSecret=s", "kitContainer kits=Twitter"}},
      {"k", "", {"kitContainer kits=Twitter"}},
      {"", "s", {"kitContainer kits=Twitter"}},
  };
  for (const Row& row : rows) {
    // Drops the calls of the previous row, which would otherwise be compared again.
    kit->recorder() = {};
    hub->registerPlatformAppKeyAppSecret(ZRSocialPlatformTwitter, row.key, row.secret);
    EXPECT_EQ(lines(kit->recorder()), row.calls) << row.key << "/" << row.secret;
  }
  EXPECT_TRUE(ZRTwitterHandler::isInstalled());
  driver.setInstalled(ZRSocialPlatformTwitter, false);
  // With the app absent the scene is no longer offered, and the hub does not claim the kit's
  // callback URL.
  EXPECT_FALSE(social::ZRSocialShareHandler::canShareToScence(ZRShareSceneTwitter));
  EXPECT_FALSE(hub->applicationHandleOpenURLSourceApplicationAnnotation(platform::ui::Application::sharedApplication(),
                                                                        "twitterkit-k://callback?token=1", "", {}));
}

TEST_F(ZRTwitterHandlerTest, TheLoginsSessionOrErrorEndsTheAuthorisation) {
  registerTwitter();
  EXPECT_TRUE(authorise());
  ASSERT_TRUE(driver.answerTwitterLogin(TwitterKit::Session{"tw-token", "tw-secret", "ada", "7001"}));
  EXPECT_TRUE(reports.startedThenEndedOnce());
  EXPECT_EQ(reports.last().state, ZRSocialEventStateSucceeded);
  EXPECT_EQ(reports.last().item->thirdToken, "tw-token");
  // The item's ID is the session's user ID, not the user name "ada".
  EXPECT_EQ(reports.last().item->thirdId, "7001");

  // A cancel comes as an error, and fails.
  EXPECT_TRUE(authorise());
  const base::Error cancel{"TwitterKit", 1, "the user cancelled the login"};
  ASSERT_TRUE(driver.answerTwitterLogin(cancel));
  EXPECT_TRUE(reports.startedThenEndedOnce());
  EXPECT_EQ(reports.last().state, ZRSocialEventStateFailed);
  // The kit's error is handed on as it is. QQ's cancel, by contrast, has a state of its own and no
  // error.
  EXPECT_EQ(reports.last().error, cancel);
}

TEST_F(ZRTwitterHandlerTest, WithoutASecretTheInstanceNeverStartsAndTheLoginFails) {
  hub->registerPlatformAppKey(ZRSocialPlatformTwitter, "consumer-key");
  // The request is accepted although the kit was not started; the failure arrives as a report once
  // the queue has run.
  EXPECT_TRUE(authorise());
  platform::runUntilIdle();
  EXPECT_TRUE(reports.startedThenEndedOnce());
  ASSERT_TRUE(reports.last().error);
  EXPECT_EQ(reports.last().error->code, TwitterKit::kErrorNotStarted);
}

TEST_F(ZRTwitterHandlerTest, TheComposeSheetCarriesTheContentAndTheUsersChoiceEndsTheShare) {
  registerTwitter();
  // The image object and the bytes below differ in size, 60 by 40 against 300 by 300, so the
  // sheet's picture shows which of the two was used.
  auto picture = std::make_shared<const platform::graphics::Image>(
      platform::graphics::Image::filled({0.2, 0.6, 0.9, 1}, {60, 40}).value());
  auto image = std::make_shared<ImageContent>();
  image->imageData = social::test::photoJpeg(300, 300);
  image->text = "My week";
  image->image = picture;
  EXPECT_TRUE(share(ZRShareContentTypeImage, image));
  std::shared_ptr<ComposeSheet> sheet = shownSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->initialText(), "My week");
  // The content's own image object, not its bytes.
  ASSERT_EQ(sheet->images().size(), 1u);
  EXPECT_EQ(sheet->images().front(), picture);
  tap(ComposeSheet::kPostIdentifier);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_TRUE(reports.startedThenEndedOnce());
  EXPECT_EQ(reports.last().state, ZRSocialEventStateSucceeded);
  // Scene 7 asked, scene 8 reported.
  for (const Reports::Entry& entry : reports.entries) EXPECT_EQ(entry.scene, ZRShareSceneTwitter);

  reports = {};
  auto page = std::make_shared<WebPageContent>();
  page->text = "Morning run";
  page->imageData = social::test::photoJpeg(120, 80);
  // The page has bytes but no image object, so the sheet's picture is decoded from them and is 120
  // pixels wide. Scene 0 is accepted like scene 7.
  EXPECT_TRUE(share(ZRShareContentTypeWebPage, page, 0));
  sheet = shownSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->initialText(), "Morning run");
  EXPECT_EQ(sheet->urls(), Lines{"https://example.com/run/1"});
  ASSERT_EQ(sheet->images().size(), 1u);
  EXPECT_EQ(sheet->images().front()->pixelWidth(), 120);
  tap(ComposeSheet::kCancelIdentifier);
  EXPECT_TRUE(reports.startedThenEndedOnce());
  // Closing the sheet without posting is a cancel here, unlike a cancelled login, which is a
  // failure.
  EXPECT_EQ(reports.last().state, ZRSocialEventStateCancelled);

  reports = {};
  auto bytesOnly = std::make_shared<ImageContent>();
  // Without an image object the handler falls back to the bytes, and a missing text leaves the
  // sheet's text empty.
  bytesOnly->imageData = social::test::photoJpeg(90, 60);
  EXPECT_TRUE(share(ZRShareContentTypeImage, bytesOnly));
  ASSERT_NE(shownSheet(), nullptr);
  EXPECT_EQ(shownSheet()->initialText(), "");
  EXPECT_EQ(shownSheet()->images().front()->pixelWidth(), 90);
}

TEST_F(ZRTwitterHandlerTest, ASheetThatCannotShowOrContentOfTheWrongKindFails) {
  registerTwitter();
  // The class name and the requested type, 2 for a web page, end up in the message.
  EXPECT_FALSE(share(ZRShareContentTypeWebPage, std::make_shared<TextContent>()));
  platform::runUntilIdle();
  EXPECT_TRUE(reports.startedThenEndedOnce());
  EXPECT_EQ(reports.last().error,
            (base::Error{"Twitter Local Share Error", -1, "share format error:TextContent shareType:2"}));

  // A second share while the first sheet shows cannot present its own.
  reports = {};
  // No button is tapped, so this sheet stays up and occupies the screen for the next share.
  EXPECT_TRUE(share(ZRShareContentTypeText, std::make_shared<TextContent>()));
  // A separate collector keeps the second share's start and end apart from those of the first,
  // which is still open.
  Reports second;
  EXPECT_FALSE(second.during([&] {
    return hub->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
        ZRSocialPlatformTwitter, screen.get(), 8, ZRShareContentTypeText, std::make_shared<TextContent>(),
        second.share());
  }));
  platform::runUntilIdle();
  EXPECT_TRUE(second.startedThenEndedOnce());
  EXPECT_EQ(second.last().error,
            (base::Error{"Twitter Local Share Error", -1, "the compose sheet could not be presented"}));
}

}  // namespace
