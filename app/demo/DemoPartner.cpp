/*
 * Takes three passport accounts through the partner's sign-in, using the app's own request handle
 * and authorisation page. Each step starts on the main queue through Screen::await, which turns
 * the callback that follows into one string, and the next step begins once that string is back.
 * The steps share one handle and the stored cookies, so their order matters: bob signs in last,
 * and the profile and the authorisation code are then expected to be his. The code is finally
 * redeemed at the service and its user compared with the profile's.
 */
#include "DemoSteps.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "devcloud/PassportService.h"
#include "devworld/Development.h"
#include "foundation/LogMask.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/graphics/Image.h"
#include "app/Composition.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpTransport.h"
#include "screens/partner/ZRRVAuthViewController.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "social/PartnerNetwork.h"

namespace demo {
namespace {

using devcloud::PassportService;

// What the login screen would hear, one outcome at a time.
class Screen : public ZRRVRequestHandleDelegate {
 public:
  void requestHandleDidSuccess(ZRRVRequestHandle&) override { tell("signed in"); }
  void requestHandleFailedWithTypeErrorMessageError(ZRRVRequestHandle&, uint64_t, const std::string&,
                                                    const social::PartnerError& error) override {
    // The error code comes first in the text, so later checks can match it as a prefix and the
    // story can cut it off at the first space.
    std::string outcome = std::to_string(error.code());
    if (const auto& picture = error.captImage()) {
      outcome += base::stringWithFormat(" with a %dx%d picture", picture->pixelWidth(), picture->pixelHeight());
    }
    tell(outcome);
  }
  // Runs `step` on the main queue and waits for what it leads to.
  std::string await(const std::function<void()>& step) {
    {
      // The old outcome and the event are cleared before the step is queued; done later, this
      // could wipe out a quick answer. There is room for one outcome, so steps must not overlap,
      // and the caller must be off the main queue, which has to stay free to run the step.
      std::lock_guard lock(mutex_);
      outcome_.clear();
    }
    heard_.reset();
    platform::mainQueue().async(step);
    if (!heard_.waitFor(60)) return "no answer";
    std::lock_guard lock(mutex_);
    return outcome_;
  }
  void tell(std::string outcome) {
    {
      // The outcome is stored before the event is set, so a woken await finds it in place. The
      // lock is released first, so that await does not wake only to wait for it.
      std::lock_guard lock(mutex_);
      outcome_ = std::move(outcome);
    }
    heard_.set();
  }

 private:
  std::mutex mutex_;  // guards outcome_
  std::string outcome_;
  platform::Event heard_;
};

// What the authorisation page hands the partner handler.
class AuthListener : public ZRRVAuthViewControllerDelegate {
 public:
  explicit AuthListener(std::shared_ptr<Screen> screen) : screen_(std::move(screen)) {}
  void authViewControllerSuccessWithResponse(ZRRVAuthViewController&,
                                             const std::map<std::string, std::string>& response) override {
    auto code = response.find("code");
    // A redirect without a code still answers, which spares the waiting step its full 60 seconds.
    screen_->tell(code == response.end() ? "no code" : "code " + code->second);
  }
  void authViewControllerFailedWithError(ZRRVAuthViewController&, const base::Error& error) override {
    screen_->tell("refused " + std::to_string(error.code));
  }

