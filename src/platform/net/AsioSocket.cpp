/*
 * Runs a TCP connection, optionally upgraded to TLS, on a private I/O thread. Public calls settle
 * state and ids under a mutex, then post the work to that thread, where pump() starts the front
 * write or handshake and the front read. A completion updates its queue, posts a report to the
 * delegate's queue and pumps again. Failures, time-outs and requested closes meet in teardown(),
 * which resets the connection so the socket can be used again. ExternalWork tokens travel with the
 * work into its report, so the virtual clock waits until the delegate has been told.
 */
#include "platform/net/AsioSocket.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <variant>

#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace platform {

namespace {

// How long a peer's answer to a completed write counts as in flight (real
// time): long enough for a loopback or local server to answer, short enough
// that a silent peer soon lets the virtual clock move.
constexpr auto kAnswerGrace = std::chrono::milliseconds(250);

base::Error socketError(long code, std::string message) {
  return base::Error{kAsyncSocketErrorDomain, code, std::move(message)};
}

using Tcp = asio::ip::tcp;
using TlsStream = asio::ssl::stream<Tcp::socket>;

}  // namespace

// Holds what the I/O handlers touch, apart from the public object. Handlers capture a raw pointer
// to it, which stays valid because the I/O thread is joined before the Core is destroyed.
struct AsioSocket::Core : std::enable_shared_from_this<AsioSocket::Core> {
  enum class State { Idle, Connecting, Connected };

  // A queued write stays at the front of `ops` until its last byte is taken; `offset` counts the
  // bytes already taken. An `id` of 0 means no time-out was armed.
  struct Write {
    base::Bytes data;
    long tag = 0;
    uint64_t id = 0;
    size_t offset = 0;
    std::shared_ptr<ExternalWork> work;
  };
  struct Tls {
    TlsSettings settings;
    std::shared_ptr<ExternalWork> work;
  };
  struct Read {
    std::shared_ptr<base::Bytes> buffer;
    long tag = 0;
    uint64_t id = 0;
  };

  // The guard keeps io.run() from returning while nothing is pending. The thread starts in the
  // body, after the members it uses have been constructed.
  Core() : guard(io.get_executor()), resolver(io), tcp(io), graceTimer(io) {
    thread = std::thread([this] { io.run(); });
  }

  ~Core() {
    guard.reset();
    io.stop();
    // ~AsioSocket normally joins first, and the thread is then no longer joinable. A queue closure
    // that briefly locked the Core may still be the one to destroy it.
    if (thread.joinable()) thread.join();
  }

  // --- any thread ---------------------------------------------------------

  // Posts a report for connection `gen` to the delegate's queue; dropped when
  // the socket, the delegate or the connection is gone by then.
  void report(uint64_t gen, std::function<void(AsyncSocketDelegate&, AsyncSocket&)> call,
              std::shared_ptr<ExternalWork> work = {}) {
    std::weak_ptr<AsyncSocketDelegate> weakDelegate;
    std::shared_ptr<DispatchQueue> target;
    {
      std::lock_guard lock(mutex);
      weakDelegate = delegate;
      target = queue;
    }
    // Without a queue there is nowhere to report to, so the report is dropped and its `work` is
    // released on return.
    if (!target) return;
    std::weak_ptr<Core> weakCore = weak_from_this();
    target->async([weakCore, weakDelegate, gen, call = std::move(call), work = std::move(work)] {
      auto core = weakCore.lock();
      auto d = weakDelegate.lock();
      if (!core || !d) return;
      auto owner = core->owner.lock();
      if (!owner) return;
      {
        std::lock_guard lock(core->mutex);
        // A new connect raises `generation`: a report queued by connection 1 is dropped once
        // connection 2 has begun. Closing alone does not raise it, so reports queued before a
        // close still arrive.
        if (gen != core->generation) return;
      }
      // The mutex is released by now, so the delegate may call back into the socket, whose methods
      // lock it again.
      call(*d, *owner);
    });
  }

