#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/Date.h"
#include "base/Json.h"
#include "cloud/account/KVIDHandler.h"
#include "shell/KVLoginManger.h"
#include "ui/dialogs/KVAlertView.h"

namespace base {
class Notification;
}

// What the handler uses; standard() takes the login manager, the account
// facade, the reachability monitor and the application delegate's services.
struct KVNetworkErrorHandleServices {
  std::function<bool()> isLogin;
  // Starts a re-login reporting its stages; NO when it cannot start.
  std::function<bool(KVLoginManger::LoginBlock)> reLogin;
  // A forced sign-out reporting its stages.
  std::function<void(KVLoginManger::LogoutBlock)> logout;
  // Asks the ID service whose the app token is; NO when nothing will answer.
  std::function<bool(KVIDHandler::ErrorHandler)> verifyAppToken;
  // The network is reachable over the mobile network or Wi-Fi.
  std::function<bool()> isNetworkReachable;
  std::function<void()> registerRvPushParametersToServer;

  static KVNetworkErrorHandleServices standard();
};

// The one observer of "network_invalidate_auth_notification", whose user
// information holds the refused account's error under "KVIDError"
// ({"responseStatus", "code", "mutime_long", ...}). While a user is signed
// in: a login on another device (2002) shows the conflict alert (tag 1001)
// titled with the time of that login, offering sign-out and sign-in again;
// any other refusal signs out at once. While the conflict alert is up, every
// notification is ignored, refusals included. A failed re-login shows the
// alert 2000, whose button signs out; so does sign-in again without network.
//
// Main thread: a notice posted elsewhere (the run service's replies) is
// handled on the main queue. The time of the other login, when the notice
// lacks it, is asked of the ID service from a global queue, which waits for
// the reply; the alert is shown on the main queue. Texts come from the
// table "Localizable".
class KVNetworkErrorHandle : public KVAlertViewDelegate, public std::enable_shared_from_this<KVNetworkErrorHandle> {
 public:
  static constexpr long kConflictAlertTag = 1001;
  static constexpr long kReLoginFailedAlertTag = 2000;
  // A re-login failure of this code (cancelled) shows no alert.
  static constexpr int64_t kSilentReLoginErrorCode = 3;

  // The shared handler over the standard services, observing the notice from
  // its creation; made once, forgotten between tests.
  static std::shared_ptr<KVNetworkErrorHandle> defaultErrorHandle();
  // A handler over `services` that observes nothing (tests and the gallery
  // hand it notices themselves).
  static std::shared_ptr<KVNetworkErrorHandle> create(KVNetworkErrorHandleServices services);
  ~KVNetworkErrorHandle() override;

  void networkErrorHanle(const base::Notification& notification);
  // The date in the localised pattern "netWorkError_dateFormat_noYear", the
  // phone's locale and time zone.
  static std::string getDateStrWithDate(base::Date date);
  // The other login's time from "mutime_long" (milliseconds since 1970) as a
  // date; none for a value that is missing, not a number, not above 0 or past
  // the year 9999.
  static std::optional<base::Date> loginDateOf(const base::json& errorItem);
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;
  // A forced sign-out behind the "public_quiting" indicator.
  void logout();

  bool isShowAlert() const { return isShowAlert_; }
  void setIsShowAlert(bool show) { isShowAlert_ = show; }

 private:
  explicit KVNetworkErrorHandle(KVNetworkErrorHandleServices services);
  void observe();
  // Off the main thread: the login time, then the alert on the main queue.
  void showConflict(base::json errorItem, base::json userInfo);
  void showConflictAlert(base::Date date, const base::json& userInfo);
  void reLogin();
  void showReLoginFailedAlert();

  const KVNetworkErrorHandleServices services_;
  bool isShowAlert_ = false;
};
