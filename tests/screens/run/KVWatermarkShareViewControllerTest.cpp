/*
 * Checks the screen that shares a signed photo to social apps: which app each button stands for,
 * how region and installed apps change the buttons, what a share records and earns, where back
 * leads, and how the layout fits short phones. Most tests run on a signed-in world; they set the
 * installed apps, open the screen for a region, tap, and let the social driver play the app's
 * answer. The SDK recorders and the usage log are shared objects, so tests compare them with a
 * count taken beforehand or look at the newest entry.
 */
#include "screens/run/KVWatermarkShareViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/Image.h"
#include "platform/social/FacebookSDK.h"
#include "platform/social/QQSDK.h"
#include "platform/social/WeChatSDK.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "screens/run/RunScreens.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"
#include "support/TestSupport.h"
#include "support/social/SocialDriver.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::graphics::Image;
using platform::ui::ControlState;
using Screen = KVWatermarkShareViewController;
using Target = KVWatermarkShareViewController::Target;

// 375 points at scale 2 make 750 pixels, the width that the share test later reads back from the
// PNG.
std::shared_ptr<const Image> signedPhoto() {
  return std::make_shared<const Image>(Image::filled({0, 0, 1, 1}, {375, 375}, 2).value());
}

// The mapping is a static function of tag and region, so no screen is needed. Only the fifth
// button is listed for both regions: platform 2, scene 3 in China and platform 6, scene 7
// elsewhere. The last two rows use tags of no button, which fall back to platform 1 and scene 0.
TEST(WatermarkShareTargetsTest, EachTagSharesToItsPlatformAndScene) {
  struct Case {
    long tag;
    bool china;
    Target target;
  };
  const Case cases[] = {
      {Screen::kWeChatTag, false, {1, 0, "share_blog_weixin"}},
      {Screen::kMomentsTag, true, {1, 1, "share_blog_weixin"}},
      {Screen::kWeiboTag, false, {3, 4, "share_blog_weibo"}},
      {Screen::kQQTag, true, {2, 2, "share_blog_qq"}},
      {Screen::kFifthTag, true, {2, 3, "share_blog_qq"}},
      {Screen::kFifthTag, false, {6, 7, "share_blog_facebook"}},
      {0, true, {1, 0, ""}},
      {9111035, false, {1, 0, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Screen::targetOfTag(c.tag, c.china), c.target) << c.tag << " " << c.china;
}

// On the signed-in world, so that shares earn the user's energy.
class KVWatermarkShareViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Language and region are set apart. The language stays English here, so the title reads
    // "Share" even when a test opens the screen for zh_CN.
    base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
    base::setLocalizationLanguage("en");
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
    auto hub = social::ZRSocialShareHandler::sharedInstance();
    // The platform numbers 1, 2, 3 and 6 are the same ones that the tests pass to setInstalled.
    hub->registerPlatformAppKey(1, "wx0123456789abcdef");
    hub->registerPlatformAppKey(2, "1100000001");
    hub->registerPlatformAppKey(3, "2000000001");
    hub->registerPlatform(6);
    // The default locale is shared by the whole process and open() changes it, so it is saved here
    // and put back in TearDown.
    locale = base::Calendar::defaultLocale();
  }
  void TearDown() override {
    // The progress view is a shared object too; a message left on it would still be there for the
    // next test.
    ZRProgressHUD::sharedView()->clearAll();
    base::Calendar::setDefaultLocale(locale);
  }
  // The share screen over a run detail and the editor, in a region.
  void open(const char* region) {
    // The region is set before the screen is made, since the fifth button depends on it.
    base::Calendar::setDefaultLocale(region);
    navigation = world.showInNavigation(std::make_shared<platform::ui::ViewController>());
    screen = std::make_shared<Screen>();
    // The photo is handed over before the push, so it is there when the view loads.
    screen->image = signedPhoto();
    navigation->pushViewController(screen, false);
    world.advance(1);
  }
  // Clearing the progress view first means that a message seen afterwards comes from this tap. A
  // failed assertion here ends only this helper, and the test itself goes on.
  void tapButton(const std::weak_ptr<platform::ui::Button>& button) {
    ZRProgressHUD::sharedView()->clearAll();
    ASSERT_TRUE(world.driver().tap(button.lock()));
    world.settle();
  }
  // Flattens each record to its name, followed by a space and the label if it has one, and returns
  // a fresh copy on every call.
  static std::vector<std::string> events() {
    std::vector<std::string> lines;
    for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) {
      lines.push_back(record.name + (record.label.empty() ? "" : " " + record.label));
    }
    return lines;
  }
  // Counts today's local events with this id, so 0 means not earned and 2 would mean earned twice.
  static size_t energy(const std::string& id) {
    const auto today = TLEnergyEventManager::localEventsToday();
    return static_cast<size_t>(
        std::count_if(today.begin(), today.end(), [&id](const auto& e) { return e.eventId == id; }));
  }
  static bool hudShows(const std::string& status) {
    const auto texts = tarlin::test::UiDriver::drawnTexts(*ZRProgressHUD::sharedView());
    return std::find(texts.begin(), texts.end(), status) != texts.end();
  }
  static std::string iconOf(const std::weak_ptr<platform::ui::ImageView>& icon) { return icon.lock()->image()->name(); }
  // Judged by the alpha of the normal title colour, with 0.5 as the dividing line, so the exact
  // shade of grey does not matter.
  bool greyed(const std::weak_ptr<platform::ui::Button>& button) const {
    const auto colour = button.lock()->titleColorForState(ControlState::normal);
    return colour.alpha < 0.5;
  }

  // Members are destroyed in reverse order, so the screen and its navigation go before the social
  // driver and the world they run in.
  tarlin::test::ScreenWorld world{{.signedInWeek = true}};
  tarlin::test::SocialDriver social;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<Screen> screen;
  std::string locale;
};

