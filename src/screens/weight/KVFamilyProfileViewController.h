#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Json.h"
#include "scalecontrol/KVFamilyMember.h"
#include "screens/common/KVProfileFormScreen.h"
#include "screens/weight/KVFamilyProfileInputs.h"
#include "screens/weight/detail/FamilyMemberRequests.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/dialogs/KVAlertView.h"

class KVAvatarPhotoPicker;
class KVFaimilyMemberToServerInfo;
namespace platform::graphics {
class Image;
}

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
class KVFamilyProfileViewController : public KVProfileFormScreen,
                                      public KVFamilyProfileInputs,
                                      public KVActionSheetDelegate,
                                      public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVFamilyProfileViewController, KVProfileFormScreen)
  static constexpr const char* kNibName = "KVFamilyProfileViewController";
  static constexpr const char* kTableId = "member.table";
  static constexpr const char* kBackId = "member.back";
  static constexpr const char* kTitleId = "member.title";
  static constexpr const char* kFinishId = "member.finish";
  static constexpr const char* kCameraId = "member.camera";
  static constexpr const char* kPhotoId = "member.photo";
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
  int64_t careerType() const { return careerType_; }
  const std::shared_ptr<KVFaimilyMemberToServerInfo>& toServerInfo() const { return toServerInfo_; }

  // The target-weight row's label.
  std::shared_ptr<platform::ui::Label> labelWeight() const { return valueLabel(KVProfileDetailItemTypeTargetWeight); }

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
  void updateBtnFinishedEnabled() override;
  bool editsFamilyMember() const override { return true; }
  bool memberIsAccountOwner() const override { return memberType_ == kMemberTypeOwner; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void actionSheetClickedButtonAtIndex(KVActionSheet& sheet, long index) override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

 protected:
  void showValue(int64_t itemType, platform::ui::Label& label, KVProfileDetailCell& cell) override;
  void showSexSheet() override;
  void showCareerSheet() override;
  void pushNicknameScreen() override;

 private:
  void connectOutlets();
  void fillToServerInfo();
  void configureMode();
  void layoutHeader();
  void showMemberPhoto();
  void showSheet(long tag, const std::vector<std::string>& options);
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
  int64_t careerType_ = -1;
  std::shared_ptr<KVFaimilyMemberToServerInfo> toServerInfo_;
  // Rows given a value by a sheet or the nickname screen in this editor.
  std::set<int64_t> chosen_;
  std::shared_ptr<KVAvatarPhotoPicker> photoPicker_;
};
