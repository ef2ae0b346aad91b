// The weight screen on the development world (the demo user signed in, the
// simulated scale bound): a weighing from the scale through the measuring
// pop-up to the stored and uploaded record, how each kind of reading shows,
// the picker and the pending reading of a new member, the notices by age,
// the member bar, and a closed screen. The session's own rules are tested
// with it in the scale control suite.
#include "screens/weight/KVWeightViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WeightWorld.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "ble/profile/ScaleReading.h"
#include "blesim/SimulatedScale.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "scalecontrol/ScaleLogic.h"
#include "screens/common/KVBodyFatScaleDashedView.h"
#include "screens/common/KVBodyFatScaleWeightChartView.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screens/weight/KVFamilyProfileViewController.h"
#include "screens/weight/KVFamilyViewController.h"
#include "screens/weight/KVScalePopViewManager.h"
#include "screens/weight/KVScaleWeightKidPopView.h"
#include "screens/weight/KVScaleWeightOldPersonPrompteView.h"
#include "screens/weight/KVScaleWeightSelectMemberCell.h"
#include "screens/weight/KVWeightCollectionViewCell.h"
#include "screens/weight/KVWeightHistoryViewController.h"
#include "screens/weight/KVWeightTableView.h"
#include "screens/weight/KVWeightTableViewCell.h"
#include "shell/KVAppDelegate.h"
#include "support/TestSupport.h"
#include "support/ui/UiDriver.h"
#include "ui/hud/ZRProgressHUD.h"

namespace weighttest {
namespace {

constexpr const char* kScaleMac = "F01122334455";
// The MAC address with 0000 between its two halves. Uploads are expected to carry this id, not the
// MAC.
constexpr const char* kScaleDeviceId = "F011220000334455";
constexpr uint16_t kImpedance = 0x5200;  // 520 ohms as the scale packs them

// Tests either let the simulated scale advertise or pass readings straight to ScaleLogic with
// deliver(). From there the readings reach KVScaleWeightLogic and the open screen, which shows the
// measuring pop-up, matches a member, stores the record and uploads it. The helpers look at each
// end of that path: views on the key window, records in the store, requests in the cloud. Members
// must have weighings of their own for a reading to be matched by weight.
class KVWeightViewControllerTest : public WeightWorld {
 protected:
  KVWeightViewControllerTest() : WeightWorld(SignedInOnly{}) {}