TEST_F(KVWatermarkShareViewControllerTest, TheFifthButtonAndTheGreyedAppsFollowTheRegion) {
  struct Case {
    const char* region;
    bool installed;
    const char* fifthTitle;
    const char* fifthIcon;
  };
  const Case cases[] = {
      {"zh_CN", true, "QZone", "share_icon_qqkongjian"},
      {"zh_CN", false, "QZone", "share_icon_qqkongjian_dis"},
      {"en_US", true, "Facebook", "zr_share_facebook_icon"},
      {"en_US", false, "Facebook", "share_icon_facebook_dis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.region) + (c.installed ? " installed" : " missing"));
    // The installed apps are set before open(), and each case gets a screen of its own.
    for (uint64_t platform : {1, 2, 3, 6}) social.setInstalled(platform, c.installed);
    open(c.region);
    EXPECT_EQ(screen->titleLbl.lock()->text(), "Share");
    EXPECT_EQ(screen->shareQQZone.lock()->titleForState(ControlState::normal), c.fifthTitle);
    EXPECT_EQ(iconOf(screen->fbOrQZoneImageView), c.fifthIcon);
    EXPECT_EQ(iconOf(screen->weChatImgView), c.installed ? "share_icon_weixin" : "share_icon_weixin_dis");
    EXPECT_EQ(iconOf(screen->friendsImgView), c.installed ? "share_icon_pengyouquan" : "share_icon_pengyouquan_dis");
    EXPECT_EQ(iconOf(screen->weiboImgView), c.installed ? "share_icon_weibo" : "share_icon_weibo_dis");
    EXPECT_EQ(iconOf(screen->qqImgView), c.installed ? "share_icon_qq" : "share_icon_qq_dis");
    for (const auto& button :
         {screen->shareWeChat, screen->shareWeChatFriend, screen->shareWeiBo, screen->shareQQ, screen->shareQQZone}) {
      EXPECT_EQ(greyed(button), !c.installed);
      EXPECT_TRUE(button.lock()->isUserInteractionEnabled()) << "greyed buttons still take taps";
    }
    // Opening the screen records its page event, and nothing else is logged after it.
    EXPECT_EQ(events().back(), "RunShareMarkPage");
  }
  // QQ missing in China greys the fifth button too; Facebook alone greys it elsewhere.
  social.setInstalled(1, true);
  // Platform 2 is missing and 6 is present, so the two regions must disagree about the fifth
  // button: greyed in China, normal elsewhere, where only the QQ button itself is greyed.
  social.setInstalled(2, false);
  social.setInstalled(6, true);
  open("zh_CN");
  EXPECT_TRUE(greyed(screen->shareQQZone));
  open("en_US");
  EXPECT_FALSE(greyed(screen->shareQQZone));
  EXPECT_TRUE(greyed(screen->shareQQ));
}

TEST_F(KVWatermarkShareViewControllerTest, AMissingAppIsNamedAndNothingIsShared) {
  social.setInstalled(1, false);
  open("en_US");
  const size_t before = platform::social::WeChatSDK::shared()->recorder().callsOf("sendMessage").size();
  // Taken after opening, so the page event is already in it and any event added by the tap would
  // show as a difference.
  const std::vector<std::string> opened = events();
  tapButton(screen->shareWeChatFriend);
  EXPECT_TRUE(hudShows("Please install WeChat first"));
  EXPECT_EQ(platform::social::WeChatSDK::shared()->recorder().callsOf("sendMessage").size(), before);
  EXPECT_EQ(events(), opened);
}

TEST_F(KVWatermarkShareViewControllerTest, ASharesStartIsCountedAndOnlyItsSuccessEarnsEnergy) {
  for (uint64_t platform : {1, 2, 6}) social.setInstalled(platform, true);
  open("zh_CN");
  const size_t sentBefore = platform::social::QQSDK::shared()->recorder().callsOf("sendMessage").size();
  size_t before = events().size();
  tapButton(screen->shareQQZone);
  EXPECT_EQ(platform::social::QQSDK::shared()->recorder().callsOf("sendMessage").size(), sentBefore + 1);
  // One named copy supplies both ends of the slice below; two calls to events() would give
  // iterators into different vectors.
  const std::vector<std::string> all = events();
  const std::vector<std::string> recorded(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  // The widget event carries the chosen target as its label and comes before the plain share
  // event. Both are logged at the tap, before the app has answered.
  EXPECT_EQ(recorded, (std::vector<std::string>{"ShareMarkPageShareWidget Qzone", "RunShareMark"}));
  EXPECT_EQ(energy("1000004"), 0u) << "not before the share succeeds";
  // Code "0" is the success answer. It earns both energy events at once, 1000004 for the share and
  // 1100004 for the watermark mission.
  ASSERT_TRUE(social.answerQQShare(platform::social::QQSDK::SendMessageResponse{"0", ""}));
  world.settle();
  EXPECT_EQ(energy("1000004"), 1u);
  EXPECT_EQ(energy("1100004"), 1u);
  EXPECT_EQ(navigation->topViewController(), screen) << "the screen stays";

  tapButton(screen->shareWeChat);
  // Code -2 is the cancel answer, so the count of 1000004 has to stay at the 1 earned by the
  // earlier share.
  ASSERT_TRUE(social.answerWeChat(platform::social::WeChatSDK::SendMessageResponse{-2, "cancelled"}));
  world.settle();
  EXPECT_EQ(energy("1000004"), 1u) << "a cancelled share earns nothing";
  tapButton(screen->shareWeChat);
  // A default response counts as success. It is the second successful share, yet 1100004 stays at
  // 1.
  ASSERT_TRUE(social.answerWeChat(platform::social::WeChatSDK::SendMessageResponse{}));
  world.settle();
  EXPECT_EQ(energy("1100004"), 1u) << "the watermark mission counts once";

  // The image shared is the signed photo, as PNG.
  const auto call = platform::social::WeChatSDK::shared()->recorder().lastCallOf("sendMessage");
  ASSERT_TRUE(call);
  const auto& bytes = call->bytes("message.imageData");
  // Decoding as PNG fails for any other format, so this checks the format as well as the content
  // that was sent.
  auto shared = Image::fromPngData(std::string(bytes.begin(), bytes.end()), 2);
  ASSERT_TRUE(shared.ok()) << call->line();
  EXPECT_EQ(shared->pixelWidth(), 750);
}

TEST_F(KVWatermarkShareViewControllerTest, FacebookElsewhere) {
  social.setInstalled(6, true);
  open("en_US");
  const size_t before = platform::social::FacebookSDK::shared()->recorder().callsOf("shareDialog").size();
  tapButton(screen->shareQQZone);
  EXPECT_EQ(platform::social::FacebookSDK::shared()->recorder().callsOf("shareDialog").size(), before + 1);
  // Only the newest entry is looked at, so events logged before it do not matter.
  EXPECT_EQ(events().back(), "RunShareMark");
}

// Back looks for the run detail by its class and not by its depth. With two plain controllers
// between detail and screen it must pass both; with no detail in the stack it must leave the
// screen on top.
TEST_F(KVWatermarkShareViewControllerTest, BackLandsOnTheRunDetailPastTheEditorAndTheCamera) {
  open("en_US");
  auto detail = platform::ui::ClassRegistry::shared().makeController("KVRunDetailBasicViewController");
  ASSERT_TRUE(detail.ok());
  const auto root = navigation->viewControllers().front();
  // The two plain controllers stand in for the editor and the camera.
  navigation->setViewControllers({root, *detail, std::make_shared<platform::ui::ViewController>(),
                                  std::make_shared<platform::ui::ViewController>(), screen},
                                 false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(screen->backBtn.lock()));
  world.advance(2);
  EXPECT_EQ(navigation->topViewController(), *detail);

  // The fixture still holds the screen after the first back took it off the stack, so the same
  // object can be put on again.
  navigation->setViewControllers({root, screen}, false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(screen->backBtn.lock()));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), screen) << "no run detail: nothing happens";
}

