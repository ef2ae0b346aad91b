/*
 * Builds a row with a name and a check image whose opacity follows the row's selection. build()
 * creates the views and binds them by identifier, and the other methods then work through those
 * outlets. Configuring a model changes only the text; the check is driven by setSelected() alone,
 * so the two can be called in either order.
 */
#include "screens/devices/KVAlarmClockSelectCell.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;
using screens::devices::detail::imageNamed;

namespace {

constexpr double kSide = 16;
constexpr double kCheckSide = 20;

}  // namespace

std::shared_ptr<platform::ui::View> KVAlarmClockSelectCell::buildLayout() {
  auto content = platform::ui::View::create();
  auto name = platform::ui::Label::create();
  name->setAccessibilityIdentifier(kNameId);
  name->setFont(KVAppFonts::systemFontOfSize(16));
  name->setTextColor(KVAppColor::kvDarkTextColor());
  content->addSubview(name);
  auto check = platform::ui::ImageView::create();
  check->setAccessibilityIdentifier(kCheckboxId);
  check->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  check->setImage(imageNamed(kCheckImage));
  // Starts transparent instead of hidden, so setSelected() can fade it in by changing the alpha
  // alone.
  check->setAlpha(0);
  content->addSubview(check);
  return content;
}

void KVAlarmClockSelectCell::build() {
  KVMDTableViewCell::build();
  auto content = looks::addCellContent(*this, kNibName, buildLayout);
  imageViewCheckbox = outlet<platform::ui::ImageView>(content, kCheckboxId);
  labelItemName = outlet<platform::ui::Label>(content, kNameId);
  // A clear view as the selected background leaves the check as the sign of selection, without a
  // filled highlight behind the row.
  auto clear = platform::ui::View::create();
  clear->setBackgroundColor(platform::ui::Color::clear());
  setSelectedBackgroundView(clear);
}

void KVAlarmClockSelectCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const double w = b.size.width, h = b.size.height;
  const double checkLeft = w - kSide - kCheckSide;
  if (imageViewCheckbox)
    imageViewCheckbox->setFrame(Rect::make(checkLeft, (h - kCheckSide) / 2, kCheckSide, kCheckSide));
  // Leaves 16 points on both sides of the name: in a row 375 wide the check starts at 339 and the
  // name runs from 16 to 323, 307 wide.
  if (labelItemName) labelItemName->setFrame(Rect::make(kSide, 0, std::max(0.0, checkLeft - 2 * kSide), h));
}

void KVAlarmClockSelectCell::configureWithModel(const KVAlarmClockSelectCellModelFactory::Row& model) {
  model_ = model;
  // A null model is stored, but the text already shown stays.
  if (model && labelItemName) labelItemName->setText(model->itemName);
}

void KVAlarmClockSelectCell::setSelected(bool selected, bool animated) {
  KVMDTableViewCell::setSelected(selected, animated);
  // A selection change can only be drawn once build() has bound the check; before that the base
  // class alone records it.
  if (!imageViewCheckbox) return;
  const double alpha = selected ? 1 : 0;
  if (!animated) {
    imageViewCheckbox->setAlpha(alpha);
    return;
  }
  // The animation block holds the image view weakly, so a pending fade does not keep it alive
  // after the cell is gone.
  std::weak_ptr<platform::ui::ImageView> check = imageViewCheckbox;
  platform::ui::View::animate(kFadeDuration, [check, alpha] {
    if (auto shown = check.lock()) shown->setAlpha(alpha);
  });
}
