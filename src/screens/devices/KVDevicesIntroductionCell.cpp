/*
 * Shows an introduction in a table cell: a picture, a title, a text and an optional strip with a
 * button. build makes the views and hides the strip, and configCellWithModel fills in a row.
 * framesForWidth does the arithmetic for both sizeThatFits and layoutSubviews, so the measured
 * height and the placed views agree. A tap on the strip's button goes to a weakly held delegate.
 */
#include "screens/devices/KVDevicesIntroductionCell.h"

#include <algorithm>

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;
using screens::devices::detail::imageNamed;

namespace {

// Taken off both sides: a cell 375 wide leaves 327 for the texts.
constexpr double kMargin = 24;
constexpr double kIconTop = 56;
constexpr double kGap = 20;
constexpr double kBottomHeight = 64;

}  // namespace

// The button sits inside the bottom view, so hiding that view hides both. No frames are set here;
// layoutSubviews does that.
std::shared_ptr<platform::ui::View> KVDevicesIntroductionCell::buildLayout() {
  auto content = platform::ui::View::create();
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content->addSubview(icon);
  auto title = platform::ui::Label::create();
  title->setAccessibilityIdentifier(kTitleId);
  title->setFont(KVAppFonts::boldSystemFontOfSize(20));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  title->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(title);
  auto text = platform::ui::Label::create();
  text->setAccessibilityIdentifier(kContentId);
  text->setNumberOfLines(0);
  text->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(text);
  auto bottom = platform::ui::View::create();
  bottom->setAccessibilityIdentifier(kBottomViewId);
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(kButtonId);
  button->setTitle(base::localized("mydevice_know_zentrix"), platform::ui::ControlState::normal);
  button->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  bottom->addSubview(button);
  content->addSubview(bottom);
  return content;
}

// Runs the base build first, then adds the content and looks up its views by identifier.
void KVDevicesIntroductionCell::build() {
  TableViewCell::build();
  auto content = looks::addCellContent(*this, kNibName, buildLayout);
  bigIconImageView = outlet<platform::ui::ImageView>(content, kIconId);
  titleLabel = outlet<platform::ui::Label>(content, kTitleId);
  contentLabel = outlet<platform::ui::Label>(content, kContentId);
  bottomButtonView = outlet<platform::ui::View>(content, kBottomViewId);
  bottomButton = outlet<platform::ui::Button>(content, kButtonId);
  // shared_from_this() needs a cell already owned by a shared_ptr, so this can't move into a
  // constructor. The weak pointer keeps the button's action from holding its own cell alive.
  std::weak_ptr<KVDevicesIntroductionCell> weak =
      std::static_pointer_cast<KVDevicesIntroductionCell>(shared_from_this());
  if (bottomButton) {
    bottomButton->addAction([weak] {
      if (auto cell = weak.lock()) cell->buttonClicked();
    });
  }
  // As loaded: no selection highlight, and the page has its own button.
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  // A hidden strip adds nothing to the cell's height, so code that shows it must also have the
  // cell measured again.
  if (bottomButtonView) bottomButtonView->setHidden(true);
}

// Stacks the views for a given width without moving them. At 375 the picture is 240 by 180 at x
// 67.5, y 56, so the title starts at 256. A title 24 high and a text 60 high put the text at 292
// and the end at 372, or 436 with the strip shown.
KVDevicesIntroductionCell::Frames KVDevicesIntroductionCell::framesForWidth(double width) const {
  Frames f;
  const double textWidth = std::max(0.0, width - 2 * kMargin);
  // The picture is at most 240 wide and keeps a 4 to 3 shape: a cell 200 wide gets 152 by 114.
  const double side = std::min(width - 2 * kMargin, 240.0);
  f.icon = Rect::make((width - side) / 2, kIconTop, side, side * 0.75);
  double y = f.icon.maxY() + kGap;
  const double titleHeight = titleLabel ? titleLabel->sizeThatFits({textWidth, 0}).height : 0;
  f.title = Rect::make(kMargin, y, textWidth, titleHeight);
  y += titleHeight + 12;
  const double contentHeight = contentLabel ? contentLabel->sizeThatFits({textWidth, 0}).height : 0;
  f.content = Rect::make(kMargin, y, textWidth, contentHeight);
  y += contentHeight + kGap;
  f.bottom = Rect::make(0, y, width, kBottomHeight);
  // The strip gets a frame either way, but counts towards the height only while it is visible.
  if (bottomButtonView && !bottomButtonView->isHidden()) y += kBottomHeight;
  f.height = y;
  return f;
}

// Uses just the width offered and ignores the height, so the cell grows with its texts.
platform::ui::Size KVDevicesIntroductionCell::sizeThatFits(const platform::ui::Size& size) const {
  return {size.width, framesForWidth(size.width).height};
}

void KVDevicesIntroductionCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const Frames f = framesForWidth(b.size.width);
  if (bigIconImageView) bigIconImageView->setFrame(f.icon);
  if (titleLabel) titleLabel->setFrame(f.title);
  if (contentLabel) contentLabel->setFrame(f.content);
  if (bottomButtonView) {
    bottomButtonView->setFrame(f.bottom);
    // The button fills the strip, in the strip's own coordinates, hence the origin at 0, 0.
    if (bottomButton) bottomButton->setFrame(Rect::make(0, 0, f.bottom.size.width, f.bottom.size.height));
  }
}

// A null row changes nothing, so the cell keeps what it showed before. A row without a detail text
// sets an empty one, which clears the text of an earlier row. The new texts may differ in height,
// so layout is requested at the end.
void KVDevicesIntroductionCell::configCellWithModel(const KVMyDevicesCellModelFactory::Row& model) {
  if (!model) return;
  if (bigIconImageView) bigIconImageView->setImage(imageNamed(model->iconName));
  if (titleLabel) titleLabel->setText(model->itemName);
  if (contentLabel) {
    contentLabel->setAttributedText(platform::graphics::AttributedString(model->itemDetailName.value_or(""),
                                                                         KVMDStyleHelper::multiLineStyleAttributes()));
  }
  setNeedsLayout();
}

// Sends the index held at the time of the tap, so the owner must keep it current when it reuses
// the cell for another row.
void KVDevicesIntroductionCell::buttonClicked() {
  if (auto delegate = delegate_.lock()) delegate->konwButtonClicked(index);
}
