/*
 * Checks the share bar at the bottom of a page: its layout by language, its icons by installed
 * app, and what a press does. A press asks the page for its content through the delegate, may show
 * the QR hint, and then goes through the hub to the handler of the chosen platform. Page and
 * recording handlers write to one shared log, so a single comparison covers both what happened and
 * in which order. The hub and the language preference are shared by the whole process, so the
 * fixture registers the handlers and each bar sets its language first.
 */
#include "social/KVShareButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RecordingHandlers.h"
#include "base/Localization.h"
#include "platform/Preferences.h"
#include "platform/ui/Window.h"
#include "social/Social.h"
#include "social/ZRSocialShareHandler.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::ui::ControlState;
using platform::ui::Rect;
using social::test::RecordingHandlers;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using Lines = std::vector<std::string>;

// A hosting page: its content, and what it hears, in one log with the
// handlers' calls so that the order shows.
class Page : public KVShareButtonViewContentProtocol {
 public:
  Page(std::shared_ptr<Lines> log, bool optional) : log_(std::move(log)), optional_(optional) {}
  // One answer for all the optional operations: a page either has the whole set or none of it.
  bool implements(Optional) const override { return optional_; }
  std::string kvShareButtonViewContentShareImageWithTitle() override { return "My week"; }
  std::optional<base::Bytes> kvShareButtonViewContentImageWithImageData() override { return base::Bytes{0x89, 'P'}; }
  std::string kvShareButtonViewContentImageWithDescription() override { return "7 days"; }
  std::string kvShareButtonViewContentImageWithWebpageUrl() override { return "https://example.com/w"; }
  void kvShareButtonViewContentQRRemindTitle(const std::string& title) override { log_->push_back("hint " + title); }
  void kvShareButtonViewContentSharedStatusWithshareScene(int64_t state, uint64_t scene) override {
    log_->push_back("state " + std::to_string(state) + " scene " + std::to_string(scene));
  }

 private:
  std::shared_ptr<Lines> log_;
  bool optional_;
};

class KVShareButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(social::registerInterfaceFiles().ok());
    // Hints and toasts are read from the real resource files, as the tests compare the texts
    // shown.
    base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
    for (const char* name : {"ZRWeChatHandler", "ZRTencentHandler", "ZRSinaHandler", "ZRFacebookHandler"}) {
      handlers.add(name);
    }
    // Platform 1 is WeChat, 2 QQ, 3 Weibo and 6 Facebook, each served by one of the handlers added
    // above, which is why those come first.
    for (uint64_t platform : {1, 3, 2, 6}) social::ZRSocialShareHandler::sharedInstance()->registerPlatform(platform);
    // Drops what registration wrote, so a test may expect an empty log without clearing it.
    handlers.log->clear();
    world.setRoot(screen);
  }

  // The bar along the bottom of the screen, in an interface language.
  std::shared_ptr<KVShareButton> showBar(const char* language, bool optional = true) {
    // Written before the bar is built; a change of language in these tests means building a new
    // bar.
    platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
    auto bar = KVShareButton::initWithFrame(Rect::make(0, 567, 375, 100));
    // Kept in the fixture so that the page stays alive after this function returns, whatever kind
    // of reference the bar holds.
    page = std::make_shared<Page>(handlers.log, optional);
    bar->delegate = page;
    bar->viewController = screen;
    screen->view()->addSubview(bar);
    world.settle();
    return bar;
  }

  // Lists the widths from left to right as the buttons stand on the bar, the order used by the
  // expected rows.
  static std::vector<double> widths(const KVShareButton& bar) {
    std::vector<double> out;
    for (const auto& button : {bar.shareWechatButton(), bar.shareFriendsButton(), bar.shareQQButton(),
                               bar.shareWeiboButton(), bar.shareQQZoneButton()}) {
      out.push_back(button->frame().size.width);
    }
    return out;
  }

  bool toastShows(const std::string& text) const {
    // Looks at the texts actually drawn, so a message that was set but is not visible does not
    // count.
    const Lines texts = UiDriver::drawnTexts(*ZRProgressHUD::sharedView());
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // Declared first, so the interface world exists before the screen is created and is destroyed
  // after it.
  ScreenWorld world{ScreenWorld::Options{.fixedMetrics = true}};
  std::shared_ptr<platform::ui::ViewController> screen = platform::ui::ViewController::create();
  RecordingHandlers handlers;
  std::shared_ptr<Page> page;
};