  // Starts a race between the time-out and the completion: whichever erases `id` from `timed`
  // first wins, and the other does nothing. With no queue set, no timer starts and the operation
  // simply has no limit.
  void armTimeout(uint64_t id, double timeout, long code, std::string what) {
    std::shared_ptr<DispatchQueue> target;
    {
      std::lock_guard lock(mutex);
      timed.insert(id);
      target = queue;
    }
    if (!target) return;
    std::weak_ptr<Core> weakCore = weak_from_this();
    target->after(timeout, [weakCore, id, code, what = std::move(what), timeout] {
      auto core = weakCore.lock();
      if (!core) return;
      {
        std::lock_guard lock(core->mutex);
        if (core->timed.erase(id) == 0) return;
      }
      auto message = what + " timed out after " + std::to_string(timeout) + " s";
      // The timer fires on the delegate's queue, but closing touches I/O state, so the failure is
      // passed to the I/O thread.
      asio::post(core->io, [c = core.get(), code, message] { c->fail(socketError(code, message)); });
    });
  }

  // True when the completion may be reported: it had no time-out (id 0) or it beat the timer.
  // False means the timer took the id first, or a close emptied the set, so success must not be
  // reported.
  bool settle(uint64_t id) {
    std::lock_guard lock(mutex);
    return timed.erase(id) > 0 || id == 0;
  }

  // --- I/O thread only ----------------------------------------------------

  template <typename Fn>
  void withStream(Fn&& fn) {
    // The plain and TLS streams are different types, so callers pass a generic lambda that is
    // instantiated for both.
    if (tls) {
      fn(*tls);
    } else {
      fn(tcp);
    }
  }

  // During TLS the live socket is inside the stream and `tcp` is an unused spare, so closing and
  // socket options must go through here.
  Tcp::socket& lowest() { return tls ? tls->next_layer() : tcp; }

  void connected(const std::string& host, uint16_t port) {
    uint64_t gen;
    {
      std::lock_guard lock(mutex);
      state = State::Connected;
      gen = generation;
    }
    connectedHost = host;
    // Moving the token into the report keeps the clock held from the connect call until
    // socketDidConnect has run.
    std::shared_ptr<ExternalWork> work = std::move(connectWork);
    report(
        gen, [host, port](AsyncSocketDelegate& d, AsyncSocket& s) { d.socketDidConnect(s, host, port); }, work);
    // Reads, writes and TLS requests queued while connecting start here.
    pump();
  }

  // A read and a write may both fail on one broken connection; only the first gets past markIdle,
  // so one disconnect is reported. An empty `error` means an ordinary close.
  void fail(std::optional<base::Error> error) {
    uint64_t gen;
    if (!markIdle(gen)) return;
    teardown(gen, std::move(error));
  }

  // Any thread: the first close of a connection wins.
  bool markIdle(uint64_t& gen) {
    std::lock_guard lock(mutex);
    if (state == State::Idle) return false;
    state = State::Idle;
    gen = generation;
    // Timers still pending find their ids gone and do nothing, so they cannot end a later
    // connection.
    timed.clear();
    return true;
  }

  // Must follow a successful markIdle and run on the I/O thread; `gen` is the connection that
  // ended.
  void teardown(uint64_t gen, std::optional<base::Error> error) {
    asio::error_code ignored;
    resolver.cancel();
    lowest().shutdown(Tcp::socket::shutdown_both, ignored);
    lowest().close(ignored);
    graceTimer.cancel();
    // Pending handlers still hold the old stream; swap in fresh objects only
    // after they have run, on the next turn.
    auto oldTls = std::move(tls);
    auto oldTcp = std::make_shared<Tcp::socket>(std::move(tcp));
    tcp = Tcp::socket(io);
    asio::post(io, [oldTls = std::shared_ptr<TlsStream>(std::move(oldTls)), oldTcp] {});
    ops.clear();
    reads.clear();
    opRunning = false;
    readRunning = false;
    handshaking = false;
    closeAfterWrites = false;
    // Closing completes pending operations with an error, and those handlers run later. They
    // compare their saved epoch with this one and return before touching the new queues.
    ++epoch;
    auto work = std::make_shared<ExternalWork>();
    connectWork.reset();
    graceWork.reset();
    report(
        gen, [error](AsyncSocketDelegate& d, AsyncSocket& s) { d.socketDidDisconnect(s, error); }, work);
  }