  void SetUp() override {
    // The world brings members along. They are removed so that a reading can match only members
    // the test has stored, and so that counts and bar positions start from nothing.
    for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
      ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(member.memberid()));
    }
    // The order matters: the scale is bound and its signal subscribed before the application
    // becomes active, since becoming active starts the scan for the bound scale.
    KVScaleInfo::defaultScaleInfo()->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(
        true, kScaleMac, kScaleDeviceId, "", "V1.0.0");
    KVScaleWeightLogic::shareLogic()->subscribeScaleSignal();
    // Active, the scale controller scans for the bound scale's readings.
    platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::didBecomeActive);
    world.settle();
  }
  void TearDown() override {
    // The scan and a connection a stable reading started end in this test.
    ScaleLogic::defaultControl()->stopBGScanTask();
    // Waits at most 100 steps of 0.1 s, ten seconds of world time, for a connection to end, so a
    // stuck one can't hang the suite.
    for (int i = 0; i < 100 && KVScaleWeightLogic::shareLogic()->isConnecting(); ++i) world.advance(0.1);
    // The progress view is shared by the whole process, so a message left on it would carry over
    // into the next test.
    ZRProgressHUD::sharedView()->clearAll();
  }

  std::shared_ptr<KVWeightViewController> open() {
    screen = std::make_shared<KVWeightViewController>();
    navigation = world.showInNavigation(screen);
    return screen;
  }
  // A live reading as the scale controller's parts hand it over, each with a
  // second of its own.
  ScaleDataModel reading(float kg, bool stable, bool left = false, bool over = false) {
    ScaleDataModel model;
    // Times rise by one second per reading, so each stored record has its own timestamp and
    // recordAt() can tell which reading it came from.
    model.time = readingTime_++;
    model.kgWeight = model.weight = kg;
    model.impedance = kImpedance;
    model.isStableData = stable;
    model.isLeaveScale = left;
    model.isOverWeight = over;
    return model;
  }
  // Enters below the radio, at the point where ScaleLogic passes readings on, so a test can send
  // flag combinations and weights of its choice. It settles the world before returning, so checks
  // can follow at once.
  void deliver(const ScaleDataModel& model) {
    ScaleLogic::defaultControl()->scaleConnectSendRealTimeSignal(model);
    world.settle();
  }
  void deliverStable(float kg) { deliver(reading(kg, true)); }

  static std::vector<KVBodyfat> records(const std::string& memberId) {
    return KVBodyfatHandler::bodyfatsWithMemberID(memberId);
  }
  static std::optional<KVBodyfat> recordAt(const std::string& memberId, double time) {
    for (const KVBodyfat& r : records(memberId)) {
      // Records keep whole seconds, so the reading's time is cut to an integer before it is
      // compared.
      if (r.timestamp() == static_cast<int64_t>(time)) return r;
    }
    return std::nullopt;
  }
  std::vector<devcloud::Request> uploads(const std::string& memberId) const {
    std::vector<devcloud::Request> found;
    for (const auto& request : cloud().requests()) {
      // rfind from position 0 is a starts-with test, so a request whose path goes on after the
      // records path is counted too.
      if (request.method == "POST" && request.path.rfind(weightRecordsPath(memberId), 0) == 0) found.push_back(request);
    }
    return found;
  }
  static bool measuring() { return !shown("KVWeightMeasurePopView").empty(); }
  static bool picking() { return !shown("KVScaleWeightSelectMember").empty(); }
  // Matches by kind, so asking for WeightNoticeView also finds the child and elderly notices;
  // className() then tells which one it is. Only direct subviews of the key window are searched.
  static std::vector<std::shared_ptr<platform::ui::View>> shown(const char* className) {
    std::vector<std::shared_ptr<platform::ui::View>> found;
    for (const auto& view : platform::ui::Window::keyWindow()->subviews()) {
      if (view->isKindOfClass(className)) found.push_back(view);
    }
    return found;
  }
  void closePicker() {
    auto picker = screen->memberPicker.lock();
    // A failed assertion here leaves only this helper. The calling test goes on, so it checks the
    // result itself.
    ASSERT_TRUE(picker);
    ASSERT_TRUE(world.driver().tap(picker->removeButton));
  }
  // Needs the screen to have its measuring pop-up. Callers make sure of that with measuring() or
  // by sending a live reading first.
  std::string measured() const { return screen->measurePopView->weightLabel->text(); }
  // The card pager's page and the member bar's offset, once their moves ended.
  double page() {
    world.advance(0.5);
    auto pager = screen->collectionView.lock();
    // Offset over width gives the page number, 1500 / 375 = 4. A pager resting between two pages
    // gives a fraction and fails the comparison.
    return pager->contentOffset().x / pager->bounds().size.width;
  }
  double barOffset() {
    world.advance(0.5);
    return screen->scrollView.lock()->contentOffset().x;
  }
  // Whether the icon of entry k shows highlighted.
  bool highlighted(long k) const {
    for (const auto& sub : screen->barContainer()->subviews()) {
      if (sub->isKindOfClass("ImageView") && sub->tag() == k) return sub->alpha() == 1;
    }
    return false;
  }

  // The fixture keeps the screen alive after it has been popped, which lets the last test show
  // that a closed screen ignores readings even while the object exists.
  std::shared_ptr<KVWeightViewController> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;

 private:
  double readingTime_ = platform::Clock::current().now().secondsSince1970 - 3600;
};

