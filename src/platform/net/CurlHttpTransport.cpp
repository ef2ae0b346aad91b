/*
 * Runs HTTP transfers on one thread that drives a libcurl multi handle. dataTask() registers a
 * transfer unless a URLProtocol takes the request; resume() and fail() only queue ids and wake the
 * thread, where run() starts transfers, lets libcurl call writeHeader() and writeBody(), and ends
 * them. Whoever removes a transfer from the map under the mutex is the one to end it, so its
 * completion is posted once, to the delivery queue. Shutdown depends on order: stop, join the
 * thread, deliver what is left as cancelled, and only then free the multi handle.
 */
#include "platform/net/CurlHttpTransport.h"

#include <curl/curl.h>
#include <strings.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/URLProtocol.h"

namespace platform::net {

namespace {

std::once_flag curlInitOnce;

base::Error urlError(long code, const std::string& message) { return base::Error{kURLErrorDomain, code, message}; }

base::Error cancelledError() { return urlError(kURLErrorCancelled, "cancelled"); }
base::Error timedOutError() { return urlError(kURLErrorTimedOut, "The request timed out."); }

// libcurl's result in the platform's URL-loading codes, which callers
// compare with; libcurl's own text is kept for the facts.
base::Error errorFromCurl(CURLcode code, const char* detail) {
  // Codes without a case keep this general error. A write error caused by writeBody() does not get
  // here, as run() looks at the transfer's own flags first.
  long urlCode = kURLErrorUnknown;
  std::string message = "An unknown error occurred.";
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      urlCode = kURLErrorCannotFindHost;
      message = "A server with the specified hostname could not be found.";
      break;
    case CURLE_COULDNT_CONNECT:
      urlCode = kURLErrorCannotConnectToHost;
      message = "Could not connect to the server.";
      break;
    // This is a time limit of libcurl's own, such as the one for connecting. The request's timeout
    // comes from the timer set in resume().
    case CURLE_OPERATION_TIMEDOUT:
      urlCode = kURLErrorTimedOut;
      message = "The request timed out.";
      break;
    case CURLE_URL_MALFORMAT:
      urlCode = kURLErrorBadURL;
      message = "bad URL";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      urlCode = kURLErrorUnsupportedURL;
      message = "unsupported URL";
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      urlCode = kURLErrorHTTPTooManyRedirects;
      message = "too many HTTP redirects";
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      urlCode = kURLErrorNetworkConnectionLost;
      message = "The network connection was lost.";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      // The server's certificate is not trusted: told apart from other failures.
      urlCode = kURLErrorServerCertificateUntrusted;
      message = "The certificate for this server is invalid.";
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      urlCode = kURLErrorBadServerResponse;
      message = "The server returned a bad response.";
      break;
    default:
      break;
  }
  // The error buffer starts out empty and libcurl may leave it so; the general text for the code
  // then stands in.
  std::string facts = detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code);
  return urlError(urlCode, message + " (" + facts + ")");
}

}  // namespace

// Held by shared_ptr so that tasks and timers can keep weak references: once the transport has let
// go of it, their calls find nothing and do nothing.
struct CurlHttpTransport::Core : std::enable_shared_from_this<Core> {
  enum class State { Created, Resumed, Running };

  // libcurl keeps raw pointers to this object and to its error buffer, so it must stay at one
  // address until deliver() has cleaned up the easy handle. The fields marked for the curl thread
  // are also touched by the destructor, after that thread has been joined.
  struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    Completion completion;
    State state = State::Created;
    CURL* easy = nullptr;               // curl thread only
    curl_slist* headerList = nullptr;   // curl thread only
    curl_slist* resolveList = nullptr;  // curl thread only
    HttpResponse response;              // curl thread only
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool sinkRefused = false;                      // curl thread only
    size_t bodyLimit = 0;                          // curl thread only
    size_t bodyBytes = 0;                          // curl thread only
    bool bodyTooLarge = false;                     // curl thread only
    std::unique_ptr<platform::ExternalWork> work;  // from resume() until delivery
  };

  explicit Core(Settings s) : settings(std::move(s)) {}

  // Constant after construction, so both sides read it without the mutex.
  const Settings settings;
  // Not owned through this pointer: it is the queue from the settings or the main queue.
  platform::DispatchQueue* delivery = nullptr;
  std::shared_ptr<platform::DispatchQueue> timerQueue;
  // Other threads may only call curl_multi_wakeup on it, which libcurl allows from any thread; the
  // rest belongs to the curl thread until it is joined.
  CURLM* multi = nullptr;
  std::thread thread;

  mutable std::mutex mutex;  // guards every field below
  // A transfer is in here from dataTask() until it ends. The lists below hold ids, so an entry for
  // one that has ended is simply skipped.
  std::map<uint64_t, std::shared_ptr<Transfer>> transfers;
  std::vector<uint64_t> toStart;
  std::vector<std::pair<uint64_t, base::Error>> toFail;
  uint64_t nextId = 1;
  bool stopping = false;

  void resume(uint64_t id);
  void fail(uint64_t id, base::Error error);
  void run();
  void startOnCurlThread(const std::shared_ptr<Transfer>& transfer);
  static size_t writeBody(char* data, size_t size, size_t count, void* user);
  static size_t writeHeader(char* data, size_t size, size_t count, void* user);
  void finish(const std::shared_ptr<Transfer>& transfer, std::optional<base::Error> error);
  void deliver(std::shared_ptr<Transfer> transfer, std::optional<base::Error> error);
  std::shared_ptr<Transfer> take(uint64_t id);
};

