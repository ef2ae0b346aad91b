/*
 * Drives a run's detail screen through a simulated world of taps and time, and checks what its
 * labels, map, buttons and outgoing data show. The main fixture takes one recorded run from the
 * track store, and a test copies it, changes the fields it cares about, wraps it in a screen and
 * pushes that screen onto a navigation stack. From there the checks read outlets, tap buttons, or
 * call the map, navigation and share callbacks directly. Units, locale, the settings reader and
 * localization are process-wide, so whatever a test changes there is put back for the next one. A
 * second, parameterised fixture measures layout with the real localized texts on two phone sizes.
 */
#include "screens/run/KVRunDetailBasicViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVUserInfo.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/Image.h"
#include "platform/maps/AnnotationView.h"
#include "platform/maps/OverlayRenderer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/KVLocalStyleThreeView.h"
#include "screens/run/KVLocalWatermarkView.h"
#include "screens/run/KVMakeWatermarkViewController.h"
#include "screens/run/KVRunCameraViewController.h"
#include "screens/run/KVRunDetailMoreViewController.h"
#include "screens/run/KVSportHelpContentViewController.h"
#include "screens/run/track/KVTrackAnnotation.h"
#include "screens/run/KVWatermarkShareViewController.h"
#include "screens/run/RunScreens.h"
#include "social/KVShareOperation.h"
#include "social/ZRStat.h"
#include "sport/KVSportTrackStore.h"
#include "sport/KVSportUnitsTool.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVViewControllerTransitioning.h"

namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;
using tarlin::test::UiDriver;

// Members are destroyed in reverse order, so the navigation and the screens are released while the
// world they live in still stands. The world is also complete before SetUp asks the store for
// runs.
class KVRunDetailBasicViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
    // The range 0 to the largest 64-bit value puts no practical bound on the track ids, so only
    // the phone source narrows the result.
    const auto runs = KVSportTrackStore().fetchSummaryItemsFromTrackIdToTrackIdSource(
        0, std::numeric_limits<int64_t>::max(), KVSportPhoneRunSource);
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs with an
    // empty `recorded`, and `front()` is never called on an empty list.
    ASSERT_FALSE(runs.empty()) << "the data world records a run";
    recorded = runs.front();
  }
  void TearDown() override {
    // Some tests switch to unit 1, and the setting is static. Without this reset a later test
    // would read its distances in the other unit.
    KVSportUnitsTool::setupUnitType(0);
    ZRProgressHUD::dismiss();
  }
  // The screen pushed over a root and a middle screen, so that a pop to the
  // root and a pop of one screen differ.
  void open(const std::shared_ptr<KVRunDetailBasicViewController>& shown) {
    // The stack is root, middle, shown after the push, three deep. The back button test relies on
    // that depth: one pop leaves two controllers, a pop to the root leaves one.
    navigation = world.showInNavigation(middle);
    navigation->pushViewController(shown, false);
    // Time has to pass before the first checks, because the screen loads its detail and takes its
    // progress indicator down after it appears.
    world.advance(2);
  }
  std::shared_ptr<KVRunDetailBasicViewController> withSummary(const KVSportRunSummaryItem& summary) {
    auto made = std::make_shared<KVRunDetailBasicViewController>();
    made->setSummaryItem(summary);
    return made;
  }
  // Attributed text wins over plain text when a label has both. An outlet that is gone gives
  // "(none)", so a comparison fails with a readable value instead of dereferencing null.
  static std::string text(const std::weak_ptr<platform::ui::Label>& label) {
    auto shown = label.lock();
    if (!shown) return "(none)";
    return shown->attributedText() ? shown->attributedText()->string() : shown->text();
  }
  // Names come in the order they were recorded, so `back()` is the latest event. Callers that may
  // see no event check for an empty list first.
  static std::vector<std::string> events() {
    std::vector<std::string> names;
    for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) names.push_back(record.name);
    return names;
  }
  // The run photo's camera, as the camera button opens it.
  std::shared_ptr<KVRunCameraViewController> openCamera() {
    // Null means either that the tap did not land or that the top controller is not the camera.
    // Callers assert the result before using it.
    if (!world.driver().tap(screen->cameraBtn.lock())) return nullptr;
    world.advance(1);
    return std::dynamic_pointer_cast<KVRunCameraViewController>(navigation->topViewController());
  }
  std::vector<std::shared_ptr<KVTrackAnnotation>> markers() const {
    std::vector<std::shared_ptr<KVTrackAnnotation>> found;
    for (const auto& annotation : screen->mapView.lock()->annotations()) {
      // Other kinds of annotation on the map are skipped, and the map's own order is kept; the
      // tests read index 0 as the start and index 1 as the finish.
      if (auto marker = std::dynamic_pointer_cast<KVTrackAnnotation>(annotation)) found.push_back(marker);
    }
    return found;
  }

  tarlin::test::ScreenWorld world{{.signedInWeek = true}};
  KVSportRunSummaryItem recorded;
  std::shared_ptr<ViewController> middle = std::make_shared<ViewController>();
  std::shared_ptr<KVRunDetailBasicViewController> screen;
  std::shared_ptr<NavigationController> navigation;
};

