/*
 * Builds three small panels whose subviews come from layouts registered by name.
 * registerActivityInterfaceFiles ties each name to a buildLayout function; initWithFrame later
 * loads that layout, looks up its views and constraints by identifier and styles them. An
 * identifier must therefore be spelled the same in buildLayout and in initWithFrame. The layouts
 * carry no positions: layoutSubviews computes them from the current bounds. A panel whose layout
 * could not be loaded is still returned, with null outlets, which the layout code checks for.
 */
#include "activity/KVDayDetailPanels.h"

#include "activity/KVDayDetailCurveGraphView.h"
#include "activity/KVDayDetailTipsView.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Window.h"
#include "ui/Registrations.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Label;
using platform::ui::LayoutConstraint;
using platform::ui::View;

// A failed load is logged and becomes nullptr, so each initWithFrame can return a bare panel
// instead of failing.
std::shared_ptr<View> loadNib(const char* name) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(name);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return loaded.value();
}

std::shared_ptr<Label> label(const std::string& identifier, double size) {
  auto made = std::make_shared<Label>();
  made->setAccessibilityIdentifier(identifier);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  return made;
}

std::shared_ptr<View> namedView(const std::string& identifier, const platform::ui::Rect& frame = {}) {
  auto made = View::create(frame);
  made->setAccessibilityIdentifier(identifier);
  return made;
}

// The content view at the owner's size and centre.
void fill(View& owner, const std::shared_ptr<View>& content) {
  if (content) content->setFrame(owner.bounds());
}

}  // namespace

// --- axis labels

std::shared_ptr<KVDayDetailCoordinateAxisView> KVDayDetailCoordinateAxisView::initWithFrame(
    const platform::ui::Rect& frame) {
  auto axis = std::make_shared<KVDayDetailCoordinateAxisView>();
  axis->setFrame(frame);
  auto content = loadNib(kNibName);
  if (!content) return axis;
  // The root of the loaded layout itself carries this identifier, so the lookup has to match the
  // root as well as its descendants.
  axis->contentView = platform::ui::outlet<View>(content, "contentView");
  axis->axisFirstLabel = platform::ui::outlet<Label>(content, "axisFirstLabel");
  axis->axisSecondLabel = platform::ui::outlet<Label>(content, "axisSecondLabel");
  axis->axisThirdLabel = platform::ui::outlet<Label>(content, "axisThirdLabel");
  axis->axisNextLabel = platform::ui::outlet<Label>(content, "axisNextLabel");
  axis->axisLastLabel = platform::ui::outlet<Label>(content, "axisLastLabel");
  if (axis->contentView) axis->addSubview(axis->contentView);
  for (const auto& l :
       {axis->axisFirstLabel, axis->axisSecondLabel, axis->axisThirdLabel, axis->axisNextLabel, axis->axisLastLabel}) {
    if (l) l->setTextColor(platform::ui::Color::fromWhite(0, 0.24));
  }
  return axis;
}

std::shared_ptr<View> KVDayDetailCoordinateAxisView::buildLayout() {
  auto content = namedView("contentView");
  // The order matters: layoutSubviews places the subviews by index, so the first label lands at
  // hour 0 and the last at hour 24.
  for (const char* id : {"axisFirstLabel", "axisSecondLabel", "axisThirdLabel", "axisNextLabel", "axisLastLabel"}) {
    auto l = label(id, 10);
    l->setTextAlignment(platform::ui::TextAlignment::center);
    content->addSubview(l);
  }
  return content;
}

// The labels take their places from the curve graph's own hour mapping instead of an even spacing,
// so they keep to the curve if that mapping changes.
void KVDayDetailCoordinateAxisView::layoutSubviews() {
  View::layoutSubviews();
  fill(*this, contentView);
  if (!contentView) return;
  // The five times (0:00 to 24:00, six hours apart) centred where they lie
  // on the curve above, each in a fifth of the width.
  const auto& labels = contentView->subviews();
  // At a width of 320 each label is 64 wide and reaches 32 to either side of its hour.
  const double width = bounds().size.width / 5;
  // xOfHour answers in the curve's coordinates while the labels lie in this view's, so the left
  // edge is subtracted below. This holds as long as the curve's x = 0 is also the x = 0 of this
  // view's superview.
  const double left = frame().origin.x;
  for (size_t k = 0; k < labels.size(); ++k) {
    // Index 2, for example, gives hour 12.
    const double x = KVDayDetailCurveGraphView::xOfHour(6.0 * static_cast<double>(k)) - left;
    labels[k]->setFrame({{x - width / 2, 0}, {width, bounds().size.height}});
  }
}

