/*
 * Runs a local HTTP server and, separately, an HTTPS one, both feeding the same request log,
 * routes and accounts. Each request is logged, then matched against the overrides, then against
 * the default routes, and gets a 404 if neither fits. lifecycle_ serialises starting and stopping,
 * while mutex_ guards the log, the routes and the gates; where both are needed, lifecycle_ is
 * taken first. Handlers run without mutex_ held, so they may call back into this class.
 */
#include "devcloud/DevCloud.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "devcloud/Envelope.h"
#include "devcloud/PassportService.h"
#include "devcloud/detail/EmailAccountService.h"
#include "devcloud/detail/IdService.h"
#include "devcloud/detail/RecordingServer.h"
#include "devcloud/detail/TlsIdentity.h"

namespace devcloud {

namespace {

constexpr const char* kDomain = "devcloud";

Reply errorReply(int status, const std::string& message) {
  return Reply::json(status, base::json{{"code", status}, {"message", message}});
}

}  // namespace

DevCloud::DevCloud(Clock now) : accounts_(std::move(now)) {
  detail::installIdService(*this);
  detail::installEmailAccountService(*this);
}

// The server threads call handle() on this object, so they must be joined before its members go
// away.
DevCloud::~DevCloud() { stop(); }

base::Status DevCloud::start(int port) {
  std::lock_guard lock(lifecycle_);
  if (listener_.server) return base::Error{kDomain, 1, "already running on port " + std::to_string(port_.load())};
  return listen(listener_, port_, port, nullptr);
}

base::Status DevCloud::startTls(int port) {
  std::lock_guard lock(lifecycle_);
  if (tlsListener_.server)
    return base::Error{kDomain, 1, "already serving HTTPS on port " + std::to_string(tlsPort_.load())};
  // The identity is made once and survives stop(), so a client that trusts the certificate from
  // caCertificatePem() can go on using it after a restart.
  if (!tls_) {
    // The partner's test host names too: their clients reach this listener
    // under those names.
    auto made = detail::TlsIdentity::make(PassportService::testHostNames());
    if (!made.ok()) return made.error();
    tls_ = made.value();
  }
  return listen(tlsListener_, tlsPort_, port, tls_);
}

// Expects lifecycle_ to be held. The listener and the port are filled in only on success, so after
// an error the caller's state still reads as not started.
base::Status DevCloud::listen(Listener& listener, std::atomic<int>& boundPort, int port,
                              std::shared_ptr<detail::TlsIdentity> tls) {
  auto server = std::make_unique<detail::RecordingServer>(
      [this](Request request) { return handle(std::move(request)); }, std::move(tls));
  int bound = server->bind(port);
  if (bound <= 0) return base::Error{kDomain, 2, "cannot bind 127.0.0.1:" + std::to_string(port)};
  // Tells the wait below that run() has ended. Without it, a server that quits at once would never
  // be seen running and the wait would not end.
  auto returned = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([raw = server.get(), returned] {
    raw->run();
    *returned = true;
  });
  // stop() only reaches a server whose accept loop has started; the listening
  // socket already queues connections, so this wait is short.
  while (!server->isRunning() && !*returned) std::this_thread::yield();
  if (*returned) {
    // Destroying a std::thread that is still joinable terminates the program, so it is joined even
    // on this error path.
    thread.join();
    return base::Error{kDomain, 3, "server on 127.0.0.1:" + std::to_string(bound) + " ended at once"};
  }
  listener.server = std::move(server);
  listener.thread = std::move(thread);
  boundPort = bound;
  return {};
}

void DevCloud::close(Listener& listener, std::atomic<int>& boundPort) {
  if (!listener.server) return;
  // The order matters: the thread uses a raw pointer to the server, so the server may be freed
  // only after the join.
  listener.server->stop();
  listener.thread.join();
  listener.server.reset();
  boundPort = 0;
}

void DevCloud::stop() {
  std::lock_guard lock(lifecycle_);
  if (!listener_.server && !tlsListener_.server) return;
  {
    // Gates are opened before the listeners close, because a handler waiting on one would hold up
    // the join. mutex_ is released again before closing, since requests still being handled need
    // it to finish.
    std::lock_guard state(mutex_);
    stopping_ = true;
    for (auto& weak : gates_) {
      if (auto gate = weak.lock()) gate->open();
    }
    gates_.clear();
  }
  close(listener_, port_);
  close(tlsListener_, tlsPort_);
  // Cleared only after both listeners are down, so that gates made after the next start hold
  // again.
  std::lock_guard state(mutex_);
  stopping_ = false;
}

// Looks at the plain HTTP listener only; with just HTTPS running this is false.
bool DevCloud::isRunning() const { return port_ != 0; }

int DevCloud::port() const { return port_; }

std::string DevCloud::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_.load()); }

int DevCloud::tlsPort() const { return tlsPort_; }

std::string DevCloud::tlsBaseUrl() const { return "https://127.0.0.1:" + std::to_string(tlsPort_.load()); }

std::string DevCloud::caCertificatePem() const {
  std::lock_guard lock(lifecycle_);
  // Empty until startTls() has made an identity.
  return tls_ ? tls_->caPem() : std::string();
}

std::vector<Request> DevCloud::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void DevCloud::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::optional<Request> DevCloud::lastRequest(std::string_view path) const {
  std::lock_guard lock(mutex_);
  // Searches from the end, so the latest request on that path is found, whatever its method.
  auto it = std::find_if(requests_.rbegin(), requests_.rend(), [&](const Request& r) { return r.path == path; });
  if (it == requests_.rend()) return std::nullopt;
  return *it;
}

