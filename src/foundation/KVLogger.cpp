/*
 * Sends messages to the console at once and, for levels switched on, into a memory buffer that a
 * dispatch queue writes to the log file. A line is built on the logging thread, shown to the
 * addLogSignal subscribers, buffered under mutex_, and written on request or when a new line finds
 * the last timed flush more than five seconds old. Appending, trimming and zipping run on the
 * queue, so that they do not overlap. startServiceWithFileSwitchs has to come first: without a
 * queue, flushing, keepLogs and packaging touch no file.
 */
#include "foundation/KVLogger.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "foundation/KVAppCommon.h"
#include "foundation/KVGetAlgorithmVersion.h"
#include "foundation/detail/LogFiles.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Device.h"
#include "platform/Dispatch.h"

namespace {

constexpr const char* kQueueLabel = "com.korva-inc.logs";
// In seconds, and checked only when a line is added; no timer runs, so the last lines before a
// quiet spell stay buffered until another line or an explicit flush.
constexpr double kFlushInterval = 5.0;
// The level's mark that starts a message on the console and in the file.
constexpr std::string_view kLogTag = "[LOG] ";
constexpr std::string_view kErrTag = "[ERR] ";
constexpr std::string_view kDbgTag = "[DBG] ";
// The band firmware image the application carries.
constexpr const char* kCarriedBandFirmwareVersion = "V6.16.8.10";

std::string lastPathComponent(const char* path) {
  std::string p = path != nullptr ? path : "";
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "yyyy-MM-dd HH:mm:ss.SSS" in the default time zone. Formatting a date
// through the calendar costs far more than the rest of a line, so each thread
// keeps the text of the last whole second and adds the milliseconds.
std::string lineTime(base::Date now) {
  struct Cache {
    double second = -1;
    std::string zone;
    std::string text;
  };
  // One cache per thread, so it needs no lock.
  thread_local Cache cache;
  // Whole milliseconds first, then whole seconds: 12.3456 becomes 12345 ms, second 12 and a
  // remainder of 345.
  double totalMillis = std::floor(now.secondsSince1970 * 1000.0);
  double second = std::floor(totalMillis / 1000.0);
  std::string zone = base::Calendar::defaultTimeZone();
  // The zone is compared too, since a change of time zone alters the text within the same second.
  if (second != cache.second || zone != cache.zone) {
    cache.second = second;
    cache.zone = zone;
    cache.text = base::Calendar::format(base::Date{second}, "yyyy-MM-dd HH:mm:ss");
  }
  // The clamp keeps the digit arithmetic below within three digits; 7 comes out as "007".
  const int millis = std::clamp(static_cast<int>(totalMillis - second * 1000.0), 0, 999);
  std::string text;
  text.reserve(cache.text.size() + 4);
  text.append(cache.text).append(".");
  text += static_cast<char>('0' + millis / 100);
  text += static_cast<char>('0' + millis / 10 % 10);
  text += static_cast<char>('0' + millis % 10);
  return text;
}

// Runs `block` on `queue` and returns after it. On the queue itself it runs
// inline: a synchronous submission from there would never return.
void runSync(platform::DispatchQueue& queue, const std::function<void()>& block) {
  if (queue.isCurrent()) {
    block();
  } else {
    queue.sync(block);
  }
}

}  // namespace

std::string KVLogLine(std::string_view time, std::string_view process, int32_t pid, uint64_t threadId,
                      std::string_view tag, std::string_view message) {
  // Room for the longest values: 11 characters for a negative 32-bit number here, 20 digits for a
  // 64-bit one in threadText.
  char pidText[16];
  const size_t pidSize = static_cast<size_t>(std::to_chars(pidText, pidText + sizeof pidText, pid).ptr - pidText);
  char threadText[24];
  const size_t threadSize =
      static_cast<size_t>(std::to_chars(threadText, threadText + sizeof threadText, threadId).ptr - threadText);
  std::string line;
  line.reserve(time.size() + process.size() + pidSize + threadSize + tag.size() + message.size() + 8);
  // Gives, for example, "<time> App[12,34] [LOG] hi" and a newline; the 8 spare bytes reserved
  // above cover the six fixed characters.
  line.append(time).append(" ").append(process).append("[").append(pidText, pidSize).append(",");
  line.append(threadText, threadSize).append("] ").append(tag).append(message).append("\n");
  return line;
}

std::string KVLogCallerMessage(const char* file, int line, const char* function, const std::string& message) {
  // Put together directly: every debug line passes here.
  std::string out = "{";
  out += lastPathComponent(file);
  out += ':';
  out += std::to_string(line);
  out += ' ';
  out += function != nullptr ? function : "";
  out += "} => ";
  out += message;
  return out;
}

void KVLogWithLocation(const char* file, int line, const char* function, const std::string& message) {
  KVLogger::log(KVLogCallerMessage(file, line, function, message));
}

KVLogger::KVLogger() = default;

KVLogger& KVLogger::sharedInstance() {
  // Never destroyed: threads may log during exit.
  static KVLogger* instance = base::withResetHook(new KVLogger, &KVLogger::resetForTesting);
  return *instance;
}

void KVLogger::startServiceWithFileSwitchs(const std::string& filePath, int64_t switchs) {
  KVLogger& logger = sharedInstance();
  // The path comes before the start because this call writes out what an earlier run left
  // buffered, and _startService then empties the buffer and replaces the queue. The start lines
  // follow both, so they land in the new file when their level is on.
  logger._setLogFilePath(filePath);
  logger._startService(switchs);

  KVLOG("KVLogger Service Start.");
  KVLOG(base::stringWithFormat("Write log file on %@", filePath));
  base::json device = {{"SystemVersion", platform::Device::systemVersion()},
                       {"DevicePlatform", platform::Device::model()}};
  KVLOG(base::stringWithFormat("Device Info:%@", device));
  base::json app = {{"AppVersion", KVAppCommon::appShortVersion()},
                    {"AlgorithVersion", KVGetAlgorithmVersion().getAlgorithmVersion()}};
  KVLOG(base::stringWithFormat("App Info:%@", app));
  KVLOG(base::stringWithFormat("Band Firmware:%@", kCarriedBandFirmwareVersion));
}

void KVLogger::stopService() {
  // Logged while the switches are still on, as _stopService turns them off.
  KVLOG("KVLogger Service Stop.");
  sharedInstance()._stopService();
}

void KVLogger::keepLogs(int64_t n) { sharedInstance()._keepLogs(n); }
void KVLogger::flushLogs() { sharedInstance()._flushLogs(false); }

void KVLogger::log(const std::string& message) {
  // The console gets the line whatever the switches say; they decide only about the buffer and the
  // file.
  platform::Console::write(kLogTag, message);
  sharedInstance()._log(message);
}

void KVLogger::err(const std::string& message) {
  platform::Console::write(kErrTag, message);
  sharedInstance()._err(message);
}

void KVLogger::dbg(const std::string& message) {
  platform::Console::write(kDbgTag, message);
  sharedInstance()._dbg(message);
}

bool KVLogger::takes(KVLogLevel level) {
  // The console alone is reason enough to take a message; without it, the level's own switch
  // decides.
  if (platform::Console::takesLines()) return true;
  const KVLogger& logger = sharedInstance();
  switch (level) {
    case KVLogLevelLog:
      return logger.logEnable_;
    case KVLogLevelErr:
      return logger.errEnable_;
    case KVLogLevelDbg:
      return logger.dbgEnable_;
  }
  return true;
}

void KVLogger::catchCrash(const std::exception_ptr& exception) {
  if (!exception) return;
  std::string description;
  try {
    // Rethrowing is the way to reach the text inside an exception_ptr; the catch-all covers thrown
    // values that are not std::exception.
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    description = e.what();
  } catch (...) {
    description = "unknown exception";
  }
  // C++ exceptions carry no stack of their own; the stack where it was caught
  // is the nearest record of where it came from.
  base::json symbols = base::json::array();
  std::string stack = callStack(64);
  size_t start = 0;
  while (start < stack.size()) {
    // Relies on callStack ending each line with a newline: without one, find gives npos and end +
    // 1 wraps round to 0, so the loop would start over.
    size_t end = stack.find('\n', start);
    symbols.push_back(stack.substr(start, end - start));
    start = end + 1;
  }
  err(base::stringWithFormat("Crash:\n%@\n%@", description, symbols));
  flushLogs();
}

std::string KVLogger::callStack(int n) {
  if (n <= 0) return "";
  // One slot more than asked for, because this function's own frame is skipped below.
  std::vector<void*> frames(static_cast<size_t>(n) + 1);
  int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  char** symbols = ::backtrace_symbols(frames.data(), count);
  std::string out;
  // Frame 0 is this function.
  for (int k = 1; k < count; ++k) {
    // backtrace_symbols returns null when it cannot allocate; the frames are then still counted
    // out as "?".
    out += base::stringWithFormat("%s\n", symbols != nullptr ? symbols[k] : "?");
  }
  // The strings live in the same allocation as the array, so one free releases them all.
  std::free(symbols);
  return out;
}

void KVLogger::packageWithNameCompeletion(const std::string& path, std::function<void()> completion) {
  sharedInstance()._packageWithNameCompeletion(path, std::move(completion));
}

void KVLogger::resetForTesting() {
  KVLogger& logger = sharedInstance();
  std::shared_ptr<platform::DispatchQueue> queue;
  {
    std::lock_guard lock(logger.mutex_);
    // With the queue taken away, a later _flushLogs returns early until the service is started
    // again.
    queue = std::move(logger.queue_);
    logger.logsCache_.clear();
    logger.filePath_.clear();
    logger.lastFlushTime_ = base::Date{};
  }
  logger.logEnable_ = logger.errEnable_ = logger.dbgEnable_ = false;
  // Waits for the work queued so far. The lock is released by now, so a queued completion that
  // asks for filePath() cannot deadlock with this wait.
  if (queue) runSync(*queue, [] {});
}

std::string KVLogger::filePath() const {
  std::lock_guard lock(mutex_);
  return filePath_;
}

base::Date KVLogger::lastFlushTime() const {
  std::lock_guard lock(mutex_);
  return lastFlushTime_;
}

base::Signal<std::string> KVLogger::addLogSignal() const { return addLogSubject_.asSignal(); }

void KVLogger::_setLogFilePath(const std::string& path) {
  std::shared_ptr<platform::DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    queue = queue_;
  }
  // Lines still buffered belong to the file they were logged for; write them
  // there before the path changes instead of dropping them at the restart.
  if (queue) {
    _flushLogs(false);
    // The flush above only queues its write; the empty block waits until that write is done,
    // except when called on the queue itself, where it runs inline.
    runSync(*queue, [] {});
  }
  std::lock_guard lock(mutex_);
  filePath_ = path;
}