TEST_F(KVWeightViewControllerTest, AWeighingOnTheScaleIsFollowedMatchedStoredAndUploaded) {
  // The early creation time puts Bo before Lin, so Lin's card is page 1 and the pager has to move
  // to show it.
  storeMember("bo", "Bo", 1, 60, "1990-05", 1000);
  const std::string lin = addMemberThroughCloud("Lin");
  storeWeighings("bo", {{.kg = 55}}, newestTime());
  // 71.4 kg is 1.4 kg from Lin's last weight and 16.4 kg from Bo's, so the match is clear and no
  // picker is needed.
  storeWeighings(lin, {{.kg = 70}}, newestTime() + 1);
  open();
  platform::ConsoleCapture console = platform::Console::capture();
  // What the pop-up shows after each live reading the screen handled.
  std::vector<double> followed;
  base::Subscription watch = KVScaleWeightLogic::shareLogic()->scaleRealtimeSignal().subscribeNext(
      [this, &followed](const ScaleDataModel& live) {
        // Stable readings are skipped because a match closes the pop-up. stod reads the leading
        // number and stops at the unit, so "40.0profile_detail_kg" gives 40.
        if (!live.isStableData && measuring()) followed.push_back(std::stod(measured()));
      });
  // A reading a second: the scale advertises once a second.
  world.data().scale()->stepOn(71.4, kImpedance,
                               {.unstableSteps = 3, .interval = 1, .holdStable = 2, .holdSteppedOff = 1});
  // Long enough for the three unstable readings, a second apart, and for the stable weight after
  // them.
  world.advance(4.5);
  // The handler writes to a local vector through a reference, so it must not stay subscribed
  // beyond this test.
  watch.unsubscribe();
  EXPECT_GE(followed.size(), 2u) << "the pop-up follows the unstable readings";
  EXPECT_TRUE(std::is_sorted(followed.begin(), followed.end())) << "as the weight climbs";
  EXPECT_GT(followed.front(), 0);
  EXPECT_LT(followed.back(), 71.4);
  EXPECT_FALSE(measuring()) << "matched, the pop-up is gone";
  EXPECT_FALSE(picking());
  const std::vector<KVBodyfat> stored = records(lin);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_NEAR(stored.back().weight(), 71.4, 0.01);
  EXPECT_GT(stored.back().bodyfatPercentage(), 0) << "with body composition";
  EXPECT_EQ(records("bo").size(), 1u);
  EXPECT_EQ(screen->currentMemberId, lin);
  EXPECT_DOUBLE_EQ(page(), 1) << "Lin's card";
  EXPECT_TRUE(highlighted(1));
  EXPECT_FALSE(highlighted(0));
  const auto lines = console.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "save member = " + lin + ",1"), lines.end());

  // Uploaded alone, with the scale's device id, and marked once the cloud took it.
  world.advance(1);
  const auto sent = uploads(lin);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].param("deviceId"), kScaleDeviceId);
  const base::json body = base::json::parse(sent[0].body);
  // Lin has two records, but only the new one is sent; the weighing stored by the test stays out
  // of the request.
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body[0]["generatedTime"], stored.back().timestamp());
  EXPECT_TRUE(records(lin).back().isUploaded());
  EXPECT_TRUE(shown("WeightNoticeView").empty()) << "no notice at 37";
}

