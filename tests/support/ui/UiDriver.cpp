/*
 * Plays user gestures on one window, types into its fields and reads back what is shown, drawn or
 * animated. An aimed gesture runs the pending UI passes, turns a view into a window point and
 * checks by hit testing that a touch there lands in that view. Only then are touches sent, after
 * which the main queue or the virtual clock runs, so the effects are in place on return. A failed
 * aim records a test failure and returns false with no touch sent. Typed input skips touches and
 * goes to the current first responder, so something must have the focus first.
 */
#include "support/ui/UiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShownViews.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiPasses.h"
#include "support/ui/UiQuery.h"

namespace tarlin::test {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::TouchPhase;
using platform::ui::View;

namespace {

// Rectangles that are apart or merely share an edge give the empty rectangle: spans 0..10 and
// 10..20 make x0 and x1 both 10. Without the test, separate rectangles would come out with a
// negative size.
Rect intersection(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return {};
  return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

std::string nameOf(const View& view) {
  std::string name = view.className();
  if (!view.accessibilityIdentifier().empty()) name += " \"" + view.accessibilityIdentifier() + "\"";
  if (auto text = UiQuery::shownText(view); text && !text->empty()) name += " showing \"" + *text + "\"";
  return name;
}

}  // namespace

std::optional<Point> UiDriver::visibleCentre(const View& view) const {
  Rect visible = view.convertRectToView(view.bounds(), nullptr);
  // Only clipping ancestors cut the rectangle, since a view may show outside an ancestor that does
  // not clip. A view spanning x 0..100 under a clip ending at 60 gets its centre at 30, not 50.
  for (auto v = view.superview(); v; v = v->superview()) {
    if (v->clipsToBounds()) visible = intersection(visible, v->convertRectToView(v->bounds(), nullptr));
  }
  // The window cuts last and unconditionally, whether or not it clips its subviews.
  visible = intersection(visible, window_->bounds());
  if (visible.isEmpty()) return std::nullopt;
  return Point{visible.midX(), visible.midY()};
}

// The point is written before the hit test, so it may have changed even when the result is false;
// callers must drop it then.
bool UiDriver::aimAt(const std::shared_ptr<View>& view, Point& point) const {
  // Pending passes may still move views, so they run before any frame is read.
  platform::ui::runPasses();
  if (!view || view->window() != window_) {
    ADD_FAILURE() << "the view " << (view ? nameOf(*view) : "(null)") << " is not in the driver's window";
    return false;
  }
  auto centre = visibleCentre(*view);
  if (!centre) {
    ADD_FAILURE() << "no part of " << nameOf(*view) << " is visible\n" << UiQuery::dump(*window_);
    return false;
  }
  point = *centre;
  auto hit = window_->hitTest(point);
  // The hit is often a view inside the target, such as a label in a cell, so descendants count;
  // isDescendantOf holds for the view itself too.
  if (!hit || !hit->isDescendantOf(*view)) {
    ADD_FAILURE() << "a touch at " << point << " aimed at " << nameOf(*view) << " reached "
                  << (hit ? nameOf(*hit) : "no view") << "\n"
                  << UiQuery::dump(*window_);
    return false;
  }
  return true;
}

// Takes a point in the view's own coordinates, for controls where the place of the touch matters.
// It does no clipping like visibleCentre and relies on the hit test alone to reject a point that
// cannot be reached.
bool UiDriver::aimAtPoint(const std::shared_ptr<View>& view, const Point& local, Point& point) const {
  platform::ui::runPasses();
  if (!view || view->window() != window_) {
    ADD_FAILURE() << "the view " << (view ? nameOf(*view) : "(null)") << " is not in the driver's window";
    return false;
  }
  point = view->convertPointToView(local, nullptr);
  auto hit = window_->hitTest(point);
  if (!hit || !hit->isDescendantOf(*view)) {
    ADD_FAILURE() << "a touch at " << point << " aimed at " << nameOf(*view) << " reached "
                  << (hit ? nameOf(*hit) : "no view") << "\n"
                  << UiQuery::dump(*window_);
    return false;
  }
  return true;
}

void UiDriver::send(TouchPhase phase, const Point& point) {
  // A touch gets a new id when it begins, and its moves and end reuse it: the first gesture is 1
  // throughout, the next 2. There is one current id, so a driver can have only one finger down at
  // a time.
  if (phase == TouchPhase::began) touch_ = nextTouch_++;
  platform::ui::Touch touch;
  touch.id = touch_;
  touch.phase = phase;
  touch.locationInWindow = point;
  // The time comes from the virtual clock, so touches sent without running the clock between them
  // carry the same timestamp.
  touch.timestamp = platform::ui::currentMediaTime();
  window_->sendTouch(touch);
}

// The finger goes down and up at one point with no time between, then the queue runs so that
// actions posted by the tap have happened before the caller checks them.
bool UiDriver::tap(const std::shared_ptr<View>& view) {
  Point point;
  if (!aimAt(view, point)) return false;
  send(TouchPhase::began, point);
  send(TouchPhase::ended, point);
  platform::runUntilIdle();
  return true;
}

std::shared_ptr<View> UiDriver::tapAt(const Point& point) {
  platform::ui::runPasses();
  // The hit view is looked up before the touches are sent, because the tap itself may change the
  // tree. The touches go out even when nothing is hit, and no failure is recorded.
  auto hit = window_->hitTest(point);
  send(TouchPhase::began, point);
  send(TouchPhase::ended, point);
  platform::runUntilIdle();
  return hit;
}

// When the aim fails the finger never went down, so it must not be lifted either.
bool UiDriver::longPress(const std::shared_ptr<View>& view, double seconds) {
  if (!pressAndHold(view, seconds)) return false;
  liftFinger();
  return true;
}

// Aims straight into finger_, which moveFinger and liftFinger then continue from. Call those only
// after this returned true, and end with liftFinger before starting another gesture.
bool UiDriver::pressAndHold(const std::shared_ptr<View>& view, double seconds) {
  if (!aimAt(view, finger_)) return false;
  send(TouchPhase::began, finger_);
  // Runs the clock rather than just the queue, since a hold is recognised by time passing.
  platform::runFor(seconds);
  return true;
}

void UiDriver::moveFinger(const Point& to) {
  // Remembered so that liftFinger ends the touch where the last move left it.
  finger_ = to;
  send(TouchPhase::moved, to);
  platform::runUntilIdle();
}

void UiDriver::liftFinger() {
  send(TouchPhase::ended, finger_);
  platform::runUntilIdle();
}

// Works on raw window points with no aim check, and leaves finger_ alone. With the default 6
// steps, a pan from x 0 to 120 moves to 20, 40 and so on up to 120 in 0.1 s of virtual time.
void UiDriver::pan(const Point& from, const Point& to, int steps) {
  // Zero or negative steps become one, which keeps the division below valid and sends at least one
  // move.
  steps = std::max(steps, 1);
  send(TouchPhase::began, from);
  for (int i = 1; i <= steps; ++i) {
    platform::runFor(1.0 / 60);
    // Multiplying before dividing keeps the sum in doubles; i / steps alone is an integer division
    // and would be 0 until the last step.
    send(TouchPhase::moved, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  }
  send(TouchPhase::ended, to);
  platform::runUntilIdle();
}

// Directions are bits and combine: right with down and a distance of 120 ends 120 points away on
// both axes, while left with right cancel out. Only the start is aimed, so the end may lie outside
// the view.
bool UiDriver::swipe(const std::shared_ptr<View>& view, unsigned direction, double distance) {
  Point from;
  if (!aimAt(view, from)) return false;
  Point to = from;
  if (direction & platform::ui::kSwipeRight) to.x += distance;
  if (direction & platform::ui::kSwipeLeft) to.x -= distance;
  if (direction & platform::ui::kSwipeDown) to.y += distance;
  if (direction & platform::ui::kSwipeUp) to.y -= distance;
  pan(from, to);
  return true;
}

// Reads the text operations recorded in each layer's last drawing and runs no passes itself, so
// text not drawn yet is missing. Hidden views are not filtered out. A view's own texts come before
// those of its subviews.
std::vector<std::string> UiDriver::drawnTexts(const View& view) {
  std::vector<std::string> texts;
  const std::function<void(const View&)> walk = [&](const View& v) {
    if (const auto& drawing = v.layer()->drawing()) {
      for (const auto* op : drawing->operationsOfKind(platform::graphics::DrawOperation::Kind::text)) {
        texts.push_back(op->text.string());
      }
    }
    for (const auto& s : v.subviews()) walk(*s);
  };
  walk(view);
  return texts;
}

std::vector<std::string> UiDriver::runningAnimations(const View& view) {
  std::vector<std::string> found;
  const std::function<void(const platform::ui::Layer&)> walk = [&](const platform::ui::Layer& layer) {
    const std::string name = layer.name.empty() ? layer.className() : layer.name;
    for (const auto& key : layer.animationKeys()) found.push_back(name + "/" + key);
    // The mask is walked explicitly, after the layer's own keys and before its sublayers.
    if (layer.mask()) walk(*layer.mask());
    for (const auto& sub : layer.sublayers()) walk(*sub);
  };
  walk(*view.layer());
  return found;
}

// Renders at the current virtual time. On failure the test is marked failed and a blank 1 by 1
// image is returned, so callers still have an image to work with.
platform::graphics::Image UiDriver::render() const {
  auto image = platform::ui::Renderer::imageOfView(*window_, platform::ui::Screen::main().scale(),
                                                   platform::ui::currentMediaTime());
  if (!image.ok()) {
    ADD_FAILURE() << "rendering the window failed: " << image.error().message;
    return platform::graphics::Image::blank(1, 1).value();
  }
  return image.value();
}

void UiDriver::keepRendering(const platform::graphics::Image& image, const std::string& name) {
  if (const char* folder = std::getenv("TARLIN_KEEP_RENDERINGS")) {
    // Once a folder is set, a write that fails also fails the test, though the test goes on.
    EXPECT_TRUE(image.writePngFile(std::string(folder) + "/" + name + ".png").ok()) << name;
  }
}

// Controllers

void UiDriver::edgeSwipeBack(double fraction) {
  const Rect b = window_->bounds();
  // Starts 2 points inside the edge at mid height. In a window 320 wide, the default fraction of
  // 0.6 takes the finger from x 2 to x 194.
  pan({2, b.midY()}, {2 + b.size.width * fraction, b.midY()});
  // The pan only drains the queue after the lift, so the transition still needs its own time on
  // the clock.
  platform::runFor(platform::ui::ViewController::kDefaultTransitionDuration);
}

std::vector<std::string> UiDriver::stackOf(const platform::ui::NavigationController& navigation) {
  std::vector<std::string> names;
  for (const auto& c : navigation.viewControllers()) names.emplace_back(c->className());
  return names;
}

std::vector<std::shared_ptr<platform::ui::ViewController>> UiDriver::presentedControllers() const {
  std::vector<std::shared_ptr<platform::ui::ViewController>> chain;
  // The root is the starting point and is not listed itself: a root presenting A, which presents
  // B, gives A, B. A window without a root gives an empty list.
  for (auto c = window_->rootViewController(); c && c->presentedViewController(); c = c->presentedViewController()) {
    chain.push_back(c->presentedViewController());
  }
  return chain;
}

std::vector<std::string> UiDriver::statusBarRecords() {
  using Change = platform::ui::Application::StatusBarChange;
  std::vector<std::string> lines;
  for (const auto& c : platform::ui::Application::sharedApplication().statusBarChanges()) {
    if (c.kind == Change::Kind::style) {
      lines.push_back(std::string("style ") +
                      (c.style == platform::ui::StatusBarStyle::lightContent ? "light" : "dark") +
                      (c.animated ? " animated" : ""));
    } else {
      const char* animation = c.animation == platform::ui::StatusBarAnimation::fade    ? "fade"
                              : c.animation == platform::ui::StatusBarAnimation::slide ? "slide"
                                                                                       : "none";
      lines.push_back(std::string(c.hidden ? "hidden " : "shown ") + animation);
    }
  }
  return lines;
}

// The button goes through tap, so one covered by another view fails the test instead of switching
// tabs.
bool UiDriver::tapTab(platform::ui::TabBarController& tabs, size_t index) {
  const auto& buttons = tabs.tabBar()->buttons();
  if (index >= buttons.size()) {
    ADD_FAILURE() << "no tab " << index << " of " << buttons.size();
    return false;
  }
  return tap(buttons[index]);
}

std::shared_ptr<platform::ui::ViewController> UiDriver::shownController() const {
  return platform::ui::shownController(*window_);
}

}  // namespace tarlin::test

// Lists and input

namespace tarlin::test {

bool UiDriver::drag(const std::shared_ptr<platform::ui::ScrollView>& scrollView, const Point& translation,
                    std::optional<Point> decelerateTo) {
  Point from;
  if (!aimAt(scrollView, from)) return false;
  // Set before the finger goes down so that it is in place at the lift, and cleared afterwards so
  // that a later drag does not inherit it.
  scrollView->setNextDecelerationTarget(decelerateTo);
  // The pan starts once the finger has moved its minimum distance; the
  // translation counts from there.
  const double length = std::hypot(translation.x, translation.y);
  // A hair beyond it, so that a slanted first move is not lost to rounding.
  const double slop = platform::ui::PanGestureRecognizer().minimumDistance + 1e-6;
  // The start lies one slop along the direction of the drag. With a translation of (30, 40), whose
  // length is 50, and a slop of 10, it is (6, 8) from the aim point and the drag ends at (36, 48).
  // A zero translation skips the division by its length.
  const Point start =
      length > 0 ? Point{from.x + translation.x / length * slop, from.y + translation.y / length * slop} : from;
  const int steps = 8;
  send(TouchPhase::began, from);
  platform::runFor(1.0 / 60);
  send(TouchPhase::moved, start);
  for (int i = 1; i <= steps; ++i) {
    platform::runFor(1.0 / 60);
    send(TouchPhase::moved, {start.x + translation.x * i / steps, start.y + translation.y * i / steps});
  }
  send(TouchPhase::ended, {start.x + translation.x, start.y + translation.y});
  scrollView->setNextDecelerationTarget(std::nullopt);
  // One step beyond the glide's duration, so that its final step has run too. The wait happens
  // even without a deceleration target.
  platform::runFor(platform::ui::ScrollView::kGlideDuration + platform::ui::ScrollView::kGlideStep);
  return true;
}

// Asks the scroll view directly instead of sending touches, so there is no hit test and a covered
// view zooms all the same.
void UiDriver::zoom(const std::shared_ptr<platform::ui::ScrollView>& scrollView, double scale) {
  scrollView->pinchToScale(scale);
  platform::runUntilIdle();
}

bool UiDriver::selectRow(const std::shared_ptr<platform::ui::TableView>& table, const platform::ui::IndexPath& path) {
  // The section is checked first, so the row count is asked only for a section that exists.
  if (path.section >= table->numberOfSections() || path.row >= table->numberOfRowsInSection(path.section)) {
    ADD_FAILURE() << "no row " << path << " in the table";
    return false;
  }
  // Scrolls without animation, then runs the queue, before asking for the cell: a row out of view
  // may have no cell until then.
  table->scrollToRowAtIndexPath(path, platform::ui::TableViewScrollPosition::none, false);
  platform::runUntilIdle();
  auto cell = table->cellForRowAtIndexPath(path);
  if (!cell) {
    ADD_FAILURE() << "the row " << path << " has no cell after scrolling to it";
    return false;
  }
  return tap(cell);
}

bool UiDriver::swipeToDelete(const std::shared_ptr<platform::ui::TableView>& table,
                             const platform::ui::IndexPath& path) {
  if (path.section >= table->numberOfSections() || path.row >= table->numberOfRowsInSection(path.section)) {
    ADD_FAILURE() << "no row " << path << " in the table";
    return false;
  }
  table->scrollToRowAtIndexPath(path, platform::ui::TableViewScrollPosition::none, false);
  platform::runUntilIdle();
  auto cell = table->cellForRowAtIndexPath(path);
  if (!cell) {
    ADD_FAILURE() << "the row " << path << " has no cell after scrolling to it";
    return false;
  }
  // True means the swipe was sent to the cell, not that a delete confirmation appeared; the test
  // has to check that.
  return swipe(cell, platform::ui::kSwipeLeft);
}

void UiDriver::pick(platform::ui::PickerView& picker, long row, long component) {
  picker.userSelectRowInComponent(row, component);
  platform::runUntilIdle();
}

void UiDriver::pick(platform::ui::DatePicker& picker, double date) {
  picker.userPickDate(date);
  platform::runUntilIdle();
}

namespace {

// The first responder, or a test failure naming what was to be typed.
platform::ui::TextInput* input(const std::string& what) {
  // The failure is recorded here, so callers just return false on null without adding their own.
  auto* current = platform::ui::TextInput::current();
  if (!current) ADD_FAILURE() << "no text input is the first responder to take " << what;
  return current;
}

}  // namespace

bool UiDriver::type(const std::string& text) {
  auto* target = input("\"" + text + "\"");
  if (!target) return false;
  // One key per UTF-8 character.
  for (size_t i = 0; i < text.size();) {
    // Plain char may be signed, which would make every lead byte above 0x7F negative and count it
    // as one byte.
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the character: 0xC3 starts two bytes, as in é, 0xE2 three,
    // as in €, and 0xF0 four, as in most emoji.
    const size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (text[i] == '\n') {
      target->insertReturn();
    } else {
      target->insertText(text.substr(i, bytes));
    }
    i += bytes;
    // A key may move the focus (return resigning, say).
    target = platform::ui::TextInput::current();
    // Losing the focus matters only while text is left: "ab\n" succeeds even if return resigns. If
    // the focus moves to another input, the remaining keys go there.
    if (!target && i < text.size()) {
      ADD_FAILURE() << "the first responder resigned before \"" << text.substr(i) << "\" was typed";
      return false;
    }
  }
  platform::runUntilIdle();
  return true;
}

// The whole string goes in as one edit, so a newline in it is inserted as text and not pressed as
// return, unlike in type.
bool UiDriver::paste(const std::string& text) {
  auto* target = input("a paste");
  if (!target) return false;
  target->insertText(text);
  platform::runUntilIdle();
  return true;
}

bool UiDriver::compose(const std::string& marked, const std::string& committed) {
  auto* target = input("composed input");
  if (!target) return false;
  target->setMarkedText(marked);
  target->insertText(committed);
  platform::runUntilIdle();
  return true;
}

bool UiDriver::pressReturn() {
  auto* target = input("return");
  if (!target) return false;
  target->insertReturn();
  platform::runUntilIdle();
  return true;
}

bool UiDriver::deleteBackward() {
  auto* target = input("a delete");
  if (!target) return false;
  target->deleteBackward();
  platform::runUntilIdle();
  return true;
}

bool UiDriver::clear() {
  // The cast gives null both when nothing has the focus and when the first responder is another
  // kind of input, so one failure covers both.
  auto* field = dynamic_cast<platform::ui::TextField*>(platform::ui::TextInput::current());
  if (!field) {
    ADD_FAILURE() << "the first responder is no text field with a clear button";
    return false;
  }
  if (field->clearButton()->isHidden()) {
    ADD_FAILURE() << "the clear button of the text field is hidden";
    return false;
  }
  return tap(field->clearButton());
}

}  // namespace tarlin::test

// Controls

namespace tarlin::test {

// The finger goes down where the thumb is for the current value and is panned to where it would be
// for the new one. The result covers only the touch down; read the slider to learn the value it
// reached.
bool UiDriver::slide(const std::shared_ptr<platform::ui::Slider>& slider, double value, int steps) {
  Point from;
  if (!aimAtPoint(slider, slider->thumbCentreForValue(slider->value()), from)) return false;
  const Point to = slider->convertPointToView(slider->thumbCentreForValue(value), nullptr);
  pan(from, to, steps);
  return true;
}

bool UiDriver::stepPage(const std::shared_ptr<platform::ui::PageControl>& pageControl, bool forward) {
  const Rect b = pageControl->bounds();
  Point point;
  // Aims at the middle of either half: a control 100 wide is touched at x 75 for forward and x 25
  // for back.
  if (!aimAtPoint(pageControl, {forward ? b.minX() + b.size.width * 0.75 : b.minX() + b.size.width * 0.25, b.midY()},
                  point)) {
    return false;
  }
  send(TouchPhase::began, point);
  send(TouchPhase::ended, point);
  platform::runUntilIdle();
  return true;
}

bool UiDriver::selectSegment(const std::shared_ptr<platform::ui::SegmentedControl>& control, size_t index) {
  if (index >= control->numberOfSegments()) {
    ADD_FAILURE() << "no segment " << index << " of " << control->numberOfSegments();
    return false;
  }
  const Rect segment = control->rectForSegment(index);
  Point point;
  // Aims at the segment's own centre, since tap would always touch the centre of the whole
  // control.
  if (!aimAtPoint(control, {segment.midX(), segment.midY()}, point)) return false;
  send(TouchPhase::began, point);
  send(TouchPhase::ended, point);
  platform::runUntilIdle();
  return true;
}

std::shared_ptr<platform::ui::AlertView> UiDriver::frontAlert() {
  auto windows = platform::ui::Window::windows();
  // Searches the window list from its end, where the front windows are, so the first visible alert
  // found is the answer. Only direct subviews of a window are looked at.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->isHidden()) continue;
    for (const auto& view : (*it)->subviews()) {
      auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(view);
      if (alert && alert->isVisible()) return alert;
    }
  }
  return nullptr;
}

bool UiDriver::answerAlert(const std::string& title) {
  auto alert = frontAlert();
  if (!alert) {
    ADD_FAILURE() << "no alert shows to answer \"" << title << "\"";
    return false;
  }
  for (long i = 0; i < alert->numberOfButtons(); ++i) {
    // The alert sits in a window of its own and aimAt rejects views of other windows, so a
    // temporary driver for that window does the tap. With equal titles the first button wins.
    if (alert->buttonTitleAtIndex(i) == title) return UiDriver(alert->alertWindow()).tap(alert->buttonAtIndex(i));
  }
  ADD_FAILURE() << "the alert \"" << alert->title() << "\" has no button \"" << title << "\"";
  return false;
}

}  // namespace tarlin::test
