#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/View.h"

// One ring of the banner dots: a circle centred in its bounds, radius half
// its width less 1, stroked `borderWidth` wide (1.2 when 0) in `borderColor`
// (white at 0.32 when none). Clear background. Main thread only.
class UIDiscoveryPageDotView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(UIDiscoveryPageDotView, platform::ui::View)
  static constexpr double kDefaultBorderWidth = 1.2;
  static constexpr double kDefaultBorderAlpha = 0.32;

  explicit UIDiscoveryPageDotView(const platform::ui::Rect& frame = {});

  std::optional<platform::ui::Color> borderColor;
  double borderWidth = 0;

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;
};

// The banner carousel's page dots: one clear slot of pointSize x pointSize
// per page, centred as a group with `distanceOfPoint` between slots; the
// current page's slot holds a KVDiscoveryRedDotView (white at 0.87, its
// shadow on), every other slot a fresh ring. Main thread only.
class UIDiscoveryPageControl : public platform::ui::View {
 public:
  UI_VIEW_CLASS(UIDiscoveryPageControl, platform::ui::View)

  explicit UIDiscoveryPageControl(const platform::ui::Rect& frame = {}) : View(frame) {}

  double distanceOfPoint = 0;
  double pointSize = 0;

  int64_t numberOfPages() const { return numberOfPages_; }
  // Two or more: the slots are made anew (every subview goes first); fewer
  // change nothing, not even the stored count.
  void setNumberOfPages(int64_t pages);
  int64_t currentPage() const { return currentPage_; }
  // Stores the page, fills the slots again and redraws.
  void setCurrentPage(int64_t page);
  void updateDots();
  // Removes the subviews; how many remain.
  size_t removeSubviewsFromSuperView();

  // The frame of slot `index` of `pages` in a control of `size` (the
  // group centred).
  static platform::ui::Rect slotFrame(int64_t index, int64_t pages, double distance, double size,
                                      const platform::ui::Size& control);

 protected:
  void layoutSubviews() override;

 private:
  int64_t numberOfPages_ = 0;
  int64_t currentPage_ = 0;
};
