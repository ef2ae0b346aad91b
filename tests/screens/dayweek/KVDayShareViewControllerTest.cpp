// The day share card on the signed-in week: its texts, the share of users
// beaten from the percentile tables, the five buttons through the hub with the
// platform libraries' stand-ins, and the picture with its QR strip.
#include "screens/dayweek/KVDayShareViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailCardModels.h"
#include "activity/KVDayModel.h"
#include "activity/KVDettailShareText.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/Image.h"
#include "platform/social/QQSDK.h"
#include "platform/social/WeChatSDK.h"
#include "platform/social/WeiboSDK.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"
#include "support/TestSupport.h"
#include "support/social/SocialDriver.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

using platform::ui::DeviceProfile;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;

// The path is used just to show that no request for a rank was made.
constexpr const char* kRankPath = "/v1/data/rank.json";

// The text is looked up in the current language at each call, so expected values have to be built
// after the language is set.
std::string text(const char* key) { return base::localized(key, "Localizable"); }

class KVDayShareViewControllerTest : public ::testing::Test {
 protected:
  // The phone is a parameter so that a derived suite can run the same set-up on a smaller screen.
  explicit KVDayShareViewControllerTest(DeviceProfile profile = DeviceProfile::phone4Point7Inch())
      : world_(ScreenWorld::Options{profile, false, true}) {}

  void SetUp() override {
    base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
    // The language is set after the root, so the texts are looked up in the resources of the
    // source tree.
    useLanguage("en");
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
    // The development world registers no platform applications.
    auto hub = social::ZRSocialShareHandler::sharedInstance();
    // The numbers 1, 2 and 3 are the platform numbers the button table uses for WeChat, QQ and
    // Weibo.
    hub->registerPlatformAppKey(1, "wx0123456789abcdef");
    hub->registerPlatformAppKey(2, "1100000001");
    hub->registerPlatformAppKey(3, "2000000001");
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion, so changed cloud handlers, messages on the
    // shared HUD and another language do not reach the next test.
    world_.data().development().cloud().restoreAllHandlers();
    ZRProgressHUD::sharedView()->clearAll();
    useLanguage("en");
  }
  static void useLanguage(const std::string& language) {
    // The language is written both to the preference and to the localization, so code that reads
    // either one gets the same answer.
    platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
    base::setLocalizationLanguage(language);
  }

  // Times are minutes from the day's midnight, and a negative one lies in the evening before: -75
  // is 22:45. The sleep length is passed apart from bedtime and wake time, so a test can vary it
  // alone.
  static std::shared_ptr<const KVDayModel> day(double steps, double sleepMinutes, double bedtime, double wake) {
    base::json steps24 = base::json::array();
    // The day's steps all fall in the hour from 720 to 779, and the other hours hold 0, so the
    // hourly list adds up to dayStepsNum.
    for (int h = 0; h < 24; ++h) {
      steps24.push_back(
          {{"startTime", h * 60}, {"stopTime", h * 60 + 59}, {"stepsNum", h == 12 ? steps : 0}, {"calories", 60}});
    }
    // The model is dated yesterday, counted from the start of today on the test's clock.
    const base::Date today = base::Calendar::startOfDay(platform::Clock::current().now());
    return KVDayModel::initWithDicWithTypeWithDataDate(
        base::json{
            {"stepsArray", steps24},
            {"sleepArray", base::json::array({{{"startTime", bedtime}, {"stopTime", wake}, {"isDeepSleep", 1}}})},
            {"dayStepsNum", steps},
            {"targetStepsNum", 8000},
            {"sleepAllTime", sleepMinutes},
            {"sleepStartTime", bedtime},
            {"sleepStopTime", wake}},
        0, base::Calendar::dateByAddingDays(today, -1));
  }

  // Pushed onto the navigation stack and loaded, without running the loop.
  std::shared_ptr<KVDayShareViewController> push(std::shared_ptr<const KVDayModel> model) {
    // An empty screen lies under the card, so that closing the card has something to go back to.
    navigation_ = platform::ui::NavigationController::withRootViewController<KVNavigationController>(
        platform::ui::ViewController::create());
    world_.keyWindow()->setRootViewController(navigation_);
    auto card = std::make_shared<KVDayShareViewController>();
    // The model is set before the view is loaded, because loading is when the card fills its
    // labels.
    card->setDayModel(std::move(model));
    navigation_->pushViewController(card, false);
    (void)card->view();
    return card;
  }
  std::shared_ptr<KVDayShareViewController> open(std::shared_ptr<const KVDayModel> model) {
    auto card = push(std::move(model));
    world_.settle();
    return card;
  }

