/*
 * Builds one alarm row and keeps its look in step with the row data, the connection and editing
 * mode. buildLayout makes an unplaced view tree, build looks its views up by identifier and wires
 * the two controls, and placeSubviews computes the frames by hand from the two constraint fields.
 * The cell holds the same row object that the list model hands out, so a flick of the switch is
 * written straight into that shared row. User actions then go on to a weakly held delegate;
 * nothing here writes to the band.
 */
#include "screens/devices/KVAlarmClockCell.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/ui/Button.h"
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

constexpr double kButtonWidth = 30;
constexpr double kButtonGap = 6;
constexpr double kSide = 16;
constexpr double kArrowSide = 16;
constexpr double kTimeHeight = 28;
constexpr double kRepeatHeight = 18;

}  // namespace

std::shared_ptr<platform::ui::View> KVAlarmClockCell::buildLayout() {
  auto content = platform::ui::View::create();
  auto buttons = platform::ui::View::create();
  buttons->setAccessibilityIdentifier(kButtonContainerId);
  // Starts hidden, as does the arrow below, because a new cell is not in editing mode; setEditing
  // brings both in and fades the switch out.
  buttons->setAlpha(0);
  auto remove = platform::ui::Button::create();
  remove->setAccessibilityIdentifier(kDeleteId);
  remove->setImage(imageNamed(kDeleteImage), platform::ui::ControlState::normal);
  buttons->addSubview(remove);
  content->addSubview(buttons);
  auto labels = platform::ui::View::create();
  labels->setAccessibilityIdentifier(kLabelsId);
  labels->setUserInteractionEnabled(false);
  auto time = platform::ui::Label::create();
  time->setAccessibilityIdentifier(kTimeId);
  labels->addSubview(time);
  auto repeat = platform::ui::Label::create();
  repeat->setAccessibilityIdentifier(kRepeatId);
  // The time label gets no font here, since its attributed text carries its own.
  repeat->setFont(KVAppFonts::systemFontOfSize(13));
  labels->addSubview(repeat);
  content->addSubview(labels);
  auto switches = platform::ui::View::create();
  switches->setAccessibilityIdentifier(kSwitchContainerId);
  auto toggle = platform::ui::Switch::create();
  toggle->setAccessibilityIdentifier(kSwitchId);
  switches->addSubview(toggle);
  content->addSubview(switches);
  auto arrow = platform::ui::ImageView::create();
  arrow->setAccessibilityIdentifier(kArrowId);
  arrow->setContentMode(platform::ui::ContentsGravity::center);
  arrow->setImage(imageNamed("public_arrow_right"));
  arrow->setAlpha(0);
  content->addSubview(arrow);
  return content;
}

void KVAlarmClockCell::build() {
  KVMDTableViewCell::build();
  auto content = looks::addCellContent(*this, kNibName, buildLayout);
  // The identifiers set in buildLayout are the only link between the tree and these fields. A
  // field may end up null, so later code checks it before use.
  switchContainer = outlet<platform::ui::View>(content, kSwitchContainerId);
  switchAlarmClock = outlet<platform::ui::Switch>(content, kSwitchId);
  imageViewArrow = outlet<platform::ui::ImageView>(content, kArrowId);
  labelItemName = outlet<platform::ui::Label>(content, kTimeId);
  labelItemDetailName = outlet<platform::ui::Label>(content, kRepeatId);
  labelsContainerView = outlet<platform::ui::View>(content, kLabelsId);
  buttonContainerView = outlet<platform::ui::View>(content, kButtonContainerId);
  buttonDelete = outlet<platform::ui::Button>(content, kDeleteId);
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  // shared_from_this needs a cell already owned by a shared_ptr, so build can't run from a
  // constructor. The cell owns the controls and they hold these actions, so a strong capture would
  // form a cycle.
  std::weak_ptr<KVAlarmClockCell> weak = std::static_pointer_cast<KVAlarmClockCell>(shared_from_this());
  if (switchAlarmClock) {
    switchAlarmClock->addAction(
        [weak](platform::ui::Control& sender) {
          if (auto cell = weak.lock()) cell->switchAlarmClockValueChanged(dynamic_cast<platform::ui::Switch*>(&sender));
        },
        platform::ui::kValueChanged);
  }
  if (buttonDelete) {
    // The action is stored in the button itself; a strong pointer to it would keep the button
    // alive for good.
    std::weak_ptr<platform::ui::Button> button = buttonDelete;
    buttonDelete->addAction([weak, button] {
      auto sender = button.lock();
      if (auto cell = weak.lock()) cell->buttonDeleteTapped(sender.get());
    });
  }
}

void KVAlarmClockCell::layoutSubviews() {
  // The base class goes first, so the frames set here are the ones that stand.
  KVMDTableViewCell::layoutSubviews();
  placeSubviews();
}

