/*
 * Turns a notice of a refused login into either an alert or a forced sign-out. A login conflict
 * travels from networkErrorHanle to showConflict on a global queue, which may have to ask for the
 * login time, and then back to the main queue for showConflictAlert. The pressed button comes in
 * through alertViewClickedButtonAtIndex and leads to reLogin or logout. isShowAlert_ spans that
 * path: it is set before the work leaves the main thread and cleared by the button, so one
 * conflict is handled at a time.
 */
#include "shell/KVNetworkErrorHandle.h"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/account/KVIDErrorItem.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/Sync.h"
#include "shell/KVAppDelegateServices.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

// The latest moment a date text can show: 9999-12-31 23:59:59.999 in milliseconds.
constexpr double kLatestMilliseconds = 253402300799999.0;

std::string text(const char* key) { return base::localized(key); }

// A date as the console shows it.
std::string consoleDate(base::Date date) { return base::Calendar::format(date, "yyyy-MM-dd HH:mm:ss ZZZZZ"); }

// Runs the work at once when already on the main thread, otherwise queues it there, so
// isShowAlert_ needs no lock for notices delivered this way.
void onMain(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

// Holds the shared handler. The holder is allocated once and never deleted, so it stays usable
// during static destruction. The first function builds the handler and the second registers it for
// the notice, which needs a finished shared_ptr and so cannot happen in the constructor.
base::SharedInstance<KVNetworkErrorHandle>& slot() {
  static auto* made = new base::SharedInstance<KVNetworkErrorHandle>(
      [] { return KVNetworkErrorHandle::create(KVNetworkErrorHandleServices::standard()); },
      [](const std::shared_ptr<KVNetworkErrorHandle>& handle) {
        // The observer holds the handler weakly, so the registration does not keep it alive; a
        // notice that arrives after its release does nothing.
        std::weak_ptr<KVNetworkErrorHandle> weak = handle;
        base::NotificationCenter::defaultCenter().addObserver(
            handle.get(), kNetworkInvalidateAuthNotification,
            [weak](const base::Notification& notification) {
              if (auto self = weak.lock()) self->networkErrorHanle(notification);
            },
            onMain);
      });
  return *made;
}

}  // namespace

KVNetworkErrorHandleServices KVNetworkErrorHandleServices::standard() {
  KVNetworkErrorHandleServices s;
  s.isLogin = [] { return KVLoginManger::isLogin(); };
  s.reLogin = [](KVLoginManger::LoginBlock block) {
    return KVLoginManger::sharedInstance()->reLoginWithCompleteBlock(std::move(block));
  };
  s.logout = [](KVLoginManger::LogoutBlock block) {
    KVLoginManger::sharedInstance()->logoutForceCompleteBlock(true, std::move(block));
  };
  s.verifyAppToken = [](KVIDHandler::ErrorHandler handler) {
    return KVAccountSDK::verifyAppTokenEventHandler(std::move(handler));
  };
  s.isNetworkReachable = [] { return platform::Reachability::sharedManager().isReachable(); };
  s.registerRvPushParametersToServer = [] {
    // The delegate's services may be absent, in which case the registration is skipped.
    if (auto services = KVAppDelegateServices::shared()) services->registerRvPushParametersToServer();
  };
  return s;
}

std::shared_ptr<KVNetworkErrorHandle> KVNetworkErrorHandle::defaultErrorHandle() { return slot().get(); }

std::shared_ptr<KVNetworkErrorHandle> KVNetworkErrorHandle::create(KVNetworkErrorHandleServices services) {
  return std::shared_ptr<KVNetworkErrorHandle>(new KVNetworkErrorHandle(std::move(services)));
}

KVNetworkErrorHandle::KVNetworkErrorHandle(KVNetworkErrorHandleServices services) : services_(std::move(services)) {}

// Removes the registration made in slot(), which uses the handler's address as its key; that
// address must not stay registered once the object is gone.
KVNetworkErrorHandle::~KVNetworkErrorHandle() { base::NotificationCenter::defaultCenter().removeObserver(this); }

// ---- the notice

void KVNetworkErrorHandle::networkErrorHanle(const base::Notification& notification) {
  if (!services_.isLogin()) return;
  const base::json& userInfo = notification.userInfo();
  // The contains check has to come first: on a const json object, operator[] with an absent key is
  // undefined behaviour.
  base::json item = userInfo.is_object() && userInfo.contains("KVIDError") ? userInfo["KVIDError"] : base::json();
  // A missing or malformed error becomes an empty object. It has no "responseStatus", so it counts
  // as an ordinary refusal and signs the user out.
  if (!item.is_object()) item = base::json::object();
  platform::Console::write(base::stringWithFormat("network error handle with %@", item));
  // Placed after the log line, so a notice ignored during a conflict still leaves a trace in the
  // console.
  if (isShowAlert_) return;
  // Only a JSON integer can match: 2002 is a conflict, while the string "2002" or a missing status
  // falls through to the sign-out.
  const auto status = item.find("responseStatus");
  const bool mutex = status != item.end() && status->is_number_integer() &&
                     status->get<int64_t>() == static_cast<int64_t>(KVIDResponseStatusMutexLogin);
  if (!mutex) {
    platform::Console::write("需要重新登录");
    logout();
    return;
  }
  // Set here and not when the alert appears, because finding the login time can take a while and a
  // second notice in between would start a second alert.
  isShowAlert_ = true;
  auto self = shared_from_this();
  platform::globalAsync([self, item = std::move(item), userInfo] { self->showConflict(item, userInfo); });
}

