#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Json.h"
#include "platform/net/CookieStorage.h"
#include "social/PartnerError.h"

class RPWebViewControllerDelegate;

namespace social {

// A passport web page's parameters in their order; an entry without a
// non-empty text is not sent.
using PassportPageParams = std::vector<std::pair<std::string, std::optional<std::string>>>;

// What a passport web page is opened with: the address, its parameters, the
// cookies of its first load, the redirect prefix that ends it and who hears
// the outcome.
struct PassportWebPageRequest {
  std::string url;
  PassportPageParams params;
  std::vector<platform::net::HTTPCookie> cookies;
  std::string redirectURI;
  std::weak_ptr<RPWebViewControllerDelegate> delegate;
};

// A passport web page as the passport client sees it.
class PassportWebPage {
 public:
  virtual ~PassportWebPage() = default;
  // Presents the page over the key window's root.
  virtual void show() = 0;
  // Stops loading and dismisses the page.
  virtual void hide() = 0;
};

// Where the passport client opens its web pages: the pages are screens,
// which register their maker here at start-up. Main thread; forgotten
// between tests.
class PassportWebPages {
 public:
  using Maker = std::function<std::shared_ptr<PassportWebPage>(PassportWebPageRequest request)>;
  static void setMaker(Maker maker);
  // A page made for `request` and shown; null while no maker is registered.
  static std::shared_ptr<PassportWebPage> open(PassportWebPageRequest request);
};

}  // namespace social

// Hears how a passport web page ended: with the redirect's authorisation
// information ({"url", and "query" and "fragment" when not empty}), an error
// (never sent by the pages here) or the user's cancel. Main thread.
class RPWebViewControllerDelegate {
 public:
  virtual ~RPWebViewControllerDelegate() = default;
  virtual void webViewControllerDidRecieveAuthorizationInfo(social::PassportWebPage& page, const base::json& info) = 0;
  virtual void webViewControllerDidFailWithError(social::PassportWebPage& page, const social::PartnerError& error) = 0;
  virtual void webViewControllerDidCancel(social::PassportWebPage& page) = 0;
};
