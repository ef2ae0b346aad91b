#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Date.h"
#include "base/Format.h"
#include "base/Json.h"
#include "base/Signal.h"

namespace platform {
class DispatchQueue;
}

struct KVDumpNode;

// Bits of the switch mask given at start; the application passes all three (7).
enum KVLogLevel : int64_t {
  KVLogLevelLog = 1,
  KVLogLevelErr = 2,
  KVLogLevelDbg = 4,
};

// The process-wide log. Every message is echoed to the console at once; when
// its level is on it also becomes one line
//   "<yyyy-MM-dd HH:mm:ss.SSS> <process>[<pid>,<thread id>] [LOG] <message>\n"
// kept in memory and appended to the file in batches on the serial queue
// "com.korva-inc.logs". A batch is written when a line arrives more than 5 s
// (clock time) after the last flush, on flushLogs, stopService and packaging.
//
// Before startServiceWithFileSwitchs every level is off: messages reach the
// console only. Any thread may log. stopService blocks until every line logged
// before it is in the file.
class KVLogger {
 public:
  // The one logger (created on first use, never destroyed).
  static KVLogger& sharedInstance();

  static void startServiceWithFileSwitchs(const std::string& filePath, int64_t switchs);
  static void stopService();
  // Trims the file to its last n lines, asynchronously on the log queue. A
  // negative n compares as unsigned, so it changes nothing.
  static void keepLogs(int64_t n);
  static void flushLogs();

  static void log(const std::string& message);
  static void err(const std::string& message);
  static void dbg(const std::string& message);
  template <typename... Args>
  static void logWithFormat(std::string_view format, const Args&... args) {
    if (takes(KVLogLevelLog)) log(base::stringWithFormat(format, args...));
  }
  template <typename... Args>
  static void errWithFormat(std::string_view format, const Args&... args) {
    if (takes(KVLogLevelErr)) err(base::stringWithFormat(format, args...));
  }
  template <typename... Args>
  static void dbgWithFormat(std::string_view format, const Args&... args) {
    if (takes(KVLogLevelDbg)) dbg(base::stringWithFormat(format, args...));
  }
  // Whether a message at `level` would go anywhere: to the console (unless
  // it is silenced), or to the file and addLogSignal when the level is on.
  // The formatting calls and the macros below put a message together only
  // then; a silenced fuzz target or benchmark pays nothing for its log.
  static bool takes(KVLogLevel level);

  // Logs a caught exception at ERR with the call stack where it was caught,
  // then requests a flush. A null pointer does nothing.
  static void catchCrash(const std::exception_ptr& exception);
  // A readable multi-line text of a value (see KVLoggerDump.h).
  static std::string dump(const KVDumpNode& object);
  static std::string dump(const base::json& object);
  // The symbolised call stack of the caller, at most n frames, "%s\n" each.
  static std::string callStack(int n);
  // Packs the log file into a ZIP archive at `path` holding exactly one
  // deflated entry "log_<yyyyMMdd_HHmmss>.txt". The completion (may be empty)
  // runs on the log queue, also when the archive could not be written.
  static void packageWithNameCompeletion(const std::string& path, std::function<void()> completion);

  // Tests: waits for the log queue, then returns the logger to its state
  // before the first start (levels off, no path, no queue, empty buffer).
  static void resetForTesting();

  bool logEnable() const { return logEnable_; }
  bool errEnable() const { return errEnable_; }
  bool dbgEnable() const { return dbgEnable_; }
  std::string filePath() const;
  base::Date lastFlushTime() const;
  // Every finished line as it enters the buffer, on the logging thread.
  base::Signal<std::string> addLogSignal() const;

 private:
  KVLogger();

  void _startService(int64_t switchs);
  void _stopService();
  void _log(const std::string& message);
  void _err(const std::string& message);
  void _dbg(const std::string& message);
  void _l(std::string_view tag, const std::string& message);
  void _setLogFilePath(const std::string& path);
  void _addLog(std::string line);
  void _flushLogs(bool wait);
  void _keepLogs(int64_t n);
  void _packageWithNameCompeletion(const std::string& path, std::function<void()> completion);

  std::atomic<bool> logEnable_{false};
  std::atomic<bool> errEnable_{false};
  std::atomic<bool> dbgEnable_{false};

  mutable std::mutex mutex_;  // guards everything below
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::vector<std::string> logsCache_;
  base::Date lastFlushTime_;
  std::string filePath_;
  base::Subject<std::string> addLogSubject_;
};

// One line of the file: "<time> <process>[<pid>,<thread id>] <tag><message>\n",
// put together once (a message may run to megabytes).
std::string KVLogLine(std::string_view time, std::string_view process, int32_t pid, uint64_t threadId,
                      std::string_view tag, std::string_view message);

// "{<file name>:<line> <function>} => <message>", the form every caller uses.
std::string KVLogCallerMessage(const char* file, int line, const char* function, const std::string& message);

// The logger's entry for code without an object: logs at LOG in the caller
// format, with the last path component of `file`.
void KVLogWithLocation(const char* file, int line, const char* function, const std::string& message);

// Messages are formatted by the caller (base::stringWithFormat), and only
// when the message goes somewhere: `msg` is not evaluated otherwise.
#define KVLOG(msg)                                                                                             \
  do {                                                                                                         \
    if (::KVLogger::takes(KVLogLevelLog)) ::KVLogWithLocation(__FILE__, __LINE__, __PRETTY_FUNCTION__, (msg)); \
  } while (0)
#define KVERR(msg)                                                                           \
  do {                                                                                       \
    if (::KVLogger::takes(KVLogLevelErr))                                                    \
      ::KVLogger::err(::KVLogCallerMessage(__FILE__, __LINE__, __PRETTY_FUNCTION__, (msg))); \
  } while (0)
#define KVDBG(msg)                                                                           \
  do {                                                                                       \
    if (::KVLogger::takes(KVLogLevelDbg))                                                    \
      ::KVLogger::dbg(::KVLogCallerMessage(__FILE__, __LINE__, __PRETTY_FUNCTION__, (msg))); \
  } while (0)
