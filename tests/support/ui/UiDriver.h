#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Window.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class AlertView;
class DatePicker;
class PageControl;
class SegmentedControl;
class Slider;
class NavigationController;
class PickerView;
class ScrollView;
class TabBarController;
class TableView;
class ViewController;
struct IndexPath;
}  // namespace platform::ui

namespace tarlin::test {

// Touches a window the way a finger would: every touch goes through the
// window's hit testing, recognisers and controls; time moves on the virtual
// clock. The gestures aimed at a view touch the centre of its visible part
// (its bounds cut by every clipping view above it and by the window) and
// fail the test, naming the view that took the touch, when it is not that
// view or one below it. Main thread only.
class UiDriver {
 public:
  explicit UiDriver(std::shared_ptr<platform::ui::Window> window) : window_(std::move(window)) {}

  // Whether the touch reached `view`; the main queue is run afterwards.
  bool tap(const std::shared_ptr<platform::ui::View>& view);
  // A tap at a window point; the view that took it (null: none).
  std::shared_ptr<platform::ui::View> tapAt(const platform::ui::Point& point);
  // Holds a finger on the view for `seconds` of virtual time, then lifts.
  bool longPress(const std::shared_ptr<platform::ui::View>& view, double seconds = 0.6);
  // Moves a finger from `from` to `to` (window points) in `steps` moves,
  // 1/60 s apart.
  void pan(const platform::ui::Point& from, const platform::ui::Point& to, int steps = 6);
  // A finger that stays down: it goes down on the view and is held for
  // `seconds` of virtual time; moveFinger slides it to a window point (one
  // move, then the main queue runs); liftFinger lifts it where it is.
  bool pressAndHold(const std::shared_ptr<platform::ui::View>& view, double seconds);
  void moveFinger(const platform::ui::Point& to);
  void liftFinger();
  // A pan of `distance` points from the view's centre in a direction
  // (platform::ui::kSwipe*).
  bool swipe(const std::shared_ptr<platform::ui::View>& view, unsigned direction, double distance = 120);

  // Lists and input
  // Drags the content of `scrollView` by `translation` (a finger moving the
  // opposite way to the offset); with `decelerateTo`, the content glides on
  // to there after the finger lifts, and the clock runs until it stops.
  bool drag(const std::shared_ptr<platform::ui::ScrollView>& scrollView, const platform::ui::Point& translation,
            std::optional<platform::ui::Point> decelerateTo = std::nullopt);
  // A pinch on the scroll view to `scale`.
  void zoom(const std::shared_ptr<platform::ui::ScrollView>& scrollView, double scale);
  // Scrolls the row into view as a user would and taps its cell.
  bool selectRow(const std::shared_ptr<platform::ui::TableView>& table, const platform::ui::IndexPath& path);
  // Scrolls the row into view and swipes its cell to the left, as a user
  // asks for its delete confirmation. Whether the touch reached the cell.
  bool swipeToDelete(const std::shared_ptr<platform::ui::TableView>& table, const platform::ui::IndexPath& path);

  // Turns a wheel of the picker to the row, or the date picker to the date,
  // as a user would (the change is announced).
  void pick(platform::ui::PickerView& picker, long row, long component);
  void pick(platform::ui::DatePicker& picker, double date);
  // Keyboard input into the first responder: typed text goes through the
  // should-change question key by key (one UTF-8 character at a time), a
  // paste as one edit, composed input (marked text that is then
  // committed) bypasses it. Whether a first responder took the input.
  bool type(const std::string& text);
  bool paste(const std::string& text);
  bool compose(const std::string& marked, const std::string& committed);
  bool pressReturn();
  bool deleteBackward();
  // Taps the clear button of the first responder (a text field).
  bool clear();
  // End of lists and input

  // Controls
  // Drags the slider's thumb to where `value` sits on the track, in `steps`
  // moves 1/60 s apart. Whether the finger went down on the thumb.
  bool slide(const std::shared_ptr<platform::ui::Slider>& slider, double value, int steps = 6);
  // Taps a page control right (forward) or left of its middle.
  bool stepPage(const std::shared_ptr<platform::ui::PageControl>& pageControl, bool forward);
  // Taps the segment at `index`.
  bool selectSegment(const std::shared_ptr<platform::ui::SegmentedControl>& control, size_t index);
  // The alert in front of every other shown one (null: none shows).
  static std::shared_ptr<platform::ui::AlertView> frontAlert();
  // Taps the button titled `title` of the front alert through its window.
  bool answerAlert(const std::string& title);
  // End of controls

  // The centre of the view's visible part in window points; none when no
  // part of it is visible.
  std::optional<platform::ui::Point> visibleCentre(const platform::ui::View& view) const;

  // Texts drawn in the last drawings of the view's tree, back to front.
  static std::vector<std::string> drawnTexts(const platform::ui::View& view);
  // The animations attached in the view's layer tree (masks included), as
  // "<layer name or class>/<key>", depth first.
  static std::vector<std::string> runningAnimations(const platform::ui::View& view);
  // The window as it is presented now, at the profile's scale.
  platform::graphics::Image render() const;
  // With TARLIN_KEEP_RENDERINGS set to a folder, writes the image there as
  // <name>.png for a person to look at; otherwise nothing.
  static void keepRendering(const platform::graphics::Image& image, const std::string& name);

  // Controllers
  // A finger from the window's left edge across `fraction` of its width at
  // mid height, then the time a pop (or its cancel) takes to settle.
  void edgeSwipeBack(double fraction = 0.6);
  // The class names of a navigation stack, bottom first.
  static std::vector<std::string> stackOf(const platform::ui::NavigationController& navigation);
  // The controllers presented from the window's root, first presented first.
  std::vector<std::shared_ptr<platform::ui::ViewController>> presentedControllers() const;
  // The application's status-bar changes, one line each: "style light",
  // "style dark animated", "hidden fade", "shown none".
  static std::vector<std::string> statusBarRecords();
  // Taps the tab bar button of the tab at `index` through hit testing.
  bool tapTab(platform::ui::TabBarController& tabs, size_t index);
  // What the user sees: the last presented controller (else the root), then
  // repeatedly the top of its navigation stack or its selected tab.
  std::shared_ptr<platform::ui::ViewController> shownController() const;

 private:
  bool aimAt(const std::shared_ptr<platform::ui::View>& view, platform::ui::Point& point) const;
  // A point of the view's bounds in the window, failing the test unless a
  // touch there reaches the view.
  bool aimAtPoint(const std::shared_ptr<platform::ui::View>& view, const platform::ui::Point& local,
                  platform::ui::Point& point) const;
  void send(platform::ui::TouchPhase phase, const platform::ui::Point& point);

  std::shared_ptr<platform::ui::Window> window_;
  int nextTouch_ = 1;
  int touch_ = 0;
  platform::ui::Point finger_;  // where the held finger is
};

}  // namespace tarlin::test
