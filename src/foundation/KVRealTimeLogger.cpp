/*
 * Collects the logger's lines in a text and shows that text on an attached board. startSaveLog
 * subscribes twice to one signal: the first subscription appends every line as it is delivered,
 * the second is throttled and moves to the main queue before updating the board. Both paths meet
 * in text_ under mutex_, which is released before the board is called.
 */
#include "foundation/KVRealTimeLogger.h"

#include <utility>

#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"

namespace {
constexpr size_t kMaxTextLength = 10000;
constexpr double kBoardRefreshInterval = 0.1;
}  // namespace

KVRealTimeLogger& KVRealTimeLogger::logger() {
  // Never destroyed: lines may arrive during exit.
  static KVRealTimeLogger* instance = base::withResetHook(new KVRealTimeLogger, &KVRealTimeLogger::resetForTesting);
  return *instance;
}

void KVRealTimeLogger::resetForTesting() {
  KVRealTimeLogger& l = logger();
  base::Subscription lines;
  base::Subscription refreshes;
  {
    std::lock_guard lock(l.mutex_);
    lines = std::move(l.lines_);
    refreshes = std::move(l.refreshes_);
    l.text_.clear();
    l.logerBoard_.reset();
    l.enabled_ = false;
  }
  // Unsubscribed outside the lock: a line in delivery takes it.
  lines.unsubscribe();
  refreshes.unsubscribe();
}

void KVRealTimeLogger::startSaveLog() {
  // Cleared before subscribing, so no line delivered by the new subscription is wiped.
  setText("");
  base::Signal<std::string> added = KVLogger::sharedInstance().addLogSignal();
  base::Subscription lines = added.subscribeNext([this](const std::string& line) { append(line); });
  base::DelayedExecutor onMain = [](double seconds, std::function<void()> job) {
    platform::mainQueue().after(seconds, std::move(job));
  };
  base::Executor main = [](std::function<void()> job) { platform::mainQueue().async(std::move(job)); };
  // The filter drops refreshes while no board is attached, sparing the main queue. refreshBoard
  // checks again, since the board may disappear before the job runs.
  base::Subscription refreshes = added.throttle(kBoardRefreshInterval, onMain)
                                     .filter([this](const std::string&) { return logerBoard() != nullptr; })
                                     .deliverOn(main)
                                     .subscribeNext([this](const std::string&) { refreshBoard(); });
  base::Subscription oldLines;
  base::Subscription oldRefreshes;
  {
    std::lock_guard lock(mutex_);
    oldLines = std::exchange(lines_, std::move(lines));
    oldRefreshes = std::exchange(refreshes_, std::move(refreshes));
  }
  // A second start replaces the first; the old subscriptions end here, outside
  // the lock their callbacks take.
}

void KVRealTimeLogger::append(const std::string& line) {
  std::lock_guard lock(mutex_);
  // Tested before appending, so the text may pass the limit by one line: 9990 bytes plus a line of
  // 50 make 10040, and the next line starts a new text.
  if (text_.size() > kMaxTextLength) text_.clear();
  text_ += line;
}

void KVRealTimeLogger::refreshBoard() {
  std::shared_ptr<KVLoggerBoardDelegate> board = logerBoard();
  // The shared pointer keeps the board alive during the call. The text is read now, so it includes
  // lines added since the refresh was scheduled.
  if (board) board->updateLog(text());
}

void KVRealTimeLogger::setLogerBoard(const std::shared_ptr<KVLoggerBoardDelegate>& board) {
  {
    std::lock_guard lock(mutex_);
    logerBoard_ = board;
  }
  // Outside the lock, because text() takes mutex_ again.
  if (board) board->updateLog(text());
}

std::shared_ptr<KVLoggerBoardDelegate> KVRealTimeLogger::logerBoard() const {
  std::lock_guard lock(mutex_);
  // Null when no board was set or the last one has been destroyed.
  return logerBoard_.lock();
}

std::string KVRealTimeLogger::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void KVRealTimeLogger::setText(const std::string& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
}

bool KVRealTimeLogger::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void KVRealTimeLogger::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}
