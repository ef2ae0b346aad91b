#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpTypes.h"

namespace platform::net {
class HttpTransport;
}

namespace platform::web {

// A request a web view loads.
struct URLRequest {
  std::string url;
  std::string method = "GET";
  net::HttpHeaders headers;
  std::optional<std::string> body;
  // Seconds before a fetched load fails with a time-out; none: the
  // transport's own.
  std::optional<double> timeoutInterval;
  // The address of the page the request loads into, as the old engine sets
  // it when it asks its delegate: the request's own for the page itself, the
  // page's for a frame. None on requests made in code.
  std::optional<std::string> mainDocumentURL;

  static URLRequest requestWithURL(std::string url) {
    URLRequest request;
    request.url = std::move(url);
    return request;
  }
  std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const {
    return net::headerValue(headers, name);
  }
  void setValueForHTTPHeaderField(const std::string& value, const std::string& name) {
    net::setHeaderValue(headers, name, value);
  }
  bool operator==(const URLRequest&) const = default;
};

// How a navigation came about; each engine passes it on as its own number
// (ClassicNavigationType, ModernNavigationType).
enum class NavigationKind { link, formSubmission, backForward, reload, formResubmission, other };

// Where a navigation loads: the page itself, a frame inside it, or a new
// window (a link with a target; neither engine opens windows by itself).
enum class FrameTarget { mainFrame, frame, newWindow };

// One request a web view let through, as it went out (or would have, in
// scripted mode): the caller's fields plus "User-Agent" and the jar's
// "Cookie" where the caller set none.
struct RecordedRequest {
  URLRequest request;
  NavigationKind kind = NavigationKind::other;
  FrameTarget target = FrameTarget::mainFrame;
};

// The page a web view holds (what it draws is its WebDocument).
struct WebPage {
  // The page's address: the request's (after redirects, when fetched), the
  // base address of HTML text, "about:blank" for a blank page or HTML text
  // without base address, "" before the first load.
  std::string url;
  // HTML text given to the view, or the document fetched; none otherwise.
  std::optional<std::string> html;
  // The base address HTML text was given ("" for none).
  std::string baseURL;
  // A load of the page (or a frame of it) has begun and not ended.
  bool loading = false;
};

// The process-wide settings of the web engine behind ClassicWebView and
// ModernWebView; a view reads them once, when it is made.
//
// Two modes. Scripted (the default, and what tests and the gallery use):
// nothing is fetched; WebScript drives every event of a load. Fetching (what
// the application's start-up chooses): the main document of each load comes
// over the given HTTP transport with the jar's cookies; the load starts on
// the next turn of the main loop, finishes when the reply arrives (any
// status) and fails with the transport's error. A redirect of the main
// document is a navigation the view's delegate is asked about (kind other,
// no new start): let through, it is fetched in the same load; refused, the
// load fails with kErrorFrameLoadInterrupted; more than kMaxRedirects fail
// with the URL-loading domain's -1007. In both modes "about:blank"
// and HTML text load by themselves: start, then finish, on later turns.
//
// What a page shows: its HTML laid out and drawn by WebDocument at the view's
// width, scrolling in the view's scroll view; a tap on a link is a navigation
// of kind link the delegate decides (a new window for target "_blank"). In
// fetching mode the page's style sheets and images are fetched before the
// load finishes, over the same transport with the jar's cookies, the agent
// and the page request's "lang" and "Accept-Language" fields (not its other
// fields), and the images kept in WebImageCache::shared(); in scripted mode
// only images the cache holds show. A fetched page is parsed and laid out
// off the main thread and shows, and its load finishes, once it is ready to
// draw; HTML text given in code is parsed at once. A page the document's
// limits refuse (size, depth, nodes) fails its load once it arrived and shows
// nothing.
//
// The user agent: a registered default "UserAgent" (Preferences::standard's
// registerDefaults) when the view is made, else kPlatformUserAgent; the view
// sends it and answers it to "navigator.userAgent". Scripts run in Duktape
// over the page's document (see detail/PageScript.h): "document.title" is its
// first <title> text ("" without one), unless a script answer was set for it.
// Main thread only; the settings are forgotten between tests.
class WebEngine {
 public:
  enum class Mode { scripted, fetching };
  static constexpr const char* kUserAgentKey = "UserAgent";
  static constexpr const char* kPlatformUserAgent = "TarlinWebEngine/1.0 (phone; headless)";
  // Errors the engine makes itself.
  static constexpr const char* kErrorDomain = "platform.web";
  static constexpr long kErrorScriptNotAnswered = 1;
  static constexpr long kErrorFrameLoadInterrupted = 2;
  static constexpr int kMaxRedirects = 16;

  static Mode mode();
  // `transport` must answer on the main queue (CurlHttpTransport's default).
  static void useFetching(std::shared_ptr<net::HttpTransport> transport);
  static void useScripted();
  static std::shared_ptr<net::HttpTransport> transport();

  // The agent a view made now sends.
  static std::string userAgent();
};

}  // namespace platform::web