// resume() and fail() reach the multi handle and the timer queue only while
// holding the mutex with `stopping` unset, so the destructor (which sets it
// first) never frees them under a caller.
void CurlHttpTransport::Core::resume(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = transfers.find(id);
  // A second resume() finds the state changed and does nothing, so a transfer is queued and timed
  // once.
  if (stopping || it == transfers.end() || it->second->state != State::Created) return;
  Transfer& transfer = *it->second;
  transfer.state = State::Resumed;
  // Time stands still from here until the answer is posted to the world.
  transfer.work = std::make_unique<platform::ExternalWork>();
  // The time runs from resume() and covers the whole transfer, redirects and waiting for a
  // connection included.
  double timeout = transfer.request.timeoutSeconds.value_or(settings.timeoutSeconds);
  toStart.push_back(id);
  // The timer is not withdrawn when the transfer ends. It then finds no such id, and as ids are
  // not reused it cannot hit another transfer.
  std::weak_ptr<Core> weak = weak_from_this();
  timerQueue->after(timeout, [weak, id] {
    if (auto core = weak.lock()) core->fail(id, timedOutError());
  });
  // Without this the thread could sit in curl_multi_poll for up to a second before it saw the new
  // id.
  curl_multi_wakeup(multi);
}

// Serves both cancelling and the timeout. A transfer not yet resumed can only be cancelled, since
// its timer does not exist yet, and it ends on the caller's thread; a resumed one is left to the
// curl thread, which alone may touch its handle.
void CurlHttpTransport::Core::fail(uint64_t id, base::Error error) {
  std::shared_ptr<Transfer> notStarted;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = transfers.find(id);
    if (stopping || it == transfers.end()) return;
    if (it->second->state == State::Created) {
      // Never handed to libcurl: it ends here.
      notStarted = it->second;
      transfers.erase(it);
    } else {
      toFail.emplace_back(id, std::move(error));
      curl_multi_wakeup(multi);
    }
  }
  // Outside the lock, so the delivery queue is not entered with the mutex held.
  if (notStarted) deliver(std::move(notStarted), cancelledError());
}

// Removal decides who ends a transfer: of two rivals, such as a timeout and a finished reply, the
// second gets null.
std::shared_ptr<CurlHttpTransport::Core::Transfer> CurlHttpTransport::Core::take(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = transfers.find(id);
  if (it == transfers.end()) return nullptr;
  auto transfer = it->second;
  transfers.erase(it);
  return transfer;
}

