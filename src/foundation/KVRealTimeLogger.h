#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/Subscription.h"

// What the live feed needs of the board that shows it. The laboratory page's
// KVLoggerBoard (a text view, built with the view layer) implements it.
class KVLoggerBoardDelegate {
 public:
  virtual ~KVLoggerBoardDelegate() = default;
  // Main thread.
  virtual void updateLog(const std::string& text) = 0;
};

// The log's last lines as one text, for the hidden laboratory page. Idle until
// startSaveLog; from then on every line the logger stores is appended (the
// text restarts when it has passed 10000 characters) and an attached board is
// refreshed on the main queue at most every 0.1 s.
class KVRealTimeLogger {
 public:
  static KVRealTimeLogger& logger();
  // Tests: detaches from the logger and forgets the text and board.
  static void resetForTesting();

  void startSaveLog();

  // Held weakly; attaching shows the current text at once (main thread).
  void setLogerBoard(const std::shared_ptr<KVLoggerBoardDelegate>& board);
  std::shared_ptr<KVLoggerBoardDelegate> logerBoard() const;
  std::string text() const;
  void setText(const std::string& text);
  // A stored switch; nothing reads it.
  bool enabled() const;
  void setEnabled(bool enabled);

 private:
  KVRealTimeLogger() = default;
  void append(const std::string& line);
  void refreshBoard();

  mutable std::mutex mutex_;  // guards everything below; lines append one at a time
  bool enabled_ = false;
  std::weak_ptr<KVLoggerBoardDelegate> logerBoard_;
  std::string text_;
  base::Subscription lines_;
  base::Subscription refreshes_;
};