void KVLogger::_startService(int64_t switchs) {
  // Set bits switch a level on; clear bits switch nothing off.
  if (switchs & KVLogLevelLog) logEnable_ = true;
  if (switchs & KVLogLevelErr) errEnable_ = true;
  if (switchs & KVLogLevelDbg) dbgEnable_ = true;
  std::lock_guard lock(mutex_);
  // A restart gets a new queue, which knows no order with the old one; that is why _setLogFilePath
  // drains the old one first.
  queue_ = platform::DispatchQueue::create(kQueueLabel);
  logsCache_.clear();
  lastFlushTime_ = platform::Clock::current().now();
}

void KVLogger::_stopService() {
  // Waits for the last write before returning. The queue and path are kept, so keepLogs and
  // packaging still work after a stop.
  _flushLogs(true);
  logEnable_ = errEnable_ = dbgEnable_ = false;
}

void KVLogger::_log(const std::string& message) {
  if (logEnable_) _l(kLogTag, message);
}

void KVLogger::_err(const std::string& message) {
  if (errEnable_) _l(kErrTag, message);
}

void KVLogger::_dbg(const std::string& message) {
  if (dbgEnable_) _l(kDbgTag, message);
}

void KVLogger::_l(std::string_view tag, const std::string& message) {
  // Built here and not on the queue, so the time and thread id are those of the caller.
  _addLog(KVLogLine(lineTime(platform::Clock::current().now()), platform::Device::processName(),
                    static_cast<int32_t>(::getpid()), platform::Device::currentThreadId(), tag, message));
}

