#pragma once

#include <memory>
#include <string>

#include "foundation/KVRealTimeLogger.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

// The live log of the hidden laboratory page: one read-only text view over
// the main screen's bounds that keeps following the end of the log while the
// reader is at (or near) the end, and stays where the reader scrolled to
// otherwise. Main thread, like every view.
class KVLoggerBoard : public platform::ui::View, public KVLoggerBoardDelegate {
 public:
  // How close to the end (in points) the reader must be for a new text to
  // scroll to its end.
  static constexpr double kFollowDistance = 30;

  // Use initWithFrame, which builds the board.
  explicit KVLoggerBoard(const platform::ui::Rect& frame);
  static std::shared_ptr<KVLoggerBoard> initWithFrame(const platform::ui::Rect& frame);

  // Shows `text`, scrolled (animated) to its end when the reader was within
  // kFollowDistance of the old end.
  void updateLog(const std::string& text) override;
  const std::shared_ptr<platform::ui::TextView>& logTextView() const { return logTextView_; }

 private:
  void configUI();

  std::shared_ptr<platform::ui::TextView> logTextView_;
};
