#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/Result.h"
#include "platform/graphics/Geometry.h"
#include "platform/web/WebEngine.h"

namespace platform::net {
class HttpTask;
}
namespace platform::web {
class WebDocument;
}

namespace platform::web::detail {

// What a web view makes of the engine's events; the view passes each on to
// its delegate in its engine's own form.
class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // Asks whether the navigation may load: `decide` answers, now or later;
  // only its first answer counts.
  virtual void decidePolicy(const URLRequest& request, NavigationKind kind, FrameTarget target,
                            std::function<void(bool allowed)> decide) = 0;
  virtual void loadDidStart() = 0;
  virtual void loadDidFinish() = 0;
  virtual void loadDidFail(const base::Error& error, bool provisional) = 0;
  virtual void progressDidChange(double progress) = 0;
  // The size the page is laid out in now (empty before the view has one).
  virtual graphics::Size pageViewport() const = 0;
  // The page's address or contents changed.
  virtual void pageDidChange() = 0;
};

// The one engine behind both web views: history, the page (its document laid
// out by WebDocument) and its scripts, the record of requests, load counting,
// the fetch of fetching mode with the page's style sheets and images.
// The view that owns it is its host (a plain pointer the view clears when it
// goes); posted work holds the core weakly. Main thread only, but for a
// fetched page's parse, layout and first walk, which run on a serial queue
// of their own so that a page arriving does not stall the frames: the page
// shows once it is ready to draw.
class WebEngineCore : public std::enable_shared_from_this<WebEngineCore> {
 public:
  // The mode, transport and user agent are the engine's settings now. With
  // `newWindowsLoadInPlace` a navigation to a new window loads in the page
  // itself (the old engine); without, nothing loads (the new one).
  explicit WebEngineCore(bool newWindowsLoadInPlace);
  ~WebEngineCore();

  void setHost(EngineHost* host) { host_ = host; }

  // --- what the views offer
  void loadRequest(const URLRequest& request);
  // HTML text makes no request and no history entry; reload shows it again.
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void goBack();
  bool canGoBack() const { return historyIndex_ > 0; }
  void reload();
  // Ends the load in progress without an event; its late answers are dropped.
  void stopLoading();
  bool isLoading() const { return mainPending_ || activeLoads_ > 0; }
  std::optional<URLRequest> currentRequest() const;
  // The page's answer to a script: its table first, else the script run over
  // the page's document (see PageScript), with "navigator.userAgent" and
  // "document.readyState" ("uninitialized", "loading" or "complete"). None
  // for undefined and null; an error when the script fails.
  base::Result<std::optional<std::string>> evaluate(const std::string& script) const;
  // The document shown: the last page that arrived as HTML (a page still
  // loading, its parts or its layout, leaves the one before it); null for
  // none, for "about:blank" before any, and for a page the document's limits
  // refused.
  const std::shared_ptr<WebDocument>& document() const { return document_; }
  double estimatedProgress() const { return progress_; }

  // --- what WebScript drives
  bool navigate(const std::string& url, NavigationKind kind, FrameTarget target);
  void start();
  void finish();
  void fail(const base::Error& error, bool provisional);
  void setProgress(double progress);
  void answerScript(const std::string& script, std::string answer) { answers_[script] = std::move(answer); }
  const std::vector<RecordedRequest>& requests() const { return requests_; }
  WebPage page() const;

 private:
  enum class HistoryMove { push, back, stay };
  // HTML text to show in place of a request.
  struct Page {
    std::string html;
    std::string baseURL;
  };

