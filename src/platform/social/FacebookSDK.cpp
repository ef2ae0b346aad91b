/*
 * Turns login, graph and share calls into recorded entries and later callbacks, with no network
 * traffic of its own. A login or shown dialog parks its handler or delegate in a single pending
 * slot; the URL the application is opened with is parsed, matched by host and result, and routed
 * to deliverLogin or deliverShare, which empties that slot. Graph requests skip the URL path and
 * are answered from the reply and error maps. The current token ties the parts together: a granted
 * login sets it, logOut clears it, and a graph request needs it. urlForLogin and urlForShare write
 * the same fields the deliver methods read, so both sides must change together.
 */
#include "platform/social/FacebookSDK.h"

#include <nlohmann/json.hpp>
#include <numeric>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/BundleInfo.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/social/detail/ResponseUrl.h"
#include "platform/ui/ViewController.h"

namespace platform::social {

namespace {

// The host of an answer URL decides whether the login or the share path takes it. The URL builders
// and the open-URL entry share these two constants.
constexpr const char* kLoginHost = "authorize";
constexpr const char* kShareHost = "bridge";

// Joins with commas and no leading one: "a" and "b" give "a,b". An empty list gives an empty text.
std::string joined(const std::vector<std::string>& items) {
  return std::accumulate(items.begin(), items.end(), std::string(), [](const std::string& all, const std::string& one) {
    return all.empty() ? one : all + "," + one;
  });
}

// Reverses joined, but drops empty items: "a,,b," gives "a" and "b", and an empty text gives an
// empty list.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) items.push_back(text.substr(start, comma - start));
    // After the last item this steps past the end of the text, which ends the loop.
    start = comma + 1;
  }
  return items;
}

// Puts the library's own domain on an error, so handlers can compare the code with the kError
// constants.
base::Error sdkError(long code, std::string message) {
  return base::Error{FacebookSDK::kErrorDomain, code, std::move(message)};
}

// An error the answer URL names: its code and message.
base::Error answeredError(const Fields& fields) {
  // A missing or unreadable code becomes 0 and a missing message becomes empty, so an incomplete
  // error answer still reaches its handler as an error.
  return sdkError(static_cast<long>(detail::integerField(fields, "code").value_or(0)),
                  fieldValue(fields, "message").value_or(""));
}

std::string classOf(const platform::ui::ViewController* controller) {
  return controller ? controller->className() : "(null)";
}

// One photo with an image is enough, even beside photos without one; a link counts by its address
// alone, not its title or image. The std::get at the end relies on ShareContent having just two
// alternatives and would throw for a third.
bool hasContent(const FacebookSDK::ShareContent& content) {
  if (const auto* photos = std::get_if<FacebookSDK::PhotoContent>(&content)) {
    return std::any_of(photos->photos.begin(), photos->photos.end(),
                       [](const FacebookSDK::Photo& photo) { return photo.image != nullptr; });
  }
  return !std::get<FacebookSDK::LinkContent>(content).contentURL.empty();
}

}  // namespace

std::shared_ptr<FacebookSDK> FacebookSDK::shared() {
  // The slot is allocated once, on first use, and not deleted, so it stays usable while other
  // static objects are destroyed at exit.
  static auto* slot = new base::SharedInstance<FacebookSDK>();
  return slot->get();
}

std::string FacebookSDK::urlScheme() const { return "fb" + BundleInfo::stringForKey(kAppIdKey).value_or(""); }

void FacebookSDK::setAutoRefreshProfileOnTokenChange(bool enabled) {
  recorder_.record(SdkCall{"profileRefresh"}.addFlag("enabled", enabled));
}

bool FacebookSDK::applicationDidFinishLaunchingWithOptions(const base::json& launchOptions) {
  // The replace handler turns invalid UTF-8 into the replacement character; the default handler of
  // dump would throw instead. The indent of -1 keeps the JSON on one line.
  recorder_.record(SdkCall{"didFinishLaunching"}.add(
      "options", launchOptions.dump(-1, ' ', false, base::json::error_handler_t::replace)));
  return true;
}

void FacebookSDK::activateApp() { recorder_.record(SdkCall{"activateApp"}); }

// Takes its number from a counter in the shared instance, so the first manager is 1 and the next
// 2, and the record can tell which manager made a call.
FacebookSDK::LoginManager::LoginManager() : serial_(++shared()->managersMade_) {}

void FacebookSDK::LoginManager::logOut() {
  std::shared_ptr<FacebookSDK> sdk = shared();
  sdk->recorder_.record(SdkCall{"logOut"}.addNumber("manager", static_cast<long long>(serial_)));
  // The token belongs to the shared instance, not to this manager, so logging out through one
  // manager logs out all of them. A waiting login keeps its handler.
  sdk->currentToken_.reset();
}

