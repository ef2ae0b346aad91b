/*
 * Sends the member editor's requests through KVFamilyMemberManager and turns each reply into
 * notices and a callback. Add, update and remove report their own failures and run their callback
 * only on success, whereas uploadPhoto calls back either way with a flag. Update and remove also
 * post kRefreshNotification; add leaves that to its caller. Callbacks may be empty, as each is
 * tested before it is called.
 */
#include "screens/weight/detail/FamilyMemberRequests.h"

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "scalecontrol/KVFamilyMemberManager.h"
#include "screens/common/KVAvatarImage.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"

namespace screens::weight::detail {

namespace {

// Only the two connected states count, so a status that is not yet known is treated as no network.
bool networkReachable() {
  const int status = platform::Reachability::sharedManager().networkReachabilityStatus();
  return status == platform::Reachability::kStatusReachableViaWWAN ||
         status == platform::Reachability::kStatusReachableViaWiFi;
}

}  // namespace

void FamilyMemberRequests::add(const base::json& body, std::function<void(const std::string& memberId)> added) {
  if (!networkReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  ZRProgressHUD::showHUDWithStatus(kAddingText);
  KVFamilyMemberManager::defaultManager()->addFamilyMemberWithMemberInfoDicCompeletion(
      body, [added = std::move(added)](const base::json& reply, const std::optional<base::Error>& error) {
        const auto id = reply.is_object() ? reply.find("memberId") : reply.end();
        // The id is read only once the reply is known to be an object holding it as a string. A
        // numeric memberId therefore ends in the failure alert, even when no error was reported.
        if (error || !reply.is_object() || id == reply.end() || !id->is_string()) {
          // The progress display is taken down first, since the alert doesn't replace it as a HUD
          // notice would.
          ZRProgressHUD::dismiss();
          auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
              "", kAddFailedText, {}, base::localized("public_Iknow"));
          alert->show();
          return;
        }
        ZRProgressHUD::showSucessWithStatus(kAddedText);
        if (added) added(id->get<std::string>());
      });
}

// Shows no progress or success notice; a caller that wants one gives it around the call or in
// `updated`.
void FamilyMemberRequests::update(const base::json& body, bool owner, std::function<void()> updated) {
  KVFamilyMemberManager::defaultManager()->updateFamilyMemberWithMemberInfoDicCompeletion(
      body, [owner, updated = std::move(updated)](const base::json& reply, const std::optional<base::Error>& error) {
        if (error) {
          ZRProgressHUD::showErrorWithStatus(kUpdateFailedText);
          return;
        }
        base::NotificationCenter::defaultCenter().postNotificationName(kRefreshNotification);
        // The type is checked because get would throw on a text or null. A reply without an
        // integer career leaves the profile as it was, and `updated` still runs.
        if (owner && reply.is_object() && reply.contains("careerType") && reply["careerType"].is_number_integer()) {
          auto profile = KVUserInfo::defaultUserInfo();
          profile->updateUserCareer(reply["careerType"].get<int64_t>());
          (void)profile->saveToFile();
        }
        if (updated) updated();
      });
}

void FamilyMemberRequests::remove(const std::string& memberId, std::function<void()> deleted) {
  ZRProgressHUD::showHUDWithStatus(kDeletingText);
  KVFamilyMemberManager::defaultManager()->deleteFamilyMemberWithMemberIDCompeletion(
      memberId, [deleted = std::move(deleted)](const base::json&, const std::optional<base::Error>& error) {
        if (error) {
          ZRProgressHUD::showErrorWithStatus(kDeleteFailedText);
          return;
        }
        ZRProgressHUD::showSucessWithStatus(kDeletedText);
        // The callback is captured by copy, so it outlives the reply handler. It runs before the
        // refresh is posted, letting the editor finish its own work before the list reacts.
        platform::mainQueue().async([deleted] {
          if (deleted) deleted();
          base::NotificationCenter::defaultCenter().postNotificationName(kRefreshNotification);
        });
      });
}

// The upload reads the photo from the file written here, so a failed write ends the call without a
// request. A failed upload shows no notice and reaches the caller only as false.
void FamilyMemberRequests::uploadPhoto(const std::string& memberId, const platform::graphics::Image& image,
                                       std::function<void(bool uploaded)> done) {
  base::Result<std::string> written = KVAvatarImage::writeIconFile(memberId, image);
  if (!written.ok()) {
    KVERR("the member's photo was not saved: " + written.error().message);
    ZRProgressHUD::showErrorWithStatus(kPhotoNotSavedText);
    if (done) done(false);
    return;
  }
  KVFamilyMemberManager::defaultManager()->uploadMemberIconWithMemberIdPhotoPathCompeletion(
      memberId, written.value(), [done = std::move(done)](const base::json&, const std::optional<base::Error>& error) {
        if (done) done(!error);
      });
}

}  // namespace screens::weight::detail