TEST_F(KVWeightViewControllerTest, TheReadingTableDecidesRowByRow) {
  storeMember("ann", "Ann");
  storeWeighings("ann", {{.kg = 70}}, newestTime());
  open();
  platform::ConsoleCapture console = platform::Console::capture();
  deliver(reading(40, false));
  EXPECT_TRUE(measuring()) << "a live reading opens the pop-up";
  // The flag is down while the pop-up is up, so the next live reading updates the label instead of
  // stacking a second pop-up. The count of one below confirms it.
  EXPECT_FALSE(screen->canShowMeasurePopView);
  EXPECT_EQ(measured(), "40.0profile_detail_kg");
  deliver(reading(60, false));
  EXPECT_EQ(shown("KVWeightMeasurePopView").size(), 1u);
  EXPECT_EQ(measured(), "60.0profile_detail_kg");

  deliver(reading(327.6f, false, false, true));
  EXPECT_EQ(measured(), "超出测量范围");
  // The over-range flag wins over the stable one: a final reading beyond the range is still not a
  // weighing.
  deliver(reading(327.6f, true, false, true));
  EXPECT_EQ(records("ann").size(), 1u) << "over the range nothing is stored";

  deliver(reading(61, false, true));
  EXPECT_EQ(shown("KVScaleWeightUnstabilizedView").size(), 1u) << "stepped off before the weight was final";
  EXPECT_TRUE(measuring()) << "the pop-up stays";
  // Leaving the scale with a stable flag closes the pop-up and lets the next weighing open it
  // again. Nothing is stored, although the reading is marked stable.
  deliver(reading(61, true, true));
  EXPECT_FALSE(measuring());
  EXPECT_TRUE(screen->canShowMeasurePopView);
  const auto lines = console.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "离秤数据."), lines.end());
  EXPECT_EQ(records("ann").size(), 1u);

  // NaN is tried as well as zero and a negative weight because it compares false with every
  // number, so a check written as "not above zero" and one written as "zero or below" treat it
  // differently.
  for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) deliverStable(bad);
  EXPECT_FALSE(picking()) << "no weight, no weighing";
  EXPECT_EQ(records("ann").size(), 1u);

  deliver(reading(70, false));
  EXPECT_TRUE(measuring());
  deliverStable(70.6f);
  EXPECT_FALSE(measuring());
  ASSERT_EQ(records("ann").size(), 2u);
  // The reading is a float, which can't hold 70.6 exactly, so the stored weight is compared with a
  // tolerance.
  EXPECT_NEAR(records("ann").back().weight(), 70.6, 0.01);

  // Matching no one, the picker asks; closed, it may ask again.
  deliverStable(90);
  EXPECT_FALSE(measuring());
  EXPECT_TRUE(picking());
  EXPECT_FALSE(screen->canShowMatchMemberPopView);
  closePicker();
  EXPECT_TRUE(screen->canShowMatchMemberPopView);
}

// A child's 31.2 kg doesn't match Ann's 70 kg, so the reading waits while a new member is added.
// The test follows it from the picker to the editor and then to the new member's record, and
// checks that it is used only once.
TEST_F(KVWeightViewControllerTest, APendingReadingIsStoredOnceForTheNewMember) {
  storeMember("ann", "Ann", 1, 65, "1990-05", 1000);
  storeWeighings("ann", {{.kg = 70}}, newestTime());
  open();
  ScaleDataModel child = reading(31.2f, true);
  deliver(child);
  auto picker = screen->memberPicker.lock();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->resultLabel->text(), "31.2");
  ASSERT_EQ(picker->collectionView->numberOfItemsInSection(0), 2u);
  auto add =
      std::dynamic_pointer_cast<KVScaleWeightSelectMemberCell>(picker->collectionView->cellForItemAtIndexPath({0, 1}));
  ASSERT_TRUE(world.driver().tap(add));
  world.advance(1);
  auto editor = std::dynamic_pointer_cast<KVFamilyProfileViewController>(navigation->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->viewType(), static_cast<uint64_t>(KVFamilyProfileInputs::kViewTypeAdd));
  EXPECT_FALSE(editor->memberInfo());

  // Back without saving: both pop-ups stay off.
  navigation->popViewControllerAnimated(false);
  world.settle();
  deliver(reading(50, false));
  // Leaving the editor doesn't end the wait for a new member. The pop-up comes back only after the
  // notification further down.
  EXPECT_FALSE(measuring());

  const std::string mia = addMemberThroughCloud("Mia");
  auto& center = base::NotificationCenter::defaultCenter();
  // The test posts the notification itself, with the id of a member the cloud already knows,
  // instead of filling in the editor.
  center.postNotificationName("NewMemberAddSuccessed", {{"NewMemberId", mia}});
  world.settle();
  ASSERT_EQ(records(mia).size(), 1u);
  // The record keeps the time of the weighing, not the time at which the member was added.
  EXPECT_EQ(records(mia).front().timestamp(), static_cast<int64_t>(child.time));
  // Ann, Mia and the add entry make three.
  EXPECT_EQ(screen->memberDataSource.size(), 3u) << "the list is rebuilt";
  EXPECT_DOUBLE_EQ(page(), 1) << "the last member's card";
  EXPECT_TRUE(screen->canShowMeasurePopView);
  world.advance(1);
  EXPECT_EQ(uploads(mia).size(), 1u);

  // Edited later, the member's notification stores nothing and moves nothing.
  center.postNotificationName("NewMemberAddSuccessed", {{"NewMemberId", "ann"}});
  world.settle();
  EXPECT_EQ(records(mia).size(), 1u);
  EXPECT_EQ(records("ann").size(), 1u);
  EXPECT_FALSE(recordAt("ann", child.time));
  // A notification without a member id must be harmless; the list keeps its three entries.
  center.postNotificationName("NewMemberAddSuccessed", base::json::object());
  world.settle();
  EXPECT_EQ(screen->memberDataSource.size(), 3u);
}

