#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/social/SdkRecord.h"

namespace platform::social {

// The Twitter client library as the application uses it: the shared
// instance started with the consumer key and secret, the kit container, and
// a login. Sharing goes through the system's compose sheet (ComposeSheet),
// not through this library. No Twitter service runs here: the stand-in
// records what it is asked (SdkRecorder) and the test answers a pending
// login (answerLogIn).
//
// Contract:
// - A login is refused when the shared instance was not started with a key
//   and a secret, or when the switch refuses: its handler hears an error
//   (kErrorDomain) from the main queue. Otherwise it waits for the answer; a
//   later login replaces it (the earlier handler is never called).
// - An answer reaches the handler from the main queue, after the call that
//   gives it has returned.
// Main thread only; forgotten between tests.
class TwitterKit {
 public:
  static constexpr const char* kErrorDomain = "TwitterKit";
  static constexpr long kErrorNotStarted = 1;
  static constexpr long kErrorRefused = 2;

  struct Session {
    std::string authToken;
    std::string authTokenSecret;
    std::string userName;
    std::string userID;
  };
  using LoginHandler =
      std::function<void(const std::optional<Session>& session, const std::optional<base::Error>& error)>;

  static std::shared_ptr<TwitterKit> shared();

  // "start" consumerKey, consumerSecret.
  void startWithConsumerKeyConsumerSecret(const std::string& consumerKey, const std::string& consumerSecret);
  // "kitContainer" kits=Twitter.
  void startKitContainer();
  bool isStarted() const { return started_; }
  // "logIn".
  void logIn(LoginHandler handler);

  // --- the test's side: the pending login's answer; false when none waits.
  bool answerLogIn(const Session& session);
  bool answerLogIn(const base::Error& error);

  SdkRecorder& recorder() { return recorder_; }
  const SdkRecorder& recorder() const { return recorder_; }

 private:
  bool answer(std::optional<Session> session, std::optional<base::Error> error);

  SdkRecorder recorder_;
  bool started_ = false;
  std::optional<LoginHandler> pendingLogin_;
};

}  // namespace platform::social