void FacebookSDK::LoginManager::logInWithReadPermissions(const std::vector<std::string>& permissions,
                                                         platform::ui::ViewController* fromViewController,
                                                         LoginHandler handler) {
  std::shared_ptr<FacebookSDK> sdk = shared();
  const bool handed = sdk->recorder_.accepts();
  SdkCall call{"logIn"};
  call.addNumber("manager", static_cast<long long>(serial_))
      .add("permissions", joined(permissions))
      .add("fromViewController", classOf(fromViewController))
      .add("mode", sdk->recorder_.isInstalled() ? "native" : "browser");
  // A refused login is recorded as not pending and returns before touching pendingLogin_, so an
  // earlier login still waits for its answer.
  if (!handed) {
    sdk->recorder_.record(call);
    // Answering through the queue keeps the handler from running inside the caller's own call, as
    // with a real answer.
    mainQueue().async([handler = std::move(handler)] {
      if (handler) handler(std::nullopt, sdkError(kErrorRefused, "the login was refused"));
    });
    return;
  }
  // The newest login takes the answer; an earlier one is never answered.
  sdk->recorder_.takePending("logIn");
  sdk->recorder_.record(call, true);
  sdk->pendingLogin_ = std::move(handler);
}

// The outcome is settled here and merely delivered later: a token, reply or error changed after
// start returns does not alter this answer. The handler gets a null JSON value whenever it gets an
// error.
void FacebookSDK::GraphRequest::start(GraphHandler handler) const {
  std::shared_ptr<FacebookSDK> sdk = shared();
  SdkCall call{"graphRequest"};
  call.add("path", graphPath_);
  for (const auto& [name, value] : parameters_) call.add(name, value);
  sdk->recorder_.record(call);
  base::json result;
  std::optional<base::Error> error;
  // The token is checked first, so a path with a prepared reply still fails with
  // kErrorNoAccessToken while nobody is logged in.
  if (!sdk->currentToken_) {
    error = sdkError(kErrorNoAccessToken, "no current access token for " + graphPath_);
  } else if (auto reply = sdk->graphReplies_.find(graphPath_); reply != sdk->graphReplies_.end()) {
    result = reply->second;
  } else if (auto failed = sdk->graphErrors_.find(graphPath_); failed != sdk->graphErrors_.end()) {
    error = failed->second;
  } else {
    error = sdkError(kErrorNoReply, "no reply for the graph path " + graphPath_);
  }
  mainQueue().async([handler = std::move(handler), result = std::move(result), error = std::move(error)] {
    if (handler) handler(result, error);
  });
}

// Records the call whether or not it is refused, then either queues the failure for the delegate
// or parks the delegate for deliverShare.
bool FacebookSDK::ShareDialog::show() const {
  std::shared_ptr<FacebookSDK> sdk = shared();
  SdkCall call{"shareDialog"};
  call.add("mode", mode == ShareDialogMode::native ? "native" : "browser");
  if (!shareContent) {
    call.add("content", "(null)");
  } else if (const auto* photos = std::get_if<PhotoContent>(&*shareContent)) {
    call.addNumber("photos", static_cast<long long>(photos->photos.size()));
    for (const Photo& photo : photos->photos) {
      // The size is written as width, "x", height: 640 by 480 gives "640x480".
      const std::string size =
          photo.image ? base::stringWithFormat("%gx%g", photo.image->size().width, photo.image->size().height)
                      : std::string("(null)");
      call.add("photo", size).addFlag("userGenerated", photo.userGenerated);
    }
  } else {
    const auto& link = std::get<LinkContent>(*shareContent);
    call.add("contentURL", link.contentURL).add("title", link.title).add("description", link.description);
    call.add("imageURL", link.imageURL);
  }
  // The controller is held weakly; one that is gone by now is recorded as "(null)", like one that
  // was not set.
  call.add("fromViewController", classOf(fromViewController.lock().get()));

  std::optional<base::Error> refusal;
  // The first reason that applies wins: with the app missing and the content empty, a native
  // dialog reports kErrorAppMissing.
  if (!sdk->recorder_.accepts()) {
    refusal = sdkError(kErrorRefused, "the share dialog was refused");
  } else if (mode == ShareDialogMode::native && !sdk->recorder_.isInstalled()) {
    refusal = sdkError(kErrorAppMissing, "the native share dialog needs the Facebook app");
  } else if (!shareContent || !hasContent(*shareContent)) {
    refusal = sdkError(kErrorInvalidContent, "the share content is empty");
  }
  // An accepted dialog clears the earlier pending entry before recording its own; a refused one
  // leaves the earlier dialog waiting.
  if (!refusal) sdk->recorder_.takePending("shareDialog");
  sdk->recorder_.record(call, !refusal);
  if (refusal) {
    mainQueue().async([delegate = delegate, error = *refusal] {
      if (auto listener = delegate.lock()) listener->didFailWithError(error);
    });
    return false;
  }
  // Held weakly, so the caller must keep the delegate alive until the answer arrives.
  sdk->pendingDialog_ = delegate;
  return true;
}

