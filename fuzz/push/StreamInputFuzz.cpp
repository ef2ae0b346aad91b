// Feeds arbitrary bytes, cut into chunks the input itself chooses, to a real
// stream through a scripted socket: the parser, the element dispatch, the
// bind and the 501 answers all run. Every input must end in a clean state:
// either the whole script was read or the stream disconnected once, and
// nothing of the input is left alive when it returns.

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "push/XMPPStream.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

// Serves the script's chunks to reads, completes writes at once.
class ScriptedSocket final : public platform::AsyncSocket {
 public:
  explicit ScriptedSocket(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}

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
      if (chunks_.empty()) {
        exhausted_ = true;
        return;
      }
      chunk = chunks_.front();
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

  bool exhausted() {
    std::lock_guard lock(mutex_);
    return exhausted_;
  }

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

  std::mutex mutex_;
  std::weak_ptr<platform::AsyncSocketDelegate> delegate_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::deque<std::string> chunks_;
  bool closed_ = false;
  bool exhausted_ = false;
};

class Watcher : public XMPPStreamDelegate {
 public:
  void xmppStreamDidConnect(XMPPStream& stream) override {
    // Bind like the push client, so answers in Binding are dispatched too.
    (void)stream.authenticateBind(XMPPElement::elementWithName("bind"));
  }
  void xmppStreamDidDisconnectWithError(XMPPStream&, const std::optional<base::Error>&) override {
    if (disconnects.fetch_add(1) > 0) std::abort();
    done.signal();
  }
  std::atomic<int> disconnects{0};
  platform::Semaphore done{0};
};

// Threads in the kernel's list of this process. A thread leaves it only after
// its thread-local state (libxml2's per-thread state among it) was released.
size_t threadCount() {
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// The stream's last owner may be one of its own queues, which then ends on its
// own; the utility thread always does, and so may the delegate queue, which the
// stream's pending events hold. The next input and the leak check must not see
// any of it: wait until the stream is gone and the thread count is back.
void waitUntilReleased(std::shared_ptr<XMPPStream> stream, size_t threadsBefore) {
  std::weak_ptr<XMPPStream> weak = stream;
  stream.reset();
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!weak.expired() || threadCount() > threadsBefore) {
    if (std::chrono::steady_clock::now() > giveUp) {
      std::fprintf(stderr, "the stream or one of its threads outlived the input by 30 s\n");
      std::abort();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

}  // namespace

// The shared pool's threads start with its first job and never end: start them
// before any input, so they do not count as an input's threads.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Semaphore started{0};
  platform::globalAsync([&started] { started.signal(); });
  started.wait();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the chunk length (1 to 256), the rest is the input.
  size_t chunk = static_cast<size_t>(data[0]) + 1;
  std::deque<std::string> chunks;
  std::string header = "<stream:stream xmlns:stream='qn' xmlns='qn' challenge='c'>";
  chunks.push_back(header);
  for (size_t i = 1; i < size; i += chunk) {
    chunks.emplace_back(reinterpret_cast<const char*>(data + i), std::min(chunk, size - i));
  }
  size_t threadsBefore = threadCount();
  auto socket = std::make_shared<ScriptedSocket>(std::move(chunks));
  XMPPStreamServices services;
  services.socketFactory = [socket] { return socket; };
  auto stream = XMPPStream::init(services);
  Watcher watcher;
  auto queue = platform::DispatchQueue::create("fuzz.delegate");
  stream->addDelegate(&watcher, queue);
  stream->setHostName("push.test");
  stream->setMyJID(XMPPJID::jidWithString("dev@push.test/fuzz"));
  if (!stream->connect()) std::abort();
  // Ends when the stream disconnects or has read the whole script.
  while (!watcher.done.waitFor(0.01)) {
    if (socket->exhausted()) break;
  }
  stream->removeDelegate(&watcher);
  stream->disconnect();
  queue.reset();
  waitUntilReleased(std::move(stream), threadsBefore);
  return 0;
}
