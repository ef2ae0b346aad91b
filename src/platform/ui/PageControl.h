#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Control.h"

namespace platform::ui {

// A row of dots, one a page, centred in the bounds: the current page's in
// currentPageIndicatorTintColor, the others in pageIndicatorTintColor. A tap
// left of the middle goes a page back, right of it a page on, and sends
// value-changed when the page changed (nothing at either end); setting the
// page in code sends nothing. A page or a count out of range is refused with
// a console line; fewer pages than the current one takes the current page
// to the last. With hidesForSinglePage, one page draws nothing. Transform
// and alpha are a view's.
class PageControl : public Control {
 public:
  UI_VIEW_CLASS(PageControl, Control)
  static constexpr double kDotSize = 7;
  static constexpr double kDotPitch = 16;
  static constexpr double kHeight = 37;

  explicit PageControl(const Rect& frame = {}) : Control(frame) {}
  static std::shared_ptr<PageControl> create(const Rect& frame = {}) { return std::make_shared<PageControl>(frame); }

  long numberOfPages() const { return pages_; }
  void setNumberOfPages(long pages);
  long currentPage() const { return current_; }
  void setCurrentPage(long page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides);
  Color pageIndicatorTintColor() const { return pageTint_; }
  void setPageIndicatorTintColor(const Color& color);
  Color currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(const Color& color);

  // The size the dots of `pages` pages need.
  static Size sizeForNumberOfPages(long pages);
  // The dot of a page, in bounds coordinates (empty for a page out of range).
  Rect rectForPage(long page) const;

  void touchesEnded(const std::vector<Touch>& touches) override;

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  long pages_ = 0;
  long current_ = 0;
  bool hidesForSinglePage_ = false;
  Color pageTint_ = Color::white().withAlpha(0.3);
  Color currentTint_ = Color::white();
};

}  // namespace platform::ui
