#include "screens/weight/KVFamilyProfileViewController.h"

#include <any>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "foundation/KVUserInfo.h"
#include "foundation/ProfileGender.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "screens/common/KVAvatarImage.h"
#include "screens/common/KVAvatarPhotoPicker.h"
#include "screens/common/KVFaimilyMemberToServerInfo.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileForms.h"
#include "screens/weight/KVFamilyMemberIcon.h"
#include "screens/weight/KVFamilyNickNameViewController.h"
#include "screens/weight/detail/FamilyMemberEdit.h"
#include "screens/weight/detail/FamilyMemberRows.h"
#include "screens/weight/detail/TitleBar.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::IndexPath;
using platform::ui::Rect;
namespace member = screens::weight::detail;

namespace {

constexpr double kValueFontSize = 17;
constexpr double kEditValueFontSize = 16;
using member::careerText;
using member::kCareerCount;
using member::sexText;
constexpr int64_t kMale = member::kMemberMale;
constexpr int64_t kFemale = member::kMemberFemale;

const char* placeholderFor(int64_t memberGender) {
  return memberGender == kMale ? KVFamilyMemberIcon::kManPlaceholder : KVFamilyMemberIcon::kWomanPlaceholder;
}

std::string shown(const platform::ui::Label& label) {
  return label.attributedText() ? label.attributedText()->string() : label.text();
}

}  // namespace

std::shared_ptr<KVFamilyProfileViewController> KVFamilyProfileViewController::initWithMemberInfo(
    std::optional<KVFamilyMember> member) {
  auto editor = std::make_shared<KVFamilyProfileViewController>();
  editor->viewType_ = member ? kViewTypeEdit : kViewTypeAdd;
  editor->memberInfo_ = std::move(member);
  return editor;
}

KVFamilyProfileViewController::KVFamilyProfileViewController() : KVProfileFormScreen(kNibName) {}

KVFamilyProfileViewController::~KVFamilyProfileViewController() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
  // The next editor in add mode starts from the unchanged values.
  if (toServerInfo_) toServerInfo_->clearToServerInfo();
  if (auto table = tableView_.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

std::shared_ptr<platform::ui::View> KVFamilyProfileViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // The header takes its height on this phone when the editor lays it out.
  root->addSubview(makeRowsTable(screen, kTableId, KVProfileForms::kHeaderHeight, kCameraId, kPhotoId).table);
  root->addSubview(KVNavigationBarView::titleBar(root->bounds().size.width, {},
                                                 {.back = kBackId, .title = kTitleId, .right = kFinishId},
                                                 screens::weight::detail::titleBarLookWithButton())
                       .bar);
  return root;
}

void KVFamilyProfileViewController::connectOutlets() {
  const auto& root = view();
  auto table = platform::ui::outlet<platform::ui::TableView>(root, kTableId);
  tableView_ = table;
  labelNavigationTitle_ = platform::ui::outlet<platform::ui::Label>(root, kTitleId);
  btnFinished_ = platform::ui::outlet<platform::ui::Button>(root, kFinishId);
  btnBack_ = platform::ui::outlet<platform::ui::Button>(root, kBackId);
  btnCamera_ = platform::ui::outlet<platform::ui::Button>(root, kCameraId);
  imageViewBigIcon_ = platform::ui::outlet<platform::ui::ImageView>(root, kPhotoId);
  if (table && table->tableHeaderView()) {
    auto header = table->tableHeaderView();
    tableHeaderView_ = header;
    if (auto photo = imageViewBigIcon_.lock()) viewBigIcon_ = photo->superview();
    if (auto camera = btnCamera_.lock()) viewCamera_ = camera->superview();
  }
}

void KVFamilyProfileViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  connectOutlets();
  toServerInfo_ = KVFaimilyMemberToServerInfo::sharedInstance();
  profileModels_ = KVProfileDetailCellModelFactory::sharedInstance()->addMemberTypeProfileModels();
  memberId_ = memberInfo_ ? memberInfo_->memberid() : std::string();
  memberType_ = memberInfo_ && member::sameIntegerId(memberId_, KVUserInfo::defaultUserInfo()->getUserId())
                    ? kMemberTypeOwner
                    : kMemberTypeOther;
  isViewTypeEdit_ = viewType_ == static_cast<uint64_t>(kViewTypeEdit) && memberInfo_.has_value();
  fillToServerInfo();

  auto weak = weakSelfAs<KVFamilyProfileViewController>();
  if (auto back = btnBack()) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->buttonBackTapped();
    });
  }
  if (auto finish = btnFinished()) {
    finish->addAction([weak] {
      if (auto self = weak.lock()) self->finished();
    });
  }
  if (auto camera = btnCamera()) {
    camera->addAction([weak] {
      if (auto self = weak.lock()) self->changeIcon();
    });
  }
  if (auto table = tableView()) {
    setUpRowsTable(*table);
    table->registerCellForReuseIdentifier("KVProfileDetailSexCell", [](const std::string& id) {
      return platform::ui::TableViewCell::make<KVProfileDetailCell>(platform::ui::TableViewCellStyle::plain, id);
    });
  }
  layoutHeader();
  showMemberPhoto();
  configureMode();
  recordDict_.clear();
  photoPicker_ = KVAvatarPhotoPicker::forForm(weakSelfAs<KVFamilyProfileViewController>());
  base::NotificationCenter::defaultCenter().addObserver(
      this, KVAvatarPhotoPicker::kNotificationCameraImageGet, [weak](const base::Notification& notification) {
        auto self = weak.lock();
        const auto* image = std::any_cast<std::shared_ptr<const platform::graphics::Image>>(&notification.object());
        if (self && image && *image) self->getPhotoImage(*image);
      });
}

void KVFamilyProfileViewController::fillToServerInfo() {
  member::fillBuffer(*toServerInfo_, memberInfo_, memberType_ == kMemberTypeOwner);
}

void KVFamilyProfileViewController::configureMode() {
  std::string title = "familymember_profile";
  std::string finish;
  bool hidden = false;
  bool enabled = true;
  if (!isViewTypeEdit_) {
    finish = "done";
    enabled = finshButtonEnabled();
  } else if (memberType_ == kMemberTypeOther) {
    finish = "btn_delete";
  } else if (fromViewControllerType_ == static_cast<uint64_t>(kFromFamilyList)) {
    title = "profileDetail_title";
    hidden = true;
  } else {
    title = "familymember_finish_profile";
    finish = "done";
  }
  if (auto label = labelNavigationTitle()) label->setText(base::localized(title));
  if (auto button = btnFinished()) {
    button->setTitle(finish.empty() ? std::string() : base::localized(finish), platform::ui::ControlState::normal);
    button->setHidden(hidden);
    button->setEnabled(enabled);
  }
}

void KVFamilyProfileViewController::layoutHeader() {
  auto header = tableHeaderView();
  auto frame = viewBigIcon();
  auto photo = imageViewBigIcon();
  auto cameraFrame = viewCamera();
  auto camera = btnCamera();
  if (!header || !frame || !photo || !cameraFrame || !camera) return;
  KVProfileForms::layoutAvatarHeader(*header, *frame, *photo, *cameraFrame, *camera);
  // The table takes the header's new height.
  if (auto table = tableView()) table->setTableHeaderView(header);
}

void KVFamilyProfileViewController::showMemberPhoto() {
  // Add mode shows the woman's placeholder until a sex is chosen.
  KVFamilyMemberIcon::setFamilyMemberIconImageViewMemberIconUrlMemberGender(
      imageViewBigIcon(), memberInfo_ ? memberInfo_->photoUrl() : std::string(),
      memberInfo_ ? memberInfo_->gender() : kFemale);
}

void KVFamilyProfileViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  setAllowLeftSwipe(true);
}

void KVFamilyProfileViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  setAllowLeftSwipe(true);
}

// Rows

bool KVFamilyProfileViewController::given(int64_t itemType) const {
  return recordDict_.count(itemType) > 0 || chosen_.count(itemType) > 0;
}

void KVFamilyProfileViewController::showValue(int64_t itemType, platform::ui::Label& label, KVProfileDetailCell& cell) {
  const member::RowValue value =
      member::memberRowValue(itemType, *toServerInfo_, isViewTypeEdit_ ? memberInfo_ : std::nullopt, given(itemType));
  switch (value.look) {
    case member::RowValue::Look::none:
      break;
    case member::RowValue::Look::select:
      label.setText(value.text.value_or(""));
      label.setFont(KVAppFonts::systemFontOfSize(kValueFontSize));
      label.setTextColor(KVAppColor::kvLightGrayTextColor());
      break;
    case member::RowValue::Look::plain:
      label.setText(value.text.value_or(""));
      label.setFont(KVAppFonts::systemFontOfSize(isViewTypeEdit_ ? kEditValueFontSize : kValueFontSize));
      label.setTextColor(yellowColor_);
      break;
    case member::RowValue::Look::styled:
      label.setFont(KVAppFonts::systemFontOfSize(kValueFontSize));
      label.setText("");
      if (value.text) cell.setCellLabelAttribute(*value.text);
      break;
  }
}

