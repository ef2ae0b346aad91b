/*
 * Shows the user's profile as a table of rows and takes changes to it, either for an existing
 * profile or for a first completion. Choices go straight into the shared profile, while a record
 * of the item types chosen here decides what a first-completion row shows and when the finish
 * button works. The nickname comes back through the profile when the screen reappears, and a new
 * photo comes through a notification. Finishing saves a changed avatar first, then either pops and
 * uploads in the background, or uploads and moves on only after success.
 */
#include "screens/profile/KVProfileDetailViewController.h"

#include <any>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "cloud/user/KVProfileNetworkTask.h"
#include "foundation/KVUserInfo.h"
#include "platform/Reachability.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "scale/KVWeightUnitHelper.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/common/KVProfileAvatarSource.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileForms.h"
#include "screens/profile/KVNicknameViewController.h"
#include "screens/profile/detail/TitleBar.h"
#include "shell/KVLoginManger.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/views/KVAppAvatar.h"

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {

constexpr double kValueFontSize = 17;
constexpr double kEditValueFontSize = 16;

// Bounds both the options offered in the career sheet and the index accepted from it, so it must
// match the cases of careerText.
constexpr int64_t kCareerCount = 3;

// The activity type's text; one outside the three reads as the first.
std::string careerText(int64_t career) {
  switch (career) {
    case 1:
      return base::localized("familymember_career_type_mental");
    case 2:
      return base::localized("familymember_career_type_athlete");
    default:
      return base::localized("familymember_career_type_manul");
  }
}

// Only mobile data and Wi-Fi count as a network; any other status reads as unreachable.
bool networkReachable() {
  const int status = platform::Reachability::sharedManager().networkReachabilityStatus();
  return status == platform::Reachability::kStatusReachableViaWWAN ||
         status == platform::Reachability::kStatusReachableViaWiFi;
}

// Code 0 is male, and every other value reads as female.
std::string sexText(int64_t gender) { return base::localized(gender == 0 ? "public_male" : "public_female"); }

}  // namespace

KVProfileDetailViewController::KVProfileDetailViewController() = default;

KVProfileDetailViewController::~KVProfileDetailViewController() {
  // The observer is registered under this object's address, so it has to be removed before that
  // address can be reused.
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

void KVProfileDetailViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto bar = screens::profile::detail::titleBar(width, base::localized("profileDetail_finish"));
  btnBack_ = bar.back;
  btnFinished_ = bar.right;
  bar.right->setAccessibilityIdentifier(kFinishId);
  labelNavigationTitle_ = bar.title;
  // The button actions capture the controller weakly because it keeps the buttons itself; a strong
  // capture would form a cycle.
  auto weak = weakSelfAs<KVProfileDetailViewController>();
  bar.back->addAction([weak] {
    if (auto self = weak.lock()) self->buttonBackTapped();
  });
  bar.right->addAction([weak] {
    if (auto self = weak.lock()) self->finished();
  });

  RowsTable rows =
      makeRowsTable(screen, kTableId, KVProfileForms::headerLength(KVProfileForms::kHeaderHeight), kCameraId);
  tableView_ = rows.table;
  tableHeaderView_ = rows.header;
  viewBigIcon_ = rows.avatarFrame;
  imageViewBigIcon_ = rows.avatar;
  viewCamera_ = rows.cameraFrame;
  btnCamera_ = rows.camera;
  rows.camera->addAction([weak] {
    if (auto self = weak.lock()) self->changeIcon();
  });
  // The table goes in before the bar, so the bar lies on top where they overlap.
  root->addSubview(rows.table);
  root->addSubview(bar.bar);
  setView(root);
}

void KVProfileDetailViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  labelNavigationTitle()->setText(base::localized("profileDetail_title"));
  auto weak = weakSelfAs<KVProfileDetailViewController>();
  base::NotificationCenter::defaultCenter().addObserver(
      this, kPhotoNotification, [weak](const base::Notification& notification) {
        auto self = weak.lock();
        // The pointer form of any_cast gives null for an object of another type instead of
        // throwing, so such a notification is ignored, as is one with a null image.
        const auto* image = std::any_cast<std::shared_ptr<const platform::graphics::Image>>(&notification.object());
        if (self && image && *image) self->getPhotoImage(*image);
      });
  recordDict_.clear();
  yellowColor_ = KVAppColor::kvAppTintColor();

  // The mode is fixed here from viewType, which must therefore be set before the view loads.
  // Exactly one of the two bar buttons is visible: back when editing, finish on a first
  // completion.
  isViewTypeEdit_ = viewType == 0;
  btnBack()->setHidden(!isViewTypeEdit_);
  btnFinished()->setHidden(isViewTypeEdit_);
  btnFinished()->setEnabled(true);
  configDataSource();

  setUpRowsTable(*tableView());

  KVProfileForms::layoutAvatarHeader(*tableHeaderView(), *viewBigIcon(), *imageViewBigIcon(), *viewCamera(),
                                     *btnCamera());

  // So that a form opened without a nickname never starts enabled.
  updateBtnFinishedEnabled();
}

void KVProfileDetailViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // The form draws its own bar.
  ui::hidePlatformBar(*this, animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, animated);
  // The nickname screen stores its text in the profile and reports nothing back, so the row is
  // refreshed each time this form appears. A nickname the profile already holds also counts as
  // given, without the user opening that screen. An empty one records nothing.
  const std::string nickname = KVUserInfo::defaultUserInfo()->getUserNickName();
  if (!nickname.empty()) {
    showChosen(KVProfileDetailItemTypeNickname, nickname);
    recordItemType(KVProfileDetailItemTypeNickname);
    updateBtnFinishedEnabled();
  }
  // On a first completion the swipe is off, in line with the hidden back button. It is allowed
  // again in viewWillDisappear so that the setting does not outlast this screen.
  setAllowLeftSwipe(isViewTypeEdit_);
}

void KVProfileDetailViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  setAllowLeftSwipe(true);
}

// A viewType other than 0 or 1 gives a table without rows.
void KVProfileDetailViewController::configDataSource() {
  auto factory = KVProfileDetailCellModelFactory::sharedInstance();
  if (viewType == 1) {
    profileModels_ = factory->guideTypeProfileModels();
  } else if (viewType == 0) {
    profileModels_ = factory->editTypeProfileModels();
  } else {
    profileModels_.clear();
  }
}

// Fills one row's label from the profile as it is now. When editing, the stored value is shown; on
// a first completion most rows show the select prompt until their type is in recordDict_, so that
// a stored default does not pass for the user's choice. Career and account id have no prompt and
// show their value in both modes.
void KVProfileDetailViewController::showValue(int64_t itemType, platform::ui::Label& label, KVProfileDetailCell& cell) {
  auto profile = KVUserInfo::defaultUserInfo();
  const bool given = recordDict_.count(itemType) > 0;
  auto showPlain = [&](const std::string& text, bool coloured, double size) {
    label.setText(text);
    label.setFont(KVAppFonts::systemFontOfSize(size));
    label.setTextColor(coloured ? yellowColor_ : KVAppColor::kvLightGrayTextColor());
  };
  // For values with a number and a unit the cell does the styling and gets only the text, which is
  // why the callers set the label's font beforehand. When no text could be made, the label is left
  // as it is.
  auto showFigure = [&](const std::optional<std::string>& text) {
    if (isViewTypeEdit_ || given) {
      if (text) cell.setCellLabelAttribute(*text);
    } else {
      showPlain(base::localized("profileDetail_select"), false, kValueFontSize);
    }
  };
  switch (itemType) {
    case KVProfileDetailItemTypeNickname:
      if (isViewTypeEdit_) {
        showPlain(profile->getUserNickName(), true, kEditValueFontSize);
      } else if (given) {
        showPlain(profile->getUserNickName(), true, kValueFontSize);
      } else {
        showPlain(base::localized("profileDetail_select"), false, kValueFontSize);
      }
      break;
    case KVProfileDetailItemTypeSex:
      // The sex row also triggers the first loading of the avatar. The flag limits this to once,
      // because a later reload of the table would otherwise load the stored avatar over a photo
      // the user has just picked.
      if (!avatarLoaded_) {
        avatarLoaded_ = true;
        KVAppAvatar::setImageViewAvatar(imageViewBigIcon());
      }
      if (isViewTypeEdit_ || given) {
        showPlain(sexText(profile->getUserGender()), true, isViewTypeEdit_ ? kEditValueFontSize : kValueFontSize);
      } else {
        showPlain(base::localized("profileDetail_select"), false, kValueFontSize);
      }
      break;
    case KVProfileDetailItemTypeBirthday:
      label.setFont(KVAppFonts::systemFontOfSize(kValueFontSize));
      showFigure(KVProfileDetailCell::birthdayText(profile->getUserBrithday()));
      break;
    case KVProfileDetailItemTypeHeight:
      label.setFont(KVAppFonts::systemFontOfSize(kValueFontSize));
      showFigure(KVProfileDetailCell::heightText(static_cast<int64_t>(profile->getUserHeightUnit()),
                                                 profile->getUserHeight(), profile->getUserHeightWithCurrentUnit()));
      break;
    case KVProfileDetailItemTypeWeight:
      label.setFont(KVAppFonts::systemFontOfSize(kValueFontSize));
      showFigure(KVProfileDetailCell::weightText(static_cast<int64_t>(profile->getUserWeightUnit()),
                                                 profile->getUserWeightWithCurrentUnit()));
      break;
    case KVProfileDetailItemTypeTargetWeight: {
      label.setFont(KVAppFonts::systemFontOfSize(kValueFontSize));
      // The owner's goal as the weight screen measures against it.
      const double kilograms =
          KVWeightModel::weightGoalOfMember(KVFamilyMemberHandler::familyMemberWithMemberId(profile->getUserId()));
      showFigure(KVProfileDetailCell::weightText(static_cast<int64_t>(profile->getUserWeightUnit()),
                                                 KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(kilograms)));
      break;
    }
    case KVProfileDetailItemTypeStepTarget:
      label.setFont(KVAppFonts::systemFontOfSize(kValueFontSize));
      showFigure(KVProfileDetailCell::stepText(KVBandInfo::defaultBandInfo()->getCurrentGoal()));
      break;
    case KVProfileDetailItemTypeCareer:
      showPlain(careerText(profile->getUserCareer()), true, kEditValueFontSize);
      break;
    case KVProfileDetailItemTypeAccountId:
      cell.setCellLabelAttribute(profile->getUserId());
      break;
    default:
      break;
  }
}