  static std::vector<platform::analytics::UsageAnalytics::Record> events() {
    return platform::analytics::UsageAnalytics::shared()->events();
  }
  static bool hudShows(const std::string& status) {
    const auto texts = UiDriver::drawnTexts(*ZRProgressHUD::sharedView());
    // The whole drawn text must match, so a message that names another app does not count.
    return std::find(texts.begin(), texts.end(), status) != texts.end();
  }

  // Members are destroyed in reverse order, so the navigation and the social driver go before the
  // world they were used in.
  ScreenWorld world_;
  tarlin::test::SocialDriver social_;
  std::shared_ptr<platform::ui::NavigationController> navigation_;
};

TEST_F(KVDayShareViewControllerTest, TheCardShowsTheDaysDateNameSentenceAndFigures) {
  auto card = open(day(8123, 476, -75, 401));
  const base::DateComponents date = base::Calendar::components(*card->dayModel->dataDate);
  // The date is written without leading zeros, as in 3/1, and the nickname follows the dot.
  EXPECT_EQ(card->userNameAndTimeLabel->text(), std::to_string(date.month) + "/" + std::to_string(date.day) + " · " +
                                                    KVUserInfo::defaultUserInfo()->getUserNickName());
  EXPECT_FALSE(card->firstTitleLabel->text().empty()) << "the day's sentence";
  EXPECT_EQ(card->stepsNumLabel->text(), "8123 " + text("public_step"));
  const auto& steps = *card->stepsNumLabel->attributedText();
  // The number is the first run at 36 points and the unit the last at 12; the run between them is
  // left unchecked.
  ASSERT_EQ(steps.runs().size(), 3u);
  EXPECT_EQ(steps.runs()[0].attributes.font->name, "AvenirNextCondensed-DemiBold");
  EXPECT_EQ(steps.runs()[0].attributes.font->pointSize, 36);
  EXPECT_EQ(steps.runs()[2].attributes.font->pointSize, 12);
  // The bedtime the evening before reads as the clock time.
  EXPECT_NE(card->sleepDurationLabel->text().find(KVMDStyleHelper::timeStringWithTimeMinutes(-75)), std::string::npos);
  // 1440 - 75 = 1365 minutes is 22 hours and 45 minutes, and the 45 is there in both a 12-hour and
  // a 24-hour reading.
  EXPECT_NE(KVMDStyleHelper::timeStringWithTimeMinutes(-75).find("45"), std::string::npos);
  EXPECT_TRUE(card->QRView->isHidden());
  // The card is 567 points high while the QR strip is hidden, and that fits the 667 points of this
  // phone.
  EXPECT_EQ(card->contentView->frame().size.height, 567);
  EXPECT_FALSE(card->scrollView->isScrollEnabled()) << "a 4.7-inch phone shows the card whole";
  EXPECT_TRUE(card->QRImageVIew->image());
}

TEST_F(KVDayShareViewControllerTest, ALongNicknameAndEmptyDaysStillFillTheCard) {
  const std::string nickname(1000, 'n');
  KVUserInfo::defaultUserInfo()->updateUserNickName(nickname);
  auto card = open(day(0, 0, 0, 0));
  // The date comes first in the label, so its last 1000 characters must be the whole nickname, not
  // cut short.
  EXPECT_EQ(card->userNameAndTimeLabel->text().substr(card->userNameAndTimeLabel->text().size() - 1000), nickname);
  EXPECT_EQ(card->stepsNumLabel->text(), "0 " + text("public_step"));
  // The 8000 is the step target that day() sets; the sentence is chosen from it and the zero
  // figures.
  EXPECT_EQ(card->firstTitleLabel->text(), KVDettailShareText::textOf(KVDettailShareText::dayKey(0, 8000, 0, 0, 0)));
  // Models of the other kinds hold no lists and no numbers; the kind without a date shows no date.
  for (int64_t kind : {KVDetailModelTypeNoData, KVDetailModelTypeFailed, KVDetailModelTypeLoading}) {
    // A date is passed for all three kinds, and the checks below show that the loading kind does
    // not keep it: its label holds the nickname alone.
    auto other = open(KVDayModel::initWithDicWithTypeWithDataDate(
        std::nullopt, kind, base::Calendar::startOfDay(platform::Clock::current().now())));
    EXPECT_EQ(other->sleepTimeLabel->text(), "0 " + text("public_minutes")) << kind;
    if (kind != KVDetailModelTypeLoading) continue;
    // With no day there is no figure, so a dash takes the number's place and the sentence stays
    // whole.
    EXPECT_EQ(other->percentLabel->text(), base::stringWithFormat(text("dayShare_beyondUsers"), "-"))
        << "no day to rank";
    EXPECT_EQ(other->userNameAndTimeLabel->text(), nickname);
  }
}

