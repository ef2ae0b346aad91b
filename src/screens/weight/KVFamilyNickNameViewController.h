#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/common/KVNicknameCell.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
class TextField;
}  // namespace platform::ui

// The family member's nickname in one row (KVNicknameCell: at most 20
// UTF-16 units, save enabled only while the trimmed text is not empty). It
// starts from the nickname it is given (none or empty: an empty field, save
// disabled); the field takes the focus at once. Save hands the text trimmed
// of white space and line breaks to the callback and pops; back pops and
// hands nothing. It stores nothing and sends nothing itself. From the
// interface file "KVFamilyNickNameViewController". Main thread.
class KVFamilyNickNameViewController : public KVBaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public KVNicknameCellController {
 public:
  UI_CONTROLLER_CLASS(KVFamilyNickNameViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVFamilyNickNameViewController";
  static constexpr const char* kTableId = "familyNickname.table";
  static constexpr const char* kSaveId = "familyNickname.save";
  static constexpr const char* kBackId = "familyNickname.back";
  static constexpr const char* kTitleId = "familyNickname.title";
  static constexpr double kRowHeight = 72;
  static constexpr double kTopInset = -40;
  using Callback = std::function<void(const std::string& nickname)>;

  static std::shared_ptr<KVFamilyNickNameViewController> initWithMemberNickName(std::optional<std::string> nickName);
  KVFamilyNickNameViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void nickNameCallBack(Callback block) { block_ = std::move(block); }
  const std::optional<std::string>& nickName() const { return nickName_; }

  std::shared_ptr<platform::ui::Button> btnSave() const override { return btnSave_.lock(); }
  std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<platform::ui::Label> navigationLabel() const { return navigationLabel_.lock(); }
  const std::shared_ptr<platform::ui::TextField>& textFieldNickname() const { return textFieldNickname_; }

  void saveNickname();
  void back();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;

 private:
  std::optional<std::string> nickName_;
  Callback block_;
  std::shared_ptr<platform::ui::TextField> textFieldNickname_;
  std::vector<std::vector<std::shared_ptr<KVNicknameCellModel>>> dataSource_;
  std::weak_ptr<platform::ui::Button> btnSave_;
  std::weak_ptr<platform::ui::TableView> tableView_;
  std::weak_ptr<platform::ui::Label> navigationLabel_;
};