  static base::Error fromAsio(const asio::error_code& ec, long code, const std::string& what) {
    return socketError(code, what + ": " + ec.message());
  }

  bool isIdle() {
    std::lock_guard lock(mutex);
    return state == State::Idle;
  }

  bool isConnectedLocked() {
    std::lock_guard lock(mutex);
    return state == State::Connected;
  }

  uint64_t currentGen() {
    std::lock_guard lock(mutex);
    return generation;
  }

  void pump() {
    if (!isConnectedLocked()) return;
    pumpOps();
    pumpReads();
  }

  // Runs one write or handshake at a time, in the order queued. With nothing left and a close
  // requested, it ends the connection without an error.
  void pumpOps() {
    if (opRunning) return;
    if (ops.empty()) {
      if (closeAfterWrites) fail(std::nullopt);
      return;
    }
    opRunning = true;
    uint64_t myEpoch = epoch;
    if (auto* write = std::get_if<Write>(&ops.front())) {
      // The buffer points into the queued Write itself. Appending to a deque leaves references to
      // its front valid, so more writes can be queued meanwhile.
      auto buffer = asio::buffer(write->data.data() + write->offset, write->data.size() - write->offset);
      withStream([&](auto& stream) {
        stream.async_write_some(buffer, [this, myEpoch](const asio::error_code& ec, size_t n) {
          if (myEpoch != epoch) return;
          opRunning = false;
          if (ec) {
            fail(fromAsio(ec, kAsyncSocketOtherError, "write failed"));
            return;
          }
          wrote(n);
        });
      });
      return;
    }
    startHandshake(std::get<Tls>(ops.front()));
  }

  // A stream may take only part of a write. If 4096 of 10000 bytes are taken, the delegate hears a
  // partial write of 4096 and pump() sends the remaining 5904 from the new offset. The last part
  // is reported as the whole write, with total 10000.
  void wrote(size_t n) {
    auto& write = std::get<Write>(ops.front());
    write.offset += n;
    uint64_t gen = currentGen();
    long tag = write.tag;
    if (write.offset < write.data.size()) {
      size_t sofar = write.offset;
      report(gen, [sofar, tag](AsyncSocketDelegate& d, AsyncSocket& s) { d.socketDidWritePartialData(s, sofar, tag); });
    } else {
      size_t total = write.data.size();
      auto work = std::move(write.work);
      bool live = settle(write.id);
      // `write` refers to the front entry, so its tag, size, token and id are taken out before
      // this removes it.
      ops.pop_front();
      if (live) {
        report(
            gen, [total, tag](AsyncSocketDelegate& d, AsyncSocket& s) { d.socketDidWriteData(s, tag, total); }, work);
      }
      awaitAnswer();
    }
    pump();
  }

  void awaitAnswer() {
    if (!graceWork) graceWork = std::make_unique<ExternalWork>();
    // Setting a new expiry cancels the earlier wait, whose handler then gets an error and leaves
    // `graceWork` alone. A run of writes thus extends one grace period.
    graceTimer.expires_after(kAnswerGrace);
    uint64_t myEpoch = epoch;
    graceTimer.async_wait([this, myEpoch](const asio::error_code& ec) {
      if (ec || myEpoch != epoch) return;
      graceWork.reset();
    });
  }

