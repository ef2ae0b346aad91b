// Feeds arbitrary bytes, cut into chunks the input itself chooses, to a real
// stream through a scripted socket: the parser, the element dispatch, the
// bind and the 501 answers all run. Every input must end in a clean state:
// either the whole script was read or the stream disconnected, and either way
// the stream reports exactly one disconnection and can connect again.
//
// One stream and its queues serve every input, as one stream serves every
// connection of the push client: an input is one connection of it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Dispatch.h"
#include "push/XMPPStream.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

constexpr int kCutChunks = 4;

// The disconnections the stream reported.
class Outcome {
 public:
  void disconnected() { ++disconnects_; }
  // Starts the next connection; the disconnections the last one saw, late
  // ones included.
  int reset() { return disconnects_.exchange(0); }
  int disconnects() const { return disconnects_.load(); }

 private:
  std::atomic<int> disconnects_{0};
};

// Serves the script's chunks to reads, completes writes at once. Loaded
// afresh for each connection.
class ScriptedSocket final : public platform::AsyncSocket {
 public:
  void load(std::deque<std::string> chunks) {
    std::lock_guard lock(mutex_);
    chunks_ = std::move(chunks);
    closed_ = false;
  }

  void setDelegate(std::weak_ptr<platform::AsyncSocketDelegate> delegate,
                   std::shared_ptr<platform::DispatchQueue> queue) override {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
  }
  base::Status connectToHost(const std::string& host, uint16_t port) override {
    post([host, port, this](platform::AsyncSocketDelegate& d) { d.socketDidConnect(*this, host, port); });
    return {};
  }
  base::Status connectToAddress(const platform::SocketAddress& address) override {
    return connectToHost(address.ip, address.port);
  }
  void readData(std::shared_ptr<base::Bytes> buffer, double, long tag) override {
    std::string chunk;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      if (chunks_.empty()) return;  // the read pends, as on a quiet connection
      chunk = std::move(chunks_.front());
      chunks_.pop_front();
      if (chunk.size() > buffer->size()) {
        chunks_.push_front(chunk.substr(buffer->size()));
        chunk.resize(buffer->size());
      }
    }
    std::copy(chunk.begin(), chunk.end(), buffer->begin());
    size_t n = chunk.size();
    post([this, buffer, n, tag](platform::AsyncSocketDelegate& d) {
      d.socketDidReadData(*this, std::span<const uint8_t>(buffer->data(), n), tag);
    });
  }
  void writeData(base::Bytes data, double, long tag) override {
    size_t n = data.size();
    post([this, n, tag](platform::AsyncSocketDelegate& d) { d.socketDidWriteData(*this, tag, n); });
  }
  void startTLS(platform::TlsSettings) override {}
  void disconnect() override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      closed_ = true;
    }
    post([this](platform::AsyncSocketDelegate& d) { d.socketDidDisconnect(*this, std::nullopt); });
  }
  void disconnectAfterWriting() override { disconnect(); }
  bool enableBackgroundingOnSocket() override { return true; }
  bool isConnected() const override { return true; }

 private:
  void post(std::function<void(platform::AsyncSocketDelegate&)> call) {
    std::weak_ptr<platform::AsyncSocketDelegate> delegate;
    std::shared_ptr<platform::DispatchQueue> queue;
    {
      std::lock_guard lock(mutex_);
      delegate = delegate_;
      queue = queue_;
    }
    if (queue) {
      queue->async([delegate, call] {
        if (auto d = delegate.lock()) call(*d);
      });
    }
  }

  std::mutex mutex_;  // guards the fields below
  std::weak_ptr<platform::AsyncSocketDelegate> delegate_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::deque<std::string> chunks_;
  bool closed_ = true;
};

class Watcher : public XMPPStreamDelegate {
 public:
  explicit Watcher(Outcome& outcome) : outcome_(outcome) {}
  void xmppStreamDidConnect(XMPPStream& stream) override {
    // Bind like the push client, so answers in Binding are dispatched too.
    (void)stream.authenticateBind(XMPPElement::elementWithName("bind"));
  }
  void xmppStreamDidDisconnectWithError(XMPPStream&, const std::optional<base::Error>&) override {
    outcome_.disconnected();
  }

 private:
  Outcome& outcome_;
};

struct World {
  Outcome outcome;
  std::shared_ptr<ScriptedSocket> socket = std::make_shared<ScriptedSocket>();
  Watcher watcher{outcome};
  std::shared_ptr<XMPPStream> stream;

  World() {
    XMPPStreamServices services;
    auto shared = socket;
    services.socketFactory = [shared] { return shared; };
    stream = XMPPStream::init(services);
    // On the stream's own queue, events need no other thread woken.
    stream->addDelegate(&watcher, stream->getXmppQueue());
    stream->setHostName("push.test");
    stream->setMyJID(XMPPJID::jidWithString("dev@push.test/fuzz"));
  }
};

World& world() {
  static World* w = new World();  // lives as long as the process, like the push client's stream
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  World& w = world();
  // The first byte chooses the length (1 to 256) of the first chunks, the rest
  // is the input, whose remainder arrives in one piece: each chunk costs two
  // thread hops (to the parser and back), and cuts near the front reach every
  // parser state that cuts anywhere would.
  const size_t chunk = static_cast<size_t>(data[0]) + 1;
  std::deque<std::string> chunks;
  chunks.push_back("<stream:stream xmlns:stream='qn' xmlns='qn' challenge='c'>");
  size_t at = 1;
  for (int cut = 0; cut < kCutChunks && at < size; ++cut, at += chunk) {
    chunks.emplace_back(reinterpret_cast<const char*>(data + at), std::min(chunk, size - at));
  }
  if (at < size) chunks.emplace_back(reinterpret_cast<const char*>(data + at), size - at);
  w.socket->load(std::move(chunks));
  check(w.outcome.reset() <= 1);
  check(w.stream->connect());
  // Every thread of the stream waits: the script is read, or the input ended
  // the connection. The jobs they ran are gone too, so what an input
  // allocates is freed within it.
  platform::runUntilIdle();
  // A connection that read everything is ended by the client; one the input
  // ended is already over, and a disconnect then sends nothing.
  w.stream->disconnect();
  platform::runUntilIdle();
  check(w.outcome.disconnects() == 1);
  check(w.stream->state() == XMPPStreamStateDisconnected);
  return 0;
}