TEST_F(KVRunDetailBasicViewControllerTest, ValuesFollowTheSummary) {
  struct Case {
    const char* name;
    int32_t calorie, runTime, frequency, heartRate;
    float pace, minPace;
    std::string calorieText, timeText, cadenceText, heartRateText, speedText;
  };
  // Speed in km/h is 3.6 divided by the fastest pace in seconds per metre: 3.6 / 0.25 = 14.40 and
  // 3.6 / 0.3 = 12.00, while a pace of 0 must give "0.00" and not a division by zero. 1805 s is 30
  // minutes and 5 seconds. A cadence of 345 is cut to 330, and a heart rate of 0 or below shows as
  // "--".
  const Case cases[] = {
      {"an ordinary run", 312, 1805, 172, 151, 0.3f, 0.25f, "312", "00:30:05", "172", "151", "14.40"},
      {"nothing measured", 0, 0, 0, 0, 0, 0, "0", "00:00:00", "0", "--", "0.00"},
      {"a cadence past the cap", 5, 59, 345, -1, 0.3f, 0.3f, "5", "00:00:59", "330", "--", "12.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so values set by the case before cannot leak in, and the
    // track id and distance stay those of the real run.
    KVSportRunSummaryItem run = recorded;
    run.calorie = c.calorie;
    run.run_time = c.runTime;
    run.avg_frequency = c.frequency;
    run.avg_heart_rate = c.heartRate;
    run.avg_pace = c.pace;
    run.min_pace = c.minPace;
    screen = withSummary(run);
    open(screen);
    EXPECT_EQ(text(screen->calorieLbl), c.calorieText);
    EXPECT_EQ(text(screen->takeTimeLbl), c.timeText);
    EXPECT_EQ(text(screen->averageStepsLbl), c.cadenceText);
    EXPECT_EQ(text(screen->heartRateLabel), c.heartRateText);
    EXPECT_EQ(text(screen->prestissimoLbl), c.speedText);
    EXPECT_EQ(text(screen->paceLbl), KVSportUnitsTool::paceStringByAveragePace(c.pace));
    // `rfind(x, 0) == 0` is a starts-with test. The label may carry more after the figure, so only
    // its beginning is compared.
    EXPECT_EQ(text(screen->distanceLbl).rfind(KVSportUnitsTool::distanceStringByMeter(run.dis), 0), 0u);
    EXPECT_EQ(text(screen->dateLbl), KVRunDetailBasicViewController::dateText(run.trackId));
    EXPECT_EQ(screen->trackId, run.trackId);
    // Popping takes the screen off the stack before the next case pushes its own. The last screen
    // stays alive through the `screen` field, which is why its titles can still be read after the
    // loop.
    navigation->popToRootViewControllerAnimated(false);
    world.settle();
  }
  // Titles are compared with localization keys because in this fixture's world a lookup gives back
  // the key itself. The layout test below loads the real texts instead.
  EXPECT_EQ(text(screen->paceTitleLbl), "run_detail_lbl_pace");
  EXPECT_EQ(text(screen->takeTimeTitleLbl), "run_detail_lbl_time");
  EXPECT_EQ(screen->shareBtn.lock()->currentTitle(), "run_detail_btn_share");
}

// The recorded run's top speed is the speed of its fastest pace, and its
// title names the unit of the user's distance unit: the figure has none.
TEST_F(KVRunDetailBasicViewControllerTest, TheRecordedRunsTopSpeedIsTitledWithItsUnit) {
  // The pace is a divisor further down, so a zero would make the expected speed infinite and the
  // comparison meaningless.
  ASSERT_GT(recorded.min_pace, 0) << "the recorded run has a fastest pace";
  struct Case {
    KVDistanceUnit unit;
    const char* title;
    double perKilometre;  // display units an hour per kilometre an hour
  };
  for (const Case& c : {Case{KVDistanceUnit::kilometre, "run_detail_lbl_HighestSpeed", 1},
                        Case{KVDistanceUnit::mile, "run_detail_lbl_HighestSpeed_mile", 0.6213712}}) {
    SCOPED_TRACE(c.title);
    // The unit is set in two places, the user's settings and the units tool, and both must agree
    // here: otherwise the title could name one unit while the figure is in the other.
    KVUserInfo::setUnitSettingsReader([unit = c.unit]() -> std::optional<KVUserUnitCodes> {
      KVUserUnitCodes codes;
      codes.distance = unit;
      return codes;
    });
    KVSportUnitsTool::setupUnitType(c.unit == KVDistanceUnit::mile ? 1 : 0);
    screen = withSummary(recorded);
    open(screen);
    EXPECT_EQ(text(screen->prestissimoTitleLbl), c.title);
    const double kilometresAnHour = 3.6 / recorded.min_pace;
    // The figure has two decimals, so rounding alone can move it by 0.005; 0.006 leaves a little
    // room for float error. A pace of 0.25 would give 14.4 km/h, or about 8.95 miles an hour.
    // `stod` would also accept trailing text, so this line checks the number only.
    EXPECT_NEAR(std::stod(text(screen->prestissimoLbl)), kilometresAnHour * c.perKilometre, 0.006);
    navigation->popToRootViewControllerAnimated(false);
    world.settle();
  }
  // The reader is static and TearDown does not clear it, so it is removed here.
  KVUserInfo::setUnitSettingsReader(nullptr);
}

TEST_F(KVRunDetailBasicViewControllerTest, TheDateLineFollowsTheClockStyle) {
  const auto evening =
      base::Calendar::dateFromComponents({.year = 2026, .month = 3, .day = 7, .hour = 18, .minute = 5});
  ASSERT_TRUE(evening.ok());
  // A track id doubles as the run's start time in whole seconds since 1970, which is why a date
  // can be turned into an id and handed to `dateText`.
  const auto trackId = static_cast<int64_t>(evening->timeIntervalSince1970());
  const std::string locale = base::Calendar::defaultLocale();
  base::Calendar::setDefaultLocale("en_US");
  const std::string twelve = KVRunDetailBasicViewController::dateText(trackId);
  base::Calendar::setDefaultLocale("de_DE");
  const std::string twentyFour = KVRunDetailBasicViewController::dateText(trackId);
  // The locale goes back before the first expectation, so a failing check cannot leave the German
  // one behind for other tests.
  base::Calendar::setDefaultLocale(locale);
  EXPECT_EQ(twentyFour, "2026-03-07 18:05");
  // Only the start is fixed, 18:05 becoming 6:05. The day-part word and the space before it depend
  // on the locale data, so the next check merely asks that something follows.
  EXPECT_EQ(twelve.rfind("2026-03-07 6:05", 0), 0u) << twelve;
  EXPECT_GT(twelve.size(), std::string("2026-03-07 6:05").size()) << "the day-part word follows";
}

TEST_F(KVRunDetailBasicViewControllerTest, TheSplitsEntryNeedsMoreThanOneUnit) {
  struct Case {
    unsigned unit;
    int32_t metres;
    bool entry;
  };
  // The pairs sit close to one unit on either side: 1000 m is exactly one kilometre and gives no
  // entry, 1010 m does. In miles of 1609.344 m, 1609 m falls just short and 1626 m is about 1.01.
  for (const Case& c : {Case{0, 1000, false}, Case{0, 1010, true}, Case{1, 1609, false}, Case{1, 1626, true}}) {
    SCOPED_TRACE(testing::Message() << c.metres << " m in unit " << c.unit);
    KVSportUnitsTool::setupUnitType(c.unit);
    KVSportRunSummaryItem run = recorded;
    run.dis = c.metres;
    screen = withSummary(run);
    open(screen);
    EXPECT_EQ(screen->arrowsImgView.lock()->isHidden(), !c.entry);
    EXPECT_EQ(screen->goDetailMoreBtn.lock()->isUserInteractionEnabled(), c.entry);
    // A button that ignores touches cannot be reached by one.
    if (c.entry) ASSERT_TRUE(world.driver().tap(screen->goDetailMoreBtn.lock()));
    world.advance(1);
    auto splits = std::dynamic_pointer_cast<KVRunDetailMoreViewController>(navigation->topViewController());
    EXPECT_EQ(splits != nullptr, c.entry);
    if (splits) {
      // The splits screen gets the detail this screen already loaded, and the summary with the
      // case's distance rather than the recorded one.
      EXPECT_EQ(splits->detailItem, screen->runDetailItem);
      EXPECT_EQ(splits->summaryItem->dis, c.metres);
      const auto names = events();
      EXPECT_EQ(names.empty() ? "" : names.back(), "RunPaceDetailed");
    }
    navigation->popToRootViewControllerAnimated(false);
    world.settle();
  }
}

// `fromType` 1 makes the back button go to the root, leaving one controller. With 0 it goes back a
// single screen, leaving the root and the middle one.
TEST_F(KVRunDetailBasicViewControllerTest, TheBackButtonReturnsToTheRootOnlyAfterARun) {
  for (uint64_t fromType : {0u, 1u}) {
    SCOPED_TRACE(fromType);
    screen = withSummary(recorded);
    screen->setFromType(fromType);
    open(screen);
    // The screen has several base classes, so its delegate part may lie at another address than
    // the object itself. The cast to the delegate type makes the two pointers comparable.
    EXPECT_EQ(navigation->delegate.lock().get(),
              static_cast<platform::ui::NavigationControllerDelegate*>(screen.get()));
    ASSERT_TRUE(world.driver().tap(screen->backButton.lock()));
    world.advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), fromType == 1 ? 1u : 2u);
    EXPECT_EQ(navigation->delegate.lock(), nullptr) << "a leaving screen lets go of the navigation";
    // With `fromType` 0 the middle screen is still on top, so the stack is brought down to the
    // root before the next round.
    navigation->popToRootViewControllerAnimated(false);
    world.settle();
  }
}