TEST_F(KVWeightViewControllerTest, NoticesFollowTheAgeAndStopForTheWholeDevice) {
  struct Case {
    const char* birthday;  // the clock's year is 2026
    const char* notice;    // none: no notice
  };
  // Counted by year, the births give ages 16, 17, 59 and 60, one on each side of both limits. The
  // empty birthday stands for an unknown age and brings no notice.
  const Case cases[] = {
      {"2010-04", "KVScaleWeightKidPopView"},           {"2009-04", nullptr}, {"1967-04", nullptr},
      {"1966-04", "KVScaleWeightOldPersonPrompteView"}, {"", nullptr},
  };
  open();
  double newest = newestTime();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.birthday);
    const std::string id = std::string("m") + c.birthday;
    storeMember(id, "M", 1, 60, c.birthday);
    storeWeighings(id, {{.kg = 60}}, newest += 10);
    // Every member here weighs 60 kg, so earlier ones would match 60.5 kg just as well. With the
    // others deleted, only the current member can take the reading.
    for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
      if (member.memberid() != id)
        ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(member.memberid()));
    }
    ScaleDataModel stable = reading(60.5f, true);
    deliver(stable);
    auto record = recordAt(id, stable.time);
    ASSERT_TRUE(record);
    std::vector<std::string> notices;
    for (const auto& view : shown("WeightNoticeView")) notices.push_back(view->className());
    // Comparing the whole list, not just looking for the expected name, also catches a second
    // notice shown beside the right one.
    EXPECT_EQ(notices, c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
    // An unknown age computes nothing: the weight alone.
    EXPECT_EQ(record->bodyfatPercentage() > 0, std::string(c.birthday) != "");
    for (const auto& view : shown("WeightNoticeView")) view->removeFromSuperview();
  }

  // Ticked, the child notice stops; the elderly one goes on.
  auto manager = KVScalePopViewManager::defaultManager();
  manager->showPopViewWithType(KVScalePopViewManager::kKidPopView);
  world.settle();
  ASSERT_TRUE(world.driver().tap(manager->kidPopView()->selectButton));
  ASSERT_TRUE(world.driver().tap(manager->kidPopView()->IKownButton));
  // Aged 14 and 76 by year, and both with new ids. The child notice must stay away from a member
  // who never saw it, which shows that the choice isn't kept per member.
  for (const char* birthday : {"2012-01", "1950-01"}) {
    const std::string id = std::string("again") + birthday;
    storeMember(id, "A", 1, 60, birthday);
    storeWeighings(id, {{.kg = 80}}, newest += 10);
    for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
      if (member.memberid() != id)
        ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(member.memberid()));
    }
    deliverStable(80.2f);
  }
  // Collected after both weighings, so a child notice from the first would still be in the list
  // and fail the comparison.
  std::vector<std::string> notices;
  for (const auto& view : shown("WeightNoticeView")) notices.push_back(view->className());
  EXPECT_EQ(notices, std::vector<std::string>{"KVScaleWeightOldPersonPrompteView"});
}

