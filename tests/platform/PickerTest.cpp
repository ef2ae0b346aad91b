/*
 * Drives a two-wheel PickerView and a DatePicker with a simulated finger and a clock advanced by
 * runFor, then checks which rows are shown, selected and reported. Wheels answers the picker's
 * questions and logs the picks it is told of; ShownWheels puts a picker using it into a key
 * window. A test changes a wheel in code or through UiDriver, runs the clock until the wheel
 * rests, then compares selection, frames and log. The rule throughout is that changes made in code
 * report nothing, while a user's pick is reported once, when the wheel has stopped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Two wheels: heights 0..(rows-1) and units; titles as the test says.
class Wheels : public PickerViewDataSource, public PickerViewDelegate {
 public:
  // Tests change this while the picker is up. The picker takes the new count in when a reload
  // method is called, so each change is followed by a reload.
  long rows = 10;
  // The picks told so far, oldest first, as "component:row": row 2 of the second wheel is "1:2".
  std::vector<std::string> picks;
  long numberOfComponentsInPickerView(PickerView&) override { return 2; }
  long pickerViewNumberOfRowsInComponent(PickerView&, long component) override { return component == 0 ? rows : 3; }
  // Gives three kinds of answer on purpose: the second wheel has no title at all, row 1 of the
  // first wheel has an empty one, and its other rows show their number. The picker must keep "no
  // title" and "empty title" apart.
  std::optional<std::string> pickerViewTitleForRowForComponent(PickerView&, long row, long component) override {
    if (component == 1) return std::nullopt;
    if (row == 1) return std::string();
    return std::to_string(row);
  }
  // Fixes the first wheel at 200 points and leaves the second to the picker's own default, so both
  // ways of finding a width are covered.
  std::optional<double> pickerViewWidthForComponent(PickerView&, long component) override {
    if (component == 0) return 200.0;
    return std::nullopt;
  }
  void pickerViewDidSelectRowInComponent(PickerView&, long row, long component) override {
    picks.push_back(std::to_string(component) + ":" + std::to_string(row));
  }
};

// Reads the title from the row's view, so it checks what is on screen and not what the delegate
// answered. A row without a view, or with a view that is not a Label, gives "(none)", which
// differs from an empty title.
std::string shownTitle(const PickerView& picker, long row, long component) {
  auto label = std::dynamic_pointer_cast<Label>(picker.viewForRowForComponent(row, component));
  return label ? label->text() : "(none)";
}

// The two wheels in a picker on the key window.
struct ShownWheels {
  // The order of the members matters twice. The driver is built from the world's key window, so
  // the world must come first, and the tests unpack this struct by position with structured
  // bindings, so a moved or added member breaks them.
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
  std::shared_ptr<PickerView> picker = PickerView::create();
  ShownWheels() {
    // Both roles are set before the picker joins the window, so that it has its rows and titles
    // when the world settles and the tests begin to read frames.
    picker->dataSource = wheels;
    picker->delegate = wheels;
    world.keyWindow()->addSubview(picker);
    world.settle();
  }
};

TEST(PickerTest, PickerViewShowsTitlesAndTellsOnlyUserPicks) {
  ShownWheels shown;
  auto& [world, driver, wheels, picker] = shown;
  EXPECT_EQ(picker->numberOfComponents(), 2);
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
  EXPECT_EQ(shownTitle(*picker, 0, 0), "0");
  EXPECT_EQ(shownTitle(*picker, 1, 0), "") << "an answer of an empty title shows nothing";
  EXPECT_EQ(shownTitle(*picker, 0, 1), "?") << "no title at all shows a question mark";
  EXPECT_EQ(picker->rowSizeForComponent(0), (Size{200, PickerView::kDefaultRowHeight}));
  EXPECT_EQ(picker->rowSizeForComponent(1).width, 160) << "an equal share of the width";
  // The wheel's middle lies at y 108, which is also the drum's radius in the sums below. Later
  // checks of "in the band" compare against this same number.
  EXPECT_EQ(picker->viewForRowForComponent(0, 0)->frame().midY(), 108) << "the selected row in the middle";

  // Animated, yet the selection and the frames are read on the next lines without running the
  // clock: the new row counts at once.
  picker->selectRowInComponentAnimated(7, 0, true);
  EXPECT_EQ(picker->selectedRowInComponent(0), 7);
  EXPECT_TRUE(wheels->picks.empty()) << "selection in code is not told";
  EXPECT_EQ(picker->viewForRowForComponent(7, 0)->frame().midY(), 108);
  // Round the drum (radius 108, a row of 32 points covering its own length
  // of it): the row above rises less than a row and shows lower and fainter.
  const auto above = picker->viewForRowForComponent(6, 0);
  ASSERT_NE(above, nullptr);
  // One row off the band is an angle of 32/108 = 0.296 radians. Its sine puts the middle about
  // 31.5 points up, at 76.5, and its cosine shrinks the height from 32 to about 30.6.
  EXPECT_NEAR(above->frame().midY(), 108 - 108 * std::sin(32.0 / 108), 1e-9);
  EXPECT_NEAR(above->frame().size.height, 32 * std::cos(32.0 / 108), 1e-9);
  EXPECT_LT(above->alpha(), 1);
  // Row 3 is four rows off: 128/108 = 1.19 radians, still under the quarter turn of 1.57 where the
  // drum's edge lies. Its height is down to about 12 points.
  const auto farther = picker->viewForRowForComponent(3, 0);
  ASSERT_NE(farther, nullptr) << "four rows off the band are still in sight";
  EXPECT_LT(farther->frame().size.height, above->frame().size.height);
  EXPECT_LT(farther->alpha(), above->alpha());
  // Row 0 is seven rows off, 224/108 = 2.07 radians, which is past the quarter turn, so it has no
  // view.
  EXPECT_EQ(picker->viewForRowForComponent(0, 0), nullptr) << "turned out of sight past the drum's edge";

  driver.pick(*picker, 2, 1);
  EXPECT_EQ(wheels->picks, (std::vector<std::string>{"1:2"}));

  // Captured only now, so the three lines counted below come from the three refused calls: row 3
  // of a wheel with rows 0 to 2, row -1, and component 2 of a picker with components 0 and 1.
  auto console = platform::Console::capture();
  driver.pick(*picker, 3, 1);
  picker->selectRowInComponentAnimated(-1, 0, false);
  picker->selectRowInComponentAnimated(0, 2, false);
  EXPECT_EQ(console.lines().size(), 3u);
  // The refused pick left neither a report nor a new selection: the second wheel is still on row
  // 2. Asking about a component that does not exist answers -1.
  EXPECT_EQ(wheels->picks.size(), 1u);
  EXPECT_EQ(picker->selectedRowInComponent(1), 2);
  EXPECT_EQ(picker->selectedRowInComponent(5), -1);

  // Row 7 no longer exists among four rows, so the selection moves to the last one, 3. With no
  // rows there is nothing to select, and the answer is -1.
  wheels->rows = 4;
  picker->reloadComponent(0);
  EXPECT_EQ(picker->selectedRowInComponent(0), 3) << "a shrunk wheel keeps its last row";
  wheels->rows = 0;
  picker->reloadAllComponents();
  EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

// A finger on the first wheel (200 points wide; the band's middle at y 108):
// it goes down at the picker's middle, moves `rows` rows' height (up:
// positive) in `moves` steps over `seconds`, stays still for `hold`, lifts.
void turn(UiDriver& driver, const std::shared_ptr<PickerView>& picker, double rows, double seconds, double hold,
          int moves = 12) {
  // A failed ASSERT returns from this helper alone, and the calling test goes on. It also requires
  // the helper to return void.
  ASSERT_TRUE(driver.pressAndHold(picker, 0));
  // The finger works in window coordinates, so the picker's own point is converted first.
  const Point start = picker->convertPointToView({100, 108}, nullptr);
  for (int i = 1; i <= moves; ++i) {
    // The clock moves before the finger does, so each step takes its share of the time and the
    // speed at the lift is rows / seconds. One row in 0.1 s makes 10 rows a second.
    platform::runFor(seconds / moves);
    // Moving up lowers y and brings higher rows into the band, hence the minus sign for positive
    // rows.
    driver.moveFinger({start.x, start.y - rows * PickerView::kDefaultRowHeight * i / moves});
  }
  // A hold lets the speed die away, so the lift is no fling. With a hold of 0 the lift follows the
  // last move at once and the wheel spins on.
  platform::runFor(hold);
  driver.liftFinger();
}

TEST(PickerTest, DragsAndFlingsComeToRestOnTheRowTheyReach) {
  struct Case {
    const char* name;
    long from;
    double rows;     // moved by the finger, up positive
    double seconds;  // the move's length
    double hold;     // still before the lift
    long rests;
  };
  // A drag rests on the nearest row: 3 + 0.4 = 3.4 goes to 3, and 3 - 0.6 = 2.4 goes to 2. A fling
  // adds its run, about 5 rows at 10 rows a second, so 8 - 1 - 5 = 2. At 30 rows a second the run
  // would pass the end, so the wheel stops at row 9.
  const std::vector<Case> cases = {
      {"a drag held still before the lift", 0, 4, 0.5, 0.2, 4},
      {"under half a row settles back", 3, 0.4, 0.3, 0.2, 3},
      {"over half a row settles on the next", 3, -0.6, 0.3, 0.2, 2},
      // 10 rows a second at the lift carry it 0.499 s on: 1 + 5 rows.
      {"a fling goes on past the finger", 0, 1, 0.1, 0, 6},
      {"a fling down", 8, -1, 0.1, 0, 2},
      {"a hard fling stops at the last row", 0, 3, 0.1, 0, 9},
      {"pulled past the first row, it comes back", 0, -3, 0.4, 0.2, 0},
      {"pulled past the last row, it comes back", 9, 2, 0.4, 0.2, 9},
  };
  for (const Case& c : cases) {
    // A fresh world for each case, so that no pick, spin or selection carries over from the case
    // before.
    ShownWheels shown;
    auto& [world, driver, wheels, picker] = shown;
    picker->selectRowInComponentAnimated(c.from, 0, false);
    turn(driver, picker, c.rows, c.seconds, c.hold);
    // Long enough for the hardest fling to end, so the checks below see a wheel at rest.
    platform::runFor(PickerView::kLongestSpinSeconds);
    EXPECT_FALSE(picker->isTurning()) << c.name;
    EXPECT_EQ(picker->selectedRowInComponent(0), c.rests) << c.name;
    // A wheel that returns to the row it started from has picked nothing new, so no report is
    // expected then.
    const std::vector<std::string> told =
        c.rests == c.from ? std::vector<std::string>{} : std::vector<std::string>{"0:" + std::to_string(c.rests)};
    EXPECT_EQ(wheels->picks, told) << c.name;
    ASSERT_NE(picker->viewForRowForComponent(c.rests, 0), nullptr) << c.name;
    EXPECT_EQ(picker->viewForRowForComponent(c.rests, 0)->frame().midY(), 108) << c.name << ": in the band";
    EXPECT_EQ(picker->selectedRowInComponent(1), 0) << c.name << ": the other wheel stays";
  }
}

TEST(PickerTest, AWheelMovesUnderTheFingerAndAFingerCatchesASpinningWheel) {
  ShownWheels shown;
  auto& [world, driver, wheels, picker] = shown;
  ASSERT_TRUE(driver.pressAndHold(picker, 0));
  const Point start = picker->convertPointToView({100, 108}, nullptr);
  driver.moveFinger({start.x, start.y - 2 * PickerView::kDefaultRowHeight});
  ASSERT_NE(picker->viewForRowForComponent(2, 0), nullptr);
  EXPECT_EQ(picker->viewForRowForComponent(2, 0)->frame().midY(), 108) << "row 2 followed the finger to the band";
  EXPECT_TRUE(picker->isTurning());
  EXPECT_EQ(picker->selectedRowInComponent(0), 0) << "not picked while held";
  // Held still, so that the lift ends the drag on row 2 without a fling.
  platform::runFor(0.2);
  driver.liftFinger();
  platform::runFor(PickerView::kLongestSpinSeconds);
  EXPECT_EQ(wheels->picks, (std::vector<std::string>{"0:2"}));

  // Flung from row 2 towards the last row, caught a moment later: it stops
  // short of where the fling would have taken it, on a row between.
  wheels->picks.clear();
  // From row 2 this fling alone would rest on 2 + 1 + 5 = 8, and the finger lets go at row 3. The
  // catch must therefore leave the wheel strictly between 3 and 8.
  turn(driver, picker, 1, 0.1, 0);
  platform::runFor(0.1);
  ASSERT_TRUE(picker->isTurning());
  (void)driver.tapAt(start);
  // The tap fell on the band's middle, so it asks for no turn of its own. The time run here lets
  // the caught wheel settle on a whole row.
  platform::runFor(PickerView::kLongestSpinSeconds);
  const long caught = picker->selectedRowInComponent(0);
  EXPECT_GT(caught, 3);
  EXPECT_LT(caught, 8);
  EXPECT_EQ(wheels->picks, (std::vector<std::string>{"0:" + std::to_string(caught)})) << "told once, where it rests";
}

TEST(PickerTest, ATapTurnsTheWheelToTheRowItLandsOn) {
  ShownWheels shown;
  auto& [world, driver, wheels, picker] = shown;
  picker->selectRowInComponentAnimated(5, 0, false);
  // Where rows show round the drum: k rows off the band at 108 sin(k 32/108).
  const auto rowAt = [](double k) { return 108 + 108 * std::sin(k * 32.0 / 108); };
  struct Case {
    const char* name;
    double x, y;
    long component;
    long rests;
  };
  // The cases share one picker and build on each other: 5 + 1 = 6, 6 - 2 = 4, 4 stays, 4 + 3 = 7.
  // Reordering them changes the expected rows.
  const std::vector<Case> cases = {
      {"the row below the band", 100, rowAt(1), 0, 6},       {"two rows above", 100, rowAt(-2), 0, 4},
      {"the band itself: no turn", 100, rowAt(0), 0, 4},     {"three rows below", 100, rowAt(3), 0, 7},
      {"the second wheel's row below", 260, rowAt(1), 1, 1},
  };
  std::vector<std::string> told;
  for (const Case& c : cases) {
    EXPECT_EQ(driver.tapAt(picker->convertPointToView({c.x, c.y}, nullptr)), picker) << c.name;
    platform::runFor(PickerView::kSettleSeconds + 0.1);
    EXPECT_EQ(picker->selectedRowInComponent(c.component), c.rests) << c.name;
    // Leaves out a case that rests where the one before it did. The tap on the band thus adds
    // nothing, and the list ends as 0:6, 0:4, 0:7, 1:1.
    if (told.empty() || told.back() != std::to_string(c.component) + ":" + std::to_string(c.rests)) {
      told.push_back(std::to_string(c.component) + ":" + std::to_string(c.rests));
    }
  }
  EXPECT_EQ(wheels->picks, told) << "a tap on the band picks nothing";
}

TEST(PickerTest, DatePickerKeepsItsRangeAndInterval) {
  UiWorld world;
  UiDriver driver(world.keyWindow());
  auto picker = DatePicker::create();
  std::vector<double> changes;
  // Each entry is the date at the moment of the event, so the list shows both how often the
  // control told and what it held then.
  picker->addAction([&](Control& c) { changes.push_back(static_cast<DatePicker&>(c).date()); }, kValueChanged);
  const double noon = base::Calendar::dateFromComponents({2016, 5, 3, 12, 0, 0, 0, 0}).value().secondsSince1970;
  picker->setMinimumDate(noon);
  // The range is one day long, from noon to noon, with both ends allowed.
  picker->setMaximumDate(noon + 86400);
  picker->setDate(noon - 500);
  EXPECT_EQ(picker->date(), noon) << "cut to the minimum";
  EXPECT_TRUE(changes.empty()) << "code changes send nothing";

  picker->setMinuteInterval(15);
  struct Case {
    const char* name;
    double picked;
    double shown;
  };
  // With quarters, 12:37:20 goes down to 12:30 and is not rounded to the nearer 12:45. A pick past
  // the range lands on its end.
  for (const auto& c : std::vector<Case>{{"down to the quarter", noon + 37 * 60 + 20, noon + 30 * 60},
                                         {"past the maximum", noon + 2 * 86400, noon + 86400},
                                         {"on a quarter", noon + 45 * 60, noon + 45 * 60}}) {
    driver.pick(*picker, c.picked);
    EXPECT_EQ(picker->date(), c.shown) << c.name;
    EXPECT_EQ(changes.back(), c.shown) << c.name;
  }
  const size_t sent = changes.size();
  // 12:50 goes down to 12:45, which the last case already set, so the pick changes nothing.
  driver.pick(*picker, noon + 50 * 60);
  EXPECT_EQ(changes.size(), sent) << "the same quarter: no change to tell";
  // 60 / 7 leaves a remainder, so the call is refused and the interval of 15 stays. The countdown
  // below still counts on it.
  picker->setMinuteInterval(7);
  EXPECT_EQ(picker->minuteInterval(), 15) << "not a divisor of an hour";

  picker->setDatePickerMode(DatePickerMode::countDownTimer);
  // 3:20:09 goes down to 3:15:00, the quarter below, as dates do.
  driver.pick(*picker, 3 * 3600 + 20 * 60 + 9);
  EXPECT_EQ(picker->countDownDuration(), 3 * 3600 + 15 * 60);
  // 90000 s is more than a day. The longest countdown is one interval short of a day: 86400 - 900
  // = 85500 s, or 23:45.
  picker->setCountDownDuration(90000);
  EXPECT_EQ(picker->countDownDuration(), 86400 - 15 * 60) << "below a day";
}

TEST(PickerTest, TimeWheelsFollowTheLocaleAndTurnTheDateOnceTheyRest) {
  // The default locale is shared by the whole process, so it is kept here and put back at the end.
  // The test uses EXPECT checks alone, so a failed one does not return before that.
  const std::string locale = base::Calendar::defaultLocale();
  const auto at = [](int hour, int minute) {
    return base::Calendar::dateFromComponents({2016, 5, 3, hour, minute, 0, 0, 0}).value().secondsSince1970;
  };
  // Where rows show round the drum: k rows below the band.
  const auto rowBelow = [](double k) { return 108 + 108 * std::sin(k * 32.0 / 108); };
  struct Case {
    const char* locale;
    std::vector<std::string> band;  // the wheels' titles in the band at 09:30, left to right
    double hourX;                   // the hour wheel's middle
    double secondX;                 // a second tap: this wheel, so many rows below, makes it that hour
    double secondRows;
    int secondHour;
    std::string sixTitle;  // the hour wheel's title at 06:45
  };
  // Taps are aimed at wheel middles that fit equal wheels across 320 points: 80 for the first of
  // two, 53 and 267 for the first and last of three. The second tap starts from 10:30, so three
  // hours on gives 13, and one row down from AM gives 22.
  const std::vector<Case> cases = {
      {"zh_CN", {"09", "30"}, 80, 80, 3, 13, "06"},       // a clock of 24 hours
      {"en_US", {"9", "30", "AM"}, 53, 267, 1, 22, "6"},  // the half of the day last
  };
  for (const Case& c : cases) {
    // Set before the picker is made, so that its wheels are laid out for this locale from the
    // start.
    base::Calendar::setDefaultLocale(c.locale);
    UiWorld world;
    UiDriver driver(world.keyWindow());
    auto picker = DatePicker::create();
    picker->setDatePickerMode(DatePickerMode::time);
    picker->setDate(at(9, 30));
    std::vector<double> changes;
    picker->addAction([&](Control& control) { changes.push_back(static_cast<DatePicker&>(control).date()); },
                      kValueChanged);
    world.keyWindow()->addSubview(picker);
    world.settle();
    const auto& wheels = *picker->wheels();
    std::vector<std::string> band;
    // Walks as many wheels as the locale gave, so a missing or extra wheel shows as a list of the
    // wrong length.
    for (long component = 0; component < wheels.numberOfComponents(); ++component) {
      band.push_back(shownTitle(wheels, wheels.selectedRowInComponent(component), component));
    }
    EXPECT_EQ(band, c.band) << c.locale;

    (void)driver.tapAt(picker->convertPointToView({c.hourX, rowBelow(1)}, nullptr));
    // The tap has only started the turn and the clock has not run yet. After the settling time
    // exactly one change is there, with the minutes kept: 10:30.
    EXPECT_TRUE(changes.empty()) << c.locale << ": told once the wheel rests";
    platform::runFor(PickerView::kSettleSeconds + 0.1);
    EXPECT_EQ(changes, (std::vector<double>{at(10, 30)})) << c.locale;
    (void)driver.tapAt(picker->convertPointToView({c.secondX, rowBelow(c.secondRows)}, nullptr));
    platform::runFor(PickerView::kSettleSeconds + 0.1);
    EXPECT_EQ(picker->date(), at(c.secondHour, 30)) << c.locale;
    EXPECT_EQ(changes.size(), 2u) << c.locale;

    // 06:45 also tells the two title styles apart: "06" on the clock of 24 hours, "6" on the
    // other.
    picker->setDate(at(6, 45));
    EXPECT_EQ(shownTitle(wheels, wheels.selectedRowInComponent(0), 0), c.sixTitle)
        << c.locale << ": set in code, the wheels turn to it";
    EXPECT_EQ(changes.size(), 2u) << c.locale << ": and nothing is told";
  }
  base::Calendar::setDefaultLocale(locale);
}

}  // namespace