TEST_F(KVRunDetailBasicViewControllerTest, TheFirstAppearanceDrawsTheTrackWithStartAndFinishOnly) {
  screen = withSummary(recorded);
  open(screen);
  ASSERT_TRUE(screen->runDetailItem);
  EXPECT_NE(screen->defaultCoordinateRegion, KVSportCoordinateRegion{});
  auto map = screen->mapView.lock();
  EXPECT_FALSE(map->isRotateEnabled());
  ASSERT_GE(map->overlays().size(), 2u);
  // The veil first, under the track.
  auto veil = std::dynamic_pointer_cast<platform::maps::Polygon>(map->overlays().front());
  ASSERT_TRUE(veil);
  EXPECT_EQ(veil->pointCount(), 7u);
  // The map's callbacks are called by hand, as the map would call them. The renderer returned
  // shows how the screen styles a shape, without reading pixels.
  auto veilRenderer =
      std::dynamic_pointer_cast<platform::maps::PolygonRenderer>(screen->mapViewRendererForOverlay(*map, veil));
  ASSERT_TRUE(veilRenderer);
  EXPECT_EQ(veilRenderer->fillColor, platform::graphics::Color::fromWhite(0, 0.4));
  // A triangle the screen did not add itself gets no renderer, so being a polygon is not enough to
  // be painted as the veil.
  EXPECT_FALSE(screen->mapViewRendererForOverlay(
      *map, platform::maps::Polygon::polygonWithCoordinates({{31, 121}, {31.1, 121}, {31.1, 121.1}})))
      << "no other shape is drawn";
  auto line = std::dynamic_pointer_cast<platform::maps::PolylineRenderer>(
      screen->mapViewRendererForOverlay(*map, map->overlays().back()));
  // The track is the last overlay, so it lies on top of the veil. Adding an overlay after it would
  // break both this lookup and the drawing order.
  ASSERT_TRUE(line);
  EXPECT_EQ(line->lineWidth, 7);
  EXPECT_EQ(line->strokeColor, (platform::graphics::Color{250 / 255.0, 93 / 255.0, 37 / 255.0, 1}));
  // The recorded run pauses, yet only its two ends are marked.
  const auto shown = markers();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->title(), "run_detail_annotation_startLocation");
  EXPECT_EQ(shown[1]->title(), "run_detail_annotation_endLocation");
  auto finish = screen->mapViewViewForAnnotation(*map, shown[1]);
  auto start = screen->mapViewViewForAnnotation(*map, shown[0]);
  // Both ends use a pulsing view, and the image is what tells them apart: the finish has one, the
  // start has none.
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::maps::PulsingAnnotationView>(finish)->image());
  EXPECT_FALSE(std::dynamic_pointer_cast<platform::maps::PulsingAnnotationView>(start)->image());
  EXPECT_EQ(ZRProgressHUD::sharedView()->alpha(), 0) << "the indicator went";

  // Back from the cadence help: values again, the detail not loaded again.
  const auto detail = screen->runDetailItem;
  const size_t overlays = map->overlays().size();
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(KVRunDetailBasicViewController::kStepsHelpId)));
  world.advance(1);
  auto help = std::dynamic_pointer_cast<KVSportHelpContentViewController>(navigation->topViewController());
  ASSERT_TRUE(help);
  // One help screen serves both glyphs, and `type` selects its content: 0 for cadence, 1 for heart
  // rate.
  EXPECT_EQ(help->type, 0u);
  navigation->popViewControllerAnimated(false);
  world.advance(2);
  EXPECT_EQ(screen->runDetailItem, detail);
  EXPECT_EQ(map->overlays().size(), overlays);
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(KVRunDetailBasicViewController::kHeartRateHelpId)));
  world.advance(1);
  help = std::dynamic_pointer_cast<KVSportHelpContentViewController>(navigation->topViewController());
  ASSERT_TRUE(help);
  EXPECT_EQ(help->type, 1u);
}