void KVLogger::_addLog(std::string line) {
  // Shown first, then moved into the buffer: an upload's line runs to megabytes.
  addLogSubject_.sendNext(line);
  bool due;
  {
    std::lock_guard lock(mutex_);
    logsCache_.push_back(std::move(line));
    double sinceFlush = platform::Clock::current().now().timeIntervalSinceDate(lastFlushTime_);
    // Strictly more than the interval: with the last flush at 100.0, a line at 105.0 waits and one
    // at 105.1 triggers the write.
    due = sinceFlush > kFlushInterval;
  }
  if (due) {
    // Called after the lock is released, because _flushLogs takes the same non-recursive mutex.
    _flushLogs(false);
    std::lock_guard lock(mutex_);
    // Flushes asked for through flushLogs do not move this time, so they do not postpone the next
    // timed one.
    lastFlushTime_ = platform::Clock::current().now();
  }
}

void KVLogger::_flushLogs(bool wait) {
  std::vector<std::string> lines;
  std::shared_ptr<platform::DispatchQueue> queue;
  std::string path;
  {
    std::lock_guard lock(mutex_);
    if (!queue_) return;  // not started: nothing can have been buffered
    // Swapping under the lock hands each line to exactly one flush and leaves an empty buffer; the
    // slow file work happens later without the lock.
    lines.swap(logsCache_);
    queue = queue_;
    path = filePath_;
  }
  // Carries its own copy of the path, so these lines go to the file that was current when they
  // were taken.
  auto block = [lines = std::move(lines), path] { foundation::detail::appendLines(path, lines); };
  if (wait) {
    runSync(*queue, block);
  } else {
    // A barrier block runs alone on the queue, after the blocks submitted before it, which keeps
    // appends in order and apart from trimming and zipping.
    queue->barrierAsync(std::move(block));
  }
}

