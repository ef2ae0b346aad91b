#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "platform/Console.h"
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
  long rows = 10;
  std::vector<std::string> picks;
  long numberOfComponentsInPickerView(PickerView&) override { return 2; }
  long pickerViewNumberOfRowsInComponent(PickerView&, long component) override { return component == 0 ? rows : 3; }
  std::optional<std::string> pickerViewTitleForRowForComponent(PickerView&, long row, long component) override {
    if (component == 1) return std::nullopt;
    if (row == 1) return std::string();
    return std::to_string(row);
  }
  std::optional<double> pickerViewWidthForComponent(PickerView&, long component) override {
    if (component == 0) return 200.0;
    return std::nullopt;
  }
  void pickerViewDidSelectRowInComponent(PickerView&, long row, long component) override {
    picks.push_back(std::to_string(component) + ":" + std::to_string(row));
  }
};

std::string shownTitle(const PickerView& picker, long row, long component) {
  auto label = std::dynamic_pointer_cast<Label>(picker.viewForRowForComponent(row, component));
  return label ? label->text() : "(none)";
}

// The two wheels in a picker on the key window.
struct ShownWheels {
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
  std::shared_ptr<PickerView> picker = PickerView::create();
  ShownWheels() {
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
  EXPECT_EQ(picker->viewForRowForComponent(0, 0)->frame().midY(), 108) << "the selected row in the middle";

  picker->selectRowInComponentAnimated(7, 0, true);
  EXPECT_EQ(picker->selectedRowInComponent(0), 7);
  EXPECT_TRUE(wheels->picks.empty()) << "selection in code is not told";
  EXPECT_EQ(picker->viewForRowForComponent(7, 0)->frame().midY(), 108);
  EXPECT_EQ(picker->viewForRowForComponent(6, 0)->frame().midY(), 108 - PickerView::kDefaultRowHeight);
  EXPECT_EQ(picker->viewForRowForComponent(0, 0), nullptr) << "too far from the middle to show";

  driver.pick(*picker, 2, 1);
  EXPECT_EQ(wheels->picks, (std::vector<std::string>{"1:2"}));

  auto console = platform::Console::capture();
  driver.pick(*picker, 3, 1);
  picker->selectRowInComponentAnimated(-1, 0, false);
  picker->selectRowInComponentAnimated(0, 2, false);
  EXPECT_EQ(console.lines().size(), 3u);
  EXPECT_EQ(wheels->picks.size(), 1u);
  EXPECT_EQ(picker->selectedRowInComponent(1), 2);
  EXPECT_EQ(picker->selectedRowInComponent(5), -1);

  wheels->rows = 4;
  picker->reloadComponent(0);
  EXPECT_EQ(picker->selectedRowInComponent(0), 3) << "a shrunk wheel keeps its last row";
  wheels->rows = 0;
  picker->reloadAllComponents();
  EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

TEST(PickerTest, AFingerTurnsTheWheelItTouchesAndStopsAtItsEnds) {
  ShownWheels shown;
  auto& [world, driver, wheels, picker] = shown;
  // The first wheel is 200 points wide; its middle row is at y 108.
  ASSERT_TRUE(driver.swipe(picker, kSwipeUp, 4 * PickerView::kDefaultRowHeight));
  EXPECT_EQ(picker->selectedRowInComponent(0), 4) << "up by four rows";
  EXPECT_EQ(driver.tapAt(picker->convertPointToView({100, 108 + PickerView::kDefaultRowHeight}, nullptr)), picker);
  EXPECT_EQ(picker->selectedRowInComponent(0), 5) << "the row below the middle";
  (void)driver.tapAt(picker->convertPointToView({100, 108}, nullptr));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(driver.swipe(picker, kSwipeUp, 10 * PickerView::kDefaultRowHeight));
  EXPECT_EQ(picker->selectedRowInComponent(0), 9) << "the last row";
  (void)driver.tapAt(picker->convertPointToView({260, 108 - PickerView::kDefaultRowHeight}, nullptr));
  EXPECT_EQ(picker->selectedRowInComponent(1), 0) << "the second wheel stays at its first row";
  EXPECT_EQ(wheels->picks, (std::vector<std::string>{"0:4", "0:5", "0:9"}))
      << "a tap on the middle row and a turn past the end pick nothing";
}

TEST(PickerTest, DatePickerKeepsItsRangeAndInterval) {
  UiWorld world;
  UiDriver driver(world.keyWindow());
  auto picker = DatePicker::create();
  std::vector<double> changes;
  picker->addAction([&](Control& c) { changes.push_back(static_cast<DatePicker&>(c).date()); }, kValueChanged);
  const double noon = base::Calendar::dateFromComponents({2016, 5, 3, 12, 0, 0, 0, 0}).value().secondsSince1970;
  picker->setMinimumDate(noon);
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
  for (const auto& c : std::vector<Case>{{"down to the quarter", noon + 37 * 60 + 20, noon + 30 * 60},
                                         {"past the maximum", noon + 2 * 86400, noon + 86400},
                                         {"on a quarter", noon + 45 * 60, noon + 45 * 60}}) {
    driver.pick(*picker, c.picked);
    EXPECT_EQ(picker->date(), c.shown) << c.name;
    EXPECT_EQ(changes.back(), c.shown) << c.name;
  }
  const size_t sent = changes.size();
  driver.pick(*picker, noon + 50 * 60);
  EXPECT_EQ(changes.size(), sent) << "the same quarter: no change to tell";
  picker->setMinuteInterval(7);
  EXPECT_EQ(picker->minuteInterval(), 15) << "not a divisor of an hour";

  picker->setDatePickerMode(DatePickerMode::countDownTimer);
  driver.pick(*picker, 3 * 3600 + 20 * 60 + 9);
  EXPECT_EQ(picker->countDownDuration(), 3 * 3600 + 15 * 60);
  picker->setCountDownDuration(90000);
  EXPECT_EQ(picker->countDownDuration(), 86400 - 15 * 60) << "below a day";
}

}  // namespace