  void startHandshake(Tls& request) {
    handshaking = true;
    auto settings = request.settings;
    // Without a name in the settings, the certificate must match the host, or the numeric address,
    // used to connect.
    std::string peerName = settings.count(kTlsPeerName) ? settings[kTlsPeerName] : connectedHost;
    sslContext = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    // With these versions excluded, the lowest one left is TLS 1.2.
    sslContext->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                            asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                            asio::ssl::context::no_tlsv1_1);
    asio::error_code ec;
    sslContext->set_default_verify_paths(ec);
    if (auto it = settings.find(kTlsCertificateAuthorityPem); it != settings.end()) {
      sslContext->add_certificate_authority(asio::buffer(it->second), ec);
      if (ec) {
        opRunning = false;
        fail(fromAsio(ec, kAsyncSocketTlsError, "the certificate authority could not be read"));
        return;
      }
    }
    // These must be set before the stream is built, since an OpenSSL session copies its
    // verification settings from the context when it is created.
    sslContext->set_verify_mode(asio::ssl::verify_peer);
    sslContext->set_verify_callback(asio::ssl::host_name_verification(peerName));
    // The connected socket moves into the TLS stream, and a fresh one takes its place so that
    // `tcp` remains usable after the next teardown.
    tls = std::make_unique<TlsStream>(std::move(tcp), *sslContext);
    tcp = Tcp::socket(io);
    asio::error_code addressError;
    asio::ip::make_address(peerName, addressError);
    if (addressError) SSL_set_tlsext_host_name(tls->native_handle(), peerName.c_str());
    uint64_t myEpoch = epoch;
    tls->async_handshake(asio::ssl::stream_base::client, [this, myEpoch, peerName](const asio::error_code& error) {
      if (myEpoch != epoch) return;
      opRunning = false;
      handshaking = false;
      auto work = std::move(std::get<Tls>(ops.front()).work);
      ops.pop_front();
      if (error) {
        // Read before fail(), because teardown moves `tls` away. It adds OpenSSL's reason when the
        // certificate was the cause.
        long verify = SSL_get_verify_result(tls->native_handle());
        std::string detail = verify != X509_V_OK ? std::string(" (") + X509_verify_cert_error_string(verify) + ")" : "";
        fail(socketError(kAsyncSocketTlsError,
                         "TLS handshake with \"" + peerName + "\" failed: " + error.message() + detail));
        return;
      }
      report(
          currentGen(), [](AsyncSocketDelegate& d, AsyncSocket& s) { d.socketDidSecure(s); }, work);
      pump();
    });
  }

  void pumpReads() {
    if (readRunning || handshaking || reads.empty()) return;
    // A handshake still queued behind writes must run before any read.
    for (const auto& op : ops) {
      if (std::holds_alternative<Tls>(op)) return;
    }
    readRunning = true;
    // The handler keeps this copy, so the buffer outlives `reads` being cleared by a close.
    Read read = reads.front();
    uint64_t myEpoch = epoch;
    withStream([&](auto& stream) {
      stream.async_read_some(asio::buffer(read.buffer->data(), read.buffer->size()),
                             [this, myEpoch, read](const asio::error_code& ec, size_t n) {
                               if (myEpoch != epoch) return;
                               readRunning = false;
                               if (ec) {
                                 // A TLS peer that drops the connection without a closing message
                                 // gives stream_truncated; it counts as a close, like a plain end
                                 // of stream.
                                 bool closed = ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
                                 fail(closed ? socketError(kAsyncSocketClosedError, "the peer closed the connection")
                                             : fromAsio(ec, kAsyncSocketOtherError, "read failed"));
                                 return;
                               }
                               reads.pop_front();
                               // Taken before the grace token is released, so the clock is held
                               // without a gap until the data is reported.
                               auto work = std::make_shared<ExternalWork>();
                               graceWork.reset();
                               if (settle(read.id)) {
                                 auto buffer = read.buffer;
                                 long tag = read.tag;
                                 report(
                                     currentGen(),
                                     [buffer, n, tag](AsyncSocketDelegate& d, AsyncSocket& s) {
                                       d.socketDidReadData(s, std::span<const uint8_t>(buffer->data(), n), tag);
                                     },
                                     work);
                               }
                               pump();
                             });
    });
  }

  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> guard;
  std::thread thread;
  // Weak because the AsioSocket owns the Core; a strong pointer would keep both alive forever.
  std::weak_ptr<AsioSocket> owner;

  std::mutex mutex;  // guards the fields up to `timed`
  std::weak_ptr<AsyncSocketDelegate> delegate;
  std::shared_ptr<DispatchQueue> queue;
  State state = State::Idle;
  // Counts connections begun and filters reports on the delegate's queue, while `epoch` counts
  // closes and filters handlers on the I/O thread.
  uint64_t generation = 0;
  // Starts at 1 because 0 stands for an operation without a time-out.
  uint64_t nextId = 1;
  std::set<uint64_t> timed;  // reads and writes whose time-out may still fire

  // I/O thread only.
  Tcp::resolver resolver;
  Tcp::socket tcp;
  std::unique_ptr<asio::ssl::context> sslContext;
  std::unique_ptr<TlsStream> tls;
  asio::steady_timer graceTimer;
  std::deque<std::variant<Write, Tls>> ops;
  std::deque<Read> reads;
  bool opRunning = false;
  bool readRunning = false;
  bool handshaking = false;
  bool closeAfterWrites = false;
  uint64_t epoch = 0;  // bumped at each close so stale handlers do nothing
  std::string connectedHost;
  std::shared_ptr<ExternalWork> connectWork;
  std::unique_ptr<ExternalWork> graceWork;
};

