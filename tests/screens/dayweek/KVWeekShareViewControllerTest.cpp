// The week share card on the signed-in week: title lines and their layout by
// language, the figures of both cards, the times of day, and the share bar's
// states recorded as usage events.
#include "screens/dayweek/KVWeekShareViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDettailShareText.h"
#include "activity/KVWeekModel.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/Image.h"
#include "platform/social/WeChatSDK.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"
#include "support/TestSupport.h"
#include "support/social/SocialDriver.h"
#include "support/ui/ScreenWorld.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

using platform::ui::DeviceProfile;
using tarlin::test::ScreenWorld;
using Week = KVWeekShareViewController;

// Looks a key up in the language set at the moment of the call, so it has to be called after
// open(). The expected text comes from the same tables the app ships, so the tests check which key
// a label uses and not its wording.
std::string text(const char* key) { return base::localized(key, "Localizable"); }

// Each test opens cards through open(), which sets the language, hands over the week and the tab,
// and shows the card. Most figures come from one week, fullWeek(), whose totals agree with its
// days.
class KVWeekShareViewControllerTest : public ::testing::Test {
 protected:
  explicit KVWeekShareViewControllerTest(DeviceProfile profile = DeviceProfile::phone4Point7Inch())
      : world_(ScreenWorld::Options{profile, false, true}) {}
  void SetUp() override {
    // The shipped tables: the title sentences, their languages and the date format.
    base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  }
  // The language is kept in process-wide settings, so a test that ends in Chinese would otherwise
  // pass it on to the next one.
  void TearDown() override { useLanguage("en"); }

  // Sets the language in both places that hold it, the system preference and the localization
  // tables, so that code reading either one gets the same answer.
  static void useLanguage(const std::string& language) {
    platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
    base::setLocalizationLanguage(language);
  }
  static base::Date thursday() {
    // A Thursday of the week before the virtual clock's.
    base::Date day = base::Calendar::startOfDay(platform::Clock::current().now());
    while (base::Calendar::components(day).weekday != 5) day = base::Calendar::dateByAddingDays(day, -1);
    // The loop steps back zero to six days to reach weekday 5, counting Sunday as 1, and this
    // takes off seven more. From a Monday that is four steps and then a week, 11 days in all. A
    // date in the middle of a week lets the title test tell the model's own date from the week's
    // Monday.
    return base::Calendar::dateByAddingDays(day, -7);
  }
  // The totals are fixed and match fullWeek(): its steps add up to 66050, and its nights to 3114
  // minutes, which over 7 days is 444 with the fraction dropped. Weeks built from other arrays
  // keep these totals, so tests on them look at values taken from the arrays.
  static std::shared_ptr<KVWeekModel> week(base::json steps, base::json goals, base::json sleep = base::json::array()) {
    return KVWeekModel::initWithDicWithTypeWithDataDate(base::json{{"weekStepsArray", std::move(steps)},
                                                                   {"weekGoalsArray", std::move(goals)},
                                                                   {"weekSleepArray", std::move(sleep)},
                                                                   {"weekStepsNum", 66050},
                                                                   {"weekDistanceNum", 47380},
                                                                   {"averageSleepTime", 444},
                                                                   {"lastSleepTime", -30},
                                                                   {"earlyWakeTime", 390}},
                                                        0, thursday());
  }
  static std::shared_ptr<KVWeekModel> fullWeek() {
    // Made so that each rule has a day: the third day has steps but a goal of 0, and the fifth and
    // seventh fall short of 10000.
    return week({8200, 10400, 6100, 12800, 9050, 15200, 4300}, {8000, 8000, 0, 10000, 10000, 10000, 10000},
                {452, 401, 488, 366, 420, 515, 472});
  }
  std::shared_ptr<Week> open(std::shared_ptr<const KVWeekModel> model, int64_t type, const char* language) {
    // The order counts. The language comes before the card is made, and the model and type before
    // it is shown, because the title, the layout and the figures depend on all three.
    useLanguage(language);
    auto card = std::make_shared<Week>();
    card->setWeekModel(std::move(model));
    card->setType(type);
    world_.showInNavigation(card);
    return card;
  }
  // Returns all events recorded so far, each as its name with the label after a space if it has
  // one. Nothing is cleared, so a test remembers the count and looks at what came after it.
  static std::vector<std::string> events() {
    std::vector<std::string> lines;
    for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) {
      lines.push_back(record.name + (record.label.empty() ? "" : " " + record.label));
    }
    return lines;
  }

  ScreenWorld world_;
};