// Nothing is passed to the new screen and no result is awaited; viewWillAppear picks up the
// nickname after the pop. Without a navigation controller nothing happens.
void KVProfileDetailViewController::pushNicknameScreen() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KVNicknameViewController>(), true);
  }
}

// The window is preferred so that the sheet is not confined to this form's view; the view serves
// while it is in no window.
std::shared_ptr<platform::ui::View> KVProfileDetailViewController::sheetHost() {
  if (auto window = view()->window()) return window;
  return view();
}

void KVProfileDetailViewController::showSexSheet() {
  // The order of the options matters: male at 0 and female at 1 are used directly as the profile's
  // gender codes.
  auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
      "", selfAs<KVProfileDetailViewController>(), base::localized("public_cancel"), "",
      {base::localized("public_male"), base::localized("public_female")});
  if (!sheet) return;
  // The sheet is remembered before it is shown, because the click handler tells the two sheets
  // apart by address.
  sexSheet_ = sheet;
  sheet->showInView(sheetHost());
}

void KVProfileDetailViewController::showCareerSheet() {
  std::vector<std::string> options;
  // The options follow the career codes, so the index clicked is the code stored: choosing the
  // third option gives index 2, the athlete type.
  for (int64_t career = 0; career < kCareerCount; ++career) options.push_back(careerText(career));
  auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
      "", selfAs<KVProfileDetailViewController>(), base::localized("public_cancel"), "", options);
  if (!sheet) return;
  careerSheet_ = sheet;
  sheet->showInView(sheetHost());
}

// Serves both sheets. The sheets are held weakly, and one that is gone locks to null and matches
// nothing. An index outside a sheet's options changes nothing.
void KVProfileDetailViewController::actionSheetClickedButtonAtIndex(KVActionSheet& sheet, long index) {
  auto profile = KVUserInfo::defaultUserInfo();
  if (&sheet == sexSheet_.lock().get() && (index == 0 || index == 1)) {
    // The profile's codes: 0 male, 1 female.
    const int64_t gender = index;
    profile->updateUserGender(gender);
    showChosen(KVProfileDetailItemTypeSex, sexText(gender));
    recordItemType(KVProfileDetailItemTypeSex);
    if (profile->getUserIconURL().empty() && profile->getUserIcon().empty() && !iconHasChanged_) {
      imageViewBigIcon()->setImage(platform::graphics::ImageCatalog::shared().named(
          gender == 0 ? "personal information_man" : "personal information_woman",
          platform::ui::Screen::main().scale()));
    }
    if (isViewTypeEdit_) (void)profile->saveToFile();
  } else if (&sheet == careerSheet_.lock().get() && index >= 0 && index < kCareerCount) {
    // The career is not put into recordDict_, since the finish button does not wait for it.
    profile->updateUserCareer(index);
    if (auto label = labelCareer()) label->setText(careerText(index));
  }
}