  // Asks the host, then accepts what it allows; `allowed` (when given) learns
  // a decision made before this returns.
  void ask(URLRequest request, std::optional<Page> local, NavigationKind kind, FrameTarget target, HistoryMove move,
           bool* allowed);
  void accept(const URLRequest& request, const std::optional<Page>& local, NavigationKind kind, FrameTarget target,
              HistoryMove move);
  URLRequest withEngineFields(URLRequest request) const;
  // Starts, then ends (a refused document fails) on later turns.
  void finishLocally(const std::optional<base::Error>& refused);
  void fetch(const URLRequest& request);
  // Sends `request` over the transport; `hops` redirects led to it.
  void send(const URLRequest& request, int hops);
  // A 3xx reply of a fetched load: the host is asked about its "Location" as
  // a navigation of kind other; refused, the load fails (interrupted).
  void redirect(const URLRequest& from, const std::string& location, int hops);
  void loadEnded();
  // A style sheet or image a page refers to: its address, whether a sheet.
  using Subresource = std::pair<std::string, bool>;
  // What a document becomes off the main thread: laid out, or refused.
  struct Prepared {
    std::shared_ptr<WebDocument> document;
    std::optional<base::Error> refused;
  };
  // Texts shared with the document queue's parses.
  using StyleSheets = std::map<std::string, std::shared_ptr<const std::string>>;

  // Parses HTML text given in code, at once (refused: no document, and the error).
  std::optional<base::Error> showDocument(const std::string& html, const std::string& url);
  // A fetched page: parsed on the document queue; its style sheets and
  // images not at hand then fetched; parsed again with the sheets that came
  // (or laid out again with the pictures) there; then shown and finished.
  void arrive(const std::string& html, const std::string& url);
  // Parses `html` (or, with `again`, lays that document out anew) on the
  // document queue, lays it out in the host's viewport unless parts of it
  // are still to come (not yet `partsAsked` for), and hands it to `ready` on
  // the main queue unless a newer load has begun by then.
  void prepare(std::string html, std::string url, std::shared_ptr<WebDocument> again, bool partsAsked,
               std::function<void(WebEngineCore&, Prepared)> ready);
  // Shows what a fetched load brought and ends the load.
  void showArrived(Prepared prepared);
  // Fetching mode: what `document` refers to that is not at hand: style
  // sheets not in `sheets`, images not in the image cache. Any thread.
  static std::vector<Subresource> missing(WebEngine::Mode mode, const WebDocument* document, const StyleSheets& sheets);
  // Fetches each (each failure ignored); `done` runs on the main queue once
  // all ended, at once when there are none.
  void loadSubresources(const std::vector<Subresource>& wanted, std::function<void(WebEngineCore&)> done);
  void fetchSubresource(const std::string& url, bool styleSheet, const std::shared_ptr<int>& pending,
                        const std::shared_ptr<std::function<void(WebEngineCore&)>>& done, uint64_t generation);
  // HTML text shown before its parts came: parsed again with the style
  // sheets, or laid out again with the pictures. False when refused (the
  // load has failed).
  bool refreshShownDocument();
  // Whether `document` refers to a style sheet fetched since it was parsed.
  bool holdsStyleSheetOf(const WebDocument& document) const;
  // Runs `work` on a later turn unless a newer load has begun by then.
  void later(std::function<void(WebEngineCore&)> work);

  EngineHost* host_ = nullptr;
  const bool newWindowsLoadInPlace_;
  const WebEngine::Mode mode_;
  const std::shared_ptr<net::HttpTransport> transport_;
  const std::string userAgent_;

  std::shared_ptr<WebDocument> document_;
  // Style sheets fetched for this view's pages, by address (at most
  // 32, the oldest dropped first).
  StyleSheets styleSheets_;
  std::vector<std::string> styleSheetOrder_;
  std::vector<std::shared_ptr<net::HttpTask>> subtasks_;
  URLRequest pageRequest_;  // the main request of the page loading, for its sub-resources

  std::vector<URLRequest> history_;
  size_t historyIndex_ = 0;  // the shown entry, when history_ is not empty
  std::optional<URLRequest> current_;
  WebPage page_;
  std::map<std::string, std::string> answers_;
  std::vector<RecordedRequest> requests_;
  int activeLoads_ = 0;       // loads started and not yet ended
  bool mainPending_ = false;  // the page's own load has been let through and not ended
  double progress_ = 0;
  uint64_t generation_ = 0;  // counts main-frame loads; stale posted work checks it
  std::shared_ptr<net::HttpTask> task_;
};

}  // namespace platform::web::detail