void KVFamilyProfileViewController::showSexSheet() {
  showSheet(kSexSheetTag, {base::localized("public_male"), base::localized("public_female")});
}

void KVFamilyProfileViewController::showCareerSheet() {
  std::vector<std::string> options;
  for (int64_t career = 0; career < kCareerCount; ++career) options.push_back(careerText(career));
  showSheet(kCareerSheetTag, options);
}

void KVFamilyProfileViewController::showSheet(long tag, const std::vector<std::string>& options) {
  auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
      "", selfAs<KVFamilyProfileViewController>(), base::localized("public_cancel"), "", options);
  if (!sheet) return;
  sheet->setTag(tag);
  sheet->showInView(view());
}

void KVFamilyProfileViewController::pushNicknameScreen() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto screen = KVFamilyNickNameViewController::initWithMemberNickName(toServerInfo_->toServer_nickName());
  auto weak = weakSelfAs<KVFamilyProfileViewController>();
  screen->nickNameCallBack([weak](const std::string& nickname) {
    auto self = weak.lock();
    if (!self) return;
    self->toServerInfo_->setToServer_nickName(nickname);
    self->chosen_.insert(KVProfileDetailItemTypeNickname);
    self->showChosen(KVProfileDetailItemTypeNickname, nickname);
    self->updateBtnFinishedEnabled();
  });
  navigation->pushViewController(screen, true);
}

void KVFamilyProfileViewController::actionSheetClickedButtonAtIndex(KVActionSheet& sheet, long index) {
  if (sheet.tag() == kSexSheetTag && (index == 0 || index == 1)) {
    const int64_t gender = index == 0 ? kMale : kFemale;
    toServerInfo_->setToServer_gender(gender);
    chosen_.insert(KVProfileDetailItemTypeSex);
    showChosen(KVProfileDetailItemTypeSex, sexText(gender));
    // Only a member without a photo shows the placeholder, which follows the sex.
    const bool hasPhoto = memberInfo_ && !memberInfo_->photoUrl().empty();
    if (!hasPhoto && !iconHasChanged_) {
      if (auto photo = imageViewBigIcon()) {
        photo->setImage(platform::graphics::ImageCatalog::shared().named(placeholderFor(gender),
                                                                         platform::ui::Screen::main().scale()));
      }
    }
    if (memberType_ == kMemberTypeOwner) {
      KVUserInfo::defaultUserInfo()->updateUserGender(foundation::profileGenderFromFamilyMemberGender(gender));
    }
  } else if (sheet.tag() == kCareerSheetTag && index >= 0 && index < kCareerCount) {
    careerType_ = index;
    toServerInfo_->setToServer_career(index);
    chosen_.insert(KVProfileDetailItemTypeCareer);
    showChosen(KVProfileDetailItemTypeCareer, careerText(index));
  }
}

// The finish button

bool KVFamilyProfileViewController::labelTextValide(const platform::ui::Label* label) {
  if (!label) return false;
  const std::string text = shown(*label);
  return !text.empty() && text != base::localized("profileDetail_select");
}

bool KVFamilyProfileViewController::finshButtonEnabled() const {
  for (const auto& label :
       {labelNickname(), labelSex(), labelBirthday(), labelCareer(), labelHeight(), labelWeight()}) {
    if (!labelTextValide(label.get())) return false;
  }
  return true;
}

void KVFamilyProfileViewController::updateBtnFinishedEnabled() {
  auto button = btnFinished();
  if (!button) return;
  button->setEnabled(isViewTypeEdit_ || finshButtonEnabled());
}

bool KVFamilyProfileViewController::localContentChanged() const {
  return member::bufferChanged(*toServerInfo_, memberInfo_, isViewTypeEdit_);
}

base::json KVFamilyProfileViewController::addMemberInfoDic() const { return member::addMemberBody(*toServerInfo_); }

base::json KVFamilyProfileViewController::updateMemberInfoDic() const {
  return member::updateMemberBody(*toServerInfo_, memberId_, memberInfo_);
}

void KVFamilyProfileViewController::finished() {
  if (!isViewTypeEdit_) {
    doAddMemberAction();
  } else if (memberType_ == kMemberTypeOwner) {
    doUpdateMemberAction(false);
  } else {
    const std::string nickname = memberInfo_ ? memberInfo_->nickname() : std::string();
    auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        "", base::stringWithFormat(kDeleteQuestionFormat, nickname), selfAs<KVFamilyProfileViewController>(),
        base::localized("public_cancel"), {base::localized("public_delete")});
    alert->setTag(kDeleteAlertTag);
    alert->show();
  }
}

