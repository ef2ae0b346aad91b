/*
 * Keeps at most one login waiting and hands its outcome to the handler through the main queue.
 * logIn either queues a refusal or parks the handler in pendingLogin_; both answerLogIn forms go
 * through answer, which empties that slot and queues the handler.
 * startWithConsumerKeyConsumerSecret has to come first, with both values non-empty.
 */
#include "platform/social/TwitterKit.h"

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"

namespace platform::social {

std::shared_ptr<TwitterKit> TwitterKit::shared() {
  static auto* slot = new base::SharedInstance<TwitterKit>();
  return slot->get();
}

void TwitterKit::startWithConsumerKeyConsumerSecret(const std::string& consumerKey, const std::string& consumerSecret) {
  recorder_.record(SdkCall{"start"}.add("consumerKey", consumerKey).add("consumerSecret", consumerSecret));
  // Assigned on every call, so a later start with an empty key or secret makes logins refused
  // again.
  started_ = !consumerKey.empty() && !consumerSecret.empty();
}

void TwitterKit::startKitContainer() { recorder_.record(SdkCall{"kitContainer"}.add("kits", "Twitter")); }

void TwitterKit::logIn(LoginHandler handler) {
  std::optional<base::Error> refusal;
  if (!started_) {
    refusal = base::Error{kErrorDomain, kErrorNotStarted, "the kit was not started with a consumer key and secret"};
  } else if (!recorder_.accepts()) {
    refusal = base::Error{kErrorDomain, kErrorRefused, "the login was refused"};
  }
  if (!refusal) recorder_.takePending("logIn");
  recorder_.record(SdkCall{"logIn"}, !refusal);
  // A refused login returns before pendingLogin_ is touched, so an earlier login that still waits
  // keeps its handler.
  if (refusal) {
    mainQueue().async([handler = std::move(handler), error = *refusal] {
      if (handler) handler(std::nullopt, error);
    });
    return;
  }
  pendingLogin_ = std::move(handler);
}

bool TwitterKit::answerLogIn(const Session& session) { return answer(session, std::nullopt); }

bool TwitterKit::answerLogIn(const base::Error& error) { return answer(std::nullopt, error); }

bool TwitterKit::answer(std::optional<Session> session, std::optional<base::Error> error) {
  // Emptying the slot first means a second answer finds nothing and returns false. A login made
  // with an empty handler still counts as waiting.
  std::optional<LoginHandler> pending = std::exchange(pendingLogin_, std::nullopt);
  recorder_.takePending("logIn");
  if (!pending) return false;
  mainQueue().async([handler = std::move(*pending), session = std::move(session), error = std::move(error)] {
    if (handler) handler(session, error);
  });
  return true;
}

}  // namespace platform::social
