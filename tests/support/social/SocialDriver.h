#pragma once

#include <cstdint>
#include <string>

#include "base/Error.h"
#include "platform/social/FacebookSDK.h"
#include "platform/social/QQSDK.h"
#include "platform/social/TwitterKit.h"
#include "platform/social/WeChatSDK.h"
#include "platform/social/WeiboSDK.h"

namespace tarlin::test {

// A test's hand on the social platforms. It sets which platforms' apps are
// on the phone, and gives a stand-in library's pending request the
// platform's answer: through the URL the platform's app opens the
// application with, handed to the hub as the application delegate does
// (WeChat, QQ, Weibo, Facebook), or straight to the library where no URL
// carries it (Twitter's login, QQ's "no network"). After each step the main
// queue runs until idle (virtual time does not move).
//
// An answer for which no request of its kind is pending fails the test and
// answers false. While the driver lives the application may open
// "fbauth2:/" exactly when the Facebook app is installed (the application's
// other URLs it cannot open). Main thread only.
class SocialDriver {
 public:
  SocialDriver();

  // Whether the platform's app is on the phone (Twitter: whether the
  // compose sheet has the Twitter service).
  void setInstalled(uint64_t platform, bool installed);

  // Hands the URL to the hub as the application delegate would; the hub's
  // answer.
  bool openURL(const std::string& url, const std::string& sourceApplication = "");

  // Each answers the oldest pending request of its kind; whether the hub
  // took the answer's URL.
  bool answerWeChat(const platform::social::WeChatSDK::Response& response);
  bool answerQQLogin(const platform::social::QQSDK::LoginAnswer& answer);
  bool answerQQShare(const platform::social::QQSDK::SendMessageResponse& response);
  bool answerWeibo(const platform::social::WeiboSDK::Response& response);
  bool answerFacebookLogin(const platform::social::FacebookSDK::LoginAnswer& answer);
  bool answerFacebookShare(const platform::social::FacebookSDK::ShareAnswer& answer);
  // Without a URL.
  bool answerQQLoginWithoutNetwork();
  bool answerTwitterLogin(const platform::social::TwitterKit::Session& session);
  bool answerTwitterLogin(const base::Error& error);

 private:
  bool answer(const platform::social::SdkRecorder& recorder, const char* kind, const std::string& url);
  static bool settled(bool answered);
};

}  // namespace tarlin::test