 private:
  std::shared_ptr<Screen> screen_;
};

// The authorisation page's load, as the web engine fetches it with the
// native session's cookies, and its redirect handed to the page.
void authorize(const std::shared_ptr<ZRRVAuthViewController>& page) {
  platform::net::HttpRequest request;
  request.url = page->loadWholeURLString().value_or("");
  // The redirect itself is the result wanted here: its Location header carries the answer, which
  // would be lost if the transport followed it.
  request.followRedirects = false;
  request.headers.emplace_back("Cookie",
                               platform::net::CookieStorage::cookieHeaderForCookies(
                                   platform::net::CookieStorage::sharedHTTPCookieStorage().cookiesForURL(request.url)));
  social::PartnerNetwork::passportTransport()
      ->dataTask(std::move(request),
                 [page](const platform::net::HttpResponse& response, const std::optional<base::Error>&) {
                   // The callback holds the page, so it lives until the response arrives. A
                   // response without a Location header hands it an empty address.
                   page->didFinishedAuthWithRequest(platform::web::URLRequest::requestWithURL(
                       platform::net::headerValue(response.headers, "Location").value_or("")));
                 })
      ->resume();
}

}  // namespace

bool signInToPartner(Stage& stage) {
  PassportService& passport = stage.development.passportService();
  // Each account takes a different path: alice needs only her password, carol also the picture's
  // code, and bob a second step with a one-time code.
  passport.addAccount({"alice", "pass-alice-1", 1001});
  passport.addAccount({"carol", "pass-carol-3", 1003, false, "135790", true, "4721"});
  passport.addAccount({"bob", "pass-bob-2", 1002, true, "246810"});
  auto handle = std::make_shared<ZRRVRequestHandle>();
  auto screen = std::make_shared<Screen>();
  handle->delegate = screen;
  auto login = [&](const char* user, const char* password, const char* code) {
    return screen->await([=] { handle->loginWithAccountPasswordVerifyCode(user, password, code); });
  };
  // The first step answers 70016 (a password is needed) before each password step.
  const std::string password = login("alice", "pass-alice-1", "");
  // Without a code carol is answered 87001, and again with a wrong one; the third login brings the
  // right code and goes through.
  const std::string captcha = login("carol", "pass-carol-3", "");
  const std::string wrongCode = login("carol", "pass-carol-3", "0000");
  const std::string withCode = login("carol", "pass-carol-3", "4721");
  const std::string twoStep = login("bob", "pass-bob-2", "");
  // This call names no account: it continues the login that bob's 81003 answer left open in the
  // handle, so no other login may come between the two.
  const std::string withOtp = screen->await([handle] { handle->checkOTPCodeTrustDevice("246810", true); });
  const std::string profile = screen->await([handle, screen] {
    handle->getProfileWithAccessTokenClientIdCompleteHandler(
        "demo-token", "demo-client", [screen](const std::optional<base::json>& data, const auto& error) {
          // This request answers through its own completion handler and not the delegate, so the
          // handler tells the screen itself. The text has the form: user 1002, then the nickname
          // in quotes.
          screen->tell(data ? base::stringWithFormat("user %@ \"%@\"", data->value("userId", int64_t{0}),
                                                     data->value("nickname", ""))
                            : "refused " + std::to_string(error->code()));
        });
  });
  const app::StartUpOptions& options = stage.development.composition().options();
  // A screen is the main thread's: made, used and let go there.
  auto page = std::make_shared<std::shared_ptr<ZRRVAuthViewController>>();
  auto listener = std::make_shared<AuthListener>(screen);
  const std::string code = screen->await([page, listener, &options] {
    *page = ZRRVAuthViewController::initWithAppidRedirectUrl(options.partnerAppKey, options.partnerRedirectURL);
    (*page)->delegate = listener;
    // Started only after the delegate is set, so the redirect's outcome has a listener.
    authorize(*page);
  });
  platform::mainQueue().sync([page] { page->reset(); });
  // Takes what follows the first space, so "code abc" is redeemed as "abc".
  const std::optional<std::string> partnerUser = passport.redeemCode(code.substr(code.find(' ') + 1));
  stage.story.say(
      base::stringWithFormat("Partner passport over TLS: password after 70016 -> %@; captcha %@, wrong %@ -> %@",
                             password, captcha, wrongCode.substr(0, wrongCode.find(' ')), withCode));
  // The story goes to the log: the partner's user and the code stay out of it.
  const size_t afterUser = profile.rfind("user ", 0) == 0 ? profile.find(' ', 5) : std::string::npos;
  const std::string shownProfile = afterUser == std::string::npos
                                       ? profile
                                       : "user " + std::string(foundation::kMaskedValue) + profile.substr(afterUser);
  const std::string shownCode =
      code.rfind("code ", 0) == 0 ? "code " + foundation::maskedIdentity(code.substr(5)) : code;
  // The trailing space makes the whole number match: without it, user 100 would also fit a profile
  // of user 1002.
  const bool profilesUser = partnerUser && profile.rfind("user " + *partnerUser + " ", 0) == 0;
  stage.story.say(base::stringWithFormat("  two-step %@ -> %@; signed profile: %@; OAuth2 %@ for %@", twoStep, withOtp,
                                         shownProfile, shownCode,
                                         !partnerUser   ? "no user"
                                         : profilesUser ? "that user"
                                                        : "another user"));
  // Success needs the refusals as much as the sign-ins: 87001 for carol's missing and wrong codes
  // and 81003 for bob's first step. Profile and redeemed code must both name 1002, the account
  // signed in last.
  return partnerUser == "1002" && password == "signed in" && withCode == "signed in" && withOtp == "signed in" &&
         profile.rfind("user 1002", 0) == 0 && captcha.rfind("87001", 0) == 0 && wrongCode.rfind("87001", 0) == 0 &&
         twoStep.rfind("81003", 0) == 0;
}

}  // namespace demo
