#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/TableView.h"
#include "screens/common/KVProfileDetailCellModelFactory.h"
#include "screens/common/KVProfileDetailForm.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/style/KVAppColor.h"

class KVProfileDetailCell;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// What the two profile forms (the owner's profile form, the family member
// editor) do alike: a table of profile rows of kRowHeight under the round
// avatar header, the value label each text row shows its value in, at most
// one ruler row opened under the tapped row, and a tap routed to the form's
// sex or activity-type sheet or nickname screen; after every tap the last
// row's separator hides while the ruler is the last row, and the finish
// button is brought up to date. The forms fill the values, show the sheets
// and keep their own bar. Main thread.
class KVProfileFormScreen : public KVBaseViewController,
                            public platform::ui::TableViewDataSource,
                            public platform::ui::TableViewDelegate,
                            public KVProfileDetailForm {
 public:
  static constexpr double kRowHeight = 72;
  static constexpr double kNavigationBarHeight = 64;
  using KVBaseViewController::KVBaseViewController;

  // The rows' table under the bar and its header, as built.
  struct RowsTable {
    std::shared_ptr<platform::ui::TableView> table;
    std::shared_ptr<platform::ui::View> header;
    std::shared_ptr<platform::ui::View> avatarFrame;
    std::shared_ptr<platform::ui::ImageView> avatar;
    std::shared_ptr<platform::ui::View> cameraFrame;
    std::shared_ptr<platform::ui::Button> camera;
  };
  // The table below the bar of a screen of `screen`, named `tableId`, with
  // a header `headerHeight` high: the avatar (named `avatarId` when given) in
  // a white frame and the camera button (named `cameraId`) in another; the
  // layout comes with KVProfileForms::layoutAvatarHeader.
  static RowsTable makeRowsTable(const platform::ui::Rect& screen, const char* tableId, double headerHeight,
                                 const char* cameraId, const char* avatarId = nullptr);

  const KVProfileDetailCellModelFactory::Rows& profileModels() const { return profileModels_; }
  const std::optional<platform::ui::IndexPath>& rulerIndexPath() const { return rulerIndexPath_; }
  const std::map<int64_t, int>& recordDict() const { return recordDict_; }
  bool iconHasChanged() const { return iconHasChanged_; }

  std::shared_ptr<platform::ui::Label> labelNickname() const { return valueLabel(KVProfileDetailItemTypeNickname); }
  std::shared_ptr<platform::ui::Label> labelSex() const { return valueLabel(KVProfileDetailItemTypeSex); }
  std::shared_ptr<platform::ui::Label> labelBirthday() const { return valueLabel(KVProfileDetailItemTypeBirthday); }
  std::shared_ptr<platform::ui::Label> labelHeight() const { return valueLabel(KVProfileDetailItemTypeHeight); }
  std::shared_ptr<platform::ui::Label> labelCareer() const { return valueLabel(KVProfileDetailItemTypeCareer); }
  std::shared_ptr<platform::ui::View> lastBottomLineView() const { return lastBottomLineView_.lock(); }

  // The form's views, held by its view tree; null before it is built.
  std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<platform::ui::View> tableHeaderView() const { return tableHeaderView_.lock(); }
  std::shared_ptr<platform::ui::View> viewBigIcon() const { return viewBigIcon_.lock(); }
  std::shared_ptr<platform::ui::ImageView> imageViewBigIcon() const { return imageViewBigIcon_.lock(); }
  std::shared_ptr<platform::ui::View> viewCamera() const { return viewCamera_.lock(); }
  std::shared_ptr<platform::ui::Button> btnCamera() const { return btnCamera_.lock(); }
  std::shared_ptr<platform::ui::Label> labelNavigationTitle() const { return labelNavigationTitle_.lock(); }
  std::shared_ptr<platform::ui::Button> btnFinished() const { return btnFinished_.lock(); }
  std::shared_ptr<platform::ui::Button> btnBack() const { return btnBack_.lock(); }

  // KVProfileDetailForm: the value label of a ruler-backed row.
  std::shared_ptr<platform::ui::Label> valueLabelForItemType(int64_t itemType) override;
  void recordItemType(int64_t itemType) override { recordDict_[itemType] = 1; }
  platform::ui::Color yellowColor() const override { return yellowColor_; }
  bool isViewTypeEdit() const override { return isViewTypeEdit_; }

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;

 protected:
  // The label the text row of `itemType` shows its value in; null until that
  // row's cell is made.
  std::shared_ptr<platform::ui::Label> valueLabel(int64_t itemType) const;
  // `text` in the tint colour on the row of `itemType`, once it is shown.
  void showChosen(int64_t itemType, const std::string& text);
  // The table as both forms show it: the rows' cells, the light background
  // behind it and its header, the top inset that takes back the grouped
  // table's gap, and this form as its data source and delegate.
  void setUpRowsTable(platform::ui::TableView& table);

  // The value of the text row of `itemType` in its `label`, as the cell is made.
  virtual void showValue(int64_t itemType, platform::ui::Label& label, KVProfileDetailCell& cell) = 0;
  virtual void showSexSheet() = 0;
  virtual void showCareerSheet() = 0;
  virtual void pushNicknameScreen() = 0;
  // Whether a tap on the open ruler row itself scrolls it into view as a tap
  // on its row does (the owner's form); otherwise it changes nothing.
  virtual bool rulerRowTapScrolls() const { return false; }

  bool isViewTypeEdit_ = false;
  bool iconHasChanged_ = false;
  KVProfileDetailCellModelFactory::Rows profileModels_;
  std::optional<platform::ui::IndexPath> rulerIndexPath_;
  std::map<int64_t, int> recordDict_;
  platform::ui::Color yellowColor_ = KVAppColor::kvAppTintColor();
  std::weak_ptr<platform::ui::TableView> tableView_;
  std::weak_ptr<platform::ui::View> tableHeaderView_, viewBigIcon_, viewCamera_;
  std::weak_ptr<platform::ui::ImageView> imageViewBigIcon_;
  std::weak_ptr<platform::ui::Button> btnCamera_, btnFinished_, btnBack_;
  std::weak_ptr<platform::ui::Label> labelNavigationTitle_;

 private:
  std::map<int64_t, std::weak_ptr<platform::ui::Label>> valueLabels_;
  std::weak_ptr<platform::ui::View> lastBottomLineView_;
};
