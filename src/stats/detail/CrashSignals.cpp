#include "stats/detail/CrashSignals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>

#include "stats/RvACrashMessage.h"
#include "stats/RvACrashUtil.h"
#include "stats/detail/Archive.h"

namespace stats::detail {

namespace {

// The fatal signals caught. This system has no emulator trap; the others
// are taken by name, as their numbers differ between systems.
constexpr int kSignals[] = {SIGQUIT, SIGILL,  SIGTRAP, SIGFPE,  SIGBUS, SIGSEGV,
                            SIGSYS,  SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ};
constexpr int kMaxFrames = 128;
constexpr size_t kFramesCapacity = 256 * 1024;
constexpr size_t kRecordCapacity = 512 * 1024;
constexpr size_t kPathCapacity = 4096;
constexpr size_t kAppInfoCapacity = 16 * 1024;

std::atomic<bool> stateActive{false};
std::atomic<int> stateLaunchNum{0};
std::atomic<double> stateRunTime{0};
std::atomic<double> stateCrashTime{0};

// Prepared at install, read by the handler. The handler never allocates.
struct Prepared {
  char appInfo[kAppInfoCapacity];
  char path[kPathCapacity];
  char partPath[kPathCapacity];
  std::atomic<double> clockOffset{0};
  std::atomic<bool> ready{false};
};
Prepared prepared;

struct sigaction previousActions[NSIG];
std::mutex installMutex;  // guards install against itself, never taken by a handler

char framesBuffer[kFramesCapacity];
char recordBuffer[kRecordCapacity];
char alternateStack[64 * 1024];

// Appends to a bounded buffer; `ok` turns false once something did not fit.
struct Writer {
  char* data;
  size_t capacity;
  size_t size = 0;
  bool ok = true;

  void raw(const char* text, size_t length) {
    if (!ok || length > capacity - size) {
      ok = false;
      return;
    }
    std::memcpy(data + size, text, length);
    size += length;
  }
  void raw(const char* text) { raw(text, std::strlen(text)); }
  // A JSON string; bytes that are not plain ASCII are escaped, so the text
  // stays valid whatever the frames hold.
  void string(const char* text, size_t length) {
    raw("\"", 1);
    escaped(text, length);
    raw("\"", 1);
  }
  void escaped(const char* text, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '"' || c == '\\') {
        const char escaped[2] = {'\\', static_cast<char>(c)};
        raw(escaped, 2);
      } else if (c < 0x20 || c >= 0x7f) {
        const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        raw(escaped, 6);
      } else {
        raw(reinterpret_cast<const char*>(&c), 1);
      }
    }
  }
  void string(const char* text) { string(text, std::strlen(text)); }
  void integer(long long value) {
    char digits[24];
    size_t n = 0;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) raw("-", 1);
    while (n > 0) raw(&digits[--n], 1);
  }
};

double realNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The symbolised frames of the current thread, one per line, through a pipe:
// the symbolising call that writes to a descriptor does not allocate.
size_t captureFrames() {
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  int ends[2];
  if (count <= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
  ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(kFramesCapacity));
  // The frames of this handler itself are left out.
  constexpr int kOwnFrames = 2;
  const int skip = count > kOwnFrames ? kOwnFrames : 0;
  ::backtrace_symbols_fd(frames + skip, count - skip, ends[1]);
  ::close(ends[1]);
  size_t size = 0;
  while (size < kFramesCapacity) {
    const ssize_t got = ::read(ends[0], framesBuffer + size, kFramesCapacity - size);
    if (got <= 0) break;
    size += static_cast<size_t>(got);
  }
  ::close(ends[0]);
  return size;
}

// The number the service's signal texts use for this system's signal (bus
// error and bad system call are numbered differently there).
int platformSignalNumber(int signal) {
  if (signal == SIGBUS) return 10;
  if (signal == SIGSYS) return 12;
  return signal;
}

