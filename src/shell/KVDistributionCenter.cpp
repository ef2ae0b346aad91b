/*
 * Routes an incoming URL to a screen by splitting it by hand, checking scheme and host, reading
 * the query into a map and acting on the one known pair of name and target. Navigation works on
 * whatever stack is top-most at the moment of the call, looked up afresh by following presented
 * controllers from the key window. Without a window or a navigation controller the showing methods
 * quietly do nothing.
 */
#include "shell/KVDistributionCenter.h"

#include "platform/Console.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "ui/navigation/OpenScreen.h"

namespace {

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string query;
};

// Scheme, host and query as they stand; the scheme's case is kept, so a
// capitalised scheme does not route.
UrlParts split(const std::string& url) {
  // Without a colon the parts stay empty, which fails the caller's scheme check.
  UrlParts parts;
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return parts;
  parts.scheme = url.substr(0, colon);
  std::string rest = url.substr(colon + 1);
  const size_t fragment = rest.find('#');
  // The fragment goes before the query is looked for, so a "?" behind "#" does not start a query.
  if (fragment != std::string::npos) rest.resize(fragment);
  const size_t question = rest.find('?');
  if (question != std::string::npos) {
    parts.query = rest.substr(question + 1);
    rest.resize(question);
  }
  // A host exists only after "//"; for "//u@h:80/p" the authority is "u@h:80", dropping up to "@"
  // leaves "h:80", and cutting at the colon leaves "h".
  if (rest.rfind("//", 0) == 0) {
    std::string authority =
        rest.substr(2, rest.find('/', 2) == std::string::npos ? std::string::npos : rest.find('/', 2) - 2);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    const size_t port = authority.find(':');
    // With no port, find gives npos and substr keeps the whole authority.
    parts.host = authority.substr(0, port);
  }
  return parts;
}

}  // namespace

void KVDistributionCenter::distributeToViewControllerWithUrl(const std::string& url) {
  const UrlParts parts = split(url);
  if (parts.scheme != kScheme || parts.host != kHost) return;
  const auto info = distributionInfoFromString(parts.query);
  auto name = info.find("name");
  auto target = info.find("target");
  // Both keys must be present before their values are read; other pairs fall through without
  // effect.
  if (name != info.end() && name->second == "run" && target != info.end() && target->second == "history") {
    showRunHistoryController();
  }
}

std::map<std::string, std::string> KVDistributionCenter::distributionInfoFromString(const std::string& query) {
  std::map<std::string, std::string> info;
  size_t start = 0;
  // The "<=" lets an empty query or a trailing "&" yield one empty piece, which adds nothing; the
  // last piece sets start to size + 1 and ends the loop.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    const size_t equals = piece.find('=');
    if (equals != std::string::npos) {
      // For "a=b=c" the signs sit at 1 and 3, so the key is "a" and the value has length 3 - 1 - 1
      // = 1, giving "b".
      const size_t second = piece.find('=', equals + 1);
      info[piece.substr(0, equals)] =
          piece.substr(equals + 1, second == std::string::npos ? std::string::npos : second - equals - 1);
    }
    start = end + 1;
  }
  return info;
}

std::shared_ptr<platform::ui::ViewController> KVDistributionCenter::topMostController() {
  auto window = platform::ui::Window::keyWindow();
  if (!window) return nullptr;
  auto top = window->rootViewController();
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

std::shared_ptr<platform::ui::NavigationController> KVDistributionCenter::topMostNavigationController() {
  auto top = topMostController();
  if (!top) return nullptr;
  // The cast comes first because a top-most navigation controller is itself the stack wanted, not
  // the one that might enclose it.
  if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(top)) return navigation;
  return top->navigationController();
}

bool KVDistributionCenter::availableControllersContainsController(const std::string& className) {
  auto navigation = topMostNavigationController();
  if (!navigation) return false;
  for (const auto& c : navigation->viewControllers()) {
    if (c->className() == className) return true;
  }
  return false;
}

void KVDistributionCenter::showViewController(const std::shared_ptr<platform::ui::ViewController>& controller) {
  if (auto navigation = topMostNavigationController()) navigation->pushViewController(controller, false);
}

void KVDistributionCenter::showRunHistoryController() {
  auto navigation = topMostNavigationController();
  if (!navigation) return;
  for (const auto& c : navigation->viewControllers()) {
    if (c->className() == std::string(kRunHistoryClass)) {
      (void)navigation->popToViewController(c, false);
      // Leaving at once keeps the loop from walking on over a stack the pop has just changed.
      return;
    }
  }
  // Reached when the stack holds no run history; if the screen cannot be made, the stack stays as
  // it is.
  if (auto made = ui::makeScreen(kRunHistoryClass, "KVDistributionCenter")) navigation->pushViewController(made, false);
}