TEST_F(KVDayShareViewControllerTest, SleepReadsInMinutesBelowAnHourAndInHoursAndMinutesFromOne) {
  struct Case {
    double minutes;
    std::string expected;
  };
  // 59 and 60 stand on either side of the change: 60 reads as one hour and 0 minutes, with the
  // zero kept. 476 is 7 * 60 + 56. The minutes after an hour use another text key than minutes
  // alone.
  const Case cases[] = {
      {0, "0 " + text("public_minutes")},
      {59, "59 " + text("public_minutes")},
      {60, "1 " + text("public_hour") + "0 " + text("public_minute")},
      {476, "7 " + text("public_hour") + "56 " + text("public_minute")},
  };
  for (const Case& c : cases) {
    // Bedtime and wake time stay 450 minutes apart in every case, so the label can follow only the
    // sleep length that was passed.
    auto card = open(day(5000, c.minutes, -30, 420));
    EXPECT_EQ(card->sleepTimeLabel->text(), c.expected) << c.minutes;
  }
}

// The share of users beaten is the percentile tables' figure for the day's
// steps, at once, the one the day page shows; the cloud's rank is not asked.
TEST_F(KVDayShareViewControllerTest, TheShareOfUsersIsThePercentileOfTheDaysSteps) {
  auto& cloud = world_.data().development().cloud();
  // Earlier requests are dropped, so that a rank request found at the end could only come from
  // these cards.
  cloud.clearRequests();
  for (double steps : {8123.0, 101.0, 23678.0}) {
    SCOPED_TRACE(steps);
    auto model = day(steps, 476, -75, 401);
    ASSERT_TRUE(model->dayDetailStepModel);
    const auto expected = std::to_string(KVDayDetailSuggestPercentDispose::getExceedPercentWithNumberWithType(
        static_cast<int64_t>(steps), KVExceedPercentTypeStep));
    // The card is pushed without running the loop, so the label must already be right when the
    // view has loaded and cannot wait for an answer.
    auto card = push(model);
    EXPECT_EQ(card->percentLabel->text(), base::stringWithFormat(text("dayShare_beyondUsers"), expected));
    EXPECT_EQ(model->dayDetailStepModel->exceedPercent(), expected) << "the day page's figure";
  }
  // The loop is run before the check, so that a request still waiting to go out would be caught
  // too.
  world_.settle();
  EXPECT_FALSE(cloud.lastRequest(kRankPath)) << "no rank request";
}

TEST_F(KVDayShareViewControllerTest, EveryButtonSharesThroughTheHubOrNamesTheMissingApp) {
  struct Case {
    // A pointer to member names the button without a card, so one table serves the new card opened
    // in each round.
    std::shared_ptr<platform::ui::Button> KVDayShareViewController::*button;
    uint64_t platform;
    const char* label;
    bool setsHint;
    const char* missingName;
  };
  // Two buttons go to WeChat and two to QQ, so the platform number alone cannot tell them apart;
  // the event label does. WXFriendShareButton is the one that leaves the hint as it was.
  const Case cases[] = {
      {&KVDayShareViewController::WXShareButton, 1, "wechat", true, "微信"},
      {&KVDayShareViewController::WXFriendShareButton, 1, "monment", false, "微信"},
      {&KVDayShareViewController::WBShareButton, 3, "weibo", true, "新浪微博"},
      {&KVDayShareViewController::QQShareButton, 2, "qq", true, "QQ"},
      {&KVDayShareViewController::QZShareButton, 2, "Qzone", true, "QQ"},
  };
  // The recorders keep counting across buttons and rounds, so the test compares the counts before
  // and after a tap instead of fixed numbers.
  auto sent = [](uint64_t platform) {
    switch (platform) {
      case 1:
        return platform::social::WeChatSDK::shared()->recorder().callsOf("sendMessage").size();
      case 2:
        return platform::social::QQSDK::shared()->recorder().callsOf("sendMessage").size();
      default:
        return platform::social::WeiboSDK::shared()->recorder().callsOf("sendMessage").size();
    }
  };
  for (bool installed : {false, true}) {
    // Whether the apps are installed is settled before the card opens, and a new card is opened
    // for each of the two rounds.
    for (uint64_t platform : {1, 2, 3}) social_.setInstalled(platform, installed);
    auto card = open(day(8123, 476, -75, 401));
    for (const Case& c : cases) {
      const std::string name = std::string(c.label) + (installed ? " installed" : " missing");
      // The buttons take taps even when the app is missing, since the message to install it comes
      // from the tap.
      EXPECT_TRUE((card.get()->*c.button)->isUserInteractionEnabled()) << name;
      // A known text is put in before each tap, so that a change or the lack of one can be seen
      // for every button.
      card->QRRemindTitleLable->setText("hint");
      const size_t before = sent(c.platform);
      const size_t eventsBefore = events().size();
      // Neighbouring buttons can name the same app, so the message of the last tap is cleared or
      // it would satisfy this one's check.
      ZRProgressHUD::sharedView()->clearAll();
      ASSERT_TRUE(world_.driver().tap(card.get()->*c.button)) << name;
      world_.settle();
      if (!installed) {
        EXPECT_TRUE(hudShows(std::string("请先安装") + c.missingName)) << name;
        // With the app missing the tap must stop early: nothing is sent, no event is recorded and
        // the hint keeps its text.
        EXPECT_EQ(sent(c.platform), before) << name;
        EXPECT_EQ(events().size(), eventsBefore) << name;
        EXPECT_EQ(card->QRRemindTitleLable->text(), "hint") << name;
        continue;
      }
      EXPECT_EQ(sent(c.platform), before + 1) << name;
      EXPECT_EQ(card->QRRemindTitleLable->text(), c.setsHint ? text("dayShare_QRRemind") : "hint") << name;
      ASSERT_EQ(events().size(), eventsBefore + 1) << name;
      EXPECT_EQ(events().back().name, KVDayShareViewController::kShareEvent) << name;
      EXPECT_EQ(events().back().label, c.label) << name;
      EXPECT_TRUE(card->QRView->isHidden()) << name << ": the strip hides again after the picture";
    }
  }
}

