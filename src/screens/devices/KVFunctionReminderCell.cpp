/*
 * Builds a reminder row in one of two forms, ending in an arrow or in a switch, with the reuse
 * identifier picking the form. build() adds the content and finds its views again by accessibility
 * identifier, so it has to run before a model is drawn or frames are set. configureWithModel()
 * keeps the shared model and pushes its texts, icon and enabled look into those views. A change of
 * the switch travels back through a weak reference to the cell and on to the delegate.
 */
#include "screens/devices/KVFunctionReminderCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Switch.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;
using screens::devices::detail::imageNamed;

namespace {

// The text starts at 68: the icon's left edge 16, its side 36 and a gap of 16. Changing the icon's
// side means changing kTextLeft too.
constexpr double kIconLeft = 16;
constexpr double kReminderIconSide = 36;
constexpr double kTextLeft = 68;
constexpr double kAccessoryRight = 16;
constexpr double kReminderArrowSide = 16;

// Sets no frames, since layoutSubviews() places everything. The identifiers given here must match
// those build() looks up, or the outlet is not found.
std::shared_ptr<platform::ui::View> layout(bool withSwitch) {
  auto content = platform::ui::View::create();
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(KVFunctionReminderCell::kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content->addSubview(icon);
  auto name = platform::ui::Label::create();
  name->setAccessibilityIdentifier(KVFunctionReminderCell::kNameId);
  name->setFont(KVAppFonts::systemFontOfSize(16));
  content->addSubview(name);
  auto detail = platform::ui::Label::create();
  detail->setAccessibilityIdentifier(KVFunctionReminderCell::kDetailId);
  detail->setFont(KVAppFonts::systemFontOfSize(13));
  content->addSubview(detail);
  if (withSwitch) {
    auto toggle = platform::ui::Switch::create();
    toggle->setAccessibilityIdentifier(KVFunctionReminderCell::kSwitchId);
    content->addSubview(toggle);
  } else {
    auto arrow = platform::ui::ImageView::create();
    arrow->setAccessibilityIdentifier(KVFunctionReminderCell::kArrowId);
    arrow->setContentMode(platform::ui::ContentsGravity::center);
    arrow->setImage(imageNamed("public_arrow_right"));
    content->addSubview(arrow);
  }
  return content;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVFunctionReminderCell::buildArrowLayout() { return layout(false); }
std::shared_ptr<platform::ui::View> KVFunctionReminderCell::buildSwitchLayout() { return layout(true); }

void KVFunctionReminderCell::build() {
  KVMDTableViewCell::build();
  // Only kSwitchNib gives the switch form; any other reuse identifier falls to the arrow.
  auto content =
      looks::addCellContent(*this, reuseIdentifier(), [this] { return layout(reuseIdentifier() == kSwitchNib); });
  imageViewIcon = outlet<platform::ui::ImageView>(content, kIconId);
  // A layout holds the arrow or the switch, not both, so code using these outlets tests each one
  // first.
  imageViewArrow = outlet<platform::ui::ImageView>(content, kArrowId);
  switchFunctionReminder = outlet<platform::ui::Switch>(content, kSwitchId);
  labelItemName = outlet<platform::ui::Label>(content, kNameId);
  labelItemDetailName = outlet<platform::ui::Label>(content, kDetailId);
  if (switchFunctionReminder) {
    // The cell owns the switch and the switch keeps this action, so a strong capture would form a
    // cycle and the cell would never be freed. shared_from_this() also needs a cell already held
    // by a shared_ptr, so this cannot move into a constructor.
    std::weak_ptr<KVFunctionReminderCell> weak = std::static_pointer_cast<KVFunctionReminderCell>(shared_from_this());
    switchFunctionReminder->addAction(
        [weak](platform::ui::Control& sender) {
          if (auto cell = weak.lock())
            cell->switchFunctionReminderValueChanged(dynamic_cast<platform::ui::Switch*>(&sender));
        },
        platform::ui::kValueChanged);
  }
}

void KVFunctionReminderCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const double w = b.size.width, h = b.size.height;
  if (imageViewIcon)
    imageViewIcon->setFrame(Rect::make(kIconLeft, (h - kReminderIconSide) / 2, kReminderIconSide, kReminderIconSide));
  // Works inwards from the right edge: the accessory moves this value left, and the text ends 8
  // points before it. With an arrow in a width of 320 it becomes 320 - 16 - 16 = 288, which leaves
  // 288 - 8 - 68 = 212 for the text.
  double accessoryLeft = w - kAccessoryRight;
  if (imageViewArrow) {
    accessoryLeft = w - kAccessoryRight - kReminderArrowSide;
    imageViewArrow->setFrame(
        Rect::make(accessoryLeft, (h - kReminderArrowSide) / 2, kReminderArrowSide, kReminderArrowSide));
  }
  if (switchFunctionReminder) {
    // The switch keeps its own size and is only positioned.
    const platform::ui::Size size = switchFunctionReminder->bounds().size;
    accessoryLeft = w - kAccessoryRight - size.width;
    switchFunctionReminder->setFrame(Rect::make(accessoryLeft, (h - size.height) / 2, size.width, size.height));
  }
  // A very narrow cell would make the width negative, hence the floor of 0.
  const double textWidth = std::max(0.0, accessoryLeft - 8 - kTextLeft);
  // The two lines sit around the middle with 2 points between them: at a height of 80 the name
  // covers 18 to 40 and the detail 42 to 60.
  if (labelItemName) labelItemName->setFrame(Rect::make(kTextLeft, h / 2 - 22, textWidth, 22));
  if (labelItemDetailName) labelItemDetailName->setFrame(Rect::make(kTextLeft, h / 2 + 2, textWidth, 18));
}

void KVFunctionReminderCell::configureWithModel(const KVFunctionReminderCellModelFactory::Row& model) {
  // The row is shared with whoever supplied it, so a later change to its `enabled` shows here only
  // after another configure. A null model is stored too, but the views keep what they last showed.
  model_ = model;
  if (!model) return;
  setEnabledAnimated(model->enabled, false);
  if (imageViewIcon) imageViewIcon->setImage(imageNamed(model->iconName));
  if (labelItemName) labelItemName->setText(model->itemName);
  if (labelItemDetailName) labelItemDetailName->setText(model->itemDetailName);
}

// Changes the look alone; the model's own flag is not written. One of the views passed is null,
// depending on the row's form.
void KVFunctionReminderCell::setEnabledAnimated(bool enabled, bool /*animated*/) {
  screens::devices::detail::applyReminderRowLook(
      *this, enabled, labelItemName.get(), labelItemDetailName.get(),
      {imageViewArrow.get(), imageViewIcon.get(), switchFunctionReminder.get()});
}

void KVFunctionReminderCell::switchFunctionReminderValueChanged(platform::ui::Switch* sender) {
  // Locking keeps the delegate alive for the length of the call; with no delegate left, or a null
  // sender, the event is dropped.
  auto delegate = delegate_.lock();
  if (delegate && sender) delegate->functionReminderCellSwitchFunctionReminderValueDidChanged(*this, *sender);
}