std::shared_ptr<AsioSocket> AsioSocket::create() {
  std::shared_ptr<AsioSocket> socket(new AsioSocket);
  // Set here because no shared_ptr to the socket exists yet inside its constructor. Without it,
  // report() would drop everything.
  socket->core_->owner = socket;
  return socket;
}

AsioSocket::AsioSocket() : core_(std::make_shared<Core>()) {}

AsioSocket::~AsioSocket() {
  // Stop the I/O thread before the socket's objects go away; reports still
  // queued find the socket gone and are dropped.
  auto core = core_;
  core->guard.reset();
  core->io.stop();
  if (core->thread.joinable()) core->thread.join();
}

// Applies to reports posted from now on; those already queued keep the delegate and queue they
// were posted with.
void AsioSocket::setDelegate(std::weak_ptr<AsyncSocketDelegate> delegate, std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(core_->mutex);
  core_->delegate = std::move(delegate);
  core_->queue = std::move(queue);
}

base::Status AsioSocket::connectToHost(const std::string& host, uint16_t port) {
  if (host.empty() || port == 0) {
    return socketError(kAsyncSocketBadConfigError,
                       "connect needs a host and a port (\"" + host + "\", " + std::to_string(port) + ")");
  }
  {
    std::lock_guard lock(core_->mutex);
    if (core_->state != Core::State::Idle) {
      return socketError(kAsyncSocketBadConfigError, "the socket is already connected or connecting");
    }
    // Checked and set under one lock, so of two simultaneous connects only one proceeds. Reads and
    // writes issued right after this call already find the socket busy and are kept.
    core_->state = Core::State::Connecting;
    ++core_->generation;
  }
  // Created on the caller's thread, so the clock is held before the I/O thread picks up the
  // request.
  auto work = std::make_shared<ExternalWork>();
  Core* core = core_.get();
  asio::post(core->io, [core, host, port, work] {
    core->connectWork = work;
    uint64_t myEpoch = core->epoch;
    core->resolver.async_resolve(
        host, std::to_string(port),
        [core, myEpoch, host, port](const asio::error_code& ec, Tcp::resolver::results_type results) {
          if (myEpoch != core->epoch) return;
          if (ec) {
            core->fail(Core::fromAsio(ec, kAsyncSocketConnectError, "could not resolve \"" + host + "\""));
            return;
          }
          // Tries the resolved endpoints in turn and fails only when none accepts.
          asio::async_connect(
              core->tcp, results, [core, myEpoch, host, port](const asio::error_code& error, const Tcp::endpoint&) {
                if (myEpoch != core->epoch) return;
                if (error) {
                  core->fail(Core::fromAsio(error, kAsyncSocketConnectError,
                                            "could not connect to " + host + ":" + std::to_string(port)));
                  return;
                }
                core->connected(host, port);
              });
        });
  });
  return {};
}

// Like connectToHost but without name resolution; text that is not a numeric address is refused
// before any state changes.
base::Status AsioSocket::connectToAddress(const SocketAddress& address) {
  asio::error_code ec;
  auto ip = asio::ip::make_address(address.ip, ec);
  if (ec || address.port == 0) {
    return socketError(kAsyncSocketBadConfigError,
                       "not a numeric address: \"" + address.ip + "\" port " + std::to_string(address.port));
  }
  {
    std::lock_guard lock(core_->mutex);
    if (core_->state != Core::State::Idle) {
      return socketError(kAsyncSocketBadConfigError, "the socket is already connected or connecting");
    }
    core_->state = Core::State::Connecting;
    ++core_->generation;
  }
  auto work = std::make_shared<ExternalWork>();
  Core* core = core_.get();
  Tcp::endpoint endpoint(ip, address.port);
  asio::post(core->io, [core, endpoint, address, work] {
    core->connectWork = work;
    uint64_t myEpoch = core->epoch;
    core->tcp.async_connect(endpoint, [core, myEpoch, address](const asio::error_code& error) {
      if (myEpoch != core->epoch) return;
      if (error) {
        core->fail(Core::fromAsio(error, kAsyncSocketConnectError,
                                  "could not connect to " + address.ip + ":" + std::to_string(address.port)));
        return;
      }
      core->connected(address.ip, address.port);
    });
  });
  return {};
}

