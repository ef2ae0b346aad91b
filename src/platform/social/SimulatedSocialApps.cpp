/*
 * Plays the platforms' apps by listening to the requests their libraries keep pending. Install
 * hooks each recorder's observer to a method of a shared State, which picks an answer by the
 * request's kind and hands it to answerLater. After the delay the answer's URL is built and opened
 * in the application, then counted and told to the listener. Observers and delayed answers hold
 * the State weakly, so they do nothing once the instance is gone.
 */
#include "platform/social/SimulatedSocialApps.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/Json.h"
#include "platform/Dispatch.h"
#include "platform/social/ComposeSheet.h"
#include "platform/social/FacebookSDK.h"
#include "platform/social/QQSDK.h"
#include "platform/social/WeChatSDK.h"
#include "platform/social/WeiboSDK.h"
#include "platform/ui/Application.h"

namespace platform::social {

namespace {

// 90 days, which is 7,776,000 seconds.
constexpr long long kTokenLifetimeSeconds = 90 * 24 * 3600;

bool isPending(const SdkRecorder& recorder, const std::string& kind) {
  return std::any_of(recorder.pending().begin(), recorder.pending().end(),
                     [&kind](const SdkCall& call) { return call.kind == kind; });
}

std::string wechatScene(const SdkCall& call) {
  // A call without a scene compares unequal to the number, so it reads as "a chat" like any other
  // scene.
  return call.field("scene") == std::to_string(WeChatSDK::kSceneTimeline) ? "Moments" : "a chat";
}

std::string qqScene(const SdkCall& call) { return call.field("to") == "QZone" ? "QZone" : "a QQ friend"; }

enum class App { weChat, qq, weibo, facebook };

// Looked up when the answer is due: the libraries are shared instances that
// tests replace.
SdkRecorder& recorderOf(App app) {
  switch (app) {
    case App::weChat:
      return WeChatSDK::shared()->recorder();
    case App::qq:
      return QQSDK::shared()->recorder();
    case App::weibo:
      return WeiboSDK::shared()->recorder();
    case App::facebook:
      // Leaves the switch so that the return below it covers every path out of the function.
      break;
  }
  return FacebookSDK::shared()->recorder();
}

}  // namespace

struct SimulatedSocialApps::State {
  std::function<void(const std::string&)> listener;
  int answers = 0;
  // One counter for all platforms: if QQ signs in first and Weibo second, the tokens are
  // devtoken-2-1 and devtoken-3-2. WeChat codes and Facebook post ids draw from it too.
  int grants = 0;

  // One answer: `url` opened kAnswerSeconds after the request, while the
  // request still waits (a later request of the kind may have replaced it).
  void answerLater(App app, const std::string& kind, std::function<std::string()> url, std::string told) {
    std::weak_ptr<State> weak = self;
    mainQueue().after(kAnswerSeconds, [weak, app, kind, url = std::move(url), told = std::move(told)] {
      auto state = weak.lock();
      SdkRecorder& recorder = recorderOf(app);
      // The request may have been taken from the queue during the delay, and then nothing is
      // opened or counted. The test is by kind, not by the particular request.
      if (!state || !isPending(recorder, kind)) return;
      // Built only now, so the URL comes from the library instance shared at this moment, the same
      // one whose queue was just checked.
      const std::string answer = url();
      // WeChat's library keeps no track of its answers: the app's is the last word.
      if (app == App::weChat) recorder.takePending(kind);
      const bool taken = ui::Application::sharedApplication().openIncomingURL(answer);
      // Counts refused answers as well as accepted ones.
      ++state->answers;
      if (state->listener) {
        state->listener(told + (taken ? ", the application took the answer" : ", the application refused the answer"));
      }
    });
  }

  std::string token(int platform) { return "devtoken-" + std::to_string(platform) + "-" + std::to_string(++grants); }
  // Reads the counter without advancing it, so it must follow the token call of the same grant:
  // token(2) giving devtoken-2-1 is followed by devuser-2-1.
  std::string user(int platform) const { return "devuser-" + std::to_string(platform) + "-" + std::to_string(grants); }

  void heardWeChat(const SdkCall& call) {
    if (call.kind == "auth") {
      const std::string code = "devcode-1-" + std::to_string(++grants);
      // Goes back in the answer exactly as the request gave it, or empty when the request had
      // none.
      const std::string state = call.field("state").value_or("");
      answerLater(
          App::weChat, call.kind,
          [code, state] {
            return WeChatSDK::shared()->urlForResponse(WeChatSDK::AuthResponse{0, "", code, state});
          },
          "WeChat granted the sign-in");
    } else if (call.kind == "sendMessage") {
      answerLater(
          App::weChat, call.kind,
          [] {
            return WeChatSDK::shared()->urlForResponse(WeChatSDK::SendMessageResponse{0, ""});
          },
          "WeChat posted the share to " + wechatScene(call));
    }
  }