TEST_F(KVShareButtonTest, WidthsFollowTheInterfaceLanguage) {
  struct Row {
    const char* language;
    std::vector<double> widths;
  };
  // Only simplified Chinese shows five buttons, each 375 / 5 = 75 wide. The others show three of
  // 375 / 3 = 125, with QQ and Weibo shrunk to zero instead of removed.
  const Row rows[] = {{"zh-Hans", {75, 75, 75, 75, 75}},
                      {"en", {125, 125, 0, 0, 125}},
                      {"ko", {125, 125, 0, 0, 125}},
                      {"zh-Hant", {125, 125, 0, 0, 125}}};
  for (const Row& row : rows) {
    auto bar = showBar(row.language);
    EXPECT_EQ(widths(*bar), row.widths) << row.language;
    // Side by side: the fifth starts where the four before it end.
    EXPECT_EQ(bar->shareQQZoneButton()->frame().origin.x, row.widths[0] + row.widths[1] + row.widths[2] + row.widths[3])
        << row.language;
    // A wider bar on the next layout.
    bar->setFrame(Rect::make(0, 567, 500, 100));
    world.settle();
    // A nonzero third width marks the five-button layout: 500 / 5 = 100, otherwise 500 / 3.
    EXPECT_EQ(bar->shareWechatButton()->frame().size.width, row.widths[2] ? 100 : 500.0 / 3) << row.language;
    bar->removeFromSuperview();
  }
}

TEST_F(KVShareButtonTest, ImagesShowWhichAppsAreInstalled) {
  // QQ and the QQ zone share one handler, so this greys out both buttons in simplified Chinese. In
  // English the fifth button is Facebook and follows the Facebook handler.
  handlers.setInstalled("ZRTencentHandler", false);
  handlers.setInstalled("ZRFacebookHandler", false);
  struct Row {
    const char* language;
    Lines normal;
    std::string fifthHighlighted;
  };
  const Row rows[] = {
      {"zh-Hans",
       {"zr_share_wechat_icon", "zr_share_friends_icon", "zr_share_qq_dis_icon", "zr_share_weibo_icon",
        "zr_share_qqzone_dis_icon"},
       ""},
      {"en",
       {"zr_share_wechat_icon", "zr_share_friends_icon", "zr_share_qq_dis_icon", "zr_share_weibo_icon",
        "zr_share_facebook_dis_icon"},
       ""},
  };
  for (const Row& row : rows) {
    auto bar = showBar(row.language);
    Lines normal;
    for (const auto& button : {bar->shareWechatButton(), bar->shareFriendsButton(), bar->shareQQButton(),
                               bar->shareWeiboButton(), bar->shareQQZoneButton()}) {
      normal.push_back(button->imageForState(ControlState::normal)->name());
      // A button stays enabled when its app is missing, because a press then has to show the
      // install message.
      EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_EQ(normal, row.normal) << row.language;
    bar->removeFromSuperview();
  }
  handlers.setInstalled("ZRFacebookHandler", true);
  // A new bar is built after the change, and its icons show the app as installed.
  auto bar = showBar("en");
  EXPECT_EQ(bar->shareQQZoneButton()->imageForState(ControlState::highlighted)->name(),
            "zr_share_facebook_highlighted_icon");
  EXPECT_EQ(bar->shareQQZoneButton()->imageForState(ControlState::normal)->name(), "zr_share_facebook_icon");
}

TEST_F(KVShareButtonTest, PressesShareTheBarsImageAfterTheQrHint) {
  auto bar = showBar("zh-Hans");
  struct Row {
    std::shared_ptr<platform::ui::Button> button;
    Lines lines;
  };
  const std::string hint = "hint " + base::localized("dayShare_QRRemind");
  // Makes sure that the text was found: a lookup that fell back to its key would make the hint
  // comparisons below meaningless.
  ASSERT_NE(hint, "hint dayShare_QRRemind");
  // The number after scene tells apart two buttons with one handler: WeChat has 0 for a chat and 1
  // for Moments, QQ has 2 and its zone 3. Where a hint is due it comes before the share.
  const Row rows[] = {
      {bar->shareWechatButton(), {hint, "ZRWeChatHandler share scene 0 kind 1"}},
      {bar->shareFriendsButton(), {"ZRWeChatHandler share scene 1 kind 1"}},  // Moments shows no QR code
      {bar->shareQQButton(), {hint, "ZRTencentHandler share scene 2 kind 1"}},
      {bar->shareWeiboButton(), {hint, "ZRSinaHandler share scene 4 kind 1"}},
      {bar->shareQQZoneButton(), {hint, "ZRTencentHandler share scene 3 kind 1"}},
  };
  for (const Row& row : rows) {
    handlers.log->clear();
    ASSERT_TRUE(world.driver().tap(row.button));
    EXPECT_EQ(*handlers.log, row.lines);
  }
  auto qq = handlers.latest("ZRTencentHandler");
  // The bar passes itself as the content, and its getters fetch the page's values. The handler can
  // therefore ask for title, image and address without knowing the page.
  EXPECT_EQ(qq->content, bar);
  // The handler holds the screen weakly, so the fixture's own pointer is what it is compared with.
  EXPECT_EQ(qq->screen.lock(), screen);
  auto image = std::dynamic_pointer_cast<ZRSocialShareImageProtocol>(qq->content);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->zrShareImageWithTitle(), "My week");
  EXPECT_EQ(image->zrShareImageWithImageData(), (base::Bytes{0x89, 'P'}));
  EXPECT_EQ(image->zrShareImageWithDescription(), "7 days");
  EXPECT_EQ(image->zrShareImageWithWebpageUrl(), "https://example.com/w");

  bar = showBar("en");
  handlers.log->clear();
  ASSERT_TRUE(world.driver().tap(bar->shareQQZoneButton()));
  // The same fifth button leads to Facebook, scene 7, when the interface is in English.
  EXPECT_EQ(*handlers.log, (Lines{hint, "ZRFacebookHandler share scene 7 kind 1"}));
}