void CurlHttpTransport::Core::deliver(std::shared_ptr<Transfer> transfer, std::optional<base::Error> error) {
  // libcurl's order: the handle leaves the multi handle before it is cleaned up, and the lists are
  // freed only after that, because libcurl uses them without copying. A transfer that was not
  // started has none of these.
  if (transfer->easy != nullptr) {
    curl_multi_remove_handle(multi, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
  }
  if (transfer->headerList != nullptr) {
    curl_slist_free_all(transfer->headerList);
    transfer->headerList = nullptr;
  }
  if (transfer->resolveList != nullptr) {
    curl_slist_free_all(transfer->resolveList);
    transfer->resolveList = nullptr;
  }
  // A failed transfer hands over an empty response, so a body received in part is not taken for a
  // whole one.
  HttpResponse response = error ? HttpResponse{} : std::move(transfer->response);
  // The external work travels with the closure: it ends once the answer is
  // in the world, whether the closure runs or its queue drops it.
  std::shared_ptr<platform::ExternalWork> work(std::move(transfer->work));
  delivery->async([completion = std::move(transfer->completion), response = std::move(response),
                   error = std::move(error), work]() mutable {
    if (completion) completion(response, error);
    // What the completion captured is released before the external work ends, so that its
    // destructors still count as part of the work.
    completion = nullptr;
    work.reset();
  });
}

// Does nothing for a transfer that has already ended, so callers need not check first.
void CurlHttpTransport::Core::finish(const std::shared_ptr<Transfer>& transfer, std::optional<base::Error> error) {
  auto owned = take(transfer->id);
  if (!owned) return;
  deliver(std::move(owned), std::move(error));
}

namespace {

// The body length the reply announced; 0 when it announced none, or only the
// length of a compressed form (which the limit does not count).
size_t announcedLength(CURL* easy, const HttpHeaders& headers) {
  // libcurl unpacks compressed bodies here, so writeBody() counts unpacked bytes, and a compressed
  // length could not be compared with the limit.
  std::optional<std::string> encoding = headerValue(headers, "Content-Encoding");
  if (encoding && !encoding->empty() && *encoding != "identity") return 0;
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return 0;
  return static_cast<size_t>(length);
}

}  // namespace

size_t CurlHttpTransport::Core::writeBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t length = size * count;
  // Tested while no byte has been counted, which is when the reply's headers are complete.
  if (transfer->bodyBytes == 0 && announcedLength(transfer->easy, transfer->response.headers) > transfer->bodyLimit) {
    transfer->bodyTooLarge = true;
    return 0;  // nothing of a reply known to be too long is kept or streamed
  }
  // Counted before anything is kept: with a limit of 10 and 8 bytes received, a piece of 3 makes
  // 11 and is refused whole, while a piece of 2 still fits.
  transfer->bodyBytes += length;
  if (transfer->bodyBytes > transfer->bodyLimit) {
    transfer->bodyTooLarge = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  // The sink sees only bodies with a status from 200 to 299. Another status, such as 404, has its
  // body collected in the response, so an error page does not end up in the caller's stream.
  if (const auto& sink = transfer->request.bodySink) {
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) {
      // The view points into libcurl's buffer and is valid only during this call.
      if (!sink(status, transfer->response.headers, std::string_view(data, length))) {
        transfer->sinkRefused = true;
        return 0;  // libcurl ends the transfer with a write error
      }
      return length;
    }
  }
  transfer->response.body.append(data, length);
  return length;
}

size_t CurlHttpTransport::Core::writeHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  HttpHeaders& headers = transfer->response.headers;
  // libcurl passes one header line at a time, without a closing NUL, so the length has to be
  // given.
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();  // a new reply (a redirect or an interim answer) starts
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    size_t start = value.find_first_not_of(" \t");
    headers.emplace_back(line.substr(0, colon), start == std::string::npos ? "" : value.substr(start));
    // Every reply's cookies are kept, a redirect's too, for the address
    // that answered.
    if (::strcasecmp(headers.back().first.c_str(), "Set-Cookie") == 0) {
      char* answering = nullptr;
      // While redirects are followed this is the address of the current reply. With the first
      // request's address, a redirect's cookies would be checked against the wrong host.
      curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &answering);
      CookieStorage::sharedHTTPCookieStorage().setCookiesFromResponseHeaders(
          {headers.back()}, answering != nullptr ? answering : transfer->request.url);
    }
  }
  // Any other number would make libcurl break off the transfer.
  return size * count;
}