  void heardQQ(const SdkCall& call) {
    if (call.kind == "authorize") {
      // The declarations run left to right, so the token advances the counter before the open id
      // reads it. Both are fixed when the request is heard, so a dropped answer still uses up its
      // number.
      const std::string accessToken = token(2), openId = user(2);
      answerLater(
          App::qq, call.kind,
          [accessToken, openId] {
            return QQSDK::shared()->urlForLogin(
                QQSDK::LoginAnswer::loggedIn(accessToken, openId, kTokenLifetimeSeconds));
          },
          "QQ granted the sign-in");
    } else if (call.kind == "sendMessage") {
      answerLater(
          App::qq, call.kind,
          [] {
            return QQSDK::shared()->urlForResponse({"0", ""});
          },
          "QQ posted the share to " + qqScene(call));
    }
  }

  void heardWeibo(const SdkCall& call) {
    if (call.kind == "authorize") {
      // A braced list is evaluated in order, which keeps the uid on the same number as the token.
      // The lifetime travels as text here, "7776000".
      const base::json userInfo = {
          {"access_token", token(3)}, {"uid", user(3)}, {"expires_in", std::to_string(kTokenLifetimeSeconds)}};
      answerLater(
          App::weibo, call.kind,
          [userInfo] {
            return WeiboSDK::shared()->urlForResponse(WeiboSDK::AuthorizeResponse{WeiboSDK::kStatusSuccess, userInfo});
          },
          "Weibo granted the sign-in");
    } else if (call.kind == "sendMessage") {
      answerLater(
          App::weibo, call.kind,
          [] { return WeiboSDK::shared()->urlForResponse(WeiboSDK::SendMessageResponse{WeiboSDK::kStatusSuccess}); },
          "Weibo posted the share");
    }
  }

  void heardFacebook(const SdkCall& call) {
    if (call.kind == "logIn") {
      FacebookSDK::AccessToken granted{token(6), user(6)};
      std::vector<std::string> permissions;
      const std::string asked = call.field("permissions").value_or("");
      for (size_t from = 0; from < asked.size();) {
        // Without a further comma find gives npos, and the clamp to the size ends the loop; npos +
        // 1 would wrap to 0 and start over. For "a,b" the cuts are at 1 and 3, giving "a" and "b";
        // an empty text gives no permissions.
        const size_t comma = std::min(asked.find(',', from), asked.size());
        permissions.push_back(asked.substr(from, comma - from));
        from = comma + 1;
      }
      answerLater(
          App::facebook, call.kind,
          [granted, permissions] {
            return FacebookSDK::shared()->urlForLogin(FacebookSDK::LoginAnswer::granted(granted, permissions));
          },
          "Facebook granted the sign-in");
    } else if (call.kind == "shareDialog") {
      const std::string post = std::to_string(++grants);
      answerLater(
          App::facebook, call.kind,
          [post] {
            return FacebookSDK::shared()->urlForShare(FacebookSDK::ShareAnswer::completed({{"postId", post}}));
          },
          "Facebook posted the share");
    }
  }

  // Set by install before any request can be heard; while unset, answerLater would capture an
  // empty pointer and every answer would be dropped. It is weak because a State owning itself
  // would never be freed.
  std::weak_ptr<State> self;
};

std::unique_ptr<SimulatedSocialApps> SimulatedSocialApps::install(
    std::function<void(const std::string& line)> listener) {
  auto state = std::make_shared<State>();
  state->listener = std::move(listener);
  state->self = state;
  std::weak_ptr<State> weak = state;
  // Turns a State method into an observer. The recorder stores the result, so it holds the State
  // weakly and leaves ownership to the instance.
  auto hear = [weak](void (State::*heard)(const SdkCall&)) {
    return [weak, heard](const SdkCall& call) {
      if (auto alive = weak.lock()) ((*alive).*heard)(call);
    };
  };
  // These recorders belong to the libraries shared at this moment; one that replaces them later
  // gets neither the installed flag nor the observer from here.
  const std::pair<SdkRecorder*, void (State::*)(const SdkCall&)> apps[] = {
      {&WeChatSDK::shared()->recorder(), &State::heardWeChat},
      {&QQSDK::shared()->recorder(), &State::heardQQ},
      {&WeiboSDK::shared()->recorder(), &State::heardWeibo},
      {&FacebookSDK::shared()->recorder(), &State::heardFacebook}};
  for (const auto& [recorder, heard] : apps) {
    recorder->setInstalled(true);
    recorder->setPendingObserver(hear(heard));
  }
  ComposeSheet::setAvailableForServiceType(ComposeSheet::kServiceTypeTwitter, true);
  ui::Application::sharedApplication().setCanOpenURLHandler(
      [](const std::string& url) { return url.rfind("fbauth2:", 0) == 0; });
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<SimulatedSocialApps>(new SimulatedSocialApps(std::move(state)));
}

SimulatedSocialApps::SimulatedSocialApps(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Sets everything to absent rather than to what it was before install. The State is released after
// this body, and answers still scheduled then find their weak pointer empty.
SimulatedSocialApps::~SimulatedSocialApps() {
  for (SdkRecorder* recorder : {&WeChatSDK::shared()->recorder(), &QQSDK::shared()->recorder(),
                                &WeiboSDK::shared()->recorder(), &FacebookSDK::shared()->recorder()}) {
    recorder->setInstalled(false);
    recorder->setPendingObserver({});
  }
  ComposeSheet::setAvailableForServiceType(ComposeSheet::kServiceTypeTwitter, false);
  ui::Application::sharedApplication().setCanOpenURLHandler({});
}

int SimulatedSocialApps::answers() const { return state_->answers; }

}  // namespace platform::social
