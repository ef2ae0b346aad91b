/*
 * Sends each story line to the log and to a listener if one is set, and gathers progress into a
 * single line told at the end.
 */
#include "devworld/Steps.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"

namespace devworld {

Narrator::Narrator(std::function<void(std::string_view)> listener) : listener_(std::move(listener)) {}

void Narrator::say(const std::string& line) {
  KVLogger::log("[Demo] " + line);
  if (listener_) listener_(line);
}

void Narrator::progress(double percent) {
  // 47.3 gives tenth 4 and adds 40%; a following 49 gives 4 again and adds nothing.
  int tenth = static_cast<int>(percent / 10);
  if (tenth <= lastTenth_) return;
  lastTenth_ = tenth;
  progressLine_ += base::stringWithFormat(" %d%%", tenth * 10);
}

void Narrator::beginProgress(std::string line) {
  progressLine_ = std::move(line);
  lastTenth_ = -1;
}

void Narrator::endProgress(bool ok) {
  say(progressLine_ + (ok ? " done" : " failed"));
  progressLine_.clear();
  lastTenth_ = -1;
}

}  // namespace devworld