bool FacebookSDK::applicationOpenURLSourceApplicationAnnotation(const std::string& url,
                                                                const std::string& /*sourceApplication*/,
                                                                const base::json& /*annotation*/) {
  std::optional<detail::ResponseUrl> parsed = detail::parseResponseUrl(url, urlScheme());
  if (!parsed) return false;
  const std::string result = fieldValue(parsed->fields, "result").value_or("");
  // Host and result must belong together: "granted" on the share host, or "completed" on the login
  // host, falls through and answers NO.
  if (parsed->host == kLoginHost && (result == "granted" || result == "cancel" || result == "error")) {
    deliverLogin(parsed->fields);
    return true;
  }
  if (parsed->host == kShareHost && (result == "completed" || result == "cancel" || result == "error")) {
    deliverShare(parsed->fields);
    return true;
  }
  return false;
}

void FacebookSDK::deliverLogin(const Fields& fields) {
  // The slot is emptied before the handler runs, so a handler that starts a new login does not
  // have its new entry wiped.
  std::optional<LoginHandler> pending = std::exchange(pendingLogin_, std::nullopt);
  recorder_.takePending("logIn");
  const std::string result = fieldValue(fields, "result").value_or("");
  std::optional<LoginResult> answer;
  std::optional<base::Error> error;
  if (result == "error") {
    error = answeredError(fields);
  } else {
    answer = LoginResult{};
    answer->isCancelled = result == "cancel";
    if (!answer->isCancelled) {
      answer->token =
          AccessToken{fieldValue(fields, "access_token").value_or(""), fieldValue(fields, "user_id").value_or("")};
      answer->grantedPermissions = split(fieldValue(fields, "granted").value_or(""));
      // Stored before the handler is called, so the handler can start a graph request at once.
      currentToken_ = answer->token;
    }
  }
  // Two checks: whether a login is waiting, and whether it was given a callable handler.
  if (pending && *pending) (*pending)(answer, error);
}

void FacebookSDK::deliverShare(const Fields& fields) {
  std::optional<std::weak_ptr<SharingDelegate>> pending = std::exchange(pendingDialog_, std::nullopt);
  recorder_.takePending("shareDialog");
  // The locked pointer keeps the delegate alive for the whole callback, even if its owner lets go
  // of it there.
  std::shared_ptr<SharingDelegate> delegate = pending ? pending->lock() : nullptr;
  if (!delegate) return;
  const std::string result = fieldValue(fields, "result").value_or("");
  if (result == "cancel") {
    delegate->didCancel();
  } else if (result == "error") {
    delegate->didFailWithError(answeredError(fields));
  } else {
    base::json results = base::json::object();
    // Passes on the fields other than "result" as JSON texts, so a number in the URL arrives as a
    // string.
    for (const auto& [name, value] : fields) {
      if (name != "result") results[name] = value;
    }
    delegate->didCompleteWithResults(results);
  }
}

// Drops an error set for the same path. A path therefore holds a reply or an error, whichever was
// set last, and the lookup order in start does not matter.
void FacebookSDK::setGraphReply(const std::string& path, base::json reply) {
  graphErrors_.erase(path);
  graphReplies_[path] = std::move(reply);
}

void FacebookSDK::setGraphError(const std::string& path, base::Error error) {
  graphReplies_.erase(path);
  graphErrors_.insert_or_assign(path, std::move(error));
}

std::string FacebookSDK::urlForLogin(const LoginAnswer& answer) const {
  switch (answer.outcome) {
    case LoginAnswer::Outcome::granted:
      return detail::responseUrl(urlScheme(), kLoginHost,
                                 {{"result", "granted"},
                                  {"access_token", answer.token.tokenString},
                                  {"user_id", answer.token.userID},
                                  {"granted", joined(answer.grantedPermissions)}});
    case LoginAnswer::Outcome::cancelled:
      return detail::responseUrl(urlScheme(), kLoginHost, {{"result", "cancel"}});
    case LoginAnswer::Outcome::failed:
      // Leaves the switch for the shared return below, which builds the error URL.
      break;
  }
  return detail::responseUrl(
      urlScheme(), kLoginHost,
      {{"result", "error"}, {"code", std::to_string(answer.errorCode)}, {"message", answer.errorMessage}});
}

std::string FacebookSDK::urlForShare(const ShareAnswer& answer) const {
  switch (answer.outcome) {
    case ShareAnswer::Outcome::completed: {
      Fields fields{{"result", "completed"}};
      // Each result becomes a field of its own beside "result", which is how deliverShare collects
      // them again.
      for (const auto& [name, value] : answer.results) fields.emplace_back(name, value);
      return detail::responseUrl(urlScheme(), kShareHost, fields);
    }
    case ShareAnswer::Outcome::cancelled:
      return detail::responseUrl(urlScheme(), kShareHost, {{"result", "cancel"}});
    case ShareAnswer::Outcome::failed:
      break;
  }
  return detail::responseUrl(
      urlScheme(), kShareHost,
      {{"result", "error"}, {"code", std::to_string(answer.errorCode)}, {"message", answer.errorMessage}});
}

}  // namespace platform::social
