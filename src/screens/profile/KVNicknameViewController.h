#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/common/KVNicknameCell.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
class TextField;
}  // namespace platform::ui

// Edits the signed-in user's nickname in one row (KVNicknameCell: at most 20
// UTF-16 units). With no nickname yet the save button starts disabled and
// the keyboard stays down; otherwise the field shows the nickname and takes
// the focus. Save hands the trimmed text to the profile, writes the profile
// file at once only when the form below is in edit mode, and pops; back pops
// and stores nothing. Main thread.
class KVNicknameViewController : public KVBaseViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate,
                                 public KVNicknameCellController {
 public:
  UI_CONTROLLER_CLASS(KVNicknameViewController, KVBaseViewController)
  static constexpr const char* kSaveId = "nickname.save";
  static constexpr const char* kTableId = "nickname.table";

  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  std::shared_ptr<platform::ui::Button> btnSave() const override { return btnSave_; }
  const std::shared_ptr<platform::ui::Button>& btnBack() const { return btnBack_; }
  const std::shared_ptr<platform::ui::Label>& navigationLabel() const { return navigationLabel_; }
  const std::shared_ptr<platform::ui::TextField>& textFieldNickname() const { return textFieldNickname_; }

  void saveNickname();
  void back();

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::Button> btnSave_;
  std::shared_ptr<platform::ui::Button> btnBack_;
  std::shared_ptr<platform::ui::Label> navigationLabel_;
  std::shared_ptr<platform::ui::TextField> textFieldNickname_;
  std::vector<std::vector<std::shared_ptr<KVNicknameCellModel>>> dataSource_;
};
