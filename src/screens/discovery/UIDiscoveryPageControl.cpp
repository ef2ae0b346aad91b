/*
 * Draws the banner dots in two layers: transparent slots that fix the positions, and dot views
 * inside them that show which page is current. setNumberOfPages makes empty slots, so no dot
 * appears until setCurrentPage or updateDots fills them. pointSize and distanceOfPoint need their
 * values before that, since slot and dot frames are computed from them. A slot's page is its place
 * among the subviews, so any other subview would be taken for a slot.
 */
#include "screens/discovery/UIDiscoveryPageControl.h"

#include <numbers>
#include <vector>

#include "discovery/KVDiscoveryRedDotView.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

using platform::ui::Color;
using platform::ui::Rect;

namespace {

constexpr double kCurrentDotAlpha = 0.87;

}  // namespace

UIDiscoveryPageDotView::UIDiscoveryPageDotView(const Rect& frame) : View(frame) { setBackgroundColor(Color::clear()); }

void UIDiscoveryPageDotView::drawRect(platform::graphics::GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  // At width 8 the radius is 3 and a 1.2 stroke reaches 3.6 from the centre, inside the 4 there
  // is; at width 2 or less nothing is left to stroke.
  const double radius = b.size.width / 2 - 1;
  if (radius <= 0) return;
  platform::graphics::Path ring;
  ring.addArc({b.midX(), b.midY()}, radius, 0, 2 * std::numbers::pi, true);
  context.setStrokeColor(borderColor.value_or(Color::white().withAlpha(kDefaultBorderAlpha)));
  context.setLineWidth(borderWidth == 0 ? kDefaultBorderWidth : borderWidth);
  context.strokePath(ring);
}

Rect UIDiscoveryPageControl::slotFrame(int64_t index, int64_t pages, double distance, double size,
                                       const platform::ui::Size& control) {
  const double n = static_cast<double>(pages);
  // Three pages of size 8 at distance 6 make a group of 2 x 6 + 3 x 8 = 36; in a control 100 wide
  // the slots start at 32, 46 and 60.
  const double group = (n - 1) * distance + n * size;
  return Rect::make((control.width - group) / 2 + static_cast<double>(index) * (distance + size),
                    (control.height - size) / 2, size, size);
}

void UIDiscoveryPageControl::setNumberOfPages(int64_t pages) {
  if (pages < 2) return;
  numberOfPages_ = pages;
  while (removeSubviewsFromSuperView() > 0) {
  }
  for (int64_t k = 0; k < pages; ++k) {
    auto slot = View::create(slotFrame(k, pages, distanceOfPoint, pointSize, bounds().size));
    slot->setBackgroundColor(Color::clear());
    slot->setUserInteractionEnabled(false);
    addSubview(slot);
  }
}

void UIDiscoveryPageControl::setCurrentPage(int64_t page) {
  currentPage_ = page;
  updateDots();
  setNeedsDisplay();
}

void UIDiscoveryPageControl::updateDots() {
  const auto slots = subviews();
  for (size_t k = 0; k < slots.size(); ++k) {
    const auto& slot = slots[k];
    for (const auto& old : std::vector<std::shared_ptr<View>>(slot->subviews())) old->removeFromSuperview();
    const Rect frame = Rect::make(0, 0, pointSize, pointSize);
    // A current page outside the slots, such as 3 with three slots, matches none, and every slot
    // gets a ring.
    if (static_cast<int64_t>(k) == currentPage_) {
      auto dot = KVDiscoveryRedDotView::create(frame);
      dot->setFillColor(Color::white().withAlpha(kCurrentDotAlpha));
      dot->setShowShadow(true);
      slot->addSubview(dot);
    } else {
      slot->addSubview(std::make_shared<UIDiscoveryPageDotView>(frame));
    }
  }
}

void UIDiscoveryPageControl::layoutSubviews() {
  View::layoutSubviews();
  // The slots follow the control's size.
  const auto slots = subviews();
  for (size_t k = 0; k < slots.size(); ++k) {
    // Only the slots move here; the dots inside keep the frame updateDots gave them.
    slots[k]->setFrame(slotFrame(static_cast<int64_t>(k), static_cast<int64_t>(slots.size()), distanceOfPoint,
                                 pointSize, bounds().size));
  }
}

size_t UIDiscoveryPageControl::removeSubviewsFromSuperView() {
  const auto current = subviews();
  for (const auto& view : current) view->removeFromSuperview();
  return subviews().size();
}