// Opens both cards in both languages and checks the title lines, then the nine layout constants
// that move the header and the figures to fit them.
TEST_F(KVWeekShareViewControllerTest, TitleLinesAndTheHeaderLayoutFollowTheLanguage) {
  struct Constants {
    // Filled by position both in the cases and in "got" below, so a field moved or added here has
    // to move in those lists as well.
    double headBG, head, name, first, separator, title, cell, histogram, stepsTop;
  };
  struct Case {
    const char* language;
    int64_t type;
    bool twoLines;
    Constants expected;
  };
  // Language makes most of the difference. Within Chinese the two cards differ in title and cell,
  // 31 and 5 against 39 and -4; within English they differ in stepsTop alone, -9 against -7.
  const Case cases[] = {
      {"zh-Hans", Week::kTypeActivity, true, {32, 34, 20, 19, 57, 31, 5, -11, -7}},
      {"zh-Hans", Week::kTypeSleep, true, {32, 34, 20, 19, 57, 39, -4, -11, -7}},
      {"en", Week::kTypeActivity, false, {46, 48, 16, 1, 30, 31, 12, -4, -9}},
      {"en", Week::kTypeSleep, false, {46, 48, 16, 1, 30, 31, 12, -4, -7}},
  };
  for (const Case& c : cases) {
    auto card = open(fullWeek(), c.type, c.language);
    const std::string name = std::string(c.language) + (c.type == Week::kTypeSleep ? " sleep" : " activity");
    if (c.twoLines) {
      // The sleep key depends on the average sleep, the wake time and the bedtime, in that order,
      // with the values that week() sets. The steps key depends on the number of days that met
      // their goal.
      const std::string key = c.type == Week::kTypeSleep ? KVDettailShareText::weekSleepKey(444, 390, -30)
                                                         : KVDettailShareText::weekStepsKey(card->getTargetDays());
      // A title is one text in the table with "&" between its two lines, so the labels are joined
      // the same way before comparing.
      const std::string joined = card->firstTitleLabel->text() + "&" + card->secondTitleLabel->text();
      // The key's last character numbers the variant of a sentence. The card may have drawn a
      // different variant from the key worked out here, so the key itself and endings 1 to 3 all
      // pass.
      const bool drawn = joined == KVDettailShareText::textOf(key) ||
                         joined == KVDettailShareText::textOf(key.substr(0, key.size() - 1) + "1") ||
                         joined == KVDettailShareText::textOf(key.substr(0, key.size() - 1) + "2") ||
                         joined == KVDettailShareText::textOf(key.substr(0, key.size() - 1) + "3");
      EXPECT_TRUE(drawn) << name << ": " << joined;
      EXPECT_FALSE(card->secondTitleLabel->text().empty()) << name;
    } else {
      // English has no title sentence: the first line is empty and the second holds a single
      // space.
      EXPECT_EQ(card->firstTitleLabel->text(), "") << name;
      EXPECT_EQ(card->secondTitleLabel->text(), " ") << name;
      EXPECT_EQ(card->userNameAndTimeLabel->font().pointSize, 18) << name;
    }
    const Constants got{card->headImageBGViewConstraint->constant(), card->HeadImageViewConstraint->constant(),
                        card->userNameLabelConstraint->constant(),   card->firstLabelConstraint->constant(),
                        card->seperateViewConstraint->constant(),    card->titleViewConstraint->constant(),
                        card->cellViewConstraint->constant(),        card->histogramVIewConstraint->constant(),
                        card->stepsLabelTopConstraint->constant()};
    // Compared field by field, so that a failure names the one constant that is off as well as the
    // card.
    EXPECT_EQ(got.headBG, c.expected.headBG) << name;
    EXPECT_EQ(got.head, c.expected.head) << name;
    EXPECT_EQ(got.name, c.expected.name) << name;
    EXPECT_EQ(got.first, c.expected.first) << name;
    EXPECT_EQ(got.separator, c.expected.separator) << name;
    EXPECT_EQ(got.title, c.expected.title) << name;
    EXPECT_EQ(got.cell, c.expected.cell) << name;
    EXPECT_EQ(got.histogram, c.expected.histogram) << name;
    EXPECT_EQ(got.stepsTop, c.expected.stepsTop) << name;
  }
}