TEST_F(KVRunDetailBasicViewControllerTest, ATrackIdAloneIsLookedUpAsAPhoneRun) {
  screen = std::make_shared<KVRunDetailBasicViewController>();
  screen->setTrackId(recorded.trackId);
  // The source is set to the watch on purpose. A screen given only an id must overwrite it with
  // the phone source, otherwise the lookup would miss the recorded run.
  screen->setSource(KVSportWatchRunSource);
  open(screen);
  EXPECT_EQ(screen->source, KVSportPhoneRunSource);
  ASSERT_TRUE(screen->summaryItem);
  EXPECT_EQ(text(screen->calorieLbl), std::to_string(recorded.calorie));
  EXPECT_TRUE(screen->runDetailItem) << "the detail too";
}

TEST_F(KVRunDetailBasicViewControllerTest, AMissingRunLeavesTheMapBareAndThePhotoGetsTheTextsOnly) {
  KVSportRunSummaryItem missing = recorded;
  // Ids are seconds, so this moves the run 400 days back, where the store holds no detail. The
  // summary itself stays complete, so the labels still have values.
  missing.trackId = recorded.trackId - 86400 * 400;
  screen = withSummary(missing);
  open(screen);
  world.advance(3);
  EXPECT_EQ(ZRProgressHUD::sharedView()->alpha(), 0) << "the indicator went";
  EXPECT_FALSE(screen->runDetailItem);
  auto map = screen->mapView.lock();
  EXPECT_EQ(map->overlays().size(), 1u) << "the veil alone";
  EXPECT_EQ(screen->defaultCoordinateRegion, KVSportCoordinateRegion{});
  const auto region = map->region();
  // With no track there is no default region. The button still takes the tap, but the map must
  // stay where it was instead of jumping to an empty region.
  ASSERT_TRUE(world.driver().tap(screen->updateLocationButton.lock()));
  world.advance(1);
  EXPECT_EQ(map->region(), region) << "nothing to return to";

  auto camera = openCamera();
  ASSERT_TRUE(camera);
  std::vector<std::string> keys;
  for (const auto& entry : camera->shareInfo()) keys.push_back(entry.key);
  // The four texts come from the summary alone. The place and the two track pictures need the
  // detail, so their keys are left out rather than sent empty.
  EXPECT_EQ(keys, (std::vector<std::string>{"kDistance", "kRunPace", "kRunDate", "kSpentTime"}));
  EXPECT_TRUE(screen->cameraBtn.lock()->isUserInteractionEnabled());
}

