/*
 * Drawing and set-up for a handful of independent views: keyword-marked text, an image with a
 * selection overlay, a dashed line and two gradient backgrounds. Setters store state and, where
 * the view paints itself, ask for a redraw; drawRect then paints from that state alone. The views
 * with subviews are to be made through create, which adds the subviews once the object exists.
 */
#include "ui/views/KVDrawnViews.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"

using platform::graphics::AttributedString;
using platform::graphics::Font;
using platform::ui::Color;
using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
using platform::ui::constraints::hairline;
using platform::ui::constraints::pin;

void KVDetailTextView::setTextWithFontAndColor(const std::string& text, const Font& font, const Color& color) {
  setText(text);
  // Built anew from the whole text, so keyword marks from an earlier call are dropped and have to
  // be applied again.
  result_ =
      AttributedString(text, {.font = Font::fontWithNameSize(font.name, font.pointSize), .foregroundColor = color});
  setNeedsDisplay();
}

void KVDetailTextView::setKeyWordTextArrayWithFontAndColor(const std::vector<std::string>& keywords, const Font& font,
                                                           const Color& color) {
  // Searches run on an unstyled copy of the text. The ranges found fit result_ only while result_
  // was built from the same text, which is why the text has to be set first.
  const AttributedString plain(text());
  const platform::graphics::TextAttributes marked{.font = Font::fontWithNameSize(font.name, font.pointSize),
                                                  .foregroundColor = color};
  for (const std::string& keyword : keywords) {
    if (keyword.empty()) continue;
    std::optional<platform::graphics::TextRange> once = plain.rangeOfString(keyword);
    if (!once) continue;
    std::vector<platform::graphics::TextRange> ranges{*once};
    // In "ab xabab" the keyword "ab" marks the first two characters, and "abab" then marks the
    // last four. Three in a row contain two in a row, so the longer search is tried only after the
    // shorter one succeeds.
    if (auto twice = plain.rangeOfString(keyword + keyword)) {
      ranges.push_back(*twice);
      if (auto thrice = plain.rangeOfString(keyword + keyword + keyword)) ranges.push_back(*thrice);
    }
    for (const auto& range : ranges) (void)result_.addAttributes(marked, range);
  }
  setNeedsDisplay();
}

void KVDetailTextView::drawRect(platform::graphics::GraphicsContext& context, const Rect& /*rect*/) {
  // The label's own drawing is not used. The view tree's contexts already
  // run top to bottom, so no flip is needed for the text to read downwards.
  if (text().empty()) return;
  context.drawText(result_, bounds());
}

std::shared_ptr<KVImageView> KVImageView::create(const Rect& frame) {
  auto view = std::make_shared<KVImageView>(frame);
  view->awakeFromNib();
  return view;
}

// Adds the overlay hidden, matching selected_, which starts false. The pinned edges make it follow
// later size changes; the bounds given here are just its first frame.
void KVImageView::awakeFromNib() {
  selectedView_ = platform::ui::View::create(bounds());
  selectedView_->setBackgroundColor(Color::black().withAlpha(0.2));
  selectedView_->setHidden(true);
  addSubview(selectedView_);
  platform::ui::constraints::pinEdges(selfAs<KVImageView>(), selectedView_);
}

void KVImageView::setSelected(bool selected) {
  selected_ = selected;
  // Without an overlay the flag is still stored, but there is nothing to show or hide.
  if (selectedView_) selectedView_->setHidden(!selected);
}

void KVDashLineView::drawRect(platform::graphics::GraphicsContext& context, const Rect& /*rect*/) {
  // Saved and restored around the line so that its dash pattern, width and colour do not leak into
  // later drawing in the same context.
  context.saveGState();
  context.setStrokeColor(lineColor);
  context.setLineWidth(hairline());
  context.setLineDash(0, {2, 2});
  platform::graphics::Path line;
  line.moveTo(startPoint);
  line.lineTo(endPoint);
  context.strokePath(line);
  context.restoreGState();
}

std::shared_ptr<KVBottomGradientView> KVBottomGradientView::create(const Rect& frame) {
  auto view = std::make_shared<KVBottomGradientView>(frame);
  view->setUp();
  return view;
}

void KVBottomGradientView::setUp() {
  setBackgroundColor(showGradient_ ? Color::clear() : Color::white());
  // The shadow lies outside the bar's bounds, so clipping would hide it.
  setClipsToBounds(false);
  shadow_ = platform::ui::ImageView::create();
  // The space inside the image name is part of the lookup key and has to match the catalog.
  shadow_->setImage(
      platform::graphics::ImageCatalog::shared().named("button_ gradientshadow", platform::ui::Screen::main().scale()));
  shadow_->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  addSubview(shadow_);
  auto self = selfAs<KVBottomGradientView>();
  platform::ui::constraints::pinSides(self, shadow_);
  // A top of -4 with a height of 4 places the shadow from -4 to 0, ending exactly at the bar's top
  // edge.
  pin(self, shadow_, Attribute::top, -4);
  platform::ui::constraints::fix(*this, shadow_, Attribute::height, 4);
}

void KVBottomGradientView::setShouldShowGradient(bool show) {
  showGradient_ = show;
  setNeedsDisplay();
}

void KVBottomGradientView::drawRect(platform::graphics::GraphicsContext& context, const Rect& /*rect*/) {
  if (!showGradient_) return;
  const Rect b = bounds();
  // Both end points share this x, which makes the gradient run straight down. The colour named
  // stop sits at location 0, the top, and the one named start at the bottom.
  const double midX = b.origin.x + b.size.width / 2;
  context.drawLinearGradient(
      {{KVAppColor::kvTabbarGradientStopColor(), KVAppColor::kvTabbarGradientStartColor()}, {0, 1}}, {midX, b.origin.y},
      {midX, b.origin.y + b.size.height}, false, false);
}

// The colours are plain fields that drawRect reads each time, so changing one does not itself ask
// for a redraw.
KVGradientBackgroundView::KVGradientBackgroundView(const Rect& frame)
    : View(frame),
      gradientStartColor(KVAppColor::kvBackgroundGradientStartColor()),
      gradientStopColor(KVAppColor::kvBackgroundGradientStopColor()) {}

void KVGradientBackgroundView::drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) {
  const double w = rect.size.width;
  const double h = rect.size.height;
  context.saveGState();
  // Slightly larger than the area on three sides: for 320 by 100 it spans x from -2 to 323 and y
  // from -2 to 100. The gradient itself runs from y 0 to the height of the rect passed in.
  context.clipToRect(Rect::make(-2, -2, w + 5, h + 2));
  context.drawLinearGradient({{gradientStartColor, gradientStopColor}, {0, 1}}, {w / 2, 0}, {w / 2, h}, false, false);
  context.restoreGState();
}
