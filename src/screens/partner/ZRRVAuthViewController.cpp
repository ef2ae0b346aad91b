/*
 * Runs the authorisation page and turns its redirect into one delegate call, success or failure.
 * loadWholeURLString sends state_ in the address, and errorOfResponse expects the same value back,
 * so it must not change in between. authMode decides both what is asked for and where the answer
 * is read: 1 asks for a token and reads the fragment, any other value asks for a code and reads
 * the query. finished_ ends the handling after the first redirect that can be parsed.
 */
#include "screens/partner/ZRRVAuthViewController.h"

#include <charconv>
#include <cstdio>

#include "base/Random.h"
#include "platform/Dispatch.h"
#include "platform/SystemInfo.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/NavigationController.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "social/PartnerNetwork.h"
#include "social/PartnerUrl.h"

namespace {

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool beginsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string valueOr(const std::map<std::string, std::string>& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? std::string() : it->second;
}

std::string encoded(const std::string& value) { return ZRRVRequestHandle::percentEscapedStringFromString(value); }

}  // namespace

std::string ZRRVAuthViewController::drawState() {
  std::string state;
  // Eight hexadecimal digits and the closing zero. The padding in "%08x" keeps small numbers at
  // full width, so four draws make 32 characters.
  char part[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(part, sizeof part, "%08x", base::Random::next());
    state += part;
  }
  return state;
}

std::optional<std::string> ZRRVAuthViewController::loadWholeURLString() {
  const std::string page = social::PartnerNetwork::hosts().account + kAuthorizePath;
  // Without an app id or a redirect address there is nothing to authorise for, so the bare page is
  // opened with no parameters.
  if (appID.empty() || redirectUrl.empty()) return page;
  const std::vector<std::string> languages = platform::preferredLanguages();
  const std::string locale = languages.empty() ? std::string() : languages.front();
  return page + "?client_id=" + encoded(appID) + "&redirect_uri=" + encoded(redirectUrl) +
         "&response_type=" + (authMode == 1 ? "token" : "code") + "&_locale=" + encoded(locale) +
         "&state=" + encoded(state_);
}

// Watches navigations without stopping them: every branch ends in true, including the one for the
// redirect.
bool ZRRVAuthViewController::shouldStartLoadWithRequest(const platform::web::URLRequest& request) {
  const std::string account = social::PartnerNetwork::hosts().account;
  if (isRedirectTo(request.url, redirectUrl)) {
    didFinishedAuthWithRequest(request);
  } else if (beginsWith(request.url, account + kSwitchAccountsPath)) {
    // After the engine has its answer: popping stops the page.
    std::weak_ptr<ZRRVAuthViewController> weak = weakSelfAs<ZRRVAuthViewController>();
    platform::mainQueue().async([weak] {
      auto self = weak.lock();
      if (!self) return;
      // By the time the block runs another screen may be on top, and popping then would remove
      // that one instead.
      auto navigation = self->navigationController();
      if (navigation && navigation->topViewController() == self) navigation->popViewControllerAnimated(true);
    });
  } else if (beginsWith(request.url, account + kUserAuthorizationPath)) {
    if (auto activity = activityIndicator.lock()) activity->startAnimating();
  }
  return true;
}

void ZRRVAuthViewController::didFinishedAuthWithRequest(const platform::web::URLRequest& request) {
  if (finished_) return;
  std::optional<social::PartnerUrl> url = social::PartnerUrl::parse(request.url);
  if (!url) return;
  // Set only after parsing succeeds, so an unreadable address does not use up the single report,
  // and before the listener runs, so a navigation it causes is not reported again.
  finished_ = true;
  const std::map<std::string, std::string> response =
      responseFromqueryString(authMode == 1 ? url->fragment : url->query);
  auto listener = delegate.lock();
  if (!listener) return;
  if (std::optional<base::Error> error = errorOfResponse(response, authMode, state_)) {
    listener->authViewControllerFailedWithError(*this, *error);
  } else {
    listener->authViewControllerSuccessWithResponse(*this, response);
  }
}

// Splits at "&" and stores the texts as they come, without percent-decoding. A piece without "="
// is its own value, so "a=1&flag" gives a = "1" and flag = "flag"; a repeated key keeps its last
// value. An empty query gives one entry with an empty key.
std::map<std::string, std::string> ZRRVAuthViewController::responseFromqueryString(std::string_view query) {
  std::map<std::string, std::string> response;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    const size_t first = piece.find('=');
    const size_t last = piece.rfind('=');
    if (first == std::string_view::npos) {
      response[std::string(piece)] = std::string(piece);
    } else {
      response[std::string(piece.substr(0, first))] = std::string(piece.substr(last + 1));
    }
    start = end + 1;
  }
  return response;
}

bool ZRRVAuthViewController::isRedirectTo(std::string_view address, std::string_view redirect) {
  std::optional<social::PartnerUrl> target = social::PartnerUrl::parse(redirect);
  std::optional<social::PartnerUrl> candidate = social::PartnerUrl::parse(address);
  return target && candidate && !redirect.empty() && candidate->sameEndpoint(*target);
}

std::optional<base::Error> ZRRVAuthViewController::errorOfResponse(const std::map<std::string, std::string>& response,
                                                                   uint64_t authMode, const std::string& state) {
  const std::string description = valueOr(response, "error_description");
  // An error entry is handled before the state and the credential, so the server's code and
  // description reach the delegate.
  if (auto error = response.find("error"); error != response.end()) {
    long code = 0;
    const std::string& text = error->second;
    auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), code);
    // The whole text must be a number other than 0: "403" gives 403, while "12ab", "denied", "0"
    // and a number too large for long all give kErrorUnreadable.
    if (failed != std::errc() || end != text.data() + text.size() || code == 0) code = kErrorUnreadable;
    return base::Error{kErrorDomain, code, description};
  }
  // A missing state reads as empty and so differs from any state that was sent.
  if (valueOr(response, "state") != state) {
    return base::Error{kErrorDomain, kErrorUnreadable, "the redirect's state is not the one sent"};
  }
  const char* credential = authMode == 1 ? "access_token" : "code";
  if (valueOr(response, credential).empty()) {
    return base::Error{kErrorDomain, kErrorUnreadable, std::string("the redirect carries no ") + credential};
  }
  return std::nullopt;
}
