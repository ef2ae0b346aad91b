/*
 * Runs a push stream endpoint on IPv4 loopback addresses, over TCP or TLS, that speaks to one
 * client at a time. A background thread owns the client socket: it polls, appends what arrives to
 * a log, scans that log for complete elements and writes the answers. Calls from other threads
 * change settings or queue output under a mutex, and a byte in a pipe wakes the poll for queued
 * output. The wait functions sleep on a condition variable that the thread signals when the log,
 * connection count or connected state changes. After stop() the server can be started again, with
 * its log and counts kept.
 */
#include "devcloud/PushStreamServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Base64.h"
#include "devcloud/detail/TlsIdentity.h"
#include "devcloud/detail/XmlScan.h"

namespace devcloud {

namespace {

using detail::attribute;
using detail::childText;
using detail::unescape;

// The code is 1 for each error made here, so callers can tell failures apart only by the message.
base::Error serverError(std::string message) { return base::Error{"PushStreamServer", 1, std::move(message)}; }

// The next complete top-level element in `text` from `from` on: its name and
// where it ends; none while it is incomplete. Good enough for what clients
// send here (no nesting of an element inside one of the same name).
struct Scanned {
  std::string name;
  size_t begin = 0;
  // One past the last byte, so end - begin is the length and end is where the next scan starts.
  size_t end = 0;
};

std::optional<Scanned> nextElement(const std::string& text, size_t from) {
  size_t open = text.find('<', from);
  if (open == std::string::npos) return std::nullopt;
  // A name still cut off at the end of the buffer, such as "<mess", has no delimiter yet and
  // counts as incomplete.
  size_t nameEnd = text.find_first_of(" />\t\r\n", open + 1);
  if (nameEnd == std::string::npos) return std::nullopt;
  std::string name = text.substr(open + 1, nameEnd - open - 1);
  size_t tagEnd = text.find('>', nameEnd);
  if (tagEnd == std::string::npos) return std::nullopt;
  // A self-closing tag ends at its own bracket: "<iq type='get'/>" at offset 0 gives name "iq" and
  // end 16.
  if (text[tagEnd - 1] == '/') return Scanned{name, open, tagEnd + 1};
  std::string close = "</" + name + ">";
  size_t closeAt = text.find(close, tagEnd);
  if (closeAt == std::string::npos) return std::nullopt;
  return Scanned{name, open, closeAt + close.size()};
}

// Encodes the 20 raw digest bytes, not their hex form; the client's signature has to be built the
// same way to match.
std::string sha1Base64(const std::string& text) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return base::base64Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string bindRefusal(const char* reason, const char* description) {
  return std::string("<bind><error type='auth' reason='") + reason + "'>" + description + "</error></bind>";
}

// The refusal for a bind element, or none when it carries the issued token,
// its user and the right signature over `challenge`.
std::optional<std::string> checkBind(const std::string& bind, const std::string& challenge,
                                     const PushStreamServer::ChannelLookup& lookup) {
  // A missing attribute or child reads as empty, so it still takes part in the signed text as
  // "name=".
  auto value = [&bind](const char* name) { return unescape(attribute(bind, name).value_or("")); };
  auto child = [&bind](const char* name) { return childText(bind, name).value_or(""); };
  auto issued = lookup(child("token"));
  if (!issued) return bindRefusal("invalid-token", "unknown channel token");
  std::string from = value("from");
  // Compares only the part before '@': "42@host/x" must belong to user "42". Without an '@' the
  // whole value is compared.
  if (from.substr(0, from.find('@')) != issued->userId) return bindRefusal("invalid-from", "not the token's user");
  // The signature covers these fields in alphabetical order, with the secret appended last and
  // without a name. Client and server must join them identically, as one changed byte gives
  // another digest.
  std::string text = "QNPUSH-PASS&challenge=" + challenge + "&chid=" + value("chid") +
                     "&client_attrs=" + child("client_attrs") + "&cloud_attrs=" + child("cloud_attrs") +
                     "&from=" + from + "&id=" + value("id") + "&kick=" + child("kick");
  // Unlike the other fields, pf is left out altogether when absent, instead of being signed as an
  // empty value.
  if (auto pf = childText(bind, "pf")) text += "&pf=" + *pf;
  text += "&to=" + value("to") + "&token=" + child("token") + "&" + issued->secret;
  // A missing sig is an empty optional, which equals no string, so it is refused like a wrong one.
  if (childText(bind, "sig") != sha1Base64(text)) return bindRefusal("invalid-sig", "signature mismatch");
  return std::nullopt;
}

}  // namespace

struct PushStreamServer::Impl {
  ~Impl() { stop(); }