// The screen's height, whether it scrolls and how much taller its content is.
struct ShortScreen {
  platform::ui::DeviceProfile profile;
  bool scrolls;
  double extra;
};

class WatermarkShareLayoutTest : public ::testing::TestWithParam<ShortScreen> {
 protected:
  // The device profile is a setting of the world, so it has to be known when the world is built,
  // before any screen exists.
  tarlin::test::ScreenWorld world{{.profile = GetParam().profile}};
};

TEST_P(WatermarkShareLayoutTest, ShortScreensScroll) {
  const ShortScreen& c = GetParam();
  // This fixture has no SetUp of its own, so the test registers the run screens itself before it
  // makes one.
  ASSERT_TRUE(screens::run::registerRunScreens().ok());
  auto screen = std::make_shared<Screen>();
  screen->image = signedPhoto();
  world.showInNavigation(screen);
  const auto size = world.keyWindow()->bounds().size;
  auto scroll = screen->scrollView.lock();
  EXPECT_EQ(screen->contentViewEquealHeightLC, c.extra);
  // The content fills the window less 64 points, plus the extra. On the usual 480 and 568 point
  // heights the two short phones both come to 539: 480 - 64 + 123 and 568 - 64 + 35.
  EXPECT_EQ(screen->contentView.lock()->frame().size.height, size.height - 64 + c.extra);
  // Checked only for the phone marked as scrolling; a window 480 points high gives a content
  // height of 544.
  if (c.scrolls) EXPECT_EQ(scroll->contentSize(), (platform::ui::Size{size.width, size.height + 64}));
  EXPECT_FALSE(scroll->bounces());
  EXPECT_EQ(screen->shareImgView.lock()->image(), screen->image);
}

INSTANTIATE_TEST_SUITE_P(Phones, WatermarkShareLayoutTest,
                         ::testing::Values(ShortScreen{platform::ui::DeviceProfile::phone3Point5Inch(), true, 123},
                                           ShortScreen{platform::ui::DeviceProfile::phone4Inch(), false, 35},
                                           ShortScreen{platform::ui::DeviceProfile::phone4Point7Inch(), false, 0}));

}  // namespace
