/*
 * Drives the log view with texts of known height and checks where it scrolls when the log is
 * replaced. Each case loads an old text, places the reader at an offset, loads a longer text and
 * lets the glide finish. The last test feeds the view through KVLogger and KVRealTimeLogger
 * instead of calling it directly.
 */
#include "foundation/KVLoggerBoard.h"

#include <gtest/gtest.h>

#include <string>

#include "FoundationHome.h"
#include "foundation/KVLogger.h"
#include "foundation/KVRealTimeLogger.h"
#include "platform/Dispatch.h"
#include "platform/ui/Screen.h"
#include "support/FixedMetricsMeasurer.h"

namespace {

namespace ui = platform::ui;

// n short lines; at 15 points each is one 18-point line of the layout.
std::string lines(int n) {
  std::string text;
  // The break goes before each line except the first, so no trailing newline adds an empty line to
  // the height.
  for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}

double contentHeight(int lineCount) { return 2 * ui::TextView::kVerticalInset + 18.0 * lineCount; }

// Has to equal the height of the main screen, since the text view takes the screen's bounds and
// scroll targets are computed from it.
constexpr double kScreenHeight = 667;

// The fixed metrics are a member so that they hold for the whole test; the heights computed above
// depend on them.
class KVLoggerBoardTest : public tarlin::test::FoundationHome {
  const tarlin::test::ScopedFixedMetrics metrics_;
};

TEST_F(KVLoggerBoardTest, ShowsTheLogInADarkReadOnlyTextViewOverTheScreen) {
  // The frame differs from the screen in origin and height, so a text view that took over the
  // board's frame would be noticed.
  auto board = KVLoggerBoard::initWithFrame(ui::Rect::make(0, 64, 375, 500));
  EXPECT_EQ(board->backgroundColor(), ui::Color::clear());
  const auto& text = board->logTextView();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->superview(), board);
  EXPECT_EQ(text->frame(), ui::Screen::main().bounds()) << "the screen's bounds, whatever the board's frame";
  EXPECT_EQ(text->backgroundColor(), ui::Color::darkGray());
  EXPECT_EQ(text->textColor(), ui::Color::white());
  EXPECT_EQ(text->font(), ui::Font::systemFontOfSize(15));
  EXPECT_FALSE(text->isEditable());
  EXPECT_FALSE(text->allowsNonContiguousLayout());
}

TEST_F(KVLoggerBoardTest, FollowsTheEndOnlyWhileTheReaderIsWithinThirtyPointsOfIt) {
  struct Case {
    const char* name;
    int oldLines;
    double readerOffset;
    double boardHeight;
    bool follows;
  };
  const double end = contentHeight(100) - kScreenHeight;  // the old text scrolled to its end
  // The distance to the end is content height minus offset minus board height, and up to 30
  // follows. For the 300-point board at the text view's end that is 667 - 300 = 367, so it stays;
  // in the last case it is 20, so it follows.
  const Case cases[] = {
      {"at the end", 100, end, kScreenHeight, true},
      {"30 points above the end", 100, end - 30, kScreenHeight, true},
      {"31 points above the end", 100, end - 31, kScreenHeight, false},
      {"scrolled to the top", 100, 0, kScreenHeight, false},
      {"a text shorter than the screen", 3, 0, kScreenHeight, true},
      // The board's own height measures the distance, the text view's the target.
      {"short board, text view at its end", 100, end, 300, false},
      {"short board, its height from the end", 100, contentHeight(100) - 300 - 20, 300, true},
  };
  for (const Case& c : cases) {
    auto board = KVLoggerBoard::initWithFrame(ui::Rect::make(0, 0, 375, c.boardHeight));
    board->updateLog(lines(c.oldLines));
    board->logTextView()->setContentOffset({0, c.readerOffset}, false);

    board->updateLog(lines(150));
    // Following is animated, so the offset reaches its target only after the glide has run.
    platform::runFor(ui::ScrollView::kGlideDuration);
    EXPECT_EQ(board->logTextView()->text(), lines(150)) << c.name;
    // The target offset below is derived from this height, so a wrong layout stops the test here.
    ASSERT_EQ(board->logTextView()->contentSize().height, contentHeight(150)) << c.name;
    if (c.follows) {
      EXPECT_EQ(board->logTextView()->contentOffset(), (ui::Point{0, contentHeight(150) - kScreenHeight})) << c.name;
      EXPECT_TRUE(board->logTextView()->lastOffsetChangeAnimated()) << c.name;
    } else {
      EXPECT_EQ(board->logTextView()->contentOffset(), (ui::Point{0, c.readerOffset})) << c.name;
    }
  }
}

TEST_F(KVLoggerBoardTest, TheLiveFeedKeepsAnAttachedBoardAtTheEnd) {
  KVLogger::startServiceWithFileSwitchs(documents() + "/log.txt", 7);
  KVRealTimeLogger& live = KVRealTimeLogger::logger();
  live.startSaveLog();
  auto board = KVLoggerBoard::initWithFrame(ui::Screen::main().bounds());
  live.setLogerBoard(board);
  // Sixty lines of at least 18 points make 1080, more than the 667 of the screen.
  for (int i = 0; i < 60; ++i) KVLogger::log("[Lab] line " + std::to_string(i));
  platform::runFor(0.1 + ui::ScrollView::kGlideDuration);

  const auto& text = board->logTextView();
  EXPECT_NE(text->text().find("[Lab] line 59"), std::string::npos);
  EXPECT_GT(text->contentSize().height, kScreenHeight) << "enough lines to scroll";
  // The target comes from the measured height, because these lines carry a long prefix and the
  // service adds lines of its own.
  EXPECT_EQ(text->contentOffset().y, text->contentSize().height - kScreenHeight);
}

}  // namespace
