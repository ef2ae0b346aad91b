#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace platform::ui {

// A row of equally wide segments with titles, in a rounded outline of the
// tint colour: the selected segment filled with the tint and its title white,
// the others' titles in the tint; a disabled segment's title at a third of
// its alpha. A tap on an enabled segment selects it and sends value-changed
// when the selection changed (a momentary control shows the tap only while
// the finger is down, selects nothing and sends value-changed every time).
// Selecting in code sends nothing. kNoSegment means none is selected. An
// index out of range is refused with a console line (inserting past the end
// appends, as on the platform).
class SegmentedControl : public Control {
 public:
  UI_VIEW_CLASS(SegmentedControl, Control)
  static constexpr long kNoSegment = -1;
  static constexpr double kHeight = 29;
  static constexpr double kTitleSize = 13;

  explicit SegmentedControl(const Rect& frame = {}) : Control(frame) {}
  // With the titles of its segments.
  static std::shared_ptr<SegmentedControl> create(const std::vector<std::string>& items, const Rect& frame = {});

  size_t numberOfSegments() const { return segments_.size(); }
  long selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(long index);
  bool momentary = false;
  Color tintColor() const { return tint_; }
  void setTintColor(const Color& color);

  std::string titleForSegmentAtIndex(size_t index) const;
  void setTitleForSegmentAtIndex(const std::string& title, size_t index);
  bool isEnabledForSegmentAtIndex(size_t index) const;
  void setEnabledForSegmentAtIndex(bool enabled, size_t index);
  void insertSegmentWithTitleAtIndexAnimated(const std::string& title, size_t index, bool animated);
  void removeSegmentAtIndexAnimated(size_t index, bool animated);
  void removeAllSegments();

  // A segment's box in bounds coordinates (empty out of range).
  Rect rectForSegment(size_t index) const;

  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  struct Segment {
    std::string title;
    bool enabled = true;
  };
  bool has(size_t index, const char* what) const;
  long segmentAt(const Point& point) const;

  std::vector<Segment> segments_;
  long selected_ = kNoSegment;
  long pressed_ = kNoSegment;  // a momentary control's segment under the finger
  Color tint_{0, 0.478, 1, 1};
};

}  // namespace platform::ui
