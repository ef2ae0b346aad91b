/*
 * Shows the log in one text view and replaces its whole text on each update, scrolling only if the
 * reader was near the old end. updateLog uses the text view that configUI creates, so a board has
 * to come from initWithFrame.
 */
#include "foundation/KVLoggerBoard.h"

#include "platform/ui/Screen.h"

namespace ui = platform::ui;

KVLoggerBoard::KVLoggerBoard(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KVLoggerBoard> KVLoggerBoard::initWithFrame(const ui::Rect& frame) {
  auto board = std::make_shared<KVLoggerBoard>(frame);
  board->configUI();
  return board;
}

void KVLoggerBoard::configUI() {
  setBackgroundColor(ui::Color::clear());
  logTextView_ = ui::TextView::create();
  logTextView_->setBackgroundColor(ui::Color::darkGray());
  logTextView_->setTextColor(ui::Color::white());
  logTextView_->setFont(ui::Font::systemFontOfSize(15));
  logTextView_->setEditable(false);
  logTextView_->setAllowsNonContiguousLayout(false);
  addSubview(logTextView_);
  logTextView_->setFrame(ui::Screen::main().bounds());
}

void KVLoggerBoard::updateLog(const std::string& text) {
  // Measured before setText changes the content size: height 1000, offset 480 and board height 500
  // leave 20 points, so the view follows.
  double contentHeight = logTextView_->contentSize().height;
  double offsetY = logTextView_->contentOffset().y;
  double boardHeight = frame().size.height;
  logTextView_->setText(text);
  if (contentHeight - (offsetY + boardHeight) <= kFollowDistance) {
    logTextView_->setContentOffset({0, logTextView_->contentSize().height - logTextView_->frame().size.height}, true);
  }
}