TEST(KVWeightViewControllerBarTest, TheBarCentresUpToFiveEntriesAndOffsetsFromTheFifth) {
  // An entry is 32 wide and starts 74 after the one before, so n entries take 74n - 42. Five take
  // 328 and fit centred on 187.5. Six take 402, and centring would put them at 187.5 - 201 =
  // -13.5, past the left edge, so from six on the bar starts at 18 and scrolls.
  const std::pair<size_t, double> frames[] = {{1, 187.5 - 16}, {2, 187.5 - 53}, {5, 187.5 - 164}, {6, 18}, {9, 18}};
  for (const auto& [entries, x] : frames) {
    const platform::ui::Rect frame = KVWeightViewController::barContainerFrame(entries, 187.5);
    EXPECT_DOUBLE_EQ(frame.origin.x, x) << entries;
    EXPECT_EQ(frame.origin.y, 8);
    EXPECT_DOUBLE_EQ(frame.size.width, 74.0 * static_cast<double>(entries) - 42) << entries;
    EXPECT_EQ(frame.size.height, 44);
  }
  // From index 4 on the offset is 74k - 222: 74 for 4, 148 for 5 and 888 for 15. Lower indexes
  // stay at 0, and y is handed through unchanged.
  const std::tuple<long, double, platform::ui::Point> offsets[] = {
      {0, 9, {0, 0}}, {3, 9, {0, 0}}, {4, 9, {74, 9}}, {5, 0, {148, 0}}, {15, 2, {888, 2}}};
  for (const auto& [k, y, offset] : offsets) EXPECT_EQ(KVWeightViewController::barOffsetForIndex(k, y), offset) << k;
}

TEST_F(KVWeightViewControllerTest, TheBarMovesAfterSwipesAndStoresButNotAfterTaps) {
  for (int i = 0; i < 6; ++i) {
    // Weights lie ten kilograms apart, 50 to 100, so a reading within half a kilogram of one is
    // clearly that member's. The rising creation times fix the order in the bar.
    const std::string id = "m" + std::to_string(i);
    storeMember(id, "M" + std::to_string(i), 1, 60, "1990-05", 1000 + i);
    storeWeighings(id, {{.kg = 50.0 + 10 * i}}, newestTime() + i);
  }
  open();
  ASSERT_EQ(screen->memberDataSource.size(), 7u);
  EXPECT_EQ(screen->barContainer()->frame().origin.x, 18) << "seven entries scroll";
  // The container is 74 * 7 - 42 = 476 wide. The extra 36 leaves 18 on each side, for a total of
  // 512.
  EXPECT_EQ(screen->scrollView.lock()->contentSize().width, 74 * 7 - 42 + 36);
  EXPECT_TRUE(highlighted(0));

  ASSERT_TRUE(world.driver().tap(world.one("weight.bar.4")));
  EXPECT_DOUBLE_EQ(page(), 4);
  EXPECT_TRUE(highlighted(4));
  EXPECT_FALSE(highlighted(0));
  EXPECT_DOUBLE_EQ(barOffset(), 0) << "a tap leaves the bar";

  auto pager = screen->collectionView.lock();
  const double w = pager->bounds().size.width;
  // The pager stands on page 4 after the tap. A drag to the left by a third of a page, with page
  // 5's offset as the last argument, brings it to page 5.
  ASSERT_TRUE(world.driver().drag(pager, {-w / 3, 0}, platform::ui::Point{5 * w, 0}));
  EXPECT_DOUBLE_EQ(page(), 5);
  EXPECT_TRUE(highlighted(5));
  EXPECT_DOUBLE_EQ(barOffset(), 74 * 5 - 222) << "a swipe moves the bar";

  deliverStable(80.3f);  // m3's 80 kg
  EXPECT_DOUBLE_EQ(page(), 3);
  // 74 * 3 - 222 is 0, so the bar has gone back from 148. The next reading checks a position other
  // than 0, which a bar that was merely reset would fail.
  EXPECT_DOUBLE_EQ(barOffset(), 0) << "so does a stored reading";
  deliverStable(90.1f);  // m4's
  EXPECT_DOUBLE_EQ(page(), 4);
  EXPECT_DOUBLE_EQ(barOffset(), 74 * 4 - 222);

  // The list rebuilt on refresh, entry 0 highlighted.
  ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId("m0"));
  base::NotificationCenter::defaultCenter().postNotificationName("RefreshFamilyMemberList");
  world.settle();
  EXPECT_EQ(screen->memberDataSource.size(), 6u);
  EXPECT_TRUE(highlighted(0));
  EXPECT_FALSE(highlighted(4));
  EXPECT_DOUBLE_EQ(page(), 4) << "the pager keeps its place";
  // With m0 gone, m1 to m5 take pages 0 to 4. The pager still stands on page 4, so the current
  // member changes from m4 to m5 although nobody swiped.
  EXPECT_EQ(screen->currentMemberId, "m5") << "the card shown there";
}