void KVProfileDetailViewController::changeIcon() {
  // Without a registered avatar source the camera button does nothing.
  if (auto source = KVProfileAvatarSource::current()) source->changeIcon(selfAs<KVProfileDetailViewController>());
}

void KVProfileDetailViewController::getPhotoImage(const std::shared_ptr<const platform::graphics::Image>& image) {
  auto source = KVProfileAvatarSource::current();
  // The picture is only displayed here. Setting iconHasChanged_ is what makes finished() write it,
  // so leaving the form without finishing stores no avatar.
  imageViewBigIcon()->setImage(source ? source->fixOrientation(image) : image);
  iconHasChanged_ = true;
}

// On a first completion the finish button needs five recorded items, each with a value other than
// zero; four of the five leave it disabled. Sex, target weight and career are not required. When
// editing, the button is hidden and its state is left alone.
void KVProfileDetailViewController::updateBtnFinishedEnabled() {
  if (isViewTypeEdit_) return;
  bool all = true;
  for (int64_t type : {KVProfileDetailItemTypeNickname, KVProfileDetailItemTypeBirthday, KVProfileDetailItemTypeHeight,
                       KVProfileDetailItemTypeWeight, KVProfileDetailItemTypeStepTarget}) {
    auto found = recordDict_.find(type);
    all = all && found != recordDict_.end() && found->second != 0;
  }
  btnFinished()->setEnabled(all);
}

void KVProfileDetailViewController::finished() {
  ZRStat::logCountEventID("UserInfoAndGoal");
  auto image = imageViewBigIcon()->image();
  if (image && iconHasChanged_) {
    auto source = KVProfileAvatarSource::current();
    // The avatar is written before any upload starts, because writing it is what marks it for the
    // next one. A failure shows an error but does not stop the rest, and without a source nothing
    // is written and no error is shown.
    if (base::Status saved = source ? source->saveAvatarImage(image) : base::Status(); !saved.ok()) {
      ZRProgressHUD::showErrorWithStatus(base::localized("profileDetail_avatarSaveFailed"));
    }
  }
  if (isViewTypeEdit_) {
    // The form pops without waiting for the network, so an edit can be finished offline.
    updateInfoSucess();
    // Nothing waits for it; a failure leaves the fields marked for the next upload.
    std::make_shared<KVProfileNetworkTask>()->updateInfoWithCompeletion(
        [](bool, const std::optional<std::string>&, const base::json&, int64_t) {});
    return;
  }
  uploadFirstCompletion();
}

void KVProfileDetailViewController::uploadFirstCompletion() {
  // A first completion cannot go on without a network: the form stays open with its choices, and
  // finish can be tapped again.
  if (!networkReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("profileDetail_netError"));
    return;
  }
  ZRProgressHUD::showHUDWithStatus(base::localized("profileDetail_saving"));
  // The form may be gone when the answer arrives. The weak reference lets the progress message
  // still be replaced by the result, while moving on happens only if the form exists.
  auto weak = weakSelfAs<KVProfileDetailViewController>();
  std::make_shared<KVProfileNetworkTask>()->updateInfoWithCompeletion(
      [weak](bool success, const std::optional<std::string>&, const base::json&, int64_t) {
        auto self = weak.lock();
        if (!success) {
          ZRProgressHUD::showErrorWithStatus(base::localized("profileDetail_connectError"));
          return;
        }
        ZRProgressHUD::showSucessWithStatus(base::localized("profileDetail_saveSuccess"));
        if (self) self->updateInfoSucess();
      });
}

// Ends the form in either mode. Editing returns to the previous screen. A first completion leaves
// through the login manager, then writes the band info, the source of the step target row, to its
// file.
void KVProfileDetailViewController::updateInfoSucess() {
  auto navigation = navigationController();
  if (isViewTypeEdit_) {
    if (navigation) navigation->popViewControllerAnimated(true);
    return;
  }
  // A check result of 2 leads to the band search; any other result leads to the main screen.
  const uint64_t route = KVDeviceHelper::deviceBLECheck() == 2 ? KVLoginGotoTypeBandSearch : KVLoginGotoTypeMain;
  KVLoginManger::sharedInstance()->viewControllerGotoTypeAnimated(navigation, route, false);
  (void)KVBandInfo::defaultBandInfo()->saveToFile();
}