// --- description bar

std::shared_ptr<KVDayDetailSelectedVC> KVDayDetailSelectedVC::initWithFrame(const platform::ui::Rect& frame) {
  auto bar = std::make_shared<KVDayDetailSelectedVC>();
  bar->setFrame(frame);
  auto content = loadNib(kNibName);
  if (!content) return bar;
  bar->contentView = platform::ui::outlet<View>(content, "contentView");
  bar->contentLabel = platform::ui::outlet<Label>(content, "contentLabel");
  bar->leftSeparatorLine = platform::ui::outlet<View>(content, "leftSeparatorLine");
  bar->rightSeparatorLine = platform::ui::outlet<View>(content, "rightSeparatorLine");
  bar->leftSeparatorWidthConstraint = platform::ui::constraintOutlet(*content, "leftSeparatorWidthConstraint");
  bar->leftSeparatorHeightConstraint = platform::ui::constraintOutlet(*content, "leftSeparatorHeightConstraint");
  bar->rightSeparatorWidthConstraint = platform::ui::constraintOutlet(*content, "rightSeparatorWidthConstraint");
  bar->rightSeparatorHeightConstraint = platform::ui::constraintOutlet(*content, "rightSeparatorHeightConstraint");
  if (bar->contentView) bar->addSubview(bar->contentView);
  // setupConstraints and setupColors.
  for (const auto& c : {bar->leftSeparatorWidthConstraint, bar->rightSeparatorWidthConstraint}) {
    if (c) c->setConstant(1);
  }
  for (const auto& c : {bar->leftSeparatorHeightConstraint, bar->rightSeparatorHeightConstraint}) {
    if (c) c->setConstant(12);
  }
  for (const auto& line : {bar->leftSeparatorLine, bar->rightSeparatorLine}) {
    if (line) line->setBackgroundColor(UIColorExtension::colorWithHEXStrAlpha("FFFFFF", 0.42));
  }
  return bar;
}

std::shared_ptr<View> KVDayDetailSelectedVC::buildLayout() {
  auto content = namedView("contentView");
  auto text = label("contentLabel", 12);
  text->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(text);
  // One pass builds a whole side: left yields leftSeparatorLine, leftSeparatorWidthConstraint and
  // leftSeparatorHeightConstraint, the exact names initWithFrame asks for.
  for (const char* side : {"left", "right"}) {
    auto line = namedView(std::string(side) + "SeparatorLine");
    content->addSubview(line);
    auto width = LayoutConstraint::fixed(line, LayoutConstraint::Attribute::width, 0);
    width->identifier = std::string(side) + "SeparatorWidthConstraint";
    auto height = LayoutConstraint::fixed(line, LayoutConstraint::Attribute::height, 0);
    height->identifier = std::string(side) + "SeparatorHeightConstraint";
    // initWithFrame asks content for the constraints by identifier, so they are added to content
    // and not to the line.
    content->addConstraint(width);
    content->addConstraint(height);
  }
  return content;
}

void KVDayDetailSelectedVC::layoutSubviews() {
  View::layoutSubviews();
  fill(*this, contentView);
  if (!contentView) return;
  // Lets the constraints give the lines their size first, because the loop below reads that size
  // back and only chooses the position.
  contentView->layoutIfNeeded();
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  // The text between two separators 16 pt in from the sides.
  if (contentLabel) contentLabel->setFrame({{24, 0}, {w - 48, h}});
  // The right line starts at w - 17 because it is 1 wide and so ends 16 from the edge. With w =
  // 320 and h = 40 the lines stand at x = 16 and x = 303, both at y = 14, and the text spans 24 to
  // 296.
  for (const auto& [line, x] : {std::make_pair(leftSeparatorLine, 16.0), std::make_pair(rightSeparatorLine, w - 17)}) {
    if (!line) continue;
    const platform::ui::Size size = line->frame().size;
    line->setFrame({{x, (h - size.height) / 2}, size});
  }
}

// --- basal-calorie explanation