// Failures here go through finish() as well, so the caller hears of them like any other error.
void CurlHttpTransport::Core::startOnCurlThread(const std::shared_ptr<Transfer>& transfer) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    finish(transfer, urlError(kURLErrorUnknown, "libcurl could not create a transfer"));
    return;
  }
  // Stored at once, so that deliver() can clean the handle up if a later step fails.
  transfer->easy = easy;
  const HttpRequest& request = transfer->request;
  transfer->bodyLimit = request.maxBodyBytes.value_or(settings.maxBodyBytes);
  // run() gets this pointer back with the finished handle and finds the transfer by its id.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Keeps libcurl from using signals for timeouts, which is not safe in a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  if (!settings.caCertificates.empty()) {
    // libcurl copies the blob, so the settings need not outlive the transfer.
    curl_blob trusted{const_cast<char*>(settings.caCertificates.data()), settings.caCertificates.size(),
                      CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &trusted);
  }
  for (const HostOverride& override : settings.hostOverrides) {
    // The form libcurl expects is host:port:address. The list is not copied, so it stays with the
    // transfer until deliver().
    const std::string entry = override.host + ":" + std::to_string(override.port) + ":" + override.address;
    transfer->resolveList = curl_slist_append(transfer->resolveList, entry.c_str());
  }
  if (transfer->resolveList != nullptr) curl_easy_setopt(easy, CURLOPT_RESOLVE, transfer->resolveList);
  // An empty string offers every encoding this libcurl supports and has it unpack the reply.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  // One more redirect than this ends the transfer with CURLE_TOO_MANY_REDIRECTS.
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, writeHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());

  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    // Tells libcurl not to wait for a body, which a HEAD reply does not send even if it announces
    // a length.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    // Covers POST, other methods and a GET with a body. POST is not set as a custom method because
    // libcurl would then repeat that name after a redirect that should turn into GET.
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.body || request.method == "POST") {
      static const char kEmpty[] = "";
      // libcurl does not copy this data, so it must point to the transfer's own request or to the
      // static empty text. A null pointer would make libcurl ask a read callback for the body.
      const char* data = request.body ? request.body->data() : kEmpty;
      curl_off_t size = request.body ? static_cast<curl_off_t>(request.body->size()) : 0;
      // The size is given because a body may contain NUL bytes; otherwise libcurl would measure it
      // with strlen.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
    }
  }

  for (const auto& [name, value] : request.headers) {
    // In a libcurl header list "Name:" with nothing after it removes a header; "Name;" is how one
    // with an empty value is sent.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
  }
  // The jar's cookies unless the caller chose its own; libcurl's own cookie
  // engine stays off (no CURLOPT_COOKIEFILE), so nothing else adds any.
  if (!headerValue(request.headers, "Cookie")) {
    std::string cookies =
        CookieStorage::cookieHeaderForCookies(CookieStorage::sharedHTTPCookieStorage().cookiesForURL(request.url));
    if (!cookies.empty())
      transfer->headerList = curl_slist_append(transfer->headerList, ("Cookie: " + cookies).c_str());
  }
  // Bodies go at once; no interim "100 Continue" round trip.
  transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
  // Set once the list is complete. libcurl keeps the pointer, so the list must outlive the handle.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

  // This only registers the transfer; curl_multi_perform in run() moves it along.
  CURLMcode added = curl_multi_add_handle(multi, easy);
  if (added != CURLM_OK) {
    finish(transfer,
           urlError(kURLErrorUnknown, std::string("libcurl refused the transfer: ") + curl_multi_strerror(added)));
    return;
  }
  // The state is read by resume() and fail() on other threads, so it changes under the mutex.
  std::lock_guard<std::mutex> lock(mutex);
  transfer->state = State::Running;
}

void CurlHttpTransport::Core::run() {
  for (;;) {
    std::vector<std::shared_ptr<Transfer>> starts;
    std::vector<std::pair<std::shared_ptr<Transfer>, base::Error>> fails;
    {
      // The lock covers only the emptying of the two lists. The steps below call finish(), which
      // takes the same mutex, so holding on to it would deadlock.
      std::lock_guard<std::mutex> lock(mutex);
      // Transfers still open are left in the map for the destructor to deliver.
      if (stopping) return;
      for (uint64_t id : toStart) {
        auto it = transfers.find(id);
        if (it != transfers.end()) starts.push_back(it->second);
      }
      toStart.clear();
      for (auto& [id, error] : toFail) {
        auto it = transfers.find(id);
        if (it != transfers.end()) fails.emplace_back(it->second, std::move(error));
      }
      toFail.clear();
    }
    // Starts must come before failures. A transfer resumed and cancelled in the same round is
    // started and then cleaned up; the other way round it would be started after it had ended,
    // with nothing left to clean it up.
    for (const auto& transfer : starts) startOnCurlThread(transfer);
    for (auto& [transfer, error] : fails) finish(transfer, std::move(error));

    int running = 0;
    // writeHeader() and writeBody() are called from in here, on this thread.
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
      // Copied now, because the message is no longer valid once finish() has removed the handle.
      CURLcode result = message->data.result;
      std::shared_ptr<Transfer> transfer;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // The shared pointer taken here keeps the transfer alive while it is being ended.
        auto it = raw != nullptr ? transfers.find(raw->id) : transfers.end();
        if (it != transfers.end()) transfer = it->second;
      }
      if (!transfer) continue;
      // The two flags go first: for libcurl both cases are just a write error, and the real reason
      // would be lost.
      if (transfer->bodyTooLarge) {
        finish(transfer,
               urlError(kURLErrorDataLengthExceedsMaximum, "The reply's body is larger than the limit of " +
                                                               std::to_string(transfer->bodyLimit) + " bytes."));
        continue;
      }
      if (transfer->sinkRefused) {
        finish(transfer, urlError(kURLErrorUnknown, "the receiver of the body refused it"));
        continue;
      }
      if (result != CURLE_OK) {
        finish(transfer, errorFromCurl(result, transfer->errorBuffer));
        continue;
      }
      // A status such as 404 is no error at this level; the completion gets it in the response.
      long status = 0;
      curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
      char* effective = nullptr;
      // The text belongs to the easy handle, so it is copied into the response before finish()
      // cleans that up.
      curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &effective);
      transfer->response.status = status;
      transfer->response.url = effective != nullptr ? effective : transfer->request.url;
      finish(transfer, std::nullopt);
    }
    // Sleeps until a socket is ready, a timer of libcurl's is due or curl_multi_wakeup is called,
    // for a second at most.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
}