std::optional<Request> DevCloud::waitForRequest(std::string_view path, std::size_t count,
                                                std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  std::optional<Request> found;
  // The condition is tested before any waiting, so requests already logged count. With a count of
  // 2 and one match in the log, it waits for one more; clearRequests() starts the count afresh. A
  // count of 0 matches nothing and runs to the limit.
  recorded_.wait_for(lock, limit, [&] {
    std::size_t seen = 0;
    for (const auto& request : requests_) {
      if (request.path == path && ++seen == count) {
        found = request;
        return true;
      }
    }
    return false;
  });
  return found;
}

void DevCloud::setHandler(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  put(overrides_, Route{std::move(method), std::move(path), false, std::move(handler)});
}

void DevCloud::setPrefixHandler(std::string method, std::string prefix, Handler handler) {
  std::lock_guard lock(mutex_);
  put(overrides_, Route{std::move(method), std::move(prefix), true, std::move(handler)});
}

void DevCloud::restoreHandler(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  // Removes the exact override only; a prefix override with the same text stays.
  erase(overrides_, method, path, false);
}

void DevCloud::restorePrefixHandler(const std::string& method, const std::string& prefix) {
  std::lock_guard lock(mutex_);
  erase(overrides_, method, prefix, true);
}

void DevCloud::restoreAllHandlers() {
  std::lock_guard lock(mutex_);
  overrides_.clear();
}

// Looks at the default routes alone, so an override can call it for the normal answer without
// ending up in itself. The request is not logged a second time.
Reply DevCloud::defaultReply(const Request& request) const {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // HEAD is looked up as GET, here and in handle(), so one GET route answers both.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    if (const Route* route = match(defaults_, method, request.path)) handler = route->handler;
  }
  if (!handler) return errorReply(404, "no handler for " + request.method + " " + request.path);
  return handler(request);
}

std::shared_ptr<Gate> DevCloud::makeGate() {
  auto gate = std::make_shared<Gate>();
  std::lock_guard lock(mutex_);
  // A handler that makes a gate while stop() runs must not hold up the join.
  if (stopping_) gate->open();
  // The list holds weak pointers, so it keeps no gate alive; expired entries are dropped whenever
  // a new gate is made.
  std::erase_if(gates_, [](const std::weak_ptr<Gate>& g) { return g.expired(); });
  gates_.push_back(gate);
  return gate;
}

std::shared_ptr<Gate> DevCloud::hold(std::string method, std::string path) {
  auto gate = makeGate();
  // The handler's own share of the gate keeps it alive for stop() to open, even if the caller
  // drops the returned pointer. The override remains after the gate opens, until it is restored or
  // replaced.
  setHandler(std::move(method), std::move(path), [this, gate](const Request& request) {
    gate->wait();
    return defaultReply(request);
  });
  return gate;
}

void DevCloud::addRoute(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  put(defaults_, Route{std::move(method), std::move(path), false, std::move(handler)});
}

void DevCloud::addPrefixRoute(std::string method, std::string prefix, Handler handler) {
  std::lock_guard lock(mutex_);
  put(defaults_, Route{std::move(method), std::move(prefix), true, std::move(handler)});
}

Accounts& DevCloud::accounts() { return accounts_; }

const Accounts& DevCloud::accounts() const { return accounts_; }

AppTokenCheck DevCloud::checkAppToken(const Request& request) const {
  // A missing header is checked as an empty token. On refusal the result has no account and
  // carries the reply to send.
  auto outcome = accounts_.checkAppToken(request.header("apptoken").value_or(std::string()));
  if (auto* account = std::get_if<IdAccount>(&outcome)) return AppTokenCheck{*account, Reply{}};
  const IdRefusal& refusal = std::get<IdRefusal>(outcome);
  return AppTokenCheck{std::nullopt, envelopeReply(0, refusal.message, idErrorObject(refusal))};
}

Reply DevCloud::handle(Request request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // Logged before the lookup, so requests that end in a 404 or a failed handler are seen by
    // waitForRequest() too.
    requests_.push_back(request);
    recorded_.notify_all();
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    const Route* route = match(overrides_, method, request.path);
    // Defaults are tried only when no override matches at all, so even a short prefix override
    // beats an exact default route.
    if (!route) route = match(defaults_, method, request.path);
    // The handler is copied because the route pointer is good only under the lock: another thread
    // may change the list as soon as it is released.
    if (route) handler = route->handler;
  }
  if (!handler) return errorReply(404, "no handler for " + request.method + " " + request.path);
  try {
    return handler(request);
  } catch (const std::exception& e) {
    return errorReply(500, std::string("handler failed: ") + e.what());
  }
}

const DevCloud::Route* DevCloud::match(const std::vector<Route>& routes, const std::string& method,
                                       const std::string& path) {
  const Route* best = nullptr;
  for (const auto& route : routes) {
    if (route.method != method) continue;
    // An exact path wins at once, wherever it stands in the list. Otherwise the longest prefix is
    // taken: for "/a/b/c", "/a/b" beats "/a".
    if (!route.prefix && route.path == path) return &route;
    if (route.prefix && path.compare(0, route.path.size(), route.path) == 0 &&
        (!best || route.path.size() > best->path.size())) {
      best = &route;
    }
  }
  return best;
}

void DevCloud::put(std::vector<Route>& routes, Route route) {
  // Removing the old entry first leaves at most one route for each method, path and kind, so a new
  // handler replaces the earlier one.
  erase(routes, route.method, route.path, route.prefix);
  routes.push_back(std::move(route));
}

void DevCloud::erase(std::vector<Route>& routes, const std::string& method, const std::string& path, bool prefix) {
  std::erase_if(routes, [&](const Route& r) { return r.method == method && r.path == path && r.prefix == prefix; });
}

}  // namespace devcloud
