#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
class Switch;
}  // namespace platform::ui
class KVFunctionCallReminderTableViewCell;

// Told when a row's switch changes (optional).
class KVFunctionCallReminderCellDelegate {
 public:
  virtual ~KVFunctionCallReminderCellDelegate() = default;
  virtual void functionReminderCellSwitchFunctionReminderValueDidChanged(KVFunctionCallReminderTableViewCell& /*cell*/,
                                                                         platform::ui::Switch& /*sender*/) {}
};

// A row of the older call reminder list: what its interface file
// "KVFunctionCallReminderTableViewCell" holds (a title, a subtitle, an icon
// and a switch); nothing fills it. Make it with TableViewCell::make. Main thread.
class KVFunctionCallReminderTableViewCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVFunctionCallReminderTableViewCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVFunctionCallReminderTableViewCell";
  static constexpr const char* kTitleId = "callReminderCell.title";
  static constexpr const char* kSubTitleId = "callReminderCell.subTitle";
  static constexpr const char* kIconId = "callReminderCell.icon";
  static constexpr const char* kSwitchId = "callReminderCell.switch";

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void switchClick(platform::ui::Switch* sender);
  void setDelegate(std::weak_ptr<KVFunctionCallReminderCellDelegate> delegate) { delegate_ = std::move(delegate); }

  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::Label> titleLabel, subTitleLabel;
  std::shared_ptr<platform::ui::ImageView> iconImageView;
  std::shared_ptr<platform::ui::Switch> switchButton;

 private:
  std::weak_ptr<KVFunctionCallReminderCellDelegate> delegate_;
};

// The older call reminder list, pushed by the older band reminder list: two
// fixed rows and no behaviour of its own (a selection is only undone, the
// switch does nothing). A plain screen; views from the interface file
// "KVFunctionCallReminderViewController". Main thread only.
class KVFunctionCallReminderViewController : public platform::ui::ViewController,
                                             public platform::ui::TableViewDataSource,
                                             public platform::ui::TableViewDelegate,
                                             public KVFunctionCallReminderCellDelegate {
 public:
  UI_CONTROLLER_CLASS(KVFunctionCallReminderViewController, platform::ui::ViewController)
  static constexpr const char* kNibName = "KVFunctionCallReminderViewController";
  static constexpr const char* kTableId = "callReminderList.table";
  static constexpr const char* kBackId = "callReminderList.back";
  static constexpr double kRowHeight = 80;

  KVFunctionCallReminderViewController() : ViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void backClick();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& t,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& t, const platform::ui::IndexPath& path) override;

  // Outlets.
  std::shared_ptr<platform::ui::Label> navigationLabel;
  std::shared_ptr<platform::ui::TableView> myTableView;
  // Nothing fills it; the rows are styled by it all the same.
  std::vector<std::shared_ptr<void>> dataArray;
};
