// The manual weight picker's answers: untouched, turned, at its ends and
// cancelled.
#include "screens/weight/KVSelectWeightPopView.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "WeighingViews.h"
#include "platform/ui/Button.h"

namespace weighttest {
namespace {

// Adds no state or setup of its own, so what the cases share comes from WeighingViewsTest and its
// header.
class KVSelectWeightPopViewTest : public WeighingViewsTest {};

TEST_F(KVSelectWeightPopViewTest, TheWheelsRunFromSixToThreeHundredAndZeroToNine) {
  auto pop = KVSelectWeightPopView::init();
  ASSERT_TRUE(pop->pickerView);
  // Both ends count: 300 - 6 + 1 = 295 rows. Row r of the first wheel reads r + 6, so row 294
  // reads 300.
  EXPECT_EQ(pop->pickerView->numberOfRowsInComponent(0), 295);
  EXPECT_EQ(pop->pickerView->numberOfRowsInComponent(1), 10);
  EXPECT_EQ(pop->pickerViewTitleForRowForComponent(*pop->pickerView, 0, 0), "6");
  EXPECT_EQ(pop->pickerViewTitleForRowForComponent(*pop->pickerView, 294, 0), "300");
  EXPECT_EQ(pop->pickerViewTitleForRowForComponent(*pop->pickerView, 9, 1), "9");
  EXPECT_EQ(pop->pickerView->rowSizeForComponent(0).height, 44);
}

TEST_F(KVSelectWeightPopViewTest, OkReportsThePickedWeightAndCancelReportsZero) {
  struct Case {
    const char* name;
    std::optional<long> whole, decimal;
    bool cancel;
    double reported;
  };
  // The numbers are wheel rows, not kilograms. The answer is (whole + 6) + decimal / 10, so rows
  // 62 and 5 give 68 + 0.5 = 68.5. An untouched picker answers 100.0, so it has to open on row 94
  // of the first wheel.
  const Case cases[] = {
      {"untouched", std::nullopt, std::nullopt, false, 100.0},
      {"turned", 62, 5, false, 68.5},
      {"both wheels at their ends", 294, 9, false, 300.9},
      {"the lowest", 0, 0, false, 6.0},
      {"cancelled after turning", 62, 5, true, 0},
  };
  for (const Case& c : cases) {
    auto pop = KVSelectWeightPopView::init();
    std::vector<double> answers;
    pop->showWithSelectedWeightCallBack([&answers](double weight) { answers.push_back(weight); });
    world().settle();
    // Tests whether a row is given, not its value, so row 0 of "the lowest" is still picked.
    if (c.whole) world().driver().pick(*pop->pickerView, *c.whole, 0);
    if (c.decimal) world().driver().pick(*pop->pickerView, *c.decimal, 1);
    ASSERT_TRUE(world().driver().tap(c.cancel ? pop->cancelButton : pop->sureButton)) << c.name;
    // Comparing the whole list also proves a single answer per tap. Cancel answers 0, which lies
    // below the lowest weight the wheels can give.
    EXPECT_EQ(answers, std::vector<double>{c.reported}) << c.name;
    EXPECT_TRUE(onKeyWindow("KVSelectWeightPopView").empty()) << c.name;
  }
  // Without a callback the buttons only close it.
  auto pop = KVSelectWeightPopView::init();
  pop->showWithSelectedWeightCallBack({});
  world().settle();
  ASSERT_TRUE(world().driver().tap(pop->sureButton));
  EXPECT_TRUE(onKeyWindow("KVSelectWeightPopView").empty());
}

}  // namespace
}  // namespace weighttest