TEST_F(KVWeightViewControllerTest, TheFamilyListAndTheHistoryOpenFromTheScreenAndAClosedScreenHandlesNothing) {
  storeMember("ann", "Ann");
  storeWeighings("ann", {{.kg = 70}}, newestTime());
  auto delegate = KVAppDelegate::sharedInstance();
  ASSERT_TRUE(delegate);
  // Set to true first, so the false after open() can only come from the screen and not from an
  // earlier state.
  delegate->setCanPushWeightVC(true);
  open();
  EXPECT_FALSE(delegate->canPushWeightVC()) << "a weight screen is open";
  EXPECT_DOUBLE_EQ(screen->barContainer()->center().x, world.keyWindow()->bounds().size.width / 2) << "centred";
  ASSERT_TRUE(world.driver().tap(world.one("weight.bar.add")));
  world.advance(1);
  EXPECT_EQ(std::string(navigation->topViewController()->className()), "KVFamilyViewController");
  navigation->popViewControllerAnimated(false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(KVWeightViewController::kHistoryId)));
  world.advance(1);
  auto history = std::dynamic_pointer_cast<KVWeightHistoryViewController>(navigation->topViewController());
  ASSERT_TRUE(history);
  EXPECT_EQ(history->memberId, "ann");
  const auto names = events();
  EXPECT_NE(std::find(names.begin(), names.end(), "WeightClickHistory"), names.end());
  navigation->popViewControllerAnimated(false);
  world.settle();
  // Pushing another screen on top isn't closing. The flag must stay down until the weight screen
  // itself is popped, or a second one could be opened above it.
  EXPECT_FALSE(delegate->canPushWeightVC()) << "covered, the screen stays open";

  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(KVWeightViewController::kBackId)));
  world.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_TRUE(delegate->canPushWeightVC());
  EXPECT_FALSE(screen->canShowMeasurePopView);
  // The fixture still owns the screen, so these readings test that closing ends its handling, not
  // merely that the object is gone.
  deliver(reading(60, false));
  deliverStable(70.2f);
  EXPECT_FALSE(measuring());
  EXPECT_EQ(records("ann").size(), 1u) << "closed, nothing is stored";
  // The notification path is checked separately from the readings, since it can store a record
  // too.
  base::NotificationCenter::defaultCenter().postNotificationName("NewMemberAddSuccessed", {{"NewMemberId", "ann"}});
  world.settle();
  EXPECT_EQ(records("ann").size(), 1u);
}

}  // namespace
}  // namespace weighttest

