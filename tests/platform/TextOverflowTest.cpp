/*
 * Checks which labels and text fields overflowingTexts() reports as running out of the space they
 * are shown in, and the screen geometry it gives for them. The tests put views into the key window
 * of a simulated phone and then call it without arguments, so the result depends on what the
 * window holds at that moment. Text is measured with fixed metrics, which lets the frames be
 * chosen to the point. A view left in the window would count in the next check, so the table test
 * takes its view out after each case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShownViews.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;

// Fixed metrics: a character of the 10-point font is 5 wide, a line 12 high
// (a point of leading above and below the letters).
class TextOverflowTest : public ::testing::Test {
 protected:
  // A `lines` of 0 sets no limit, so the text wraps into as many lines as it needs. `points`
  // defaults to 10, the size the fixed metrics are stated for.
  static std::shared_ptr<Label> label(const std::string& text, int lines, const Rect& frame, double points = 10) {
    auto made = Label::create(frame);
    made->setFont(Font::systemFontOfSize(points));
    made->setText(text);
    made->setNumberOfLines(lines);
    return made;
  }
  // Keeps just the letters, in the order found, so a check can compare whole lists and a failure
  // prints the texts.
  static std::vector<std::string> overflowing() {
    std::vector<std::string> texts;
    for (const TextOverflow& found : overflowingTexts()) texts.push_back(found.text);
    return texts;
  }

  // Has to stand before `window`, whose initialiser asks it for the key window: members are
  // initialised in the order they are declared.
  tarlin::test::UiWorld world{DeviceProfile::phone4Point7Inch(),
                              std::make_shared<tarlin::test::FixedMetricsMeasurer>()};
  std::shared_ptr<Window> window = world.keyWindow();
};

const std::string kLong = "abcdefghijklmnopqrstuvwxyz";  // 130 points on one line

TEST_F(TextOverflowTest, ALabelRunsOutOnlyWhereItNeitherCutsNorWrapsItsTextWithinItsBounds) {
  struct Case {
    const char* name;
    std::shared_ptr<View> view;  // holding the label named `text`, put in the window
    bool listed;
  };
  // Returns the holder it was given, so a tree of two views can be written as one entry of the
  // table.
  const auto holder = [](const std::shared_ptr<View>& holding, const std::shared_ptr<View>& inside, bool clips) {
    holding->setClipsToBounds(clips);
    holding->addSubview(inside);
    return holding;
  };
  // At five points a letter kLong wraps in a width of 60 to 12, 12 and 2 letters: three lines, 36
  // points, too much for a height of 20. With the metrics doubled at 20 points, a line is 24 high
  // and its letters 20, which just fit a frame of 20 but not one of 12. The label at x 330 has 65
  // points of text and so would end at 395, past the 375 points of the window, while its middle at
  // 370 is still inside.
  const Case cases[] = {
      {"fits", label("fits", 1, Rect::make(20, 100, 100, 20)), false},
      {"cut with an ellipsis", label(kLong, 1, Rect::make(20, 100, 60, 20)), false},
      {"wrapped within its height", label("abcdefgh", 0, Rect::make(20, 100, 20, 48)), false},
      {"wrapped past its height", label(kLong, 0, Rect::make(20, 100, 60, 20)), true},
      {"two lines where one fits", label(kLong, 2, Rect::make(20, 100, 60, 14)), true},
      {"the leading may stand outside", label("tall", 1, Rect::make(20, 100, 100, 20), 20), false},
      {"letters taller than the frame", label("taller", 1, Rect::make(20, 100, 100, 12), 20), true},
      {"no width at all", label("no room", 1, Rect::make(20, 100, 0, 20)), true},
      {"cut by a holder that clips",
       // its middle inside the holder: a view whose middle is clipped away is not shown at all
       holder(View::create(Rect::make(20, 100, 60, 20)), label("clipped by the holder", 1, Rect::make(0, 0, 100, 20)),
              true),
       true},
      {"drawn over a holder that does not clip",
       holder(View::create(Rect::make(20, 100, 60, 20)), label("over the holder", 1, Rect::make(0, 0, 120, 20)), false),
       false},
      {"folded away whole by a holder that clips",
       holder(View::create(Rect::make(20, 100, 60, 0)), label(kLong, 0, Rect::make(0, 0, 60, 20)), true), false},
      {"scrolled out of a scroll view",
       holder(ScrollView::create(Rect::make(20, 100, 60, 20)), label("scrolled", 1, Rect::make(40, 0, 120, 20)), true),
       false},
      {"past the window's edge", label("past the edge", 1, Rect::make(330, 100, 80, 20)), true},
  };
  for (const Case& c : cases) {
    window->addSubview(c.view);
    const auto shown = overflowing();
    // One case is in the window at a time, so the count alone tells whether its label was listed.
    EXPECT_EQ(shown.size(), c.listed ? 1u : 0u) << c.name << ": " << ::testing::PrintToString(shown);
    c.view->removeFromSuperview();
  }
}

TEST_F(TextOverflowTest, TheOverflowGivesTheLettersAndTheVisiblePartOnTheScreen) {
  // Moving the window down by 20 makes window and screen coordinates differ, so a rectangle left
  // in window coordinates would fail the checks below.
  window->setFrame(Rect::make(0, 20, 375, 647));
  auto view = label(kLong, 0, Rect::make(20, 100, 60, 20));
  window->addSubview(view);
  // Overflows just as `view` does, so a list of one shows that hidden views are passed over.
  auto hidden = label(kLong, 0, Rect::make(20, 200, 60, 20));
  hidden->setHidden(true);
  window->addSubview(hidden);
  const auto found = overflowingTexts();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, kLong);
  EXPECT_EQ(found[0].shown.view, view);
  // Three lines of twelve, centred on the frame's middle, less the leading
  // above the first and below the last.
  EXPECT_EQ(found[0].textOnScreen, Rect::make(20, 20 + 100 + 10 - 18 + 1, 60, 34));
  // This is the label's own frame moved down by the window's 20 points. The text runs from 113 to
  // 147 and the visible part from 120 to 140, so letters are lost both above and below.
  EXPECT_EQ(found[0].visibleOnScreen, Rect::make(20, 120, 60, 20));
}

TEST_F(TextOverflowTest, ATextFieldRunsOutWhenItsTextIsCutOffExceptWhileItIsEdited) {
  auto field = TextField::create(Rect::make(20, 100, 60, 20));
  field->setFont(Font::systemFontOfSize(10));
  window->addSubview(field);
  field->setPlaceholder("short");
  EXPECT_TRUE(overflowing().empty()) << "the placeholder fits";
  field->setPlaceholder(kLong);
  EXPECT_EQ(overflowing(), std::vector<std::string>{kLong}) << "a cut placeholder";
  // With text set, the cut placeholder no longer counts. Twelve letters are exactly the 60 points
  // of the field, and an exact fit is not an overflow.
  field->setText("abcdefghijkl");
  EXPECT_TRUE(overflowing().empty()) << "twelve letters fill the field";
  field->setText(kLong);
  EXPECT_EQ(overflowing(), std::vector<std::string>{kLong});
  field->setClearButtonMode(TextFieldViewMode::always);
  field->setText("abcdefghijkl");
  EXPECT_EQ(overflowing(), std::vector<std::string>{"abcdefghijkl"}) << "the clear button takes the end";
  field->setClearButtonMode(TextFieldViewMode::never);
  field->setText(kLong);
  // The next check means something only if editing really began, hence the ASSERT. The same text
  // was listed a few lines up while the field was not edited.
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(overflowing().empty()) << "scrolled to the caret while edited";
  field->resignFirstResponder();
}

}  // namespace