void AsioSocket::readData(std::shared_ptr<base::Bytes> buffer, double timeout, long tag) {
  uint64_t id;
  {
    std::lock_guard lock(core_->mutex);
    id = core_->nextId++;
  }
  // Armed before the read is posted, so the id is in `timed` before a completion can look for it.
  // The time spent waiting behind earlier reads counts too.
  if (timeout > 0) core_->armTimeout(id, timeout, kAsyncSocketReadTimeoutError, "read with tag " + std::to_string(tag));
  Core* core = core_.get();
  // A time-out of 5 passes the real id; 0 or -1 passes 0, which settle() accepts at once.
  uint64_t timedId = timeout > 0 ? id : 0;
  asio::post(core->io, [core, buffer = std::move(buffer), tag, timedId] {
    if (core->isIdle()) return;
    core->reads.push_back(Core::Read{buffer, tag, timedId});
    core->pump();
  });
}

void AsioSocket::writeData(base::Bytes data, double timeout, long tag) {
  uint64_t id;
  {
    std::lock_guard lock(core_->mutex);
    id = core_->nextId++;
  }
  if (timeout > 0)
    core_->armTimeout(id, timeout, kAsyncSocketWriteTimeoutError, "write with tag " + std::to_string(tag));
  auto work = std::make_shared<ExternalWork>();
  Core* core = core_.get();
  uint64_t timedId = timeout > 0 ? id : 0;
  asio::post(core->io, [core, data = std::move(data), tag, timedId, work]() mutable {
    // A write that arrives after a close is dropped without a report, and its token goes with it.
    if (core->isIdle()) return;
    core->ops.push_back(Core::Write{std::move(data), tag, timedId, 0, std::move(work)});
    core->pump();
  });
}

void AsioSocket::startTLS(TlsSettings settings) {
  auto work = std::make_shared<ExternalWork>();
  Core* core = core_.get();
  asio::post(core->io, [core, settings = std::move(settings), work]() mutable {
    if (core->isIdle()) return;
    // Sharing the queue with writes puts the handshake after the data queued before it and ahead
    // of writes queued later.
    core->ops.push_back(Core::Tls{std::move(settings), std::move(work)});
    core->pump();
  });
}

void AsioSocket::disconnect() {
  Core* core = core_.get();
  uint64_t gen;
  // Marks the socket idle on the caller's thread, so isConnected() is false on return. A
  // connection still being made is closed as well; an idle socket gives no report.
  if (!core->markIdle(gen)) return;
  auto work = std::make_shared<ExternalWork>();
  asio::post(core->io, [core, gen, work] { core->teardown(gen, std::nullopt); });
}

void AsioSocket::disconnectAfterWriting() {
  Core* core = core_.get();
  auto work = std::make_shared<ExternalWork>();
  asio::post(core->io, [core, work] {
    // Set on the I/O thread, behind writes posted earlier by the same caller. While still
    // connecting, pump() does nothing, and the close waits for the connection and its queued
    // writes.
    core->closeAfterWrites = true;
    core->pump();
  });
}

bool AsioSocket::enableBackgroundingOnSocket() {
  if (!isConnected()) return false;
  Core* core = core_.get();
  asio::post(core->io, [core] {
    asio::error_code ignored;
    core->lowest().set_option(asio::socket_base::keep_alive(true), ignored);
  });
  // True means the request was passed on; the result of setting the option is not reported.
  return true;
}

bool AsioSocket::isConnected() const {
  std::lock_guard lock(core_->mutex);
  // False while connecting, and already true before any TLS handshake.
  return core_->state == Core::State::Connected;
}

}  // namespace platform