TEST_F(KVDayShareViewControllerTest, ThePictureIs667PointsWithTheStripAtScreenScaleAndTheCardGoesBackTo567) {
  social_.setInstalled(1, true);
  auto card = open(day(8123, 476, -75, 401));
  auto png = card->zrShareImageWithImageData();
  ASSERT_TRUE(png);
  auto picture = platform::graphics::Image::fromPngData(std::string(png->begin(), png->end()), 2);
  ASSERT_TRUE(picture.ok());
  // The picture is 375 by 667 points at two pixels a point. The 567 points of the card and the
  // strip below them make up the height.
  EXPECT_EQ(picture.value().pixelWidth(), 750);
  EXPECT_EQ(picture.value().pixelHeight(), 1334);
  // The strip's grey shows under the card's 567 points; the QR code's dark modules in it.
  const auto strip = picture.value().pixel(10, 2 * 600);
  // The sample is taken at 600 points, pixel row 1200, which lies in the 100 points between 567
  // and 667.
  EXPECT_EQ(strip.r, 0xF7);
  EXPECT_TRUE(card->QRView->isHidden());
  // The constraint is back at 567 as soon as the picture is made; the frame follows with the next
  // layout, so it is checked after the settle.
  EXPECT_EQ(card->contentViewHeightConstraint->constant(), 567);
  world_.settle();
  EXPECT_EQ(card->contentView->frame().size.height, 567);

  // The hub's image is that picture.
  ASSERT_TRUE(world_.driver().tap(card->WXShareButton));
  world_.settle();
  const auto call = platform::social::WeChatSDK::shared()->recorder().lastCallOf("sendMessage");
  ASSERT_TRUE(call);
  // The bytes handed to WeChat are decoded again, and a height of 1334 shows that the strip was in
  // the picture that was shared.
  auto shared = platform::graphics::Image::fromPngData(
      std::string(call->bytes("message.imageData").begin(), call->bytes("message.imageData").end()), 2);
  ASSERT_TRUE(shared.ok()) << call->line();
  EXPECT_EQ(shared.value().pixelHeight(), 1334);
}

TEST_F(KVDayShareViewControllerTest, CloseGoesBack) {
  auto card = open(day(8123, 476, -75, 401));
  ASSERT_TRUE(world_.driver().tap(card->closeButton));
  // A second on the clock lets the closing animation end before the stack is counted.
  world_.advance(1);
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

class KVDayShareViewControllerSmallPhoneTest : public KVDayShareViewControllerTest {
 protected:
  // Passing another phone is the one difference; set-up, tear-down and helpers come from the base
  // suite.
  KVDayShareViewControllerSmallPhoneTest() : KVDayShareViewControllerTest(DeviceProfile::phone4Inch()) {}
};

TEST_F(KVDayShareViewControllerSmallPhoneTest, AFourInchPhoneScrollsTheCard) {
  auto card = open(day(8123, 476, -75, 401));
  EXPECT_TRUE(card->scrollView->isScrollEnabled());
  EXPECT_EQ(card->contentView->frame().size.height, 567);
  // The card keeps its 567 points on the small phone and the view around it is shorter, so without
  // scrolling its lower end would be out of reach.
  EXPECT_LT(card->scrollView->frame().size.height, 567);
}

}  // namespace