TEST_F(KVRunDetailBasicViewControllerTest, DetailTextsWhoseCountsDisagreeDrawNoTrackAndKeepNoRegion) {
  KVSportRunSummaryItem odd = recorded;
  odd.trackId = recorded.trackId - 86400 * 3;
  KVSportRunDetailItem detail;
  detail.trackId = odd.trackId;
  detail.source = std::string(KVSportPhoneRunSource);
  // Three points, times, accuracies and flags stand against two altitudes. The row is found in the
  // store but cannot be decoded, a different path from the missing run above, and it must end the
  // same way: veil only, no markers, no region.
  detail.longitude_latitude = "3123040000,12147370000;100,100;100,100";
  detail.altitude = "8;0";
  detail.time = "1;1;1";
  detail.accuracy = "5;5;5";
  detail.flag = "0;1;1";
  KVSportTrackStore store;
  store.insertSummaryItem(&odd);
  store.insertDetailItem(&detail);
  // Both rows must be in place before the screen opens, since it looks up its detail when it first
  // appears.
  world.settle();
  screen = withSummary(odd);
  open(screen);
  world.advance(2);
  ASSERT_TRUE(screen->runDetailItem) << "found, but it does not decode";
  EXPECT_EQ(screen->defaultCoordinateRegion, KVSportCoordinateRegion{});
  EXPECT_EQ(screen->mapView.lock()->overlays().size(), 1u) << "the veil alone";
  EXPECT_TRUE(markers().empty());
  EXPECT_EQ(ZRProgressHUD::sharedView()->alpha(), 0) << "the indicator went";
}