std::shared_ptr<KVDayDetailBaseConsumePopView> KVDayDetailBaseConsumePopView::initWithFrame(
    const platform::ui::Rect& frame) {
  auto pop = std::make_shared<KVDayDetailBaseConsumePopView>();
  pop->setFrame(frame);
  auto top = loadNib(kNibName);
  if (!top) return pop;
  // The root is the half-transparent backdrop and contentView the white box within it. They are
  // kept apart because touches on the two are treated differently.
  pop->view = top;
  pop->contentView = platform::ui::outlet<View>(top, "contentView");
  pop->contentTitleLabel = platform::ui::outlet<Label>(top, "contentTitleLabel");
  pop->addSubview(top);
  return pop;
}

std::shared_ptr<View> KVDayDetailBaseConsumePopView::buildLayout() {
  auto top = namedView("view");
  top->setBackgroundColor(platform::ui::Color::fromWhite(0, 0.5));
  auto content = namedView("contentView");
  content->setBackgroundColor(platform::ui::Color::white());
  content->layer()->setCornerRadius(4);
  auto title = label("contentTitleLabel", 17);
  title->setText(base::localized("day_detail_base_consume_title"));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  // Neither label may take touches: a hit on one would otherwise count as a hit outside
  // contentView, and tapping the text would close the panel.
  title->setUserInteractionEnabled(false);
  auto body = label("contentBodyLabel", 14);
  body->setUserInteractionEnabled(false);
  body->setNumberOfLines(0);
  body->setTextColor(platform::ui::Color::fromWhite(0, 0.54));
  body->setText(base::localized("day_detail_base_consume_content"));
  // Title before body: layoutSubviews tells the two apart by index, as the body label has no
  // outlet.
  content->addSubview(title);
  content->addSubview(body);
  top->addSubview(content);
  return top;
}

void KVDayDetailBaseConsumePopView::layoutSubviews() {
  View::layoutSubviews();
  fill(*this, view);
  if (!contentView) return;
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  // The box keeps at least 20 on either side and stops growing at 300. A width of 320 gives 280, a
  // width of 414 gives 300 with 57 left over on each side.
  const double width = std::min(w - 40, 300.0);
  contentView->setFrame({{(w - width) / 2, h / 2 - 100}, {width, 200}});
  const auto& parts = contentView->subviews();
  // The frames below fit exactly a title and a body; with another number of subviews they are left
  // alone. The body ends at 184, which leaves 16 below it in the 200 high box.
  if (parts.size() == 2) {
    parts[0]->setFrame({{16, 16}, {width - 32, 24}});
    parts[1]->setFrame({{16, 52}, {width - 32, 132}});
  }
}

// The window's bounds are copied once, at the time of the call. shared_from_this needs the view to
// be owned by a shared_ptr already, which initWithFrame sees to.
void KVDayDetailBaseConsumePopView::show() {
  if (auto window = platform::ui::Window::keyWindow()) {
    setFrame(window->bounds());
    window->addSubview(shared_from_this());
  }
}

// Claims for itself what the base class would give to a subview, so touchesBegan receives the
// touches on the box too and can decide there. A point the base class rejects stays rejected.
std::shared_ptr<View> KVDayDetailBaseConsumePopView::hitTest(const platform::ui::Point& point) {
  return View::hitTest(point) ? shared_from_this() : nullptr;
}

// Calls the base hitTest by its qualified name to learn what really lies under the touch. The
// override would answer with this view every time, and then even a touch on the box would close
// the panel.
void KVDayDetailBaseConsumePopView::touchesBegan(const std::vector<platform::ui::Touch>& touches) {
  for (const platform::ui::Touch& touch : touches) {
    // The view the touch would have landed on below this one.
    if (View::hitTest(touch.locationInView(this)) != contentView) {
      // One touch outside the box is enough; returning keeps a second one from removing the view
      // again.
      removeFromSuperview();
      return;
    }
  }
}

namespace activity {

// Has to run before the first of these views is created, since initWithFrame finds its layout only
// through the registered name. The combined status goes back to the caller.
base::Status registerActivityInterfaceFiles() {
  return ui::Registrations()
      .nib(KVDayDetailCoordinateAxisView::kNibName, &KVDayDetailCoordinateAxisView::buildLayout)
      .nib(KVDayDetailSelectedVC::kNibName, &KVDayDetailSelectedVC::buildLayout)
      .nib(KVDayDetailBaseConsumePopView::kNibName, &KVDayDetailBaseConsumePopView::buildLayout)
      .nib(KVDayDetailTipsView::kNibName, &KVDayDetailTipsView::buildLayout)
      .nib(KVDayDetailLineView::kNibName, &KVDayDetailLineView::buildLayout)
      .status();
}

}  // namespace activity