// The record text, written into `buffer` without allocating: the size
// written, or 0 when it does not fit.
size_t composeSignalRecord(char* buffer, size_t capacity, int signal, const char* frames, size_t framesSize) {
  const CrashState state = loadCrashState();
  Writer out{buffer, capacity};
  out.raw("{\"version\":");
  out.integer(kArchiveVersion);
  out.raw(",\"class\":");
  out.string(RvACrashMessage::kClassName);
  out.raw(",\"root\":{\"APP_INFO\":");
  out.raw(prepared.appInfo[0] != '\0' ? prepared.appInfo : "{}");
  out.raw(",\"EXCEPTION\":{\"EXCEPTION_TYPE\":\"signal:");
  const int number = platformSignalNumber(signal);
  out.integer(number);
  out.raw(" -->");
  const char* description = RvACrashUtil::signalDescription(number);
  out.escaped(description, std::strlen(description));
  out.raw("\",\"EXCEPTION_CODES\":\"NULL\",\"CALL_STACK\":[");
  bool first = true;
  size_t start = 0;
  for (size_t i = 0; i <= framesSize; ++i) {
    if (i < framesSize && frames[i] != '\n') continue;
    if (i > start) {
      if (!first) out.raw(",");
      out.string(frames + start, i - start);
      first = false;
    }
    start = i + 1;
  }
  out.raw("]},\"STATE\":{\"APP_ACTIVE\":");
  out.raw(state.active ? "true" : "false");
  out.raw(",\"LAUNCH_NUM\":");
  out.integer(state.launchNum);
  out.raw(",\"OUT_OF_MEMORY_NUM\":0,\"APP_RUN_TIME\":");
  out.integer(static_cast<long long>(state.runTime));
  out.raw(",\"APP_CRASH_TIME\":");
  out.integer(static_cast<long long>(state.crashTime));
  out.raw("}}}");
  return out.ok ? out.size : 0;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void writeRecord(int signal) {
  const size_t framesSize = captureFrames();
  const size_t size = composeSignalRecord(recordBuffer, kRecordCapacity, signal, framesBuffer, framesSize);
  if (size == 0) return;
  // The record holds what the process held: the user's alone, as every store is.
  const int fd = ::open(prepared.partPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = writeAll(fd, recordBuffer, size);
  ::close(fd);
  if (written) {
    ::rename(prepared.partPath, prepared.path);
  } else {
    ::unlink(prepared.partPath);
  }
}

void handleCrashSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  static std::atomic<bool> entered{false};
  if (!entered.exchange(true) && prepared.ready.load()) {
    const double now = realNow() + prepared.clockOffset.load();
    stateCrashTime.store(static_cast<double>(static_cast<long long>(now)));
    writeRecord(signal);
  }
  if (signal > 0 && signal < NSIG) {
    const struct sigaction& previous = previousActions[signal];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal, info, context);
    } else if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
               previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
      previous.sa_handler(signal);
    }
  }
  // End by the signal itself: the default action, raised again (it stays
  // pending until this handler returns; a fault repeats on its own).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void copyText(char* target, size_t capacity, const std::string& text) {
  const size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(target, text.data(), length);
  target[length] = '\0';
}

void ensureAlternateStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);
}

}  // namespace

CrashState loadCrashState() {
  return CrashState{stateActive.load(), stateLaunchNum.load(), stateRunTime.load(), stateCrashTime.load()};
}

void resetCrashState(double runTime) {
  stateActive.store(false);
  stateLaunchNum.store(0);
  stateRunTime.store(runTime);
  stateCrashTime.store(0);
}

void setCrashActive(bool active) { stateActive.store(active); }
void addCrashLaunch() { stateLaunchNum.fetch_add(1); }
void setCrashTime(double seconds) { stateCrashTime.store(seconds); }

void installSignalHandlers(const std::string& appInfoJson, const std::string& crashPath, double clockOffset) {
  std::lock_guard lock(installMutex);
  prepared.ready.store(false);
  copyText(prepared.appInfo, sizeof prepared.appInfo, appInfoJson.size() < kAppInfoCapacity ? appInfoJson : "{}");
  copyText(prepared.path, sizeof prepared.path, crashPath);
  copyText(prepared.partPath, sizeof prepared.partPath, crashPath + ".part");
  prepared.clockOffset.store(clockOffset);
  prepared.ready.store(true);
  // The first stack capture loads the unwinder; do it here, not in a handler.
  void* warm[1];
  (void)::backtrace(warm, 1);
  ensureAlternateStack();

  struct sigaction action {};
  action.sa_sigaction = &handleCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, &action, &previous) != 0) continue;
    // A second install finds its own handler: keep the one saved before it.
    const bool ours = (previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction == &handleCrashSignal;
    if (!ours) previousActions[signal] = previous;
  }
}

double realTimeNow() { return realNow(); }

}  // namespace stats::detail
