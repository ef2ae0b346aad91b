/*
 * Asks the server whether a newer version exists and shows a forced or a recommended alert, whose
 * buttons lead to the store page. The reply's fields are stored first, because the alerts and the
 * later button tap read them from the object. A second, independent part runs one-off upgrade
 * steps and marks each as done under a preference key.
 */
#include "shell/KVAPPUpgradeInfo.h"

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "cloud/user/KVProfileNetworkTask.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/ui/Application.h"
#include "social/ZRStat.h"

namespace {

// Allocated once and never deleted, so it stays usable while other static objects are destroyed at
// exit.
base::SharedInstance<KVAPPUpgradeInfo>& slot() {
  static auto* made = new base::SharedInstance<KVAPPUpgradeInfo>();
  return *made;
}

// A missing key or a value that is not a string gives an empty string.
std::string text(const base::json& data, const char* key) {
  auto found = data.find(key);
  return found != data.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The integer value of a number or numeric text; 0 otherwise.
int64_t integer(const base::json& data, const char* key) {
  auto found = data.find(key);
  if (found == data.end()) return 0;
  if (found->is_number()) return found->get<int64_t>();
  if (found->is_string()) {
    try {
      // Reads leading digits, so "2" gives 2; text without a number or out of range throws and
      // ends up as 0.
      return std::stoll(found->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

// Needs something after the "://" and no white space. A bare "http" passes the scheme test but
// fails on length, 4 against 7.
bool isHttpAddress(const std::string& url) {
  const auto scheme = url.substr(0, url.find("://"));
  return (scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3 &&
         url.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::shared_ptr<KVAPPUpgradeInfo> KVAPPUpgradeInfo::defaultAppUpgradeInfo() { return slot().get(); }

void KVAPPUpgradeInfo::checkVersionUpdate() {
  // Held weakly, so a reply that arrives after the object is gone is dropped. A failed request
  // changes nothing.
  std::weak_ptr<KVAPPUpgradeInfo> weak = weak_from_this();
  KVProfileNetworkTask().forceUpdateWithCompeletion(
      [weak](bool success, const std::optional<std::string>&, const base::json& data, int64_t) {
        auto self = weak.lock();
        if (self && success) self->applyReply(data);
      });
}

void KVAPPUpgradeInfo::applyReply(const base::json& data) {
  if (!data.is_object()) return;
  forceUpdateState_ = integer(data, "forceupgrade");
  newVersionURL_ = text(data, "appstoreurl");
  changeLog_ = text(data, "changelog");
  // Without a change log no alert appears, though the new state and address are already stored.
  // Otherwise 1 forces, 2 recommends and other values stay silent.
  if (changeLog_.empty()) return;
  if (forceUpdateState_ == 1) {
    showForceUpdateAlert();
  } else if (forceUpdateState_ == 2) {
    checkVersionUpdateRemindTimes();
  }
}

void KVAPPUpgradeInfo::checkVersionUpdateRemindTimes() {
  if (needTodayVertionUpdateRemind()) showUpdateAlert();
}

// Asking also marks today as reminded, so a second call on the same day returns false; call it
// only when the alert will follow.
bool KVAPPUpgradeInfo::needTodayVertionUpdateRemind() {
  const base::Date today = base::Calendar::startOfDay(platform::Clock::current().now());
  auto& preferences = platform::Preferences::standard();
  auto stored = preferences.objectForKey(kRemindDateKey);
  lastUpdateRemindDate_.reset();
  if (stored && stored->is_number()) lastUpdateRemindDate_ = base::Date{stored->get<double>()};
  // With no stored date the optional is empty and never equals today, so the first reminder goes
  // through.
  if (lastUpdateRemindDate_ == today) return false;
  preferences.setObjectForKey(today.secondsSince1970, kRemindDateKey);
  preferences.synchronize();
  return true;
}

void KVAPPUpgradeInfo::showUpdateAlert() {
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      base::localized("appDelegate_recommend_install_newVertion"), changeLog_, weak_from_this(),
      base::localized("appDelegate_noUpgrade_newVertion"),
      {base::localized("appDelegate_rightNow_upgrade_newVertion")});
  // The tag is how the click handler tells the two alerts apart.
  alert->setTag(kRecommendedAlertTag);
  alert->show();
}

void KVAPPUpgradeInfo::showForceUpdateAlert() {
  // The upgrade button is the only one, passed as the cancel button, so the handler goes to the
  // store without looking at the index.
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      base::localized("appDelegate_need_upgrade_newVertion"), changeLog_, weak_from_this(),
      base::localized("appDelegate_rightNow_upgrade_newVertion"));
  alert->setTag(kForcedAlertTag);
  alert->show();
  ZRStat::logCountEventIDAttributes(
      "AppUpgradeShowForce", {{"NetStatus", platform::Reachability::sharedManager().isReachableViaWiFi() ? "1" : "0"}});
}

void KVAPPUpgradeInfo::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  if (alertView.tag() == kRecommendedAlertTag) {
    ZRStat::logCountEventIDAttributes("AppUpgradeShow", {{"IsUpgrade", std::to_string(buttonIndex)}});
    if (buttonIndex != alertView.cancelButtonIndex()) checkAndGotoAPPStore();
  } else if (alertView.tag() == kForcedAlertTag) {
    ZRStat::logCountEventID("AcceptUpgradeShowForce");
    checkAndGotoAPPStore();
  }
}

void KVAPPUpgradeInfo::checkAndGotoAPPStore() {
  // An empty or malformed address does nothing.
  if (newVersionURL_.empty() || !isHttpAddress(newVersionURL_)) return;
  platform::ui::Application::sharedApplication().openURL(newVersionURL_);
}

bool CVersionUpgradeHelper::checkUpgradeKeyExsit(const std::string& key) {
  return platform::Preferences::standard().stringForKey(key).has_value();
}

// The mark is written after the step, so a step that was cut short runs again next time and must
// bear repeating. The result tells whether the mark was saved.
bool CVersionUpgradeHelper::doUpgrade(const std::string& key, const Step& upgradeFunc) {
  if (upgradeFunc) upgradeFunc();
  auto& preferences = platform::Preferences::standard();
  preferences.setObjectForKey("1", key);
  return preferences.synchronize();
}

// An empty key returns false without running anything; a key already marked returns true without
// running `func` again.
bool CVersionUpgradeHelper::doFunc(const Step& func, const std::string& upgradeKey) {
  if (upgradeKey.empty()) return false;
  if (checkUpgradeKeyExsit(upgradeKey)) return true;
  return doUpgrade(upgradeKey, func);
}