CurlHttpTransport::CurlHttpTransport(Settings settings) : core_(std::make_shared<Core>(std::move(settings))) {
  // libcurl's global setup is shared by the whole process, so further transports skip it.
  std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Core& core = *core_;
  core.delivery = core.settings.deliveryQueue ? core.settings.deliveryQueue.get() : &platform::mainQueue();
  core.timerQueue = platform::DispatchQueue::create(core.settings.label + ".timeout");
  // Must exist before the thread starts, since run() uses it without a check.
  core.multi = curl_multi_init();
  // With zero or less, libcurl's default stays, which sets no limit.
  if (core.settings.maxConnectionsPerHost > 0) {
    curl_multi_setopt(core.multi, CURLMOPT_MAX_HOST_CONNECTIONS, core.settings.maxConnectionsPerHost);
  }
  // Not a participant of the world: it blocks in libcurl, and every transfer
  // it runs is counted as external work instead.
  core.thread = std::thread([&core] { core.run(); });
}

CurlHttpTransport::~CurlHttpTransport() {
  {
    // Set under the mutex: a resume() or fail() already inside finishes first, and later ones
    // return at once.
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->stopping = true;
  }
  curl_multi_wakeup(core_->multi);
  // After this no other thread works with the easy handles, so deliver() may be called from here.
  core_->thread.join();
  core_->timerQueue.reset();
  std::map<uint64_t, std::shared_ptr<Core::Transfer>> left;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    // Moved out under the lock and delivered outside it. These are the transfers never resumed as
    // well as those cut short.
    left.swap(core_->transfers);
  }
  for (auto& [id, transfer] : left) core_->deliver(transfer, cancelledError());
  // Must follow the deliveries, which still remove their handles from it.
  curl_multi_cleanup(core_->multi);
  core_->multi = nullptr;
  // A delivery queue owned by this session dies with it and would drop what
  // is still posted to it: let it run that first.
  platform::DispatchQueue* delivery = core_->delivery;
  // Waiting on the queue from within itself would deadlock, hence the isCurrent() test.
  if (core_->settings.deliveryQueue && !delivery->isCurrent()) delivery->sync([] {});
}

std::shared_ptr<HttpTask> CurlHttpTransport::dataTask(HttpRequest request, Completion completion) {
  // A protocol that claims the request supplies the whole task, so such a request is not counted
  // in outstandingTaskCount().
  if (std::shared_ptr<URLProtocol> protocol = URLProtocolRegistry::protocolForRequest(request)) {
    return protocol->taskForRequest(*this, protocol->canonicalRequestForRequest(request), std::move(completion));
  }
  auto transfer = std::make_shared<Core::Transfer>();
  // A copy, since the original is moved into the task below.
  transfer->request = request;
  transfer->completion = std::move(completion);
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    // Nothing is sent yet: the transfer waits as Created until the task is resumed or cancelled.
    transfer->id = core_->nextId++;
    core_->transfers.emplace(transfer->id, transfer);
  }
  // A task may be kept longer than the transport; its calls then do nothing.
  std::weak_ptr<Core> weak = core_;
  return std::make_shared<HttpTask>(
      transfer->id, std::move(request),
      [weak](uint64_t id) {
        if (auto core = weak.lock()) core->resume(id);
      },
      [weak](uint64_t id) {
        if (auto core = weak.lock()) core->fail(id, cancelledError());
      });
}

const CurlHttpTransport::Settings& CurlHttpTransport::settings() const { return core_->settings; }

size_t CurlHttpTransport::outstandingTaskCount() const {
  // Includes transfers not yet resumed. One that has ended is no longer counted, even if its
  // completion is still waiting in the delivery queue.
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->transfers.size();
}

}  // namespace platform::net
