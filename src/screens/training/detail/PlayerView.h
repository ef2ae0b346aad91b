#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform::ui {
class Button;
class ElapsedTimeLabel;
class ImageView;
class Label;
class View;
}  // namespace platform::ui
class KVCircleProgress;
class KVLineProgress;

namespace screens::training::detail {

// The workout player's views, found by their identifiers; weak, as the
// screen's outlets are.
struct PlayerOutlets {
  std::weak_ptr<platform::ui::View> video, top, toggle;
  std::weak_ptr<platform::ui::ImageView> still;
  std::weak_ptr<platform::ui::Button> pre, next, play;
  std::weak_ptr<platform::ui::Label> name, lineLabel, circleLabel;
  std::weak_ptr<platform::ui::ElapsedTimeLabel> clock;
  std::weak_ptr<KVLineProgress> line;
  std::weak_ptr<KVCircleProgress> circle;
};

// The landscape player's view: built, laid out, and what it shows of the
// workout (the action's still and name with its target, the ring with its
// number, the bar with a separator between actions, the action's place, the
// pause panel, the skip buttons and the elapsed time). It decides nothing.
// Main thread only.
class PlayerView {
 public:
  static constexpr const char* kVideoId = "play.video";
  static constexpr const char* kTopId = "play.top";
  static constexpr const char* kToggleId = "play.toggle";
  static constexpr const char* kImageId = "play.image";
  static constexpr const char* kPreId = "play.pre";
  static constexpr const char* kNextId = "play.next";
  static constexpr const char* kPlayId = "play.play";
  static constexpr const char* kNameId = "play.name";
  static constexpr const char* kLineLabelId = "play.lineLabel";
  static constexpr const char* kCircleLabelId = "play.circleLabel";
  static constexpr const char* kTimerId = "play.timer";
  static constexpr const char* kLineId = "play.line";
  static constexpr const char* kCircleId = "play.circle";
  static constexpr const char* kBackId = "play.back";
  static constexpr const char* kVolumeId = "play.volume";
  static constexpr const char* kSeparatorId = "play.separator";
  static constexpr const char* kPlayImage = "play";
  static constexpr double kPanelAnimation = 0.3;

  static std::shared_ptr<platform::ui::View> build();
  static PlayerOutlets outletsOf(const std::shared_ptr<platform::ui::View>& root);
  // Where the separators of a bar `length` long go between `actions` equal
  // segments (none below 2 actions, or without room for them).
  static std::vector<double> separatorPositions(size_t actions, double length);

  explicit PlayerView(PlayerOutlets outlets) : outlets_(std::move(outlets)) {}

  void layout(const std::shared_ptr<platform::ui::View>& root) const;
  // The ring's looks and the bar's separators; how many were placed.
  size_t prepare(size_t actions, double barLength);

  void showStill(std::shared_ptr<const platform::graphics::Image> image) const;
  // "<name> <count> 次" for a counted action (keep type 1), else "... 秒".
  void showActionName(const std::string& name, int64_t count, uint64_t keepType) const;
  void showCount(const std::string& text) const;
  void showProgress(float bar, double ring) const;
  // The ring full for a timed action, empty for a counted one.
  void resetRing(uint64_t keepType) const;
  // "<index + 1>/<total>".
  void showPlace(int64_t index, size_t total) const;
  // The pause panel with the play picture, the ring's number hidden under it.
  void showPanel(bool shown) const;
  void showSkipButtons(bool first, bool last) const;
  void startClock() const;
  void pauseClock() const;
  void stopClock() const;

 private:
  PlayerOutlets outlets_;
  std::vector<std::shared_ptr<platform::ui::View>> separators_;
};

}  // namespace screens::training::detail
