#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/ui/TableView.h"
#include "screens/common/KVProfileDetailCellModelFactory.h"
#include "screens/common/KVProfileDetailForm.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// The profile form under a round avatar: edit mode (view type 0, from the Me
// page: a back button; sex and nickname saved at once, leaving uploads in the
// background) and first completion (1, after a sign-in: a finish button
// enabled once nickname, birthday, height, weight and step target are given;
// finishing needs the network, uploads first, then routes to band search or
// the main screen through the login manager). Birthday, height, weight,
// target weight and step target are picked on a ruler row opened under the
// tapped row (at most one). Gender codes are the profile's (0 male). Main
// thread.
class KVProfileDetailViewController : public KVBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public KVProfileDetailForm,
                                      public KVViewTypeScreen,
                                      public KVActionSheetDelegate {
 public:
  UI_CONTROLLER_CLASS(KVProfileDetailViewController, KVBaseViewController)
  static constexpr double kRowHeight = 72;
  static constexpr double kNavigationBarHeight = 64;
  static constexpr const char* kPhotoNotification = "kNotificationCameraImageGet";
  static constexpr const char* kTableId = "profile.table";
  static constexpr const char* kFinishId = "profile.finish";
  static constexpr const char* kCameraId = "profile.camera";

  KVProfileDetailViewController();
  ~KVProfileDetailViewController() override;

  uint64_t viewType = 0;
  void setViewType(uint64_t type) override { viewType = type; }
  bool isViewTypeEdit() const override { return isViewTypeEdit_; }

  const KVProfileDetailCellModelFactory::Rows& profileModels() const { return profileModels_; }
  const std::optional<platform::ui::IndexPath>& rulerIndexPath() const { return rulerIndexPath_; }
  const std::map<int64_t, int>& recordDict() const { return recordDict_; }
  bool iconHasChanged() const { return iconHasChanged_; }
  platform::ui::Color yellowColor() const override { return yellowColor_; }

  std::shared_ptr<platform::ui::Label> labelNickname() const { return labelNickname_.lock(); }
  std::shared_ptr<platform::ui::Label> labelSex() const { return labelSex_.lock(); }
  std::shared_ptr<platform::ui::Label> labelBirthday() const { return labelBirthday_.lock(); }
  std::shared_ptr<platform::ui::Label> labelHeight() const { return labelHeight_.lock(); }
  std::shared_ptr<platform::ui::Label> labelWeight() const { return labelWeight_.lock(); }
  std::shared_ptr<platform::ui::Label> labelTarget() const { return labelTarget_.lock(); }
  std::shared_ptr<platform::ui::Label> labelCareer() const { return labelCareer_.lock(); }
  // The own target-weight row's label; its picks show only there.
  std::shared_ptr<platform::ui::Label> labelTargetWeight() const { return labelTargetWeight_.lock(); }
  std::shared_ptr<platform::ui::View> lastBottomLineView() const { return lastBottomLineView_.lock(); }

  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<platform::ui::View>& tableHeaderView() const { return tableHeaderView_; }
  const std::shared_ptr<platform::ui::View>& viewBigIcon() const { return viewBigIcon_; }
  const std::shared_ptr<platform::ui::ImageView>& imageViewBigIcon() const { return imageViewBigIcon_; }
  const std::shared_ptr<platform::ui::View>& viewCamera() const { return viewCamera_; }
  const std::shared_ptr<platform::ui::Button>& btnCamera() const { return btnCamera_; }
  const std::shared_ptr<platform::ui::Label>& labelNavigationTitle() const { return labelNavigationTitle_; }
  const std::shared_ptr<platform::ui::Button>& btnBack() const { return btnBack_; }
  const std::shared_ptr<platform::ui::Button>& btnFinished() const { return btnFinished_; }

  // Actions.
  void changeIcon();
  void buttonBackTapped() { finished(); }
  void finished();
  void updateBtnFinishedEnabled() override;
  // The photo of "kNotificationCameraImageGet", upright, in the header.
  void getPhotoImage(const std::shared_ptr<const platform::graphics::Image>& image);

  // KVProfileDetailForm
  std::shared_ptr<platform::ui::Label> valueLabelForItemType(int64_t itemType) override;
  void recordItemType(int64_t itemType) override { recordDict_[itemType] = 1; }

  // Table
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  void actionSheetClickedButtonAtIndex(KVActionSheet& sheet, long index) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void configDataSource();
  void fillValueLabel(int64_t itemType, platform::ui::Label& label, class KVProfileDetailCell& cell);
  void toggleRulerUnder(size_t row);
  void showSexSheet();
  void showCareerSheet();
  void updateInfoSucess();
  void uploadFirstCompletion();
  std::shared_ptr<platform::ui::View> sheetHost();

  bool isViewTypeEdit_ = false;
  KVProfileDetailCellModelFactory::Rows profileModels_;
  std::optional<platform::ui::IndexPath> rulerIndexPath_;
  std::map<int64_t, int> recordDict_;
  platform::ui::Color yellowColor_;
  bool iconHasChanged_ = false;
  bool avatarLoaded_ = false;
  std::weak_ptr<KVActionSheet> sexSheet_;
  std::weak_ptr<KVActionSheet> careerSheet_;

  std::weak_ptr<platform::ui::Label> labelNickname_, labelSex_, labelBirthday_, labelHeight_, labelWeight_,
      labelTarget_, labelCareer_, labelTargetWeight_;
  std::weak_ptr<platform::ui::View> lastBottomLineView_;

  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::View> tableHeaderView_;
  std::shared_ptr<platform::ui::View> viewBigIcon_;
  std::shared_ptr<platform::ui::ImageView> imageViewBigIcon_;
  std::shared_ptr<platform::ui::View> viewCamera_;
  std::shared_ptr<platform::ui::Button> btnCamera_;
  std::shared_ptr<platform::ui::Label> labelNavigationTitle_;
  std::shared_ptr<platform::ui::Button> btnBack_;
  std::shared_ptr<platform::ui::Button> btnFinished_;
};
