#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::social {

// The social platforms' apps on the phone, for a person using the
// application. While an instance lives, WeChat, QQ, Weibo and Facebook are
// installed (their libraries say so, the application can open the Facebook
// app's "fbauth2:/") and Twitter is in the compose sheet. Each app takes every
// request its library hands over as a person who goes along with it does,
// and kAnswerSeconds later on the clock opens the application with the
// answer, as the phone does (ui::Application::openIncomingURL, from the app's
// bundle id): a share posted, a sign-in granted with a code or an access
// token of its own (QQ, Weibo and Facebook tokens, "devtoken-<platform>-<n>",
// open ids "devuser-<platform>-<n>"). A jump to an official account and a
// Twitter login, which no URL answers, get no answer.
//
// `listener` hears each answer in a line: "WeChat posted the share to
// Moments, the application took the answer". Destroying the instance removes
// the apps (answers already due are dropped). Main thread only; one at a time.
class SimulatedSocialApps {
 public:
  static constexpr double kAnswerSeconds = 1;

  static std::unique_ptr<SimulatedSocialApps> install(std::function<void(const std::string& line)> listener = {});
  ~SimulatedSocialApps();
  SimulatedSocialApps(const SimulatedSocialApps&) = delete;
  SimulatedSocialApps& operator=(const SimulatedSocialApps&) = delete;

  // The answers given so far.
  int answers() const;

 private:
  struct State;
  explicit SimulatedSocialApps(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform::social
