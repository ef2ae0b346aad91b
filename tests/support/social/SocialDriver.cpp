#include "support/social/SocialDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/Dispatch.h"
#include "platform/social/ComposeSheet.h"
#include "platform/ui/Application.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "social/ZRSocialShareHandler.h"

namespace tarlin::test {

namespace {

using namespace platform::social;

bool isPending(const SdkRecorder& recorder, const char* kind) {
  return std::any_of(recorder.pending().begin(), recorder.pending().end(),
                     [kind](const SdkCall& call) { return call.kind == kind; });
}

}  // namespace

SocialDriver::SocialDriver() {
  // rfind from position 0 can match only at the start: "fbauth2:/" passes, "x-fbauth2:/" does not.
  // The installed state is asked at each call, so a change made after construction counts.
  platform::ui::Application::sharedApplication().setCanOpenURLHandler(
      [](const std::string& url) { return url.rfind("fbauth2:", 0) == 0 && FacebookSDK::shared()->isAppInstalled(); });
}

void SocialDriver::setInstalled(uint64_t platform, bool installed) {
  switch (platform) {
    case ZRSocialPlatformWeChat:
      WeChatSDK::shared()->recorder().setInstalled(installed);
      break;
    case ZRSocialPlatformQQ:
      QQSDK::shared()->recorder().setInstalled(installed);
      break;
    case ZRSocialPlatformWeibo:
      WeiboSDK::shared()->recorder().setInstalled(installed);
      break;
    case ZRSocialPlatformFacebook:
      FacebookSDK::shared()->recorder().setInstalled(installed);
      break;
    case ZRSocialPlatformTwitter:
      ComposeSheet::setAvailableForServiceType(ComposeSheet::kServiceTypeTwitter, installed);
      break;
    // A platform without a case here fails the test rather than leaving it to run on a setting
    // that never took effect.
    default:
      ADD_FAILURE() << "no stand-in library serves platform " << platform;
  }
}

bool SocialDriver::openURL(const std::string& url, const std::string& sourceApplication) {
  const base::json options = {{social::ZRSocialShareHandler::kOpenURLOptionsSourceApplicationKey, sourceApplication}};
  const bool taken = social::ZRSocialShareHandler::sharedInstance()->applicationOpenURLOptions(
      platform::ui::Application::sharedApplication(), url, options);
  // The handler's answer is kept before the queue runs; work it queued finishes before the caller
  // sees that answer.
  platform::runUntilIdle();
  return taken;
}

bool SocialDriver::answer(const SdkRecorder& recorder, const char* kind, const std::string& url) {
  // ADD_FAILURE records the failure but does not leave the function, hence the explicit return:
  // the URL is never delivered without a pending request. False can also come from the handler
  // declining the URL, and then no failure is recorded here.
  if (!isPending(recorder, kind)) {
    ADD_FAILURE() << "no " << kind << " request waits for an answer";
    return false;
  }
  return openURL(url);
}

bool SocialDriver::answerWeChat(const WeChatSDK::Response& response) {
  std::shared_ptr<WeChatSDK> sdk = WeChatSDK::shared();
  // A launch response belongs to no request, so it skips the pending check. Of the rest, an
  // AuthResponse needs a pending "auth" and anything else a pending "sendMessage".
  if (std::holds_alternative<WeChatSDK::LaunchResponse>(response)) return openURL(sdk->urlForResponse(response));
  const char* kind = std::holds_alternative<WeChatSDK::AuthResponse>(response) ? "auth" : "sendMessage";
  return answer(sdk->recorder(), kind, sdk->urlForResponse(response));
}

bool SocialDriver::answerQQLogin(const QQSDK::LoginAnswer& login) {
  std::shared_ptr<QQSDK> sdk = QQSDK::shared();
  return answer(sdk->recorder(), "authorize", sdk->urlForLogin(login));
}

bool SocialDriver::answerQQShare(const QQSDK::SendMessageResponse& response) {
  std::shared_ptr<QQSDK> sdk = QQSDK::shared();
  return answer(sdk->recorder(), "sendMessage", sdk->urlForResponse(response));
}

bool SocialDriver::answerWeibo(const WeiboSDK::Response& response) {
  std::shared_ptr<WeiboSDK> sdk = WeiboSDK::shared();
  const char* kind = std::holds_alternative<WeiboSDK::AuthorizeResponse>(response) ? "authorize" : "sendMessage";
  return answer(sdk->recorder(), kind, sdk->urlForResponse(response));
}

bool SocialDriver::answerFacebookLogin(const FacebookSDK::LoginAnswer& login) {
  std::shared_ptr<FacebookSDK> sdk = FacebookSDK::shared();
  return answer(sdk->recorder(), "logIn", sdk->urlForLogin(login));
}

bool SocialDriver::answerFacebookShare(const FacebookSDK::ShareAnswer& share) {
  std::shared_ptr<FacebookSDK> sdk = FacebookSDK::shared();
  return answer(sdk->recorder(), "shareDialog", sdk->urlForShare(share));
}

// The library has already been given the answer when this runs; `answered` is its result. The
// queue is drained even after a failure.
bool SocialDriver::settled(bool answered) {
  if (!answered) ADD_FAILURE() << "no login waits for an answer";
  platform::runUntilIdle();
  return answered;
}

bool SocialDriver::answerQQLoginWithoutNetwork() { return settled(QQSDK::shared()->answerLoginWithoutNetwork()); }

bool SocialDriver::answerTwitterLogin(const TwitterKit::Session& session) {
  return settled(TwitterKit::shared()->answerLogIn(session));
}

bool SocialDriver::answerTwitterLogin(const base::Error& error) {
  return settled(TwitterKit::shared()->answerLogIn(error));
}

}  // namespace tarlin::test
