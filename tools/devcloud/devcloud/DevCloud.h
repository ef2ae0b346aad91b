#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/Result.h"
#include "devcloud/Accounts.h"
#include "devcloud/Gate.h"
#include "devcloud/Http.h"

namespace devcloud {

namespace detail {
class RecordingServer;
class TlsIdentity;
}  // namespace detail

// The outcome of the makers' cloud app-token check.
struct AppTokenCheck {
  std::optional<IdAccount> account;  // set when the "apptoken" header holds a live app token
  Reply refusal;                     // otherwise: the envelope to answer (code 0, the ID error object)
  bool ok() const { return account.has_value(); }
};

// The loopback development cloud: a real HTTP/1.1 server on 127.0.0.1 that
// the tests and the demo start in-process. One server answers for every host
// (the ID service, the e-mail account service, the makers' cloud): the
// clients' base addresses are settings pointed at baseUrl().
//
// Built in: the ID service under "/v1/client/" and the e-mail account service
// under "/registrations/", over accounts() (see tools/devcloud/README.md for
// the endpoints and their JSON shapes). Later endpoints add their default
// behaviour with addRoute(); a test replaces any of them with setHandler().
//
// Threads: handlers run on the server's 32 worker threads, one request per
// thread at a time, never on the caller's thread; a handler may block (see
// Gate) and may call any operation here except start() and stop(). A
// kept-alive connection holds its worker while it idles (up to 5 s), so at
// most 32 connections are served at once; later ones wait. Every
// operation is thread-safe: one mutex guards the request record, the routes
// and the gates; Accounts has its own for the accounts and tokens. No lock is
// held while a handler runs.
//
// Life cycle: start() binds and returns once the server accepts; stop()
// opens every gate, closes the listener and the open connections and joins
// every server thread, so no handler runs after it returns. The cloud can be
// started again; records, routes and accounts survive a restart. The
// destructor stops.
class DevCloud {
 public:
  using Clock = Accounts::Clock;
  static constexpr std::chrono::milliseconds kWaitLimit{30000};

  // `now` drives token expiry; empty means the system clock.
  explicit DevCloud(Clock now = {});
  ~DevCloud();
  DevCloud(const DevCloud&) = delete;
  DevCloud& operator=(const DevCloud&) = delete;

  // Port 0 picks a free port. Fails when running or when the port is taken.
  base::Status start(int port = 0);
  void stop();
  bool isRunning() const;
  int port() const;             // 0 when stopped
  std::string baseUrl() const;  // "http://127.0.0.1:<port>", no trailing "/"

  // --- HTTPS: a second listener on its own port, serving the same routes and
  // record over TLS with a certificate for 127.0.0.1, "localhost" and the
  // partner's test hosts (PassportService::testHostNames()) from a
  // throwaway authority made at the first call (kept for the cloud's life,
  // never written to disk). stop() ends it too; it needs a start() of its own.
  base::Status startTls(int port = 0);
  int tlsPort() const;             // 0 when not serving HTTPS
  std::string tlsBaseUrl() const;  // "https://127.0.0.1:<port>", no trailing "/"
  // The authority's certificate in PEM, for clients to trust; "" before startTls().
  std::string caCertificatePem() const;

  // --- the record of every request, in arrival order (recorded before its handler runs)
  std::vector<Request> requests() const;
  void clearRequests();
  std::optional<Request> lastRequest(std::string_view path) const;
  // The `count`th request for `path` since the last clear, once it has
  // arrived. The limit only guards against a hang; nothing when it ran out.
  std::optional<Request> waitForRequest(std::string_view path, std::size_t count = 1,
                                        std::chrono::milliseconds limit = kWaitLimit) const;

  // --- handlers. A request goes to the override for its method and exact
  // path, else the override with the longest matching path prefix, else the
  // built-in route chosen the same way, else a 404. HEAD uses GET's.
  void setHandler(std::string method, std::string path, Handler handler);
  void setPrefixHandler(std::string method, std::string prefix, Handler handler);
  void restoreHandler(const std::string& method, const std::string& path);
  void restorePrefixHandler(const std::string& method, const std::string& prefix);
  void restoreAllHandlers();
  // What the built-in behaviour answers, for overrides that change or delay it.
  Reply defaultReply(const Request& request) const;
  // A gate that stop() opens.
  std::shared_ptr<Gate> makeGate();
  // Overrides method and path with a handler that waits on the returned gate
  // and then gives the built-in answer.
  std::shared_ptr<Gate> hold(std::string method, std::string path);
  // Built-in behaviour of an endpoint (kept by restoreHandler()).
  void addRoute(std::string method, std::string path, Handler handler);
  void addPrefixRoute(std::string method, std::string prefix, Handler handler);

  // --- state
  Accounts& accounts();
  const Accounts& accounts() const;
  // The makers' cloud check of the "apptoken" header.
  AppTokenCheck checkAppToken(const Request& request) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    bool prefix = false;
    Handler handler;
  };

  Reply handle(Request request);
  static const Route* match(const std::vector<Route>& routes, const std::string& method, const std::string& path);
  static void put(std::vector<Route>& routes, Route route);
  static void erase(std::vector<Route>& routes, const std::string& method, const std::string& path, bool prefix);

  Accounts accounts_;

  mutable std::mutex mutex_;  // guards requests_, overrides_, defaults_, gates_, stopping_
  mutable std::condition_variable recorded_;
  std::vector<Request> requests_;
  std::vector<Route> overrides_;
  std::vector<Route> defaults_;
  std::vector<std::weak_ptr<Gate>> gates_;
  bool stopping_ = false;

  struct Listener {
    std::unique_ptr<detail::RecordingServer> server;
    std::thread thread;
  };
  base::Status listen(Listener& listener, std::atomic<int>& boundPort, int port,
                      std::shared_ptr<detail::TlsIdentity> tls);
  static void close(Listener& listener, std::atomic<int>& boundPort);

  mutable std::mutex lifecycle_;  // guards listener_, tls_ and tlsListener_ across start, startTls and stop
  Listener listener_;
  std::atomic<int> port_{0};
  std::shared_ptr<detail::TlsIdentity> tls_;
  Listener tlsListener_;
  std::atomic<int> tlsPort_{0};
};

}  // namespace devcloud
