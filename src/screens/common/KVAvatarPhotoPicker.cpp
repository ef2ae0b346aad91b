/*
 * Leads from the avatar sheet to either the camera screen or the photo grid. A tap on the sheet
 * returns through the delegate method, which pushes the camera or checks the library permission,
 * fetches the images and pushes the grid. The fetched result waits in a member between
 * preparePhotos and pushChosePhotoVC, so the fetch must come first. Screens go onto the navigation
 * stack of a weakly held form, and nothing is pushed once that form is gone.
 */
#include "screens/common/KVAvatarPhotoPicker.h"

#include <vector>

#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVPhotoLibraryViewController.h"
#include "screenapi/KVRunCameraInputs.h"
#include "ui/navigation/OpenScreen.h"

namespace {

using platform::media::AuthorizationStatus;
using platform::media::PhotoLibrary;

constexpr const char* kRunTable = "RunLocalizable";
// These match the order of the other button titles given to the sheet in changeIcon; reordering
// one means reordering the other.
constexpr long kTakePhoto = 0;
constexpr long kSelectPhoto = 1;

std::string runText(const char* key) { return base::localized(key, kRunTable); }

}  // namespace

std::shared_ptr<KVAvatarPhotoPicker> KVAvatarPhotoPicker::forForm(std::weak_ptr<platform::ui::ViewController> form) {
  // The constructor is private, which rules out make_shared; shared ownership is still required,
  // as weak_from_this supplies the delegate for the sheet and the alert.
  std::shared_ptr<KVAvatarPhotoPicker> picker(new KVAvatarPhotoPicker());
  picker->form_ = std::move(form);
  return picker;
}

void KVAvatarPhotoPicker::changeIcon(const std::shared_ptr<platform::ui::View>& view) {
  auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
      "", weak_from_this(), base::localized("public_cancel"), "",
      {base::localized("profileDetail_takePhoto"), base::localized("profileDetail_selectPhoto")});
  if (!sheet || !view) return;
  sheet->setTag(kSheetTag);
  sheet->showInView(view);
}

void KVAvatarPhotoPicker::actionSheetClickedButtonAtIndex(KVActionSheet& actionSheet, long buttonIndex) {
  // A sheet with another tag is ignored, and so is an index that is neither of the two choices.
  if (actionSheet.tag() != kSheetTag) return;
  if (buttonIndex == kTakePhoto) pushCameraViewController();
  if (buttonIndex == kSelectPhoto) pushPhotoChoseViewControllerAndInsertPhotoLibrary();
}

void KVAvatarPhotoPicker::pushCameraViewController() {
  auto form = form_.lock();
  auto navigation = form ? form->navigationController() : nullptr;
  if (!navigation) return;
  auto made =
      ui::makeScreen<KVRunCameraInputs>(KVRunCameraInputs::kClassName, "avatar photo picker",
                                        [](KVRunCameraInputs& inputs) { inputs.setType(kCameraTypePhotoForCaller); });
  if (made) navigation->pushViewController(made, true);
}

void KVAvatarPhotoPicker::pushPhotoChoseViewControllerAndInsertPhotoLibrary() {
  const AuthorizationStatus status = PhotoLibrary::sharedPhotoLibrary().authorizationStatus();
  if (status == AuthorizationStatus::restricted || status == AuthorizationStatus::denied) {
    auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        "", runText("run_watermark_alertMessage_canNotStart"), weak_from_this(),
        runText("run_watermark_alertBtn_cancel"), {runText("run_watermark_alertBtn_settings")});
    alert->setTag(kSettingsAlertTag);
    alert->show();
    return;
  }
  // Not asked yet goes on: the library asks the user itself.
  if (preparePhotos()) pushChosePhotoVC();
}

bool KVAvatarPhotoPicker::preparePhotos() {
  platform::media::FetchOptions options;
  options.sort = platform::media::FetchOptions::Sort::creationDateDescending;
  auto result =
      PhotoLibrary::sharedPhotoLibrary().fetchAssetsWithMediaTypeOptions(platform::media::MediaType::image, options);
  // An empty or failed fetch leaves an earlier result in the member, so callers must go by the
  // returned flag and not by whether assetsFetchResults_ is set.
  if (!result || result->count() == 0) return false;
  assetsFetchResults_ = std::move(result);
  return true;
}

void KVAvatarPhotoPicker::pushChosePhotoVC() {
  auto form = form_.lock();
  auto navigation = form ? form->navigationController() : nullptr;
  // Checked again because this method is public and can be called without a successful
  // preparePhotos.
  if (!navigation || !assetsFetchResults_) return;
  auto grid = std::make_shared<KVChosePhotoViewController>();
  grid->setChosePhotoType(kAvatarPurpose);
  grid->setAssetsFetchResults(assetsFetchResults_);
  grid->setAlbumTitleStr(runText("run_watermark_lbl_photos"));
  auto albums = std::make_shared<KVPhotoLibraryViewController>();
  albums->setPhotoLibraryType(kAvatarPurpose);
  navigation->pushViewController(grid, true);
  // Back from the grid leads to the album list, and from there to the form.
  std::vector<std::shared_ptr<platform::ui::ViewController>> stack = navigation->viewControllers();
  // The insertion below relies on the grid being on top: end() - 1 is invalid for an empty stack,
  // and would put the albums in the wrong place if the push had not taken effect.
  if (stack.empty() || stack.back() != grid) return;
  // A stack of form, grid becomes form, albums, grid. The top screen stays the same, so the change
  // is set without animation.
  stack.insert(stack.end() - 1, albums);
  navigation->setViewControllers(stack, false);
}

void KVAvatarPhotoPicker::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  // Dismissal comes first and for every button; only the first other button of the settings alert
  // goes on to open the settings.
  alertView.dismissWithClickedButtonIndexAnimated(buttonIndex, true);
  if (alertView.tag() == kSettingsAlertTag && buttonIndex == alertView.firstOtherButtonIndex()) {
    platform::ui::Application::sharedApplication().openURL(kSettingsURLString);
  }
}