// Only the cadence has an upper limit, so the largest integer becomes 330 there but is shown in
// full as a heart rate, and the calories keep even their negative sign.
TEST_F(KVRunDetailBasicViewControllerTest, HugeAndNegativeSummaryValuesGiveDefinedTexts) {
  KVSportRunSummaryItem run = recorded;
  run.dis = std::numeric_limits<int32_t>::max();
  run.run_time = -5;
  run.calorie = std::numeric_limits<int32_t>::min();
  run.avg_frequency = std::numeric_limits<int32_t>::max();
  run.avg_heart_rate = std::numeric_limits<int32_t>::max();
  run.avg_pace = std::numeric_limits<float>::infinity();
  run.min_pace = std::numeric_limits<float>::quiet_NaN();
  screen = withSummary(run);
  open(screen);
  EXPECT_EQ(text(screen->averageStepsLbl), "330");
  EXPECT_EQ(text(screen->heartRateLabel), "2147483647");
  EXPECT_EQ(text(screen->calorieLbl), "-2147483648");
  // For a negative time, an infinite or NaN pace and a huge distance the exact wording is left
  // open; the screen must just survive them and show something.
  for (const auto& label : {screen->takeTimeLbl, screen->paceLbl, screen->prestissimoLbl, screen->distanceLbl}) {
    EXPECT_FALSE(text(label).empty());
  }
  // The largest distance is well past one unit, so the splits arrow must show.
  EXPECT_FALSE(screen->arrowsImgView.lock()->isHidden());
}

TEST_F(KVRunDetailBasicViewControllerTest, ThePhotoGetsTheTrackPicturesAndTheFirstPlace) {
  screen = withSummary(recorded);
  open(screen);
  auto camera = openCamera();
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->cameraType, 0);
  const auto& info = camera->shareInfo();
  std::vector<std::string> keys;
  for (const auto& entry : info) keys.push_back(entry.key);
  // This check is fatal because the lines below read entries by position, up to index 6. The order
  // of the keys is part of what is checked.
  ASSERT_EQ(keys, (std::vector<std::string>{"kDistance", "kRunPace", "kRunDate", "kSpentTime", "kLocation",
                                            "kTrackImage", "kBlackTrackImage"}));
  EXPECT_EQ(info[0].text, KVSportUnitsTool::distanceStringByMeter(recorded.dis));
  EXPECT_EQ(info[2].text,
            base::Calendar::format(base::Date::fromTimeIntervalSince1970(recorded.trackId), "MM/dd HH:mm"));
  EXPECT_EQ(info[3].text, KVSportUnitsTool::spentTimeStringByTime(recorded.run_time));
  ASSERT_TRUE(info[4].location);
  // The place is the track's first point, compared to within 0.01 degrees of latitude, roughly one
  // kilometre.
  EXPECT_NEAR(info[4].location->coordinate.latitude, 31.2304, 0.01);
  // Both pictures must exist and be two separate images, not one image handed over twice.
  EXPECT_TRUE(info[5].image && info[6].image && info[5].image != info[6].image);
  EXPECT_TRUE(screen->cameraBtn.lock()->isUserInteractionEnabled());
}