// Converts milliseconds to the seconds a Date holds: 1500000000000 becomes 1500000000. The range
// test is written as a negated "inside" check so that NaN, which fails every comparison, is
// rejected too.
std::optional<base::Date> KVNetworkErrorHandle::loginDateOf(const base::json& errorItem) {
  if (!errorItem.is_object()) return std::nullopt;
  auto it = errorItem.find("mutime_long");
  if (it == errorItem.end() || !it->is_number()) return std::nullopt;
  const double milliseconds = it->get<double>();
  if (!(milliseconds > 0 && milliseconds <= kLatestMilliseconds)) return std::nullopt;
  return base::Date{milliseconds / 1000};
}

// Must run off the main thread: it blocks until a block on the main queue has run and the reply
// has come, so waiting on the main thread would deadlock.
void KVNetworkErrorHandle::showConflict(base::json errorItem, base::json userInfo) {
  std::optional<base::Date> date = loginDateOf(errorItem);
  if (!date) {
    // The time of the other login is the verification reply's; this queue
    // waits for it (the reply comes on the main queue).
    auto replied = std::make_shared<platform::Event>();
    // Shared with the reply, which fills it before setting the event; the wait therefore
    // guarantees that this queue reads a finished value. A reply without an error leaves it null.
    auto answer = std::make_shared<base::json>();
    platform::mainQueue().async([this, replied, answer, self = shared_from_this()] {
      const bool asked = services_.verifyAppToken([replied, answer](const KVIDErrorItemPtr& error) {
        if (error) *answer = error->dictionary();
        replied->set();
      });
      // Nothing will answer: the date stays unknown.
      if (!asked) replied->set();
    });
    replied->wait();
    // If the reply brings no usable time either, the date falls back to 0, the start of 1970, so
    // the alert still appears and isShowAlert_ can be cleared by its button.
    date = loginDateOf(*answer).value_or(base::Date{0});
  }
  platform::Console::write(base::stringWithFormat("date type: %@", consoleDate(*date)));
  auto self = shared_from_this();
  platform::mainQueue().async([self, date = *date, userInfo] { self->showConflictAlert(date, userInfo); });
}

void KVNetworkErrorHandle::showConflictAlert(base::Date date, const base::json& userInfo) {
  const std::string title = base::stringWithFormat(text("netWorkError_conflictLogIn"), getDateStrWithDate(date));
  platform::Console::write(
      base::stringWithFormat("其他设备登录：info:%@ --date:%@--alertStr:%@", userInfo, consoleDate(date), title));
  // Sign-out is the cancel button and sign-in again the only other one;
  // alertViewClickedButtonAtIndex relies on this split. The delegate is passed weakly, and the tag
  // tells the two alerts apart there.
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      title, "", weak_from_this(), text("netWorkError_logOut"), {text("netWorkError_reLogIn")});
  alert->setTag(kConflictAlertTag);
  alert->show();
}

std::string KVNetworkErrorHandle::getDateStrWithDate(base::Date date) {
  return base::Calendar::format(date, text("netWorkError_dateFormat_noYear"), base::DateLocale::Default);
}

// ---- the alerts' answers

void KVNetworkErrorHandle::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  // Cleared before acting on the answer, so a refusal that arrives during the re-login is handled
  // afresh.
  isShowAlert_ = false;
  switch (alertView.tag()) {
    case kConflictAlertTag:
      if (buttonIndex != alertView.cancelButtonIndex()) {
        reLogin();
      } else {
        logout();
      }
      break;
    // This alert has a single button, so the index is not examined.
    case kReLoginFailedAlertTag:
      logout();
      break;
    default:
      break;
  }
}

// Starts a new login and shows its stages in the progress indicator. Without network it does not
// try, and signs out instead.
void KVNetworkErrorHandle::reLogin() {
  if (!services_.isNetworkReachable()) {
    ZRProgressHUD::showErrorWithStatus(text("public_netError"));
    isShowAlert_ = false;
    logout();
    return;
  }
  // The block holds the handler weakly: the indicator still follows the stages if the handler is
  // gone, while push registration and the failure alert are left out.
  std::weak_ptr<KVNetworkErrorHandle> weak = weak_from_this();
  const bool started = services_.reLogin([weak](uint64_t stage, const std::optional<base::Error>& error) {
    auto self = weak.lock();
    switch (stage) {
      case KVLoginStateRequesting:
        ZRProgressHUD::showHUDWithStatus(text("public_logining"));
        break;
      case KVLoginStatePulling:
        ZRProgressHUD::showHUDWithStatus(text("public_pulldata"));
        break;
      case KVLoginStateCompleted:
        ZRProgressHUD::showSucessWithStatus(text("login_success"));
        if (self) self->services_.registerRvPushParametersToServer();
        break;
      case KVLoginStateFailed:
        ZRProgressHUD::dismiss();
        // A failure that carries no error still shows the alert; only an error with code 3 is
        // passed over silently.
        if (self && !(error && error->code == kSilentReLoginErrorCode)) self->showReLoginFailedAlert();
        break;
      default:
        break;
    }
  });
  // Nothing will report: the user must not stay signed in with a refused login.
  if (!started) logout();
}

void KVNetworkErrorHandle::showReLoginFailedAlert() {
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      text("login_failed"), "", weak_from_this(), text("netWorkError_confirm"));
  alert->setTag(kReLoginFailedAlertTag);
  alert->show();
}

void KVNetworkErrorHandle::logout() {
  ZRProgressHUD::showHUDWithStatus(text("public_quiting"));
  // The indicator stays up through KVLogoutStateStarted and is dismissed by whatever state
  // follows, whether or not the sign-out succeeded.
  services_.logout([](uint64_t state, const std::optional<base::Error>&) {
    if (state != KVLogoutStateStarted) ZRProgressHUD::dismiss();
  });
}
