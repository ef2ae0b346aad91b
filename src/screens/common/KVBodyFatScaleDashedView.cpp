/*
 * Shows a dashed line across the middle of the view with a short text over its left end. create()
 * runs setUp(), which loads the contents and finds the label and the line by identifier;
 * buildLayout() builds a tree carrying those same identifiers. The setters only pass values on to
 * these parts, and layoutSubviews() gives them their places.
 */
#include "screens/common/KVBodyFatScaleDashedView.h"

#include "foundation/KVLogger.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVDrawnViews.h"

using platform::ui::Rect;

KVBodyFatScaleDashedView::KVBodyFatScaleDashedView(const Rect& frame) : View(frame) {}

std::shared_ptr<KVBodyFatScaleDashedView> KVBodyFatScaleDashedView::create(const Rect& frame) {
  // The constructor alone leaves the three parts null, and the setters then do nothing.
  auto view = std::make_shared<KVBodyFatScaleDashedView>(frame);
  view->setUp();
  return view;
}

std::shared_ptr<platform::ui::View> KVBodyFatScaleDashedView::buildLayout() {
  auto root = platform::ui::View::create();
  root->setAccessibilityIdentifier("contentView");
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier("weightLabel");
  label->setFont(KVAppFonts::systemFontOfSize(10));
  label->setTextAlignment(platform::ui::TextAlignment::left);
  root->addSubview(label);
  auto line = KVDashLineView::create();
  line->setAccessibilityIdentifier("dashedLine");
  root->addSubview(line);
  return root;
}

void KVBodyFatScaleDashedView::setUp() {
  setUserInteractionEnabled(false);
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // After a failed load the parts stay null. The setters and layoutSubviews() test for that, so
  // the view just stays empty.
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return;
  }
  contentView = loaded.value();
  weightLabel = platform::ui::outlet<platform::ui::Label>(contentView, "weightLabel");
  dashedLine = platform::ui::outlet<KVDashLineView>(contentView, "dashedLine");
  addSubview(contentView);
  if (dashedLine) dashedLine->setBackgroundColor(platform::ui::Color::clear());
  if (weightLabel) weightLabel->setTextColor(KVAppColor::kvFatScalePopDashLineColor());
  setNeedsLayout();
}

void KVBodyFatScaleDashedView::setContentText(const std::string& text) {
  if (weightLabel) weightLabel->setText(text);
}

void KVBodyFatScaleDashedView::setLineColor(const platform::ui::Color& color) {
  if (!dashedLine) return;
  dashedLine->lineColor = color;
  dashedLine->setNeedsDisplay();
}

std::shared_ptr<platform::ui::View> KVBodyFatScaleDashedView::hitTest(const platform::ui::Point&) { return nullptr; }

// The line's end points are in its own coordinates, which match this view's because its frame
// starts at 0, 0. With h = 20 the line runs at y = 10 and the label spans -3 to 9, so its top
// reaches above the view.
void KVBodyFatScaleDashedView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  const double w = b.size.width, h = b.size.height;
  if (contentView) contentView->setFrame(Rect::make(0, 0, w, h));
  if (dashedLine) {
    dashedLine->setFrame(Rect::make(0, 0, w, h));
    dashedLine->startPoint = {0, h / 2};
    dashedLine->endPoint = {w, h / 2};
    dashedLine->setNeedsDisplay();
  }
  // The goal text sits just above the line at its left end, clear of the
  // newest point on the right.
  if (weightLabel) weightLabel->setFrame(Rect::make(4, h / 2 - kLabelHeight - 1, kLabelWidth, kLabelHeight));
}