// The run photo's whole road as the application registers it: the camera
// (asking for the camera first), the editor, the share screen, and back.
TEST_F(KVRunDetailBasicViewControllerTest, ThePhotosRoadEndsBackOnTheDetail) {
  screen = withSummary(recorded);
  open(screen);
  auto camera = openCamera();
  ASSERT_TRUE(camera);
  EXPECT_TRUE(camera->captureSession->isRunning()) << "allowed when asked";
  ASSERT_TRUE(world.driver().tap(camera->takePhotoBtn.lock()));
  world.advance(1);
  auto editor = std::dynamic_pointer_cast<KVMakeWatermarkViewController>(navigation->topViewController());
  ASSERT_TRUE(editor);
  // Index 5 of the share info is the plain track picture, and the third watermark style is the one
  // that shows it. Comparing sizes shows the picture survived the way from the detail through the
  // camera to the editor.
  EXPECT_EQ(editor->markViewsAry[2]->styleThreeView->trackImgView->image()->size(),
            camera->shareInfo()[5].image->size())
      << "the track picture came through";
  ASSERT_TRUE(world.driver().tap(editor->finishedBtn.lock()));
  world.advance(1);
  auto share = std::dynamic_pointer_cast<KVWatermarkShareViewController>(navigation->topViewController());
  ASSERT_TRUE(share);
  EXPECT_EQ(share->image->pixelWidth(), 750);
  ASSERT_TRUE(world.driver().tap(share->backBtn.lock()));
  world.advance(2);
  // One tap on the share screen's back button must skip the editor and the camera and land on the
  // very same detail screen.
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(KVRunDetailBasicViewControllerTest, AShareCountsOnItsStartAndEarnsEnergyOnSuccess) {
  screen = withSummary(recorded);
  open(screen);
  ASSERT_TRUE(world.driver().tap(screen->shareBtn.lock()));
  world.settle();
  auto operation = KVShareOperation::sharedInstance();
  EXPECT_EQ(operation->contentType(), 1u);
  // The shared operation holds what the tap prepared: the content, the presenting screen and the
  // event handler. The test then plays the social service by calling that handler itself.
  EXPECT_EQ(operation->viewController(), screen);
  auto content = std::dynamic_pointer_cast<ZRSocialShareImageProtocol>(operation->shareProtocol());
  ASSERT_TRUE(content);
  EXPECT_EQ(content->zrShareImageWithTitle(), "Tarlina");
  EXPECT_EQ(content->zrShareImageWithDescription(), "");
  EXPECT_FALSE(content->zrShareImageWithWebpageUrl().empty());

  // Reads today's local energy events afresh on each call, so the same question can be asked after
  // each share state.
  const auto energyToday = [] {
    bool finished = false;
    for (const auto& event : TLEnergyEventManager::localEventsToday()) finished |= event.eventId == "1000004";
    return finished;
  };
  // The three states are sent in an order that isolates each effect: a start records the usage
  // event but earns nothing, a failure still earns nothing, and only the success adds the energy
  // event.
  operation->shareEventHandler()(1, 1, ZRSocialEventStateStarted, std::nullopt);
  EXPECT_EQ(events().back(), "RunDetailedPageShareWidget");
  EXPECT_FALSE(energyToday()) << "not before the share succeeds";
  operation->shareEventHandler()(1, 1, ZRSocialEventStateFailed, base::Error{"share", 1, "failed"});
  EXPECT_FALSE(energyToday());
  operation->shareEventHandler()(1, 1, ZRSocialEventStateSucceeded, std::nullopt);
  EXPECT_TRUE(energyToday());
}

TEST_F(KVRunDetailBasicViewControllerTest, TheSharedPictureIsTheScreenWithTheIconAndNoButtonsThenAllIsRestored) {
  screen = withSummary(recorded);
  open(screen);
  // Asking for the image data makes the screen rearrange itself, draw, and put its views back
  // within the same call, so the last three checks need no time to pass.
  auto bytes = screen->zrShareImageWithImageData();
  ASSERT_TRUE(bytes);
  const double scale = platform::ui::Screen::main().scale();
  // The bytes are decoded with the screen's scale so that `size()` comes out in points and can be
  // compared with the screen's bounds.
  auto picture = platform::graphics::Image::fromData(std::string(bytes->begin(), bytes->end()), scale);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture->size(), platform::ui::Screen::main().bounds().size);
  // The icon strip over the buttons is in the picture: its backdrop, not the
  // share button's title, at the strip's left end.
  const auto bottom = screen->buttomView.lock()->frame();
  // Frames are in points but `pixel` takes pixels, hence the scale: at scale 2 the point 8 from
  // the left is pixel 16.
  const auto strip = picture->pixel(static_cast<int>(8 * scale), static_cast<int>((bottom.minY() + 40) * scale));
  EXPECT_EQ(strip.r, 249);
  EXPECT_EQ(strip.b, 252);
  EXPECT_TRUE(screen->buttomIconView.lock()->isHidden());
  EXPECT_FALSE(screen->backButton.lock()->isHidden());
  EXPECT_FALSE(screen->updateLocationView.lock()->isHidden());
}