TEST_F(KVShareButtonTest, EveryStateIsPassedOnWithTheScene) {
  auto bar = showBar("zh-Hans");
  ASSERT_TRUE(world.driver().tap(bar->shareWeiboButton()));
  auto weibo = handlers.latest("ZRSinaHandler");
  // Cleared after the press, so the hint and the share line do not mix with the states that
  // follow.
  handlers.log->clear();
  // The handler reports platform 3, scene 4 and each state in turn. State 2 comes with an error,
  // but the page is given only the state and the scene.
  for (uint64_t state : {0, 1, 2, 3}) {
    weibo->shareHandler(3, 4, state,
                        state == 2 ? std::optional<base::Error>(base::Error{"sina", 1, "x"}) : std::nullopt);
  }
  EXPECT_EQ(*handlers.log, (Lines{"state 0 scene 4", "state 1 scene 4", "state 2 scene 4", "state 3 scene 4"}));
}

TEST_F(KVShareButtonTest, APageWithoutTheOptionalOperationsStillSharesAndHearsNothing) {
  auto bar = showBar("zh-Hans", false);
  ASSERT_TRUE(world.driver().tap(bar->shareWechatButton()));
  // The report is made although the page has no operation for it; the bar has to check before
  // calling. The log therefore holds the share alone, with neither hint nor state.
  handlers.latest("ZRWeChatHandler")->shareHandler(1, 0, 1, std::nullopt);
  EXPECT_EQ(*handlers.log, Lines{"ZRWeChatHandler share scene 0 kind 1"});
}

TEST_F(KVShareButtonTest, AMissingAppShowsThePleaseInstallMessageAndSharesNothing) {
  handlers.setInstalled("ZRWeChatHandler", true);
  handlers.setInstalled("ZRTencentHandler", false);
  handlers.setInstalled("ZRSinaHandler", false);
  handlers.setInstalled("ZRFacebookHandler", false);
  struct Row {
    const char* language;
    // A pointer to the getter and not a button, because each row builds its own bar.
    std::shared_ptr<platform::ui::Button> (KVShareButton::*button)() const;
    std::string toast;
  };
  // The fifth button names the app it needs in that language: Facebook in English, QQ in
  // simplified Chinese.
  const Row rows[] = {
      {"en", &KVShareButton::shareQQZoneButton, "Please install Facebook first"},
      {"zh-Hans", &KVShareButton::shareQQZoneButton, "Please install QQ first"},
      {"zh-Hans", &KVShareButton::shareWeiboButton, "Please install Weibo first"},
  };
  for (const Row& row : rows) {
    auto bar = showBar(row.language);
    ASSERT_TRUE(world.driver().tap(((*bar).*row.button)()));
    // Gives the toast half a virtual second to appear before the drawn texts are read.
    world.advance(0.5);
    EXPECT_TRUE(toastShows(row.toast)) << row.toast;
    // Takes the toast away, so that the next row cannot pass on an old message.
    ZRProgressHUD::sharedView()->clearAll();
    bar->removeFromSuperview();
  }
  // Covers every row at once: neither a hint nor a share was logged, so the check for the app
  // comes before both.
  EXPECT_TRUE(handlers.log->empty());
}

TEST_F(KVShareButtonTest, WithoutAPageTheContentIsTheDefaults) {
  auto bar = showBar("en");
  // With the delegate gone the getters fall back to fixed values and do not fail; for the image
  // data that means none at all.
  bar->delegate.reset();
  EXPECT_EQ(bar->zrShareImageWithTitle(), "Tarlina");
  EXPECT_EQ(bar->zrShareImageWithDescription(), "");
  EXPECT_EQ(bar->zrShareImageWithWebpageUrl(), KVShareButton::kDefaultWebAddress);
  EXPECT_FALSE(bar->zrShareImageWithImageData());
  // The line on top is visible by default and is hidden only on request.
  EXPECT_FALSE(bar->topLineView()->isHidden());
  bar->setIsTopLineHidden(true);
  EXPECT_TRUE(bar->topLineView()->isHidden());
}

}  // namespace