void KVAlarmClockCell::placeSubviews() {
  const Rect b = looks::fitCellContent(*this);
  const double w = b.size.width, h = b.size.height;
  if (buttonContainerView) {
    buttonContainerView->setFrame(Rect::make(buttonContainerViewLeftConstraint, 0, kButtonWidth, h));
    if (buttonDelete) buttonDelete->setFrame(Rect::make(0, (h - kButtonWidth) / 2, kButtonWidth, kButtonWidth));
  }
  // Without a switch the labels still get a right limit, the side margin.
  double switchLeft = w - kSide;
  if (switchContainer) {
    const platform::ui::Size size = switchAlarmClock ? switchAlarmClock->bounds().size : platform::ui::Size{};
    switchLeft = w - kSide - size.width;
    switchContainer->setFrame(Rect::make(switchLeft, (h - size.height) / 2, size.width, size.height));
    if (switchAlarmClock) switchAlarmClock->setFrame(Rect::make(0, 0, size.width, size.height));
  }
  if (imageViewArrow)
    imageViewArrow->setFrame(Rect::make(w - kSide - kArrowSide, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
  if (labelsContainerView) {
    // In a row 375 wide with a switch 51 wide, switchLeft is 308. Normally left is -20 + 30 + 6 =
    // 16 and the width 308 - 16 - 16 = 276; in editing mode left is 16 + 30 + 6 = 52 and the width
    // 308 + 20 - 52 = 276. The labels therefore slide by 36 without changing width, which holds
    // only while both pairs of constraints move by the same amount.
    const double left = buttonContainerViewLeftConstraint + kButtonWidth + kButtonGap;
    // Clamped, because a very narrow row would otherwise give a negative width.
    const double width = std::max(0.0, switchLeft - labelsContainerViewRightConstraint - left);
    const double top = (h - kTimeHeight - kRepeatHeight) / 2;
    labelsContainerView->setFrame(Rect::make(left, top, width, kTimeHeight + kRepeatHeight));
    if (labelItemName) labelItemName->setFrame(Rect::make(0, 0, width, kTimeHeight));
    if (labelItemDetailName) labelItemDetailName->setFrame(Rect::make(0, kTimeHeight, width, kRepeatHeight));
  }
}

// A null row is remembered but leaves the views as they were. The repeat text has to be read
// before the one-off test at the end, because cycleString is what sets rangType.
void KVAlarmClockCell::configureWithModel(const KVAlarmClockCellModelFactory::Row& model) {
  model_ = model;
  if (!model) return;
  if (switchAlarmClock) switchAlarmClock->setOn(model->enabled, false);
  if (labelItemDetailName) labelItemDetailName->setText(model->cycleString());
  setConnetedAnimated(model->conneted, false);
  const double past = platform::Clock::current().now().timeIntervalSinceDate(model->time);
  // A time still ahead gives a negative value. An alarm for 07:00:00 keeps its stored state up to
  // and including 07:01:00 and shows off after that.
  if (model->rangType == KVAlarmClockCellModel::kOnce && past > kPastOneOffSeconds) shutDownClockSwitch();
}

void KVAlarmClockCell::shutDownClockSwitch() {
  if (switchAlarmClock) switchAlarmClock->setOn(false, true);
}

// The change is immediate whatever the second argument says. The time text takes its colours from
// the row's own conneted flag, not from the argument, so set that flag first if the two are to
// agree.
void KVAlarmClockCell::setConnetedAnimated(bool connected, bool /*animated*/) {
  if (labelItemDetailName) {
    labelItemDetailName->setTextColor(connected ? KVAppColor::kvLightGrayTextColor()
                                                : KVAppColor::kvDisabledLightGrayTextColor());
  }
  if (labelItemName && model_) labelItemName->setAttributedText(model_->timeAttributedString());
  if (switchContainer) switchContainer->setAlpha(connected ? 1 : kDisconnectedAlpha);
  setUserInteractionEnabled(connected);
}

void KVAlarmClockCell::setEditing(bool editing, bool animated) {
  KVMDTableViewCell::setEditing(editing, animated);
  setSelectionStyle(editing ? platform::ui::TableViewCellSelectionStyle::standard
                            : platform::ui::TableViewCellSelectionStyle::none);
  // Both fields change before any frame is set, so a layout pass from elsewhere already uses the
  // new places.
  buttonContainerViewLeftConstraint = editing ? kButtonLeftEditing : kButtonLeftNormal;
  labelsContainerViewRightConstraint = editing ? kLabelsRightEditing : kLabelsRightNormal;
  // Out of editing mode the switch shows as the connection has it.
  const double switchAlpha = editing ? 0 : (!model_ || model_->conneted ? 1 : kDisconnectedAlpha);
  const double shown = editing ? 1 : 0;
  std::weak_ptr<KVAlarmClockCell> weak = std::static_pointer_cast<KVAlarmClockCell>(shared_from_this());
  auto apply = [weak, shown, switchAlpha] {
    auto cell = weak.lock();
    if (!cell) return;
    if (cell->buttonContainerView) cell->buttonContainerView->setAlpha(shown);
    if (cell->imageViewArrow) cell->imageViewArrow->setAlpha(shown);
    if (cell->switchContainer) cell->switchContainer->setAlpha(switchAlpha);
    // Placing the views inside the block lets the frames move together with the alphas when
    // animated.
    cell->placeSubviews();
  };
  if (animated) {
    platform::ui::View::animate(kEditingDuration, apply);
  } else {
    apply();
  }
}

void KVAlarmClockCell::switchAlarmClockValueChanged(platform::ui::Switch* sender) {
  if (!sender) return;
  // The shared row is updated before the delegate is called, so the delegate already reads the new
  // state from it.
  if (model_) model_->enabled = sender->isOn();
  if (auto delegate = delegate_.lock()) delegate->alarmClockCellSwitchAlarmClockValueDidChanged(*this, *sender);
}

void KVAlarmClockCell::buttonDeleteTapped(platform::ui::Button* sender) {
  if (!sender) return;
  // The row is not removed here; that is left to the delegate.
  if (auto delegate = delegate_.lock()) delegate->alarmClockCellButtonDeleteDidTapped(*this, *sender);
}