void KVFamilyProfileViewController::buttonBackTapped() {
  if (!localContentChanged() && !iconHasChanged_) {
    pop();
    return;
  }
  if (!isViewTypeEdit_) {
    auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        "", base::localized("familymember_add_quit"), selfAs<KVFamilyProfileViewController>(),
        base::localized("public_cancel"), {base::localized("btn_quit")});
    alert->setTag(kQuitAlertTag);
    alert->show();
    return;
  }
  doUpdateMemberAction(true);
}

void KVFamilyProfileViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  alertView.dismissWithClickedButtonIndexAnimated(buttonIndex, true);
  if (buttonIndex != alertView.firstOtherButtonIndex()) return;
  if (alertView.tag() == kDeleteAlertTag) doDeleteMemberAction();
  if (alertView.tag() == kQuitAlertTag) pop();
}

// The requests

void KVFamilyProfileViewController::doAddMemberAction() {
  auto weak = weakSelfAs<KVFamilyProfileViewController>();
  Requests::add(addMemberInfoDic(), [weak](const std::string& memberId) {
    if (auto self = weak.lock()) self->saveMemberIconWithMemberId(memberId);
  });
}

void KVFamilyProfileViewController::doUpdateMemberAction(bool thenClosingStep) {
  auto weak = weakSelfAs<KVFamilyProfileViewController>();
  Requests::update(updateMemberInfoDic(), memberType_ == kMemberTypeOwner, [weak, thenClosingStep] {
    auto self = weak.lock();
    if (!self) return;
    if (auto stored = KVFamilyMemberHandler::familyMemberWithMemberId(self->memberId_)) self->memberInfo_ = stored;
    if (thenClosingStep) {
      self->saveMemberIconWithMemberId(self->memberId_);
    } else {
      self->closeAfterUpdate();
    }
  });
}

void KVFamilyProfileViewController::closeAfterUpdate() {
  auto finish = btnFinished();
  if (finish && finish->isHidden()) {
    pop();
    return;
  }
  KVTabbarViewController::newTabbarViewController()->showhomePageViewController();
}

void KVFamilyProfileViewController::doDeleteMemberAction() {
  auto weak = weakSelfAs<KVFamilyProfileViewController>();
  Requests::remove(memberId_, [weak] {
    if (auto self = weak.lock()) self->pop();
  });
}

void KVFamilyProfileViewController::pop() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The photo

void KVFamilyProfileViewController::changeIcon() {
  if (photoPicker_) photoPicker_->changeIcon(view());
}

void KVFamilyProfileViewController::getPhotoImage(const std::shared_ptr<const platform::graphics::Image>& image) {
  if (auto photo = imageViewBigIcon()) photo->setImage(KVAvatarImage::fixOrientation(image));
  iconHasChanged_ = true;
}

void KVFamilyProfileViewController::saveMemberIconWithMemberId(const std::string& memberId) {
  auto photo = imageViewBigIcon();
  auto image = photo ? photo->image() : nullptr;
  if (!image || !iconHasChanged_) {
    announceAndPop(memberId);
    return;
  }
  const bool added = !isViewTypeEdit_;
  auto weak = weakSelfAs<KVFamilyProfileViewController>();
  Requests::uploadPhoto(memberId, *image, [weak, memberId, added](bool uploaded) {
    auto self = weak.lock();
    if (!self) return;
    if (uploaded) {
      self->announceAndPop(memberId);
    } else if (added) {
      // The member exists now: a second try updates it rather than adding another.
      self->becomeEditorOf(memberId);
    }
  });
}

void KVFamilyProfileViewController::announceAndPop(const std::string& memberId) {
  base::NotificationCenter::defaultCenter().postNotificationName(kNewMemberNotification,
                                                                 base::json{{kNewMemberIdKey, memberId}});
  pop();
}

void KVFamilyProfileViewController::becomeEditorOf(const std::string& memberId) {
  std::optional<KVFamilyMember> stored = KVFamilyMemberHandler::familyMemberWithMemberId(memberId);
  if (!stored) return;
  memberInfo_ = std::move(stored);
  memberId_ = memberId;
  viewType_ = static_cast<uint64_t>(kViewTypeEdit);
  isViewTypeEdit_ = true;
  memberType_ = member::sameIntegerId(memberId_, KVUserInfo::defaultUserInfo()->getUserId()) ? kMemberTypeOwner
                                                                                             : kMemberTypeOther;
  configureMode();
}
