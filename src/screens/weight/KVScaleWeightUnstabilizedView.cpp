/*
 * Assembles a notice panel in code, wires its button and places its parts. initWithFrame loads the
 * layout, finds the three subviews by the identifiers that buildLayout hands to the notice
 * helpers, then colours them and connects the tap. panelHeightForWidth and layoutPanel add up the
 * same constants, so a change to one sum has to be made in the other too.
 */
#include "screens/weight/KVScaleWeightUnstabilizedView.h"

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "ui/style/KVAppColor.h"

using platform::ui::Rect;

namespace {
constexpr double kTextInset = 20;
constexpr double kTitleTop = 28;
constexpr double kTitleHeight = 64;
constexpr double kButtonHeight = 50;
}  // namespace

std::shared_ptr<KVScaleWeightUnstabilizedView> KVScaleWeightUnstabilizedView::initWithFrame(const Rect& frame) {
  auto notice = std::make_shared<KVScaleWeightUnstabilizedView>(frame);
  // When the layout fails to load, the caller still gets a notice, but its three outlets stay
  // null. That is why layoutPanel tests each one before use.
  if (!notice->loadLayout(kNibName)) return notice;
  notice->titleLabel = platform::ui::outlet<platform::ui::Label>(notice->contentView, "titleLabel");
  notice->knowButton = platform::ui::outlet<platform::ui::Button>(notice->contentView, "knowButton");
  notice->lineView = platform::ui::outlet<platform::ui::View>(notice->contentView, "lineView");
  if (notice->titleLabel) notice->titleLabel->setTextColor(KVAppColor::kvDarkTextColor());
  if (notice->knowButton) {
    notice->knowButton->setTitleColor(KVAppColor::kvDarkTextColor(), platform::ui::ControlState::normal);
    // The notice owns the button and the button owns this action, so a strong capture would keep
    // both alive for good.
    std::weak_ptr<KVScaleWeightUnstabilizedView> weak = notice;
    notice->knowButton->addAction([weak] {
      if (auto self = weak.lock()) self->knowButtonClick();
    });
  }
  if (notice->lineView) notice->lineView->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  return notice;
}

std::shared_ptr<platform::ui::View> KVScaleWeightUnstabilizedView::buildLayout() {
  std::shared_ptr<platform::ui::View> panel;
  auto root = screens::weight::noticeLayout(panel);
  auto title = screens::weight::noticeLabel("titleLabel", 16, false);
  title->setNumberOfLines(0);
  title->setText(base::localized("scale_weight_unstable_title"));
  panel->addSubview(title);
  panel->addSubview(screens::weight::noticeLine("lineView"));
  panel->addSubview(screens::weight::noticeButton("knowButton", base::localized("public_Iknow")));
  return root;
}

double KVScaleWeightUnstabilizedView::panelHeightForWidth(double) const {
  // 28 + 64 + 14 + 0.5 + 50 = 156.5 points. The title's height is fixed, so the width plays no
  // part.
  return kTitleTop + kTitleHeight + kTitleTop / 2 + kLineHeight + kButtonHeight;
}

void KVScaleWeightUnstabilizedView::layoutPanel(double width) {
  if (titleLabel) titleLabel->setFrame(Rect::make(kTextInset, kTitleTop, width - 2 * kTextInset, kTitleHeight));
  // The line starts at 28 + 64 + 14 = 106 and the button at 106.5, so the button ends at 156.5,
  // the height given by panelHeightForWidth.
  const double lineTop = kTitleTop + kTitleHeight + kTitleTop / 2;
  if (lineView) lineView->setFrame(Rect::make(0, lineTop, width, kLineHeight));
  if (knowButton) knowButton->setFrame(Rect::make(0, lineTop + kLineHeight, width, kButtonHeight));
}
