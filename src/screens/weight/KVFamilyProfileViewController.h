#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/Json.h"
#include "platform/ui/TableView.h"
#include "scalecontrol/KVFamilyMember.h"
#include "screens/common/KVProfileDetailCellModelFactory.h"
#include "screens/common/KVProfileDetailForm.h"
#include "screens/weight/KVFamilyProfileInputs.h"
#include "screens/weight/detail/FamilyMemberRequests.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

class KVAvatarPhotoPicker;
class KVFaimilyMemberToServerInfo;
namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// Adds a family member or edits one, the account owner's own record
// included: a photo header with a camera button, six rows (nickname, sex,
// birthday, activity type, height, target weight; one ruler row at most,
// opened under the tapped row) and a finish button by mode: done (add, or
// completing the owner's record from a scale flow), delete (another member)
// or none (the owner from the family list). The values go through the
// shared editing buffer, reset when the editor goes. Add and update end in
// the closing step: a new photo written as documents/<member id>/icon.jpg
// and uploaded, then "NewMemberAddSuccessed" and one pop; a member updated
// or deleted also posts "RefreshFamilyMemberList". For the owner the
// profile's values come in and a chosen sex, birthday or height goes back
// to the profile, through the gender conversions. From the interface file
// "KVFamilyProfileViewController". Main thread.
//
// The controller shows the rows and routes the buttons; the buffer's rules
// and the request bodies are detail/FamilyMemberEdit's, the rows' values
// detail/FamilyMemberRows', the requests with their notices and the photo's
// upload detail/FamilyMemberRequests'.
class KVFamilyProfileViewController : public KVBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public KVProfileDetailForm,
                                      public KVFamilyProfileInputs,
                                      public KVActionSheetDelegate,
                                      public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVFamilyProfileViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVFamilyProfileViewController";
  static constexpr const char* kTableId = "member.table";
  static constexpr const char* kBackId = "member.back";
  static constexpr const char* kTitleId = "member.title";
  static constexpr const char* kFinishId = "member.finish";
  static constexpr const char* kCameraId = "member.camera";
  static constexpr const char* kPhotoId = "member.photo";
  static constexpr double kRowHeight = 72;
  static constexpr double kNavigationBarHeight = 64;
  static constexpr long kSexSheetTag = 100;
  static constexpr long kCareerSheetTag = 101;
  static constexpr long kQuitAlertTag = 200;
  static constexpr long kDeleteAlertTag = 300;
  static constexpr uint64_t kMemberTypeOwner = 0;
  static constexpr uint64_t kMemberTypeOther = 1;
  using Requests = screens::weight::detail::FamilyMemberRequests;
  static constexpr const char* kRefreshNotification = Requests::kRefreshNotification;
  static constexpr const char* kNewMemberNotification = "NewMemberAddSuccessed";
  static constexpr const char* kNewMemberIdKey = "NewMemberId";
  // Texts the screen holds itself.
  static constexpr const char* kAddingText = Requests::kAddingText;
  static constexpr const char* kAddedText = Requests::kAddedText;
  static constexpr const char* kAddFailedText = Requests::kAddFailedText;
  static constexpr const char* kDeletingText = Requests::kDeletingText;
  static constexpr const char* kDeletedText = Requests::kDeletedText;
  static constexpr const char* kDeleteFailedText = Requests::kDeleteFailedText;
  static constexpr const char* kDeleteQuestionFormat = "删除“%@”的所有数据？";
  static constexpr const char* kUpdateFailedText = Requests::kUpdateFailedText;
  static constexpr const char* kPhotoNotSavedText = Requests::kPhotoNotSavedText;

  static std::shared_ptr<KVFamilyProfileViewController> initWithMemberInfo(std::optional<KVFamilyMember> member);
  KVFamilyProfileViewController();
  ~KVFamilyProfileViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // KVFamilyProfileInputs, before the view loads.
  void setMemberInfo(std::optional<KVFamilyMember> member) override { memberInfo_ = std::move(member); }
  void setViewType(int64_t type) override { viewType_ = static_cast<uint64_t>(type); }
  void setFromViewControllerType(int64_t type) override { fromViewControllerType_ = static_cast<uint64_t>(type); }

  const std::optional<KVFamilyMember>& memberInfo() const { return memberInfo_; }
  const std::string& memberId() const { return memberId_; }
  uint64_t memberType() const { return memberType_; }
  uint64_t viewType() const { return viewType_; }
  uint64_t fromViewControllerType() const { return fromViewControllerType_; }
  bool iconHasChanged() const { return iconHasChanged_; }
  int64_t careerType() const { return careerType_; }
  const std::shared_ptr<KVFaimilyMemberToServerInfo>& toServerInfo() const { return toServerInfo_; }
  const KVProfileDetailCellModelFactory::Rows& profileModels() const { return profileModels_; }
  const std::optional<platform::ui::IndexPath>& rulerIndexPath() const { return rulerIndexPath_; }
  const std::map<int64_t, int>& recordDict() const { return recordDict_; }

  std::shared_ptr<platform::ui::Label> labelNickname() const { return labelNickname_.lock(); }
  std::shared_ptr<platform::ui::Label> labelSex() const { return labelSex_.lock(); }
  std::shared_ptr<platform::ui::Label> labelBirthday() const { return labelBirthday_.lock(); }
  std::shared_ptr<platform::ui::Label> labelCareer() const { return labelCareer_.lock(); }
  std::shared_ptr<platform::ui::Label> labelHeight() const { return labelHeight_.lock(); }
  std::shared_ptr<platform::ui::Label> labelWeight() const { return labelWeight_.lock(); }
  std::shared_ptr<platform::ui::View> lastBottomLineView() const { return lastBottomLineView_.lock(); }
  std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<platform::ui::View> tableHeaderView() const { return tableHeaderView_.lock(); }
  std::shared_ptr<platform::ui::View> viewBigIcon() const { return viewBigIcon_.lock(); }
  std::shared_ptr<platform::ui::ImageView> imageViewBigIcon() const { return imageViewBigIcon_.lock(); }
  std::shared_ptr<platform::ui::View> viewCamera() const { return viewCamera_.lock(); }
  std::shared_ptr<platform::ui::Button> btnCamera() const { return btnCamera_.lock(); }
  std::shared_ptr<platform::ui::Label> labelNavigationTitle() const { return labelNavigationTitle_.lock(); }
  std::shared_ptr<platform::ui::Button> btnFinished() const { return btnFinished_.lock(); }
  std::shared_ptr<platform::ui::Button> btnBack() const { return btnBack_.lock(); }

  // Actions.
  void buttonBackTapped();
  void finished();
  void changeIcon();
  // The upright picture in the header ("kNotificationCameraImageGet").
  void getPhotoImage(const std::shared_ptr<const platform::graphics::Image>& image);
  // The closing step of an add or an edit for member `memberId`.
  void saveMemberIconWithMemberId(const std::string& memberId);

  // Whether the edited values differ from the member (edit) or any was given (add).
  bool localContentChanged() const;
  bool finshButtonEnabled() const;
  // A value label counts when it shows a value: a text, not "profileDetail_select".
  static bool labelTextValide(const platform::ui::Label* label);
  // The request bodies; texts not given go as "".
  base::json addMemberInfoDic() const;
  base::json updateMemberInfoDic() const;

  // KVProfileDetailForm
  std::shared_ptr<platform::ui::Label> valueLabelForItemType(int64_t itemType) override;
  void recordItemType(int64_t itemType) override { recordDict_[itemType] = 1; }
  platform::ui::Color yellowColor() const override { return yellowColor_; }
  bool isViewTypeEdit() const override { return isViewTypeEdit_; }
  void updateBtnFinishedEnabled() override;
  bool editsFamilyMember() const override { return true; }
  bool memberIsAccountOwner() const override { return memberType_ == kMemberTypeOwner; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;

  void actionSheetClickedButtonAtIndex(KVActionSheet& sheet, long index) override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

 private:
  void connectOutlets();
  void fillToServerInfo();
  void configureMode();
  void layoutHeader();
  void showMemberPhoto();
  void showValue(int64_t itemType, platform::ui::Label& label, class KVProfileDetailCell& cell);
  void showSheet(long tag, const std::vector<std::string>& options);
  void pushNicknameScreen();
  void doAddMemberAction();
  // The update request; then `then` (the back button's closing step), else
  // the finish button's routing. A failure shows an error and keeps the editor.
  void doUpdateMemberAction(bool thenClosingStep);
  void doDeleteMemberAction();
  void closeAfterUpdate();
  void announceAndPop(const std::string& memberId);
  // After an add: the editor edits the member it added.
  void becomeEditorOf(const std::string& memberId);
  void pop();
  bool given(int64_t itemType) const;

  std::optional<KVFamilyMember> memberInfo_;
  std::string memberId_;
  uint64_t memberType_ = kMemberTypeOther;
  uint64_t viewType_ = kViewTypeAdd;
  uint64_t fromViewControllerType_ = 0;
  bool isViewTypeEdit_ = false;
  bool iconHasChanged_ = false;
  int64_t careerType_ = -1;
  std::shared_ptr<KVFaimilyMemberToServerInfo> toServerInfo_;
  KVProfileDetailCellModelFactory::Rows profileModels_;
  std::optional<platform::ui::IndexPath> rulerIndexPath_;
  std::map<int64_t, int> recordDict_;
  // Rows given a value by a sheet or the nickname screen in this editor.
  std::set<int64_t> chosen_;
  platform::ui::Color yellowColor_;
  std::shared_ptr<KVAvatarPhotoPicker> photoPicker_;

  std::weak_ptr<platform::ui::Label> labelNickname_, labelSex_, labelBirthday_, labelCareer_, labelHeight_,
      labelWeight_;
  std::weak_ptr<platform::ui::View> lastBottomLineView_;
  std::weak_ptr<platform::ui::TableView> tableView_;
  std::weak_ptr<platform::ui::View> tableHeaderView_, viewBigIcon_, viewCamera_;
  std::weak_ptr<platform::ui::ImageView> imageViewBigIcon_;
  std::weak_ptr<platform::ui::Button> btnCamera_, btnFinished_, btnBack_;
  std::weak_ptr<platform::ui::Label> labelNavigationTitle_;
};
