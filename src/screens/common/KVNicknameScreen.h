#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableView.h"
#include "screens/common/KVNicknameCell.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
class TextField;
}  // namespace platform::ui

// What the two nickname screens (the owner's, a family member's) do alike:
// one table of the one nickname row, the field that row made, and back, which
// pops and keeps nothing. Each screen builds its own bar and table, says which
// nickname the row starts from and saves in its own way. Main thread.
class KVNicknameScreen : public KVBaseViewController,
                         public platform::ui::TableViewDataSource,
                         public platform::ui::TableViewDelegate,
                         public KVNicknameCellController {
 public:
  static constexpr double kRowHeight = 72;
  using KVBaseViewController::KVBaseViewController;

  // The screen's views, held by its view tree; null before it is built.
  std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<platform::ui::Button> btnSave() const override { return btnSave_.lock(); }
  std::shared_ptr<platform::ui::Label> navigationLabel() const { return navigationLabel_.lock(); }
  const std::shared_ptr<platform::ui::TextField>& textFieldNickname() const { return textFieldNickname_; }
  void back();
  void viewWillAppear(bool animated) override;

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;

 protected:
  // The row titled "nickName_title" in `table`, set up as KVNicknameCell does
  // with `topInset`; this screen its data source and delegate.
  void showNicknameRow(platform::ui::TableView& table, double topInset);
  // The nickname the row shows when it is made.
  virtual std::string startingNickname() const = 0;
  // Whether the field takes the focus when there is no nickname yet.
  virtual bool focusWithoutNickname() const = 0;

  std::weak_ptr<platform::ui::TableView> tableView_;
  std::weak_ptr<platform::ui::Button> btnSave_;
  std::weak_ptr<platform::ui::Label> navigationLabel_;

 private:
  std::shared_ptr<platform::ui::TextField> textFieldNickname_;
  KVNicknameCell::Sections dataSource_;
};
