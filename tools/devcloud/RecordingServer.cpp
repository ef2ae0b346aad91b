#include "devcloud/detail/RecordingServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include <httplib.h>
#include <openssl/ssl.h>

#include "devcloud/detail/TlsIdentity.h"

namespace devcloud::detail {

namespace {

constexpr size_t kWorkerThreads = 32;
constexpr size_t kRequestsPerConnection = 100;
constexpr int kReadTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kKeepAliveMs = 5000;
constexpr const char* kAnyPath = "[\\s\\S]*";
constexpr const char* kHiddenContentType = "X-Devcloud-Content-Type";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (equalsIgnoringCase(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Gives httplib the bytes of one connection and keeps a copy of those of the
// current request: httplib sorts headers and query pairs by name, and the
// record needs them in arrival order.
//
// The header block is read ahead and adjusted before httplib sees it (the
// record keeps the bytes as sent):
// - httplib reads the body of a request that states no length until the
//   connection closes, while HTTP/1.1 says it has none: such a request gets
//   "Content-Length: 0";
// - httplib parses form bodies itself and refuses those over 8 KB with 413,
//   and parses multipart bodies into parts: "Content-Type" is renamed, so it
//   reads every body as plain bytes and the handlers parse what they need.
//
// With a TLS session the bytes go through it; the session's own buffer counts
// as readable input.
class CapturingStream final : public httplib::Stream {
 public:
  explicit CapturingStream(int sock, SSL* tls = nullptr) : sock_(sock), tls_(tls) {}

  bool is_readable() const override { return pending() > 0 || waitFor(POLLIN, kReadTimeoutMs); }
  bool is_writable() const override { return waitFor(POLLOUT, kWriteTimeoutMs); }

  ssize_t read(char* ptr, size_t size) override {
    if (headPos_ < head_.size()) {
      size_t n = std::min(size, head_.size() - headPos_);
      std::memcpy(ptr, head_.data() + headPos_, n);
      headPos_ += n;
      return static_cast<ssize_t>(n);
    }
    if (inPos_ == in_.size()) {
      ssize_t received = receive();
      if (received <= 0) return received;
    }
    size_t n = std::min(size, in_.size() - inPos_);
    std::memcpy(ptr, in_.data() + inPos_, n);
    captured_.append(in_, inPos_, n);
    inPos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    if (tls_ != nullptr) {
      int sent = SSL_write(tls_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
      return sent > 0 ? sent : -1;
    }
    ssize_t sent;
    do {
      sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
  int socket() const override { return sock_; }

  // Waits for the next request on a kept-alive connection.
  bool awaitRequest() const { return pending() > 0 || waitFor(POLLIN, kKeepAliveMs); }

  // Starts a new request: reads its header block ahead (see above).
  void beginRequest() {
    in_.erase(0, inPos_);
    inPos_ = 0;
    captured_.clear();
    headPos_ = 0;
    size_t end;
    while ((end = in_.find("\r\n\r\n")) == std::string::npos) {
      // Let httplib judge a block that does not end or never ends.
      if (in_.size() > kMaxHeaderBytes || receive() <= 0) {
        head_ = captured_ = in_;
        in_.clear();
        return;
      }
    }
    head_ = captured_ = in_.substr(0, end + 4);
    in_.erase(0, end + 4);
    adjustForHttplib(head_);
  }

  const std::string& captured() const { return captured_; }

 private:
  static constexpr size_t kMaxHeaderBytes = 64 * 1024;

  size_t pending() const {
    size_t buffered = tls_ != nullptr ? static_cast<size_t>(SSL_pending(tls_)) : 0;
    return (head_.size() - headPos_) + (in_.size() - inPos_) + buffered;
  }

  static void adjustForHttplib(std::string& head) {
    escapeLaterQuestionMarks(head);
    bool statesLength = false;
    size_t lineStart = head.find("\r\n") + 2;
    while (lineStart < head.size()) {
      size_t lineEnd = head.find("\r\n", lineStart);
      if (lineEnd == std::string::npos || lineEnd == lineStart) break;
      std::string_view line(head.data() + lineStart, lineEnd - lineStart);
      size_t colon = line.find(':');
      std::string_view name = trim(line.substr(0, colon));
      if (equalsIgnoringCase(name, "Content-Length") || equalsIgnoringCase(name, "Transfer-Encoding")) {
        statesLength = true;
      } else if (colon != std::string_view::npos && equalsIgnoringCase(name, "Content-Type")) {
        head.replace(lineStart, colon, kHiddenContentType);
        lineEnd = head.find("\r\n", lineStart);
      }
      lineStart = lineEnd + 2;
    }
    if (!statesLength) head.insert(head.size() - 2, "Content-Length: 0\r\n");
  }

  // A query may hold "?" (RFC 3986) but httplib refuses a target with a
  // second one: it gets the escaped form, the recorded target stays as sent.
  static void escapeLaterQuestionMarks(std::string& head) {
    size_t lineEnd = head.find("\r\n");
    size_t first = head.find('?');
    if (first == std::string::npos || first > lineEnd) return;
    size_t targetEnd = head.rfind(' ', lineEnd);
    for (size_t at = head.find('?', first + 1); at != std::string::npos && at < targetEnd;
         at = head.find('?', at + 1)) {
      head.replace(at, 1, "%3F");
      targetEnd += 2;
      lineEnd += 2;
    }
  }

  // Appends what the socket has to in_; the count, 0 at its end, -1 on failure or time-out.
  ssize_t receive() {
    char chunk[16384];
    if (tls_ != nullptr) {
      if (SSL_pending(tls_) == 0 && !waitFor(POLLIN, kReadTimeoutMs)) return -1;
      int got = SSL_read(tls_, chunk, sizeof chunk);
      if (got > 0) {
        in_.append(chunk, static_cast<size_t>(got));
        return got;
      }
      return SSL_get_error(tls_, got) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    if (!waitFor(POLLIN, kReadTimeoutMs)) return -1;
    ssize_t received;
    do {
      received = ::recv(sock_, chunk, sizeof chunk, 0);
    } while (received < 0 && errno == EINTR);
    if (received > 0) in_.append(chunk, static_cast<size_t>(received));
    return received;
  }

  bool waitFor(short events, int timeoutMs) const {
    pollfd fd{sock_, events, 0};
    int ready;
    do {
      ready = ::poll(&fd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

  void address(bool peer, std::string& ip, int& port) const {
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    int rc = peer ? ::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &length)
                  : ::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &length);
    if (rc != 0 || addr.sin_family != AF_INET) return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(addr.sin_port);
  }

  int sock_;
  SSL* tls_;          // null for plain HTTP
  std::string head_;  // the header block as handed to httplib
  size_t headPos_ = 0;
  std::string in_;  // bytes received after the header block
  size_t inPos_ = 0;
  std::string captured_;  // the current request as sent
};

// The stream of the request being handled on this worker thread.
thread_local CapturingStream* tCurrentStream = nullptr;

// Open connections, so that stop() can end the ones waiting for a next request.
class Connections {
 public:
  bool add(int sock) {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    open_.insert(sock);
    return true;
  }
  void remove(int sock) {
    std::lock_guard lock(mutex_);
    open_.erase(sock);
  }
  void closeAll() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    for (int sock : open_) ::shutdown(sock, SHUT_RDWR);
  }

 private:
  std::mutex mutex_;  // guards open_ and closing_
  std::set<int> open_;
  bool closing_ = false;
};

class Server final : public httplib::Server {
 public:
  explicit Server(Connections& connections) : connections_(connections) {}

  void setTls(std::shared_ptr<TlsIdentity> tls) { tls_ = std::move(tls); }

 private:
  // httplib's own loop reads through its socket stream; this one reads
  // through CapturingStream and otherwise keeps httplib's request handling.
  bool process_and_close_socket(socket_t sock) override {
    bool ok = false;
    // httplib writes a reply's head and body apart: with Nagle's rule the
    // body would wait for the client's delayed acknowledgement (about 40 ms
    // on loopback) on every request.
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (connections_.add(sock)) {
      SSL* session = tls_ ? handshake(sock) : nullptr;
      if (tls_ && session == nullptr) {
        connections_.remove(sock);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return false;
      }
      CapturingStream stream(sock, session);
      for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        if (!stream.awaitRequest()) break;
        bool closed = false;
        stream.beginRequest();
        tCurrentStream = &stream;
        ok = process_request(stream, left == 1, closed, nullptr);
        tCurrentStream = nullptr;
        if (!ok || closed) break;
      }
      if (session != nullptr) {
        SSL_shutdown(session);
        SSL_free(session);
      }
      connections_.remove(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  // The server side of the TLS handshake, bounded by the read time-out so a
  // peer that never speaks (or refuses the certificate) frees its worker.
  SSL* handshake(int sock) {
    timeval limit{kReadTimeoutMs / 1000, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* session = SSL_new(tls_->serverContext());
    if (session == nullptr) return nullptr;
    SSL_set_fd(session, sock);
    if (SSL_accept(session) != 1) {
      SSL_free(session);
      return nullptr;
    }
    return session;
  }

  Connections& connections_;
  std::shared_ptr<TlsIdentity> tls_;
};

Request toRequest(const httplib::Request& in) {
  Request out;
  out.method = in.method;
  out.path = in.path;
  std::string_view raw = tCurrentStream ? std::string_view(tCurrentStream->captured()) : std::string_view();
  size_t lineEnd = raw.find("\r\n");
  out.target = in.target;
  if (lineEnd != std::string_view::npos) {
    // The target as it was sent ("METHOD target HTTP/x.y"), before any escaping for httplib.
    std::string_view line = raw.substr(0, lineEnd);
    size_t start = line.find(' ');
    size_t end = line.rfind(' ');
    if (start != std::string_view::npos && end > start)
      out.target = std::string(line.substr(start + 1, end - start - 1));
  }
  if (size_t q = out.target.find('?'); q != std::string::npos) out.query = decodeForm(out.target.substr(q + 1));

  size_t headerEnd = raw.find("\r\n\r\n");
  if (lineEnd == std::string_view::npos || headerEnd == std::string_view::npos) {
    for (const auto& [name, value] : in.headers) out.headers.emplace_back(name, value);
    out.body = in.body;
    return out;
  }
  if (lineEnd < headerEnd) {
    std::string_view lines = raw.substr(lineEnd + 2, headerEnd - lineEnd - 2);
    while (!lines.empty()) {
      size_t end = lines.find("\r\n");
      std::string_view line = lines.substr(0, end);
      lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 2);
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      out.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
  }
  auto encoding = out.header("Transfer-Encoding");
  out.body = encoding && containsIgnoringCase(*encoding, "chunked") ? in.body : std::string(raw.substr(headerEnd + 4));
  return out;
}

// cpp-httplib makes some of its parsers' tables once, as function statics,
// on whichever server thread parses first, and checks their guard inside the
// library, where ThreadSanitizer cannot see it. A request that reaches serve()
// has been parsed: counting it here and reading the count before a server's
// threads start orders that making before a later server's threads use them.
std::atomic<unsigned> parsedRequests{0};

}  // namespace

struct RecordingServer::Impl {
  Dispatch dispatch;
  Connections connections;
  Server server{connections};

  void serve(const httplib::Request& in, httplib::Response& out) {
    parsedRequests.fetch_add(1, std::memory_order_acq_rel);
    Reply reply = dispatch(toRequest(in));
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) out.set_header(name, value);
    out.set_content(reply.body, reply.contentType);
  }
};

RecordingServer::RecordingServer(Dispatch dispatch, std::shared_ptr<TlsIdentity> tls)
    : impl_(std::make_unique<Impl>()) {
  impl_->dispatch = std::move(dispatch);
  impl_->server.setTls(std::move(tls));
  Impl* impl = impl_.get();
  auto serve = [impl](const httplib::Request& in, httplib::Response& out) { impl->serve(in, out); };
  impl->server.Get(kAnyPath, serve);
  impl->server.Post(kAnyPath, serve);
  impl->server.Put(kAnyPath, serve);
  impl->server.Patch(kAnyPath, serve);
  impl->server.Delete(kAnyPath, serve);
  impl->server.Options(kAnyPath, serve);
  impl->server.set_keep_alive_max_count(kRequestsPerConnection);
  // httplib's default also sets SO_REUSEPORT, which would let a second cloud
  // share a port with this one and split its connections.
  impl->server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  impl->server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
}

RecordingServer::~RecordingServer() = default;

int RecordingServer::bind(int port) {
  if (port == 0) return impl_->server.bind_to_any_port("127.0.0.1");
  return impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
}

void RecordingServer::run() {
  (void)parsedRequests.load(std::memory_order_acquire);
  impl_->server.listen_after_bind();
}

bool RecordingServer::isRunning() const { return impl_->server.is_running(); }

void RecordingServer::stop() {
  impl_->server.stop();
  impl_->connections.closeAll();
}

}  // namespace devcloud::detail
