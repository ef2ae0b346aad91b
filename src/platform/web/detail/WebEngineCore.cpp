/*
 * Carries a page load from the request to the finished document and reports its steps to the host.
 * ask gets the host's decision and accept begins the load: local HTML is parsed at once and ends
 * through finishLocally, while a fetched page goes through fetch, send, any redirect, arrive,
 * prepare and showArrived. Style sheets and pictures are fetched in between and kept in
 * styleSheets_ and the shared image cache. generation_ ties it together: a new main load or a stop
 * raises it, and queued work or replies that carry an older number are dropped.
 */
#include "platform/web/detail/WebEngineCore.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpTransport.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebImageCache.h"
#include "platform/web/detail/DocumentContainer.h"
#include "platform/web/detail/PageScript.h"
#include "platform/web/detail/WebAddress.h"

namespace platform::web::detail {

namespace {

constexpr const char* kBlankPage = "about:blank";
// What a fetched load shows once it has begun and before its reply.
constexpr double kFetchStartedProgress = 0.1;
// The main document's bytes as the transport may bring them: more than a
// document may hold, so that an outsize page fails as refused by its size.
constexpr size_t kMaxPageBytes = WebDocument::kMaxDocumentBytes + 1;
constexpr size_t kMaxImageBytes = 4 << 20;
constexpr size_t kKeptStyleSheets = 32;
// Only what travels over HTTP goes along to a page's sub-resources: the
// page's language and agent, and the jar's cookies for each address; the
// page's own credentials (an app token in a header) stay with the page.
constexpr const char* kForwardedFields[] = {"lang", "Accept-Language"};

bool fetchable(const std::string& url) {
  const std::string scheme = schemeOf(url);
  return scheme == "http" || scheme == "https";
}

// Where fetched pages are parsed and laid out, one at a time.
DispatchQueue& documentQueue() {
  // The pointer is never deleted, so no static destructor takes the queue away at exit while work
  // may still be on it.
  static auto* queue = new LazyDispatchQueue("web.document");
  return *queue->get();
}

}  // namespace

// The engine's settings are read here once. The core has to be owned by a shared_ptr before a load
// is asked for, because loading uses shared_from_this.
WebEngineCore::WebEngineCore(bool newWindowsLoadInPlace)
    : newWindowsLoadInPlace_(newWindowsLoadInPlace),
      mode_(WebEngine::mode()),
      transport_(WebEngine::transport()),
      userAgent_(WebEngine::userAgent()) {}

// Replies that still come in hold only a weak pointer and find no core.
WebEngineCore::~WebEngineCore() {
  if (task_) task_->cancel();
  for (const auto& task : subtasks_) task->cancel();
}

void WebEngineCore::loadRequest(const URLRequest& request) {
  ask(request, std::nullopt, NavigationKind::other, FrameTarget::mainFrame, HistoryMove::push, nullptr);
}

// Such a page gets no history entry. With an empty base its address is "about:blank", while the
// base itself stays empty.
void WebEngineCore::loadHTMLString(const std::string& html, const std::string& baseURL) {
  ask(URLRequest::requestWithURL(baseURL.empty() ? kBlankPage : baseURL), Page{html, baseURL}, NavigationKind::other,
      FrameTarget::mainFrame, HistoryMove::stay, nullptr);
}

// historyIndex_ moves in accept and not here, so a refusal by the host leaves the history where it
// was.
void WebEngineCore::goBack() {
  if (!canGoBack()) return;
  ask(history_[historyIndex_ - 1], std::nullopt, NavigationKind::backForward, FrameTarget::mainFrame, HistoryMove::back,
      nullptr);
}

// A requested page is asked for again over its request. Local HTML has no current_, so its kept
// text is loaded once more; with neither, nothing happens.
void WebEngineCore::reload() {
  if (current_) {
    ask(*current_, std::nullopt, NavigationKind::reload, FrameTarget::mainFrame, HistoryMove::stay, nullptr);
  } else if (page_.html) {
    ask(URLRequest::requestWithURL(page_.url), Page{*page_.html, page_.baseURL}, NavigationKind::reload,
        FrameTarget::mainFrame, HistoryMove::stay, nullptr);
  }
}

void WebEngineCore::stopLoading() {
  // Raised before the tasks are cancelled, so a reply delivered during cancel() is already
  // outdated and cannot touch subtasks_ while the loop walks it.
  ++generation_;
  if (task_) {
    task_->cancel();
    task_.reset();
  }
  for (const auto& task : subtasks_) task->cancel();
  subtasks_.clear();
  activeLoads_ = 0;
  mainPending_ = false;
}

std::optional<URLRequest> WebEngineCore::currentRequest() const { return current_; }

base::Result<std::optional<std::string>> WebEngineCore::evaluate(const std::string& script) const {
  // A script with a stored answer returns that text and is not run.
  if (auto it = answers_.find(script); it != answers_.end()) return std::optional<std::string>(it->second);
  PageFacts facts;
  facts.userAgent = userAgent_;
  facts.readyState = page_.url.empty() ? "uninitialized" : isLoading() ? "loading" : "complete";
  return PageScript::evaluate(script, document_.get(), facts);
}

// Returns true only if the host agrees before ask returns. A later yes still starts the load, but
// the caller has been told false by then.
bool WebEngineCore::navigate(const std::string& url, NavigationKind kind, FrameTarget target) {
  bool allowed = false;
  ask(URLRequest::requestWithURL(url), std::nullopt, kind, target, HistoryMove::push, &allowed);
  return allowed;
}

void WebEngineCore::start() {
  // The host may drop its last reference to the core inside the callback; `keep` holds the core
  // until the method is done. The other methods that call the host do the same.
  auto keep = shared_from_this();
  ++activeLoads_;
  if (host_ != nullptr) host_->loadDidStart();
}

void WebEngineCore::finish() {
  auto keep = shared_from_this();
  // The count goes down before the host is told, so a host that asks for the loading state in its
  // callback sees this load as ended.
  loadEnded();
  if (host_ != nullptr) host_->loadDidFinish();
}

// `provisional` is true for failures before a page has arrived (transport errors, refused or
// excessive redirects) and false when the document itself is refused.
void WebEngineCore::fail(const base::Error& error, bool provisional) {
  auto keep = shared_from_this();
  loadEnded();
  if (host_ != nullptr) host_->loadDidFail(error, provisional);
}

void WebEngineCore::setProgress(double progress) {
  auto keep = shared_from_this();
  // clamp would let NaN through, since every comparison with it is false, so it is turned into 0
  // first.
  progress_ = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
  if (host_ != nullptr) host_->progressDidChange(progress_);
}

WebPage WebEngineCore::page() const {
  WebPage shown = page_;
  shown.loading = isLoading();
  return shown;
}

// The guard keeps the count from going below zero when an end comes after accept or stopLoading
// has reset it.
void WebEngineCore::loadEnded() {
  if (activeLoads_ > 0) --activeLoads_;
  if (activeLoads_ == 0) mainPending_ = false;
}

// The host may answer at once, later or more than once; the first answer alone counts. The
// callback holds the core weakly, so an open question does not keep it alive.
void WebEngineCore::ask(URLRequest request, std::optional<Page> local, NavigationKind kind, FrameTarget target,
                        HistoryMove move, bool* allowed) {
  if (host_ == nullptr) return;
  // Changed before the host is asked, so the host decides on a main-frame load and accept does not
  // discard it.
  if (target == FrameTarget::newWindow && newWindowsLoadInPlace_) target = FrameTarget::mainFrame;
  auto keep = shared_from_this();
  // Only a decision given before this returns reaches `allowed`.
  auto answered = std::make_shared<bool>(false);
  auto inTime = std::make_shared<bool>(true);
  std::weak_ptr<WebEngineCore> weak = weak_from_this();
  host_->decidePolicy(request, kind, target,
                      [weak, answered, inTime, allowed, request, local, kind, target, move](bool ok) {
                        if (*answered) return;
                        *answered = true;
                        // `allowed` points to a local variable of navigate and dangles once ask
                        // has returned; `inTime` guards that write.
                        if (*inTime && allowed != nullptr) *allowed = ok;
                        auto core = weak.lock();
                        if (ok && core) core->accept(request, local, kind, target, move);
                      });
  *inTime = false;
}

void WebEngineCore::accept(const URLRequest& request, const std::optional<Page>& local, NavigationKind kind,
                           FrameTarget target, HistoryMove move) {
  // An allowed new window changes nothing in this core.
  if (target == FrameTarget::newWindow) return;
  if (local) {
    ++generation_;
    if (task_) task_->cancel();
    task_.reset();
    activeLoads_ = 0;
    current_.reset();
    // The text is kept in page_.html and current_ is empty; reload relies on both to repeat a
    // local page.
    page_ = WebPage{local->baseURL.empty() ? kBlankPage : local->baseURL, local->html, local->baseURL, false};
    answers_.clear();
    mainPending_ = true;
    pageRequest_ = request;
    // Parsed before the host hears of the change, so it finds the new document. A refusal is held
    // back and reported after the load has started.
    const std::optional<base::Error> refused = showDocument(local->html, page_.url);
    if (host_ != nullptr) host_->pageDidChange();
    finishLocally(refused);
    return;
  }
  // The recorded request carries agent and cookies, while history_ and current_ keep it as asked;
  // a reload therefore looks the cookies up afresh.
  RecordedRequest record{withEngineFields(request), kind, target};
  // Frame loads are recorded and go no further: page, history and generation stay as they are.
  if (target == FrameTarget::frame) {
    requests_.push_back(std::move(record));
    return;
  }
  ++generation_;
  if (task_) task_->cancel();
  task_.reset();
  for (const auto& task : subtasks_) task->cancel();
  subtasks_.clear();
  activeLoads_ = 0;
  switch (move) {
    case HistoryMove::push:
      // A new load drops the entries ahead of the current one: with A, B, C and the index on B,
      // pushing D leaves A, B, D and index 2.
      if (!history_.empty()) history_.resize(historyIndex_ + 1);
      history_.push_back(request);
      historyIndex_ = history_.size() - 1;
      break;
    case HistoryMove::back:
      if (historyIndex_ > 0) --historyIndex_;
      break;
    case HistoryMove::stay:
      if (history_.empty()) history_.push_back(request);
      break;
  }
  current_ = request;
  page_ = WebPage{request.url, std::nullopt, "", false};
  answers_.clear();
  mainPending_ = true;
  // Copied before the record is moved away on the next line.
  const URLRequest sent = record.request;
  requests_.push_back(std::move(record));
  if (host_ != nullptr) host_->pageDidChange();
  pageRequest_ = sent;
  // The blank page needs no transport and ends through the local path in either mode. Any other
  // address is sent only in fetching mode; otherwise the load stays pending here.
  if (request.url == kBlankPage) {
    page_.html = "";
    document_.reset();
    finishLocally(std::nullopt);
  } else if (mode_ == WebEngine::Mode::fetching) {
    fetch(sent);
  }
}

// Fields the caller has set win. Cookies are chosen by the request's address, so calling this
// again after a redirect picks those of the new address.
URLRequest WebEngineCore::withEngineFields(URLRequest request) const {
  if (!request.valueForHTTPHeaderField("User-Agent")) request.setValueForHTTPHeaderField(userAgent_, "User-Agent");
  if (!request.valueForHTTPHeaderField("Cookie")) {
    std::string cookies = net::CookieStorage::cookieHeaderForCookies(
        net::CookieStorage::sharedHTTPCookieStorage().cookiesForURL(request.url));
    if (!cookies.empty()) request.setValueForHTTPHeaderField(cookies, "Cookie");
  }
  return request;
}

void WebEngineCore::finishLocally(const std::optional<base::Error>& refused) {
  // Both steps are queued, so the host gets loadDidStart after the load call has returned. A stop
  // in between discards them.
  later([](WebEngineCore& core) { core.start(); });
  later([refused](WebEngineCore& core) {
    std::vector<Subresource> wanted;
    // Without a transport nothing may be wanted, because fetchSubresource uses it unchecked.
    if (core.transport_) wanted = missing(core.mode_, core.document_.get(), core.styleSheets_);
    const bool fetched = !wanted.empty();
    core.loadSubresources(wanted, [refused, fetched](WebEngineCore& loaded) {
      // On false, refreshShownDocument has already reported the failure; going on would end the
      // same load twice.
      if (fetched && !loaded.refreshShownDocument()) return;
      if (loaded.host_ != nullptr) loaded.host_->pageDidChange();
      if (refused) {
        loaded.fail(*refused, false);
      } else {
        loaded.finish();
      }
    });
  });
}

// Parses on the calling thread, unlike prepare. A refusal clears document_, so the previous page
// does not stay under the new address.
std::optional<base::Error> WebEngineCore::showDocument(const std::string& html, const std::string& url) {
  std::weak_ptr<WebEngineCore> weak = weak_from_this();
  WebDocument::Resources resources;
  // The core owns the document, so a strong pointer held by the document's callback would make a
  // cycle and keep both alive.
  resources.styleSheet = [weak](const std::string& address) -> std::optional<std::string> {
    auto core = weak.lock();
    if (!core) return std::nullopt;
    auto found = core->styleSheets_.find(address);
    if (found == core->styleSheets_.end()) return std::nullopt;
    return *found->second;
  };
  resources.image = [](const std::string& address) { return WebImageCache::shared().imageFromCacheForKey(address); };
  auto parsed = WebDocument::parse(html, url, std::move(resources));
  if (!parsed.ok()) {
    document_.reset();
    return parsed.error();
  }
  document_ = parsed.value();
  return std::nullopt;
}

// One sheet in the store is enough to make another parse worthwhile.
bool WebEngineCore::holdsStyleSheetOf(const WebDocument& document) const {
  return std::any_of(document.styleSheetURLs().begin(), document.styleSheetURLs().end(),
                     [this](const std::string& sheet) { return styleSheets_.contains(sheet); });
}

// Called after sub-resources have come for a page already on show. A sheet in the store means
// parsing again, as styles are taken in by the parse; pictures alone need just a new layout.
bool WebEngineCore::refreshShownDocument() {
  if (!document_) return true;
  if (holdsStyleSheetOf(*document_) && page_.html) {
    if (auto refused = showDocument(*page_.html, document_->url())) {
      fail(*refused, false);
      return false;
    }
  }
  // A page shown before its pictures came was laid out without their sizes.
  if (document_) document_->setNeedsLayout();
  return true;
}

void WebEngineCore::arrive(const std::string& html, const std::string& url) {
  // The first parse finds out which sheets and pictures the page names. If some are wanted, they
  // are loaded and the page is prepared a second time before it is shown. A refused page has no
  // document, wants nothing and goes straight to showArrived.
  prepare(html, url, nullptr, false, [](WebEngineCore& core, Prepared first) {
    std::vector<Subresource> wanted;
    if (core.transport_) wanted = missing(core.mode_, first.document.get(), core.styleSheets_);
    if (wanted.empty()) {
      core.showArrived(std::move(first));
      return;
    }
    const bool sheetsWanted =
        std::any_of(wanted.begin(), wanted.end(), [](const Subresource& part) { return part.second; });
    core.loadSubresources(wanted, [first = std::move(first.document), sheetsWanted](WebEngineCore& loaded) mutable {
      // If every wanted sheet failed and none is in the store, the first document is kept and laid
      // out instead of parsed again.
      const bool withStyleSheets = sheetsWanted && loaded.holdsStyleSheetOf(*first);
      // The page parsed without its style sheets: again with them; else its
      // pictures give it their sizes.
      const std::string again = withStyleSheets && loaded.page_.html ? *loaded.page_.html : std::string();
      // Read before `first` may be moved into the call below.
      const std::string address = first->url();
      // partsAsked is true here, so the page is laid out even if some parts could not be loaded;
      // otherwise a single broken picture would leave it without a layout.
      loaded.prepare(again, address, withStyleSheets ? nullptr : std::move(first), true,
                     [](WebEngineCore& ready, Prepared whole) { ready.showArrived(std::move(whole)); });
    });
  });
}

// Parses and lays out on the document queue, then hands the result to `ready` on the main queue.
// With `again` set, that document is laid out anew and `html` is not used. The viewport,
// generation and style sheets are captured up front, so the background work never reads the core.
void WebEngineCore::prepare(std::string html, std::string url, std::shared_ptr<WebDocument> again, bool partsAsked,
                            std::function<void(WebEngineCore&, Prepared)> ready) {
  std::weak_ptr<WebEngineCore> weak = weak_from_this();
  const uint64_t generation = generation_;
  const graphics::Size viewport = host_ != nullptr ? host_->pageViewport() : graphics::Size{};
  // What the page may ask for while it parses, as it is now.
  auto sheets = std::make_shared<const StyleSheets>(styleSheets_);
  // Without a transport no part can ever come; scripted mode makes missing return nothing, so the
  // page counts as whole and is laid out at once.
  const WebEngine::Mode mode = transport_ ? mode_ : WebEngine::Mode::scripted;
  documentQueue().async([weak, generation, viewport, sheets, mode, partsAsked, html = std::move(html),
                         url = std::move(url), again = std::move(again), ready = std::move(ready)]() mutable {
    Prepared prepared;
    // Laid out here unless its parts are still to come (and the page is
    // parsed or laid out again once they are).
    bool whole = true;
    if (again) {
      again->setNeedsLayout();
      prepared.document = std::move(again);
    } else {
      WebDocument::Resources resources;
      resources.styleSheet = [sheets](const std::string& address) -> std::optional<std::string> {
        auto found = sheets->find(address);
        if (found == sheets->end()) return std::nullopt;
        return *found->second;
      };
      resources.image = [](const std::string& address) {
        return WebImageCache::shared().imageFromCacheForKey(address);
      };
      auto parsed = WebDocument::parse(html, url, std::move(resources));
      if (parsed.ok()) {
        prepared.document = parsed.value();
        whole = partsAsked || missing(mode, prepared.document.get(), *sheets).empty();
      } else {
        prepared.refused = parsed.error();
      }
    }
    // With no width to lay out to, the document is handed back parsed only.
    if (prepared.document && whole && viewport.width > 0) {
      prepared.document->layout(viewport);
      prepared.document->recordDrawing();
    }
    mainQueue().async([weak, generation, ready = std::move(ready), prepared = std::move(prepared)]() mutable {
      // The weak pointer is locked on the main queue, so the core's last reference cannot end on
      // the document queue.
      auto core = weak.lock();
      if (core && core->generation_ == generation) ready(*core, std::move(prepared));
    });
  });
}

// The document is set before pageDidChange so that the host reads the new one, and progress
// reaches 1 before the load ends. After a refusal the document is null.
void WebEngineCore::showArrived(Prepared prepared) {
  auto keep = shared_from_this();
  document_ = std::move(prepared.document);
  if (host_ != nullptr) host_->pageDidChange();
  setProgress(1);
  if (prepared.refused) {
    fail(*prepared.refused, false);
  } else {
    finish();
  }
}

// Works from its arguments and the shared image cache alone, which lets prepare call it on the
// document queue. Sheets come first, then pictures; those already held are left out.
std::vector<WebEngineCore::Subresource> WebEngineCore::missing(WebEngine::Mode mode, const WebDocument* document,
                                                               const StyleSheets& sheets) {
  std::vector<Subresource> wanted;
  if (mode != WebEngine::Mode::fetching || document == nullptr) return wanted;
  for (const std::string& url : document->styleSheetURLs()) {
    if (fetchable(url) && !sheets.contains(url)) wanted.emplace_back(url, true);
  }
  for (const std::string& url : document->imageURLs()) {
    if (fetchable(url) && !WebImageCache::shared().imageFromCacheForKey(url)) wanted.emplace_back(url, false);
  }
  return wanted;
}

// Runs `done` once the last wanted part has ended, whether it loaded or failed, or right away when
// nothing is wanted. If the generation changes meanwhile, `done` is never run.
void WebEngineCore::loadSubresources(const std::vector<Subresource>& wanted, std::function<void(WebEngineCore&)> done) {
  auto keep = shared_from_this();
  if (wanted.empty()) {
    done(*this);
    return;
  }
  // Starts at the full number before the first request goes out, so an early reply cannot bring it
  // to zero while others are still to be started.
  auto pending = std::make_shared<int>(static_cast<int>(wanted.size()));
  auto finished = std::make_shared<std::function<void(WebEngineCore&)>>(std::move(done));
  for (const auto& [url, styleSheet] : wanted) fetchSubresource(url, styleSheet, pending, finished, generation_);
}

// A part that fails is no error of the page: it is counted as ended and the page is shown without
// it.
void WebEngineCore::fetchSubresource(const std::string& url, bool styleSheet, const std::shared_ptr<int>& pending,
                                     const std::shared_ptr<std::function<void(WebEngineCore&)>>& done,
                                     uint64_t generation) {
  net::HttpRequest http;
  http.url = url;
  http.timeoutSeconds = pageRequest_.timeoutInterval;
  http.maxBodyBytes = styleSheet ? DocumentContainer::kMaxStyleSheetBytes : kMaxImageBytes;
  http.headers.emplace_back("User-Agent", pageRequest_.valueForHTTPHeaderField("User-Agent").value_or(userAgent_));
  for (const char* field : kForwardedFields) {
    if (auto value = pageRequest_.valueForHTTPHeaderField(field)) http.headers.emplace_back(field, *value);
  }
  std::weak_ptr<WebEngineCore> weak = weak_from_this();
  auto task = transport_->dataTask(
      std::move(http), [weak, url, styleSheet, pending, done, generation](const net::HttpResponse& response,
                                                                          const std::optional<base::Error>& error) {
        auto core = weak.lock();
        // A reply for an abandoned page is neither stored nor counted.
        if (!core || core->generation_ != generation) return;
        if (!error && response.status >= 200 && response.status < 300) {
          if (styleSheet) {
            core->styleSheets_[url] = std::make_shared<const std::string>(DocumentContainer::bounded(response.body));
            core->styleSheetOrder_.push_back(url);
            // Sheets leave in the order they arrived: the 33rd entry pushes out the first, so at
            // most 32 are held.
            if (core->styleSheetOrder_.size() > kKeptStyleSheets) {
              core->styleSheets_.erase(core->styleSheetOrder_.front());
              core->styleSheetOrder_.erase(core->styleSheetOrder_.begin());
            }
          } else if (auto image = graphics::Image::fromData(response.body); image.ok()) {
            // Stored under the same address the document's image callback looks up. Bytes that do
            // not decode are dropped.
            WebImageCache::shared().storeImage(std::make_shared<graphics::Image>(std::move(image.value())), url);
          }
        }
        if (--*pending > 0) return;
        // Emptied before the callback, which reaches the host and may begin a load with tasks of
        // its own.
        core->subtasks_.clear();
        (*done)(*core);
      });
  // Kept before it is resumed, so that stopLoading can cancel it from its first moment.
  subtasks_.push_back(task);
  task->resume();
}

void WebEngineCore::fetch(const URLRequest& request) {
  later([](WebEngineCore& core) {
    core.start();
    core.setProgress(kFetchStartedProgress);
  });
  if (!transport_) {
    // Queued behind the start above, so the host sees a load begin before it fails.
    later([](WebEngineCore& core) {
      core.fail(base::Error{net::kURLErrorDomain, net::kURLErrorUnknown, "the web engine has no transport"}, true);
    });
    return;
  }
  send(request, 0);
}

void WebEngineCore::send(const URLRequest& request, int hops) {
  net::HttpRequest http;
  http.method = request.method;
  http.url = request.url;
  http.headers = request.headers;
  http.body = request.body;
  http.timeoutSeconds = request.timeoutInterval;
  // The transport must not follow redirects itself: each one has to go to the host for a decision
  // and be recorded.
  http.followRedirects = false;
  http.maxBodyBytes = kMaxPageBytes;
  std::weak_ptr<WebEngineCore> weak = weak_from_this();
  const uint64_t generation = generation_;
  task_ = transport_->dataTask(
      std::move(http),
      [weak, generation, request, hops](const net::HttpResponse& response, const std::optional<base::Error>& error) {
        auto core = weak.lock();
        if (!core || core->generation_ != generation) return;
        // The task is over; dropping it here leaves nothing to cancel when the next load begins.
        core->task_.reset();
        if (error) {
          core->fail(*error, true);
          return;
        }
        // A redirect status without a Location falls through and its body is shown as the page, as
        // for any other status, 404 included.
        if (response.status >= 300 && response.status < 400) {
          if (std::optional<std::string> location = net::headerValue(response.headers, "Location")) {
            core->redirect(request, *location, hops + 1);
            return;
          }
        }
        if (!response.url.empty()) core->page_.url = response.url;
        // arrive needs the text here, since a second parse with style sheets takes it from
        // page_.html.
        core->page_.html = response.body;
        core->arrive(response.body, core->page_.url);
      });
  task_->resume();
}

void WebEngineCore::redirect(const URLRequest& from, const std::string& location, int hops) {
  // `hops` includes the redirect at hand, 1 for the first, so exactly kMaxRedirects are followed
  // and the next one fails.
  if (hops > WebEngine::kMaxRedirects) {
    fail(base::Error{net::kURLErrorDomain, net::kURLErrorHTTPTooManyRedirects, "too many HTTP redirects"}, true);
    return;
  }
  // An absolute address, or a path on the same origin.
  std::string target = location;
  if (location.find("://") == std::string::npos) {
    const size_t scheme = from.url.find("://");
    const size_t pathStart = scheme == std::string::npos ? std::string::npos : from.url.find('/', scheme + 3);
    const std::string origin = from.url.substr(0, pathStart);
    target = origin + (location.rfind('/', 0) == 0 ? "" : "/") + location;
  }
  // Only the timeout is carried over; method, body and header fields of the earlier request are
  // not.
  URLRequest next = URLRequest::requestWithURL(target);
  next.timeoutInterval = from.timeoutInterval;
  if (host_ == nullptr) return;
  auto keep = shared_from_this();
  std::weak_ptr<WebEngineCore> weak = weak_from_this();
  const uint64_t generation = generation_;
  auto answered = std::make_shared<bool>(false);
  host_->decidePolicy(
      next, NavigationKind::other, FrameTarget::mainFrame, [weak, generation, answered, next, hops](bool ok) {
        if (*answered) return;
        *answered = true;
        auto core = weak.lock();
        if (!core || core->generation_ != generation) return;
        // The load has already started for the host, so a refusal has to end it as a failure and
        // not silently.
        if (!ok) {
          core->fail(
              base::Error{WebEngine::kErrorDomain, WebEngine::kErrorFrameLoadInterrupted, "frame load interrupted"},
              true);
          return;
        }
        RecordedRequest record{core->withEngineFields(next), NavigationKind::other, FrameTarget::mainFrame};
        const URLRequest sent = record.request;
        core->requests_.push_back(std::move(record));
        // A reload now goes to the redirect's target, while history_ keeps the address first asked
        // for.
        core->current_ = next;
        core->page_.url = next.url;
        if (core->host_ != nullptr) core->host_->pageDidChange();
        core->send(sent, hops);
      });
}

// Queues work on the main queue for the present generation. It is skipped if the core is gone or
// another load or a stop has come in between, so the work itself need not check.
void WebEngineCore::later(std::function<void(WebEngineCore&)> work) {
  std::weak_ptr<WebEngineCore> weak = weak_from_this();
  const uint64_t generation = generation_;
  mainQueue().async([weak, generation, work = std::move(work)] {
    auto core = weak.lock();
    if (core && core->generation_ == generation) work(*core);
  });
}

}  // namespace platform::web::detail