TEST_F(KVWeekShareViewControllerTest, GoalDaysIgnoreGoalsOfZeroAndAnEmptyWeekCountsNothing) {
  auto card = open(fullWeek(), Week::kTypeActivity, "en");
  // Wednesday's 6,100 steps against a goal of 0 do not count.
  EXPECT_EQ(card->getTargetDays(), 4);
  EXPECT_EQ(card->getMaxSteps(), 15200);
  EXPECT_EQ(card->getMaxSleep(), 515);
  // The helper's text is compared without its attributes, so this checks the figure and its
  // wording and not the font.
  EXPECT_EQ(card->leftContentLabel->text(),
            KVMDStyleHelper::dayStepCountAttributedStringWithStepsFontNum(15200, 19).string());
  EXPECT_EQ(card->middleContentLabel->text(), "4 " + text("weekShare_day"));
  EXPECT_EQ(card->leftTitleLabel->text(), text("weekDetail_maxSteps"));
  EXPECT_EQ(card->rightTitleLabel->text(), text("weekShare_weekDistance"));
  EXPECT_EQ(card->rightContentLabel->text(),
            KVMDStyleHelper::dayDistanceAttributedStringWithMinutesFontNum(47380, 19).string());

  auto allMet = open(week({9000, 9000, 9000, 9000, 9000, 9000, 9000}, {8000, 8000, 8000, 8000, 8000, 8000, 8000}),
                     Week::kTypeActivity, "en");
  EXPECT_EQ(allMet->getTargetDays(), 7);
  // Any number of steps would reach a goal of 0, so without the rule these days would count as
  // three. The arrays also hold just three days, fewer than a full week.
  auto noGoals = open(week({9000, 9000, 9000}, {0, 0, 0}), Week::kTypeActivity, "en");
  EXPECT_EQ(noGoals->getTargetDays(), 0);
  // With no days at all the maxima have to come out as 0 and not fail on an empty list.
  auto empty = open(week(base::json::array(), base::json::array()), Week::kTypeActivity, "en");
  EXPECT_EQ(empty->getMaxSteps(), 0);
  EXPECT_EQ(empty->getMaxSleep(), 0);
  EXPECT_EQ(empty->getTargetDays(), 0);
  EXPECT_EQ(empty->histogramView->subviews().size(), 1u) << "the bare chart";
}

TEST_F(KVWeekShareViewControllerTest, TimesOfDayComeIntoOneDayAsHoursColonSpaceMinutes) {
  struct Case {
    int64_t minutes;
    const char* expected;
  };
  // Minutes are counted from midnight and brought into 0 to 1439 by whole days of 1440. -30
  // becomes 1410, which is 23 hours and 30 minutes, and 1470 becomes 30. -2910 needs 1440 added
  // three times to reach 1410, so a single correction is not enough. 1440 itself is midnight
  // again.
  const Case cases[] = {{-30, "23: 30"},  {390, "06: 30"}, {-1440, "00: 00"}, {1440, "00: 00"},
                        {1470, "00: 30"}, {0, "00: 00"},   {-2910, "23: 30"}};
  for (const Case& c : cases) {
    const auto got = Week::dayTimePointAttributedStringWithMinutesFontNum(c.minutes, 19);
    EXPECT_EQ(got.string(), c.expected) << c.minutes;
    // The size passed in has to arrive in the text's first run.
    EXPECT_EQ(got.runs().front().attributes.font->pointSize, 19) << c.minutes;
  }
  auto card = open(fullWeek(), Week::kTypeSleep, "en");
  // The bedtime of -30 stands in the middle and the wake time of 390 on the right.
  EXPECT_EQ(card->middleContentLabel->text(), "23: 30");
  EXPECT_EQ(card->rightContentLabel->text(), "06: 30");
  EXPECT_EQ(card->titileNumLabel->text(), text("weekDetail_daySleep"));
  EXPECT_EQ(card->leftTitleLabel->text(), text("weekShare_longSleep"));
  // The sleep card: the nickname, then the model's date and the last day of its week as dates.
  const base::Date sunday = base::Calendar::dateByAddingDays(thursday(), 3);
  // The model's date is a Thursday, so the week's last day is three days on, not six. The range
  // starts at the model's own date, not at the Monday before it.
  EXPECT_EQ(card->userNameAndTimeLabel->text(), KVUserInfo::defaultUserInfo()->getUserNickName() + " " +
                                                    Week::dateToDateString(thursday()) + "-" +
                                                    Week::dateToDateString(sunday));
  EXPECT_EQ(Week::dateToDateString(sunday), base::Calendar::format(sunday, "MMM d", base::DateLocale::Default));
}