void KVLogger::_keepLogs(int64_t n) {
  std::shared_ptr<platform::DispatchQueue> queue;
  std::string path;
  {
    std::lock_guard lock(mutex_);
    queue = queue_;
    path = filePath_;
  }
  if (!queue || path.empty()) {
    platform::Console::write("KVLogger keepLogs before the logger was started: ignored");
    return;
  }
  std::error_code ec;
  // The error_code form does not throw; a file that does not exist, or cannot be checked, leaves
  // nothing to trim.
  if (!std::filesystem::exists(path, ec)) return;
  // Compared as unsigned, so a negative count keeps everything.
  uint64_t keep = static_cast<uint64_t>(n);
  // No flush is made first, so lines still in the buffer do not count towards the number kept and
  // are appended later.
  queue->barrierAsync([path, keep] { foundation::detail::keepLastLines(path, keep); });
}

void KVLogger::_packageWithNameCompeletion(const std::string& path, std::function<void()> completion) {
  // Queues the buffered lines ahead of the packing block, so the archive includes them.
  _flushLogs(false);
  std::shared_ptr<platform::DispatchQueue> queue;
  std::string logPath;
  {
    std::lock_guard lock(mutex_);
    queue = queue_;
    logPath = filePath_;
  }
  if (!queue) {
    // Nothing to pack; the caller still hears the end so it never waits for ever.
    platform::Console::write("KVLogger packageWithName before the logger was started: nothing packed");
    // Runs on the calling thread here, but on the log queue when the service was started.
    if (completion) completion();
    return;
  }
  queue->barrierAsync([path, logPath, completion = std::move(completion)] {
    // The entry is named when the block runs, so its time is that of the packing and not of the
    // request.
    std::string entryName = base::stringWithFormat(
        "log_%@.txt", base::Calendar::format(platform::Clock::current().now(), "yyyyMMdd_HHmmss"));
    // Archive errors are not reported: the feedback upload sends what exists.
    (void)foundation::detail::writeZipWithOneEntry(path, entryName, logPath,
                                                   base::Calendar::components(platform::Clock::current().now()));
    if (completion) completion();
  });
}