namespace weighttest {
namespace {

// The weight screen as a person finds it on the development world: the
// owner's weighings from the scale, the profile the form shows.
class KVWeightScreenOnDataWorldTest : public WeightWorld {
 protected:
  // The shipped texts: the form's value texts are formats.
  void SetUp() override { base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources"); }
  std::shared_ptr<KVWeightTableViewCell> ownersCard() {
    auto screen = std::make_shared<KVWeightViewController>();
    world.showInNavigation(screen);
    world.settle();
    auto pager = screen->collectionView.lock();
    // The owner's page is item 0. A missing pager, page, card or row each ends in null, which the
    // test asserts before it reads any label.
    auto page =
        pager ? std::dynamic_pointer_cast<KVWeightCollectionViewCell>(pager->cellForItemAtIndexPath({0, 0})) : nullptr;
    if (!page || !page->weightTableView) return nullptr;
    auto cells = page->weightTableView->weightTableView->visibleCells();
    return cells.empty() ? nullptr : std::dynamic_pointer_cast<KVWeightTableViewCell>(cells.front());
  }
  // The target-weight row of the Me page's profile form.
  std::string profileFormsTargetWeight() {
    auto form = std::make_shared<KVProfileDetailViewController>();
    form->setViewType(0);
    world.showInNavigation(form);
    world.settle();
    auto label = form->labelTargetWeight();
    // Without a label the text is empty. Searching it gives no position, so the caller's
    // comparison with 0 fails instead of reading through a null pointer.
    return label ? label->text() : "";
  }
};

// The owner has no goal of their own: the card measures against the target
// weight the profile form shows, not against 0 kg.
TEST_F(KVWeightScreenOnDataWorldTest, TheOwnersCardMeasuresAgainstTheTargetWeightTheProfileFormShows) {
  auto profile = KVUserInfo::defaultUserInfo();
  const std::string owner = profile->getUserId();
  const auto member = KVFamilyMemberHandler::familyMemberWithMemberId(owner);
  ASSERT_TRUE(member);
  // Guards the premise: with a goal of the owner's own, the card would have no reason to turn to
  // the profile's target weight.
  ASSERT_EQ(member->weightGoal(), 0) << "the world's owner has no goal of their own";
  const std::vector<KVBodyfat> weighings = KVBodyfatHandler::bodyfatsWithMemberID(owner);
  ASSERT_GE(weighings.size(), 2u);
  const double latestKg = weighings.back().weight();
  const double targetKg = profile->getUserWeight();
  for (KVWeightUnit unit : {KVWeightUnit::jin, KVWeightUnit::kilogram}) {
    SCOPED_TRACE(static_cast<int>(unit));
    useUnit(unit);
    const double factor = unit == KVWeightUnit::jin ? 2 : 1;
    const std::string target = base::stringWithFormat("%.1f", targetKg * factor);
    // The form shows kilograms with two decimals and jin with one, so 65 kg would read "65.00" or
    // "130.0". Finding the number at position 0 means the text starts with it; the unit behind it
    // is left open.
    EXPECT_EQ(
        profileFormsTargetWeight().find(unit == KVWeightUnit::jin ? target : base::stringWithFormat("%.2f", targetKg)),
        0u);
    // Built after the unit is set and again for each unit, so the card's texts come out in the
    // unit being checked.
    auto card = ownersCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->weightChart->dashView->weightLabel->text().find(target), 0u) << "the goal line's label";
    // The distance is taken in kilograms, made positive and only then scaled: 68.4 kg against 65
    // kg would read 3.4, or 6.8 in jin.
    EXPECT_EQ(card->compareWeightGoalContentLabel->text().find(
                  base::stringWithFormat("%.1f", std::abs(latestKg - targetKg) * factor)),
              0u)
        << "the distance to the goal";
    // A weight equal to the target counts as up, the same rule as for a zero difference on a card
    // with a single record.
    EXPECT_EQ(card->weightGoalImageView->image()->name(), latestKg >= targetKg ? "weight_icon_up" : "weight_icon_down");
  }
}

}  // namespace
}  // namespace weighttest
