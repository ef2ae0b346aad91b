/*
 * Lays out a caption in the middle with a hairline on each side that fills the space the caption
 * leaves. create() makes the view, then setupView() loads the content and finds the labels and
 * height constraints by identifier. The identifiers set in buildContentView() must therefore match
 * the ones looked up there.
 */
#include "screens/discovery/KVDiscoveryActivityCellSepratorView.h"

#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace look = screens::discovery::detail;

namespace {

// Between a line and the caption, and from a line to the edge.
constexpr double kCaptionGap = 10;
constexpr double kLineInset = 16;

}  // namespace

// Setup is a separate step because it passes on a shared pointer to the view, which doesn't exist
// yet while the constructor runs.
std::shared_ptr<KVDiscoveryActivityCellSepratorView> KVDiscoveryActivityCellSepratorView::create(const Rect& frame) {
  auto view = std::make_shared<KVDiscoveryActivityCellSepratorView>(frame);
  view->setupView();
  return view;
}

std::shared_ptr<platform::ui::View> KVDiscoveryActivityCellSepratorView::buildContentView() {
  auto content = platform::ui::View::create();
  auto caption = platform::ui::Label::create();
  caption->setFont(KVAppFonts::systemFontOfSize(kCaptionSize));
  caption->setTextColor(look::kText);
  caption->setTextAlignment(platform::ui::TextAlignment::center);
  caption->setText(kCaption);
  // Comes after the font and the text, since both decide the size.
  caption->sizeToFit();
  caption->setAccessibilityIdentifier(kLabelId);
  content->addSubview(caption);
  namespace c = platform::ui::constraints;
  c::pin(content, caption, Attribute::centerX);
  c::pin(content, caption, Attribute::centerY);
  // Each line runs from its edge to the caption.
  auto left = look::hairline(kLeftLineId);
  auto right = look::hairline(kRightLineId);
  for (const auto& line : {left, right}) {
    content->addSubview(line);
    c::fix(*content, line, Attribute::height, look::kHairlineHeight, line->accessibilityIdentifier() + ".height");
    c::pin(content, line, Attribute::centerY);
  }
  c::pin(content, left, Attribute::left, kLineInset);
  c::relate(*content, left, Attribute::right, caption, Attribute::left, -kCaptionGap);
  c::relate(*content, right, Attribute::left, caption, Attribute::right, kCaptionGap);
  c::pin(content, right, Attribute::right, -kLineInset);
  return content;
}

void KVDiscoveryActivityCellSepratorView::setupView() {
  contentView_ = look::loadContentView(selfAs<KVDiscoveryActivityCellSepratorView>(), kNibName, &buildContentView);
  setBackgroundColor(look::kBackground);
  contentView_->setBackgroundColor(look::kBackground);
  using platform::ui::outlet;
  contentLabel = outlet<platform::ui::Label>(contentView_, kLabelId);
  leftLine = outlet<platform::ui::Label>(contentView_, kLeftLineId);
  rightLine = outlet<platform::ui::Label>(contentView_, kRightLineId);
  // The name is the line's identifier plus ".height", put together the same way in
  // buildContentView().
  leftLineHeightConstraint = platform::ui::constraintOutlet(*contentView_, std::string(kLeftLineId) + ".height");
  rightLineHeightConstraint = platform::ui::constraintOutlet(*contentView_, std::string(kRightLineId) + ".height");
}