TEST_F(KVWeekShareViewControllerTest, WithoutNetworkTheLineUnderTheTotalReadsADash) {
  auto online = open(fullWeek(), Week::kTypeActivity, "en");
  EXPECT_EQ(online->titleContentLabel->text(), text("weekShare_weekSteps")) << "the layout's text";
  // The status changes after the first card is open, and a second card is then opened to read it;
  // the first one is not looked at again.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  world_.settle();
  auto offline = open(fullWeek(), Week::kTypeActivity, "en");
  // The sentence about other users needs a figure from the network, so a dash takes its place.
  EXPECT_EQ(offline->titleContentLabel->text(), base::stringWithFormat(text("weekDetail_beyondUsers"), "-"));
  // The reachability manager is shared, so the network is put back before the test ends.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  world_.settle();
}

TEST_F(KVWeekShareViewControllerTest, TheShareBarsStatesAreRecordedAndThePictureCarriesTheStrip) {
  // Plays the WeChat app in this test. It is in place, with platform 1 registered and marked as
  // installed, before the card with its share bar is opened.
  tarlin::test::SocialDriver social;
  social::ZRSocialShareHandler::sharedInstance()->registerPlatformAppKey(1, "wx0123456789abcdef");
  social.setInstalled(1, true);
  auto card = open(fullWeek(), Week::kTypeSleep, "zh-Hans");
  // A marker text, so that the check after the tap proves that the tap changed the label.
  card->QRRemindTitileLabel->setText("hint");
  // Opening the card may record events too; those before this count are cut off below.
  const size_t before = events().size();
  ASSERT_TRUE(world_.driver().tap(card->shareBottomView->shareWechatButton()));
  world_.settle();
  EXPECT_EQ(card->QRRemindTitileLabel->text(), text("dayShare_QRRemind"));
  // The share stays open until WeChat answers. A default response plays the answer, and the events
  // are read after it.
  ASSERT_TRUE(social.answerWeChat(platform::social::WeChatSDK::SendMessageResponse{}));
  world_.settle();
  const std::vector<std::string> all = events();
  const std::vector<std::string> recorded(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  // The order is part of the check: the entry labelled wechat stands between two without a label.
  EXPECT_EQ(recorded, (std::vector<std::string>{"WeekDetailSleepShareWidget", "WeekDetailSleepShareWidget wechat",
                                                "WeekDetailSleepShareWidget"}));

  auto png = card->kvShareButtonViewContentImageWithImageData();
  ASSERT_TRUE(png);
  auto picture = platform::graphics::Image::fromPngData(std::string(png->begin(), png->end()), 2);
  ASSERT_TRUE(picture.ok());
  // 1334 pixels at scale 2 are 667 points, 100 more than the 567 of the card's own content.
  EXPECT_EQ(picture.value().pixelHeight(), 1334);
  // Taking the picture must leave nothing behind on the screen: afterwards the QR view is hidden
  // and the content height stands at 567.
  EXPECT_TRUE(card->QRView->isHidden());
  EXPECT_EQ(card->contentViewHeightConstraint->constant(), 567);
}

// The same setup on a 4-inch phone, where the narrower screen calls for other font sizes.
class KVWeekShareViewControllerSmallPhoneTest : public KVWeekShareViewControllerTest {
 protected:
  KVWeekShareViewControllerSmallPhoneTest() : KVWeekShareViewControllerTest(DeviceProfile::phone4Inch()) {}
};

TEST_F(KVWeekShareViewControllerSmallPhoneTest, OtherLanguagesTakeSmallerCaptionsAndTheCardScrolls) {
  auto english = open(fullWeek(), Week::kTypeActivity, "en");
  // English captions take 11 points here and the Chinese one below 12, so the smaller size goes
  // with the language and not with the phone alone.
  EXPECT_EQ(english->leftTitleLabel->font().pointSize, 11);
  EXPECT_EQ(english->rightTitleLabel->font().pointSize, 11);
  EXPECT_TRUE(english->scrollView->isScrollEnabled());
  auto chinese = open(fullWeek(), Week::kTypeActivity, "zh-Hans");
  EXPECT_EQ(chinese->middelTitleLabel->font().pointSize, 12);
}

}  // namespace
