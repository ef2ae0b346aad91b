/*
 * Holds a page count and a current page and draws them as a centred row of dots. Setters check or
 * clamp their input and ask for a redraw; a tap moves the page by one and is the one path here
 * that sends value-changed. Drawing takes each dot's place from rectForPage.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform::ui {

void PageControl::setNumberOfPages(long pages) {
  if (pages < 0) {
    Console::write("PageControl: refused " + std::to_string(pages) + " pages");
    return;
  }
  pages_ = pages;
  // With page 4 current, a drop to 3 pages gives clamp(4, 0, 2) = 2. The inner max keeps the upper
  // bound at 0 for no pages, since clamp needs ordered bounds.
  current_ = std::clamp(current_, 0L, std::max(pages_ - 1, 0L));
  setNeedsDisplay();
}

void PageControl::setCurrentPage(long page) {
  // Page 0 is accepted even when there are no pages, as that is the resting value then.
  if (page < 0 || (page >= pages_ && !(page == 0 && pages_ == 0))) {
    Console::write("PageControl: refused page " + std::to_string(page) + " of " + std::to_string(pages_));
    return;
  }
  if (page == current_) return;
  current_ = page;
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
  hidesForSinglePage_ = hides;
  setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(const Color& color) {
  pageTint_ = color;
  setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(const Color& color) {
  currentTint_ = color;
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(long pages) {
  if (pages <= 0) return {0, kHeight};
  return {static_cast<double>(pages - 1) * kDotPitch + kDotSize, kHeight};
}

Rect PageControl::rectForPage(long page) const {
  if (page < 0 || page >= pages_) return {};
  const Rect b = bounds();
  // Three dots span 2 * 16 + 7 = 39 points, so the first starts 19.5 left of the middle.
  const double left = b.midX() - sizeForNumberOfPages(pages_).width / 2;
  return Rect::make(left + static_cast<double>(page) * kDotPitch, b.midY() - kDotSize / 2, kDotSize, kDotSize);
}

void PageControl::touchesEnded(const std::vector<Touch>& touches) {
  // Read before the base class handles the lift, which may clear the highlight.
  const bool tracked = isHighlighted();
  Control::touchesEnded(touches);
  if (!tracked || touches.empty() || !isEnabled()) return;
  const Point at = touches.front().locationInView(this);
  if (!pointInside(at)) return;
  const long page = std::clamp(current_ + (at.x < bounds().midX() ? -1 : 1), 0L, std::max(pages_ - 1, 0L));
  if (page == current_) return;
  current_ = page;
  setNeedsDisplay();
  sendActionsForControlEvents(kValueChanged);
}

void PageControl::drawRect(graphics::GraphicsContext& context, const Rect& /*rect*/) {
  if (pages_ == 0 || (pages_ == 1 && hidesForSinglePage_)) return;
  for (long page = 0; page < pages_; ++page) {
    context.setFillColor(page == current_ ? currentTint_ : pageTint_);
    context.fillEllipseInRect(rectForPage(page));
  }
}

}  // namespace platform::ui
