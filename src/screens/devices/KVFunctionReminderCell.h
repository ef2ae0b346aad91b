#pragma once

#include <memory>

#include "screens/devices/KVFunctionReminderCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
class Switch;
}  // namespace platform::ui
class KVFunctionReminderCell;

// Told when a switch row's switch changes (optional).
class KVFunctionReminderCellDelegate {
 public:
  virtual ~KVFunctionReminderCellDelegate() = default;
  virtual void functionReminderCellSwitchFunctionReminderValueDidChanged(KVFunctionReminderCell& /*cell*/,
                                                                         platform::ui::Switch& /*sender*/) {}
};

// A row of the reminder hub: icon, name and detail with an arrow (interface
// file "KVFunctionReminderCellArrow") or a switch ("KVFunctionReminderCellSwitch"),
// the file named by the reuse identifier. Disabled rows are grey at alpha
// 0.54 and take no touches. Make it with TableViewCell::make. Main thread.
class KVFunctionReminderCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVFunctionReminderCell, KVMDTableViewCell)
  static constexpr const char* kArrowNib = "KVFunctionReminderCellArrow";
  static constexpr const char* kSwitchNib = "KVFunctionReminderCellSwitch";
  static constexpr const char* kIconId = "reminderCell.icon";
  static constexpr const char* kArrowId = "reminderCell.arrow";
  static constexpr const char* kSwitchId = "reminderCell.switch";
  static constexpr const char* kNameId = "reminderCell.name";
  static constexpr const char* kDetailId = "reminderCell.detail";
  static constexpr double kDisabledAlpha = 0.54;

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildArrowLayout();
  static std::shared_ptr<platform::ui::View> buildSwitchLayout();

  void configureWithModel(const KVFunctionReminderCellModelFactory::Row& model);
  void setEnabledAnimated(bool enabled, bool animated);
  void switchFunctionReminderValueChanged(platform::ui::Switch* sender);
  const KVFunctionReminderCellModelFactory::Row& model() const { return model_; }
  void setDelegate(std::weak_ptr<KVFunctionReminderCellDelegate> delegate) { delegate_ = std::move(delegate); }

  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::Switch> switchFunctionReminder;
  std::shared_ptr<platform::ui::ImageView> imageViewIcon, imageViewArrow;
  std::shared_ptr<platform::ui::Label> labelItemName, labelItemDetailName;

 private:
  KVFunctionReminderCellModelFactory::Row model_;
  std::weak_ptr<KVFunctionReminderCellDelegate> delegate_;
};
