/*
 * Checks the view classes through their public calls, with no window or screen. The first tests
 * build small trees and read back superviews and subviews; the later ones set a frame, title, text
 * or offset and read what the view derives from it. Text heights are worked out by hand, so those
 * tests first install fixed font metrics that last to the end of their scope.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "support/FixedMetricsMeasurer.h"

namespace {

using namespace platform::ui;

TEST(ViewTreeTest, SubviewsMoveBetweenSuperviewsAndLeaveOnRemoval) {
  auto root = View::create(Rect::make(0, 0, 100, 100));
  auto other = View::create();
  auto child = Label::create(Rect::make(10, 20, 30, 40));
  root->addSubview(child);
  // A second child that stays, so that a count of one after the move shows that just the moved
  // child left.
  root->addSubview(View::create());
  ASSERT_EQ(root->subviews().size(), 2u);
  EXPECT_EQ(root->subviews().front(), child);
  EXPECT_EQ(child->superview(), root);

  other->addSubview(child);
  EXPECT_EQ(root->subviews().size(), 1u) << "a view has one superview";
  EXPECT_EQ(child->superview(), other);

  child->removeFromSuperview();
  EXPECT_TRUE(other->subviews().empty());
  EXPECT_EQ(child->superview(), nullptr);
  child->removeFromSuperview();  // again: nothing happens
}

TEST(ViewTreeTest, AViewHandsItselfOutAsItsOwnClass) {
  auto label = Label::create();
  View& asView = *label;
  EXPECT_EQ(asView.selfAs<Label>(), label);
  std::weak_ptr<Label> weak = asView.weakSelfAs<Label>();
  EXPECT_EQ(weak.lock(), label);
  // The local was the one strong reference, so the label dies here; asView dangles from now on and
  // must not be used.
  label.reset();
  EXPECT_TRUE(weak.expired()) << "the weak form does not keep the view";
#ifndef NDEBUG
  // The wrong class ends the process only where asserts are compiled in, so a build with NDEBUG
  // skips this part.
  auto plain = View::create();
  EXPECT_DEATH(plain->selfAs<Label>(), "") << "a view asked for a class it is not";
#endif
}

TEST(ViewTreeTest, RefusesCycles) {
  auto top = View::create();
  auto middle = View::create();
  auto leaf = View::create();
  top->addSubview(middle);
  middle->addSubview(leaf);
  // Each refused call writes one line to the console, which is how the two refusals below are
  // counted.
  auto console = platform::Console::capture();
  leaf->addSubview(top);
  middle->addSubview(middle);
  EXPECT_TRUE(leaf->subviews().empty());
  EXPECT_EQ(middle->subviews().size(), 1u);
  EXPECT_EQ(top->superview(), nullptr);
  EXPECT_EQ(console.lines().size(), 2u) << console.text();
}

TEST(ViewTreeTest, BoundsStartAtTheContentOffset) {
  auto plain = View::create(Rect::make(5, 6, 70, 80));
  EXPECT_EQ(plain->bounds(), Rect::make(0, 0, 70, 80));
  auto scroll = ScrollView::create(Rect::make(5, 6, 70, 80));
  scroll->setContentOffset({0, 120}, true);
  EXPECT_TRUE(scroll->lastOffsetChangeAnimated());
  // Passes as much time as the glide takes, so that the bounds have reached 120 and are not
  // somewhere on the way.
  platform::runFor(ScrollView::kGlideDuration);
  EXPECT_EQ(scroll->bounds(), Rect::make(0, 120, 70, 80));
  EXPECT_TRUE(scroll->lastOffsetChangeAnimated()) << "the steps do not count as changes asked in code";
  scroll->setContentOffset({0, -10});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, -10})) << "nothing clamps the offset";
  EXPECT_FALSE(scroll->lastOffsetChangeAnimated());
}

TEST(ViewTreeTest, ButtonTitlesFallBackToTheNormalTitleAndShowInTheTitleLabel) {
  auto button = Button::create(Rect::make(0, 0, 80, 44));
  ASSERT_EQ(button->subviews().size(), 3u);
  EXPECT_EQ(button->subviews().back(), button->titleLabel()) << "the title is in front";
  EXPECT_EQ(button->currentTitle(), std::nullopt);

  button->setTitle("Save", ControlState::normal);
  button->setTitle("Saved", ControlState::selected);
  EXPECT_EQ(button->titleLabel()->text(), "Save");
  EXPECT_EQ(button->titleForState(ControlState::disabled), "Save");
  button->setSelected(true);
  EXPECT_EQ(button->titleLabel()->text(), "Saved");
  // The button is still selected, so taking that state's title away must change the label at once,
  // back to the normal title.
  button->setTitle(std::nullopt, ControlState::selected);
  EXPECT_EQ(button->titleLabel()->text(), "Save");
  // Selected is still set here, so this also shows that disabled wins when both hold.
  button->setEnabled(false);
  EXPECT_EQ(button->state(), ControlState::disabled);
}

TEST(ViewTreeTest, TextContentHeightFollowsTheLineLayout) {
  const tarlin::test::ScopedFixedMetrics metrics;
  const Font font = Font::systemFontOfSize(10);  // 5 points a character, 12 a line
  constexpr double kWidth = 60;                  // 50 usable: 10 characters a line
  struct Case {
    const char* name;
    std::string text;
    int lines;
  };
  // For example, 25 characters break into 10, 10 and 5, and "end" makes the fourth line. The ten
  // accented letters take 20 bytes but fill just one line.
  const Case cases[] = {
      {"empty", "", 1},
      {"one short line", "hello", 1},
      {"exactly one line", std::string(10, 'x'), 1},
      {"one character more wraps", std::string(11, 'x'), 2},
      {"paragraphs", "a\nb\nc", 3},
      {"a final newline opens a line", "a\n", 2},
      {"empty paragraphs count", "\n\n", 3},
      {"characters, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 1},
      {"wrapped paragraph and a short one", std::string(25, 'x') + "\nend", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextView::contentHeightFor(c.text, font, kWidth), 2 * TextView::kVerticalInset + c.lines * 12.0)
        << c.name;
  }
  EXPECT_EQ(TextView::contentHeightFor("abc", font, 0), 2 * TextView::kVerticalInset + 3 * 12.0)
      << "a view too narrow for one character still shows one a line";
}

TEST(ViewTreeTest, TextViewLaysOutAgainWhenTextFontOrWidthChange) {
  const tarlin::test::ScopedFixedMetrics metrics;
  auto view = TextView::create(Rect::make(0, 0, 60, 100));
  view->setFont(Font::systemFontOfSize(10));
  view->setText(std::string(20, 'x'));
  EXPECT_EQ(view->contentSize(), (Size{60, 16 + 2 * 12.0}));
  // Takes 10 points off for the sides: 100 usable points hold all 20 characters of 5 points, so
  // two lines become one.
  view->setFrame(Rect::make(0, 0, 110, 100));
  EXPECT_EQ(view->contentSize(), (Size{110, 16 + 1 * 12.0}));
  // Twice the size doubles both measures: characters of 10 points fit ten to a line, so the text
  // needs two lines of 24 again.
  view->setFont(Font::systemFontOfSize(20));
  EXPECT_EQ(view->contentSize(), (Size{110, 16 + 2 * 24.0}));
  view->setContentOffset({0, 40});
  view->setText("");
  EXPECT_EQ(view->contentOffset(), (Point{0, 40})) << "a new text keeps the offset";
}

}  // namespace