TEST_F(KVRunDetailBasicViewControllerTest, OnlyThePhotoScreensMoveLikeAModalSheet) {
  screen = withSummary(recorded);
  open(screen);
  // Controllers are made by their registered names, so the cases can name them as strings.
  // `value()` fails the test if a name is not registered.
  const auto make = [](const char* name) -> std::shared_ptr<ViewController> {
    return platform::ui::ClassRegistry::shared().makeController(name).value();
  };
  using Op = platform::ui::NavigationControllerOperation;
  struct Case {
    Op operation;
    const char* from;
    const char* to;
    const char* animation;  // "pop", "push" or none
  };
  // Going back to the camera is animated from both photo screens, but going forward only towards
  // `KVChosePhotoViewController`. The null entries expect neither of the two special animations.
  const Case cases[] = {
      {Op::pop, "KVPhotoLibraryViewController", "KVRunCameraViewController", "pop"},
      {Op::pop, "KVChosePhotoViewController", "KVRunCameraViewController", "pop"},
      {Op::push, "KVRunCameraViewController", "KVChosePhotoViewController", "push"},
      {Op::push, "KVRunCameraViewController", "KVPhotoLibraryViewController", nullptr},
      {Op::pop, "KVRunCameraViewController", "KVRunDetailBasicViewController", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    auto animation = screen->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        *navigation, c.operation, make(c.from), make(c.to));
    // Casting a null animation gives null, so cases without an animation come out false for both
    // kinds without a separate branch.
    const bool pop = std::dynamic_pointer_cast<KVViewControllerTransitioningPopByDismissStyle>(animation) != nullptr;
    const bool push = std::dynamic_pointer_cast<KVViewControllerTransitioningPushByPresentStyle>(animation) != nullptr;
    // The null test must come first, because building a string from a null pointer is undefined.
    EXPECT_EQ(pop, c.animation && std::string(c.animation) == "pop");
    EXPECT_EQ(push, c.animation && std::string(c.animation) == "push");
  }
}

// The help glyphs stand after their titles' text, inside the title's third,
// on the narrowest phone and the common one, in both languages' real texts.
struct HelpLayoutCase {
  const char* language;
  bool fourInch;
};

class KVRunDetailHelpLayoutTest : public ::testing::TestWithParam<HelpLayoutCase> {};

TEST_P(KVRunDetailHelpLayoutTest, TheHelpGlyphsFollowTheirTitlesWithoutCoveringThem) {
  const HelpLayoutCase c = GetParam();
  tarlin::test::ScreenWorld world{{.profile = c.fourInch ? platform::ui::DeviceProfile::phone4Inch()
                                                         : platform::ui::DeviceProfile::phone4Point7Inch()}};
  ASSERT_TRUE(screens::run::registerRunScreens().ok());
  const std::string strings = base::localizationRoot();
  // The real resources are needed here: the width of a key says nothing about whether the
  // translated title fits.
  base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
  base::setLocalizationLanguage(c.language);
  auto screen = std::make_shared<KVRunDetailBasicViewController>();
  screen->view();  // loads it
  // The titles stand in three equal columns. On a 320-point-wide phone a column is about 106.7
  // points, so a title centred at 160 belongs to the second one, which runs from 106.7 to 213.3.
  const double third = world.keyWindow()->bounds().size.width / 3;
  for (const auto& [weak, helpId] :
       {std::pair{screen->realStepsTitleLbl, KVRunDetailBasicViewController::kStepsHelpId},
        std::pair{screen->heartRateUnitLabel, KVRunDetailBasicViewController::kHeartRateHelpId}}) {
    auto title = weak.lock();
    auto help = platform::ui::outlet<platform::ui::Button>(screen->view(), helpId);
    ASSERT_TRUE(title && help);
    SCOPED_TRACE(title->text());
    const double column = std::floor(title->frame().midX() / third) * third;
    // The very large width lets the text take its natural length on one line. If that is more than
    // the label's width, the title would be cut off.
    const double text = title->sizeThatFits({1e6, title->frame().size.height}).width;
    EXPECT_LE(text, title->frame().size.width + 1e-6) << "the whole title shows";
    // The text is taken as centred in its label, so it ends half its width right of the middle.
    // The glyph is likewise centred in its button, whose touch area may be wider than the image,
    // so the image's edge is measured and not the button's.
    const double textEnd = title->frame().midX() + std::min(text, title->frame().size.width) / 2;
    const double glyph = help->currentImage()->size().width;
    const double glyphStart = help->frame().midX() - glyph / 2;
    EXPECT_GE(glyphStart, textEnd) << "the glyph starts after the text";
    EXPECT_LE(glyphStart - textEnd, 6) << "and close to it";
    EXPECT_GE(title->frame().minX(), column);
    EXPECT_LE(glyphStart + glyph, column + third) << "both inside the third";
  }
  // The root and the language are process-wide, and the other tests compare titles with bare keys,
  // so both are put back.
  base::setLocalizationRoot(strings);
  base::setLocalizationLanguage("en");
}

// Four runs: two languages on each of the two phone sizes, so that a long title is also tried in
// the narrowest column.
INSTANTIATE_TEST_SUITE_P(Phones, KVRunDetailHelpLayoutTest,
                         ::testing::Values(HelpLayoutCase{"zh-Hans", true}, HelpLayoutCase{"zh-Hans", false},
                                           HelpLayoutCase{"en", true}, HelpLayoutCase{"en", false}));

}  // namespace