  base::Status start(bool directTls, const std::vector<std::string>& addresses) {
    // stop() joins the thread, which makes it unjoinable again, so a restart passes this check.
    if (thread.joinable()) return serverError("already running");
    if (addresses.empty()) return serverError("no address to listen on");
    if (directTls) {
      auto made = detail::TlsIdentity::make();
      if (!made.ok()) return made.error();
      tls = made.value();
    }
    for (const auto& text : addresses) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(boundPort));
      if (::inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1 || (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
        closeListeners();
        return serverError("not a loopback address: " + text);
      }
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        closeListeners();
        return serverError("socket() failed");
      }
      int yes = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        closeListeners();
        return serverError("could not listen on " + text);
      }
      socklen_t length = sizeof address;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
      boundPort = ntohs(address.sin_port);
      listenFds.push_back(fd);
    }
    // Non-blocking on both ends: the drain loop in run() ends once the pipe is empty, and poke()
    // cannot hang on a full one.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      closeListeners();
      return serverError("pipe() failed");
    }
    // Must be set before the thread starts, because run() returns at once when it finds this
    // false.
    running = true;
    thread = std::thread([this] { run(); });
    return {};
  }

  void closeListeners() {
    for (int fd : listenFds) ::close(fd);
    listenFds.clear();
    boundPort = 0;
  }

  void stop() {
    {
      // The lock is released before the join, since run() needs it to see the change. A second
      // stop() returns here.
      std::lock_guard lock(mutex);
      if (!running) return;
      running = false;
    }
    poke();
    if (thread.joinable()) thread.join();
    // Touching the client from this thread is allowed only after the join, when the server thread
    // no longer uses it.
    closeClient();
    closeListeners();
    for (int& fd : wake) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  void poke() {
    char byte = 1;
    if (wake[1] >= 0) (void)!::write(wake[1], &byte, 1);
  }

  // Text is written in queue order, and `drop` closes the connection at its place in that order.
  // What is flushed while no client is connected is discarded, not kept for the next one.
  void queue(std::string raw, bool drop = false) {
    {
      std::lock_guard lock(mutex);
      outgoing.push_back(Outgoing{std::move(raw), drop});
    }
    poke();
  }

  // --- server thread ---------------------------------------------------------

  void run() {
    while (true) {
      {
        std::lock_guard lock(mutex);
        if (!running) return;
      }
      // The order matters below: the wake pipe is entry 0, listener i is entry i + 1 and the
      // client, if there is one, comes last.
      std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
      for (int fd : listenFds) fds.push_back({fd, POLLIN, 0});
      if (clientFd >= 0) fds.push_back({clientFd, POLLIN, 0});
      // OpenSSL may hold decrypted bytes that the socket no longer shows as readable, so polling
      // then could leave them waiting.
      bool pending = ssl && SSL_pending(ssl) > 0;
      if (!pending && ::poll(fds.data(), fds.size(), 1000) < 0) continue;
      if (fds[0].revents & POLLIN) {
        char drain[64];
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
      }
      flushOutgoing();
      // Worked out after the flush, which may have closed the client, and before accept(), whose
      // new client has no entry in fds; the last entry would then be a listener's.
      bool clientReady = clientFd >= 0 && (pending || (fds.back().revents & (POLLIN | POLLHUP | POLLERR)));
      if (clientFd < 0) {
        for (size_t i = 0; i < listenFds.size(); ++i) {
          if (fds[i + 1].revents & POLLIN) {
            accept(listenFds[i]);
            break;
          }
        }
      }
      if (clientReady) readClient();
    }
  }

  void accept(int listenFd) {
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    char text[INET_ADDRSTRLEN] = "";
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
      ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    }
    if (tls) {
      SSL* session = SSL_new(tls->serverContext());
      SSL_set_fd(session, fd);
      if (SSL_accept(session) != 1) {
        SSL_free(session);
        ::close(fd);
        // A failed handshake still counts as a connection and records its address, but `connected`
        // stays as it was.
        std::lock_guard lock(mutex);
        ++connections;
        addresses.push_back(text);
        changed.notify_all();
        return;
      }
      ssl = session;
    }
    clientFd = fd;
    std::lock_guard lock(mutex);
    ++connections;
    addresses.push_back(text);
    connected = true;
    headerAnswered = false;
    // The log keeps the bytes of earlier connections, so scanning for this one starts at its
    // current end.
    scanFrom = log.size();
    changed.notify_all();
  }

  // Takes the mutex itself, so callers must not hold it. It does nothing harmful without a client,
  // which lets stop() call it unconditionally.
  void closeClient() {
    if (ssl) {
      SSL_free(ssl);
      ssl = nullptr;
    }
    if (clientFd >= 0) ::close(clientFd);
    clientFd = -1;
    std::lock_guard lock(mutex);
    connected = false;
    changed.notify_all();
  }

  void writeRaw(const std::string& text) {
    if (clientFd < 0) return;
    size_t done = 0;
    // One call may take only part of the text, so this continues from `done`; on an error the rest
    // is dropped.
    while (done < text.size()) {
      int n = ssl ? SSL_write(ssl, text.data() + done, static_cast<int>(text.size() - done))
                  : static_cast<int>(::send(clientFd, text.data() + done, text.size() - done, MSG_NOSIGNAL));
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  void flushOutgoing() {
    std::deque<Outgoing> batch;
    {
      std::lock_guard lock(mutex);
      // Swapping the queue out keeps the mutex free during socket writes and lets closeClient()
      // lock it.
      batch.swap(outgoing);
    }
    for (auto& item : batch) {
      if (item.drop) {
        closeClient();
      } else {
        writeRaw(item.text);
      }
    }
  }

  void readClient() {
    char buffer[4096];
    int n = ssl ? SSL_read(ssl, buffer, sizeof buffer) : static_cast<int>(::recv(clientFd, buffer, sizeof buffer, 0));
    if (n <= 0) {
      closeClient();
      return;
    }
    std::vector<std::string> answers;
    {
      std::lock_guard lock(mutex);
      log.append(buffer, static_cast<size_t>(n));
      changed.notify_all();
      // While silent, bytes are logged but scanFrom stays put, so elements skipped now are
      // answered on the first read after silence ends.
      if (!silent) answers = react();
    }
    // Written after the lock is released, so a slow client does not block setters and waiters.
    for (const auto& answer : answers) writeRaw(answer);
  }

  // Under the lock: what to answer to the bytes received so far.
  std::vector<std::string> react() {
    std::vector<std::string> answers;
    if (!headerAnswered) {
      size_t header = log.find("<stream:stream", scanFrom);
      if (header == std::string::npos) return answers;
      size_t end = log.find('>', header);
      if (end == std::string::npos) return answers;
      headerAnswered = true;
      scanFrom = end + 1;
      std::string reply = "<stream:stream xmlns:stream='qn' xmlns='qn'";
      if (challenge) reply += " challenge='" + *challenge + "'";
      // Remembered because setChallenge() may change the setting before the bind arrives, and the
      // signature must be checked against what this client was sent.
      issuedChallenge = challenge.value_or("");
      answers.push_back(reply + headerExtra + ">");
    }
    // An element split over reads stays in the log until it is whole: "<iq type='g" gives nothing,
    // and the later "et'/>" completes it.
    while (auto element = nextElement(log, scanFrom)) {
      std::string text = log.substr(element->begin, element->end - element->begin);
      scanFrom = element->end;
      if (element->name == "bind") {
        // Without a lookup, no bind is checked and each gets the configured answer.
        auto refusal = bindCheck ? checkBind(text, issuedChallenge, bindCheck) : std::nullopt;
        if (refusal) {
          answers.push_back(*refusal);
        } else if (bindAnswer) {
          answers.push_back(*bindAnswer);
        }
      }
      if (element->name == "message" && messageHandler) {
        // The handler runs with the mutex held, as does the bind lookup: calling a method of this
        // server that locks it, such as send() or received(), would deadlock.
        for (auto& answer : messageHandler(text)) answers.push_back(std::move(answer));
      }
      if (element->name == "iq" && answerPings && attribute(text, "type") == "get" &&
          text.find("urn:xmpp:ping") != std::string::npos) {
        std::string reply = "<iq type='result'";
        // Echoes the id so the client can match the result to its request.
        if (auto id = attribute(text, "id")) reply += " id='" + *id + "'";
        answers.push_back(reply + "/>");
      }
    }
    return answers;
  }

  struct Outgoing {
    std::string text;
    bool drop = false;
  };

  std::shared_ptr<detail::TlsIdentity> tls;
  std::thread thread;
  std::vector<int> listenFds;
  int wake[2] = {-1, -1};
  int boundPort = 0;
  // Server thread only.
  int clientFd = -1;
  SSL* ssl = nullptr;

  mutable std::mutex mutex;  // guards everything below
  mutable std::condition_variable changed;
  bool running = false;
  std::deque<Outgoing> outgoing;
  std::string log;
  size_t scanFrom = 0;
  bool headerAnswered = false;
  bool connected = false;
  int connections = 0;
  std::vector<std::string> addresses;  // local address of each connection
  MessageHandler messageHandler;
  std::optional<std::string> challenge = std::string("challenge-1");
  std::string issuedChallenge;  // in this connection's header
  ChannelLookup bindCheck;
  std::string headerExtra;
  // When empty, an accepted bind gets no reply at all; refusals are still sent.
  std::optional<std::string> bindAnswer = std::string("<bind result='ok'/>");
  bool answerPings = true;
  bool silent = false;
};

PushStreamServer::PushStreamServer() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying impl_ needs the complete Impl, whose destructor stops the
// thread.
PushStreamServer::~PushStreamServer() = default;

base::Status PushStreamServer::start(bool directTls) { return impl_->start(directTls, {"127.0.0.1"}); }
base::Status PushStreamServer::start(bool directTls, const std::vector<std::string>& addresses) {
  return impl_->start(directTls, addresses);
}
void PushStreamServer::stop() { impl_->stop(); }
int PushStreamServer::port() const { return impl_->boundPort; }
std::string PushStreamServer::caPem() const { return impl_->tls ? impl_->tls->caPem() : ""; }

void PushStreamServer::setChallenge(std::optional<std::string> challenge) {
  std::lock_guard lock(impl_->mutex);
  impl_->challenge = std::move(challenge);
}

// Inserted as is before the closing '>' of the header, so the text must bring its own leading
// space, as in " id='7'".
void PushStreamServer::setHeaderExtra(std::string attributes) {
  std::lock_guard lock(impl_->mutex);
  impl_->headerExtra = std::move(attributes);
}

void PushStreamServer::setBindAnswer(std::optional<std::string> xml) {
  std::lock_guard lock(impl_->mutex);
  impl_->bindAnswer = std::move(xml);
}

void PushStreamServer::setBindCheck(ChannelLookup lookup) {
  std::lock_guard lock(impl_->mutex);
  impl_->bindCheck = std::move(lookup);
}

void PushStreamServer::setAnswerPings(bool answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->answerPings = answer;
}

void PushStreamServer::setSilent(bool silent) {
  std::lock_guard lock(impl_->mutex);
  impl_->silent = silent;
}

void PushStreamServer::setMessageHandler(MessageHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->messageHandler = std::move(handler);
}

std::vector<std::string> PushStreamServer::connectionAddresses() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->addresses;
}

// Only queues the text and returns; the server thread writes it later.
void PushStreamServer::send(const std::string& raw) { impl_->queue(raw); }
// Ends the XML stream but leaves the socket open; dropConnection() closes the socket without an
// end tag.
void PushStreamServer::closeStream() { impl_->queue("</stream:stream>"); }
void PushStreamServer::dropConnection() { impl_->queue("", true); }

std::string PushStreamServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

int PushStreamServer::connectionCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

// Searches the whole log, so text from an earlier connection satisfies it at once. On time-out the
// result is the condition's last state.
bool PushStreamServer::waitForReceived(const std::string& text, double seconds) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [&] { return impl_->log.find(text) != std::string::npos; });
}

bool PushStreamServer::waitForConnectionCount(int count, double seconds) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [&] { return impl_->connections >= count; });
}

// Also true immediately when no client has connected yet, so wait for the connection first.
bool PushStreamServer::waitForDisconnect(double seconds) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !impl_->connected; });
}

}  // namespace devcloud
