#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Result.h"
#include "desktop/TouchClock.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace desktop {

// Where the content sits in a window of another size: at its own size,
// centred, when the window is as large or larger (bars around it); scaled
// down to fit, keeping its shape, when the window is smaller. Pixels.
struct Placement {
  platform::graphics::Rect content;

  static Placement fit(const platform::graphics::Size& window, const platform::graphics::Size& content);
  // A window pixel in the content's pixels; none outside the content.
  std::optional<platform::graphics::Point> toContent(const platform::graphics::Point& windowPixel,
                                                     const platform::graphics::Size& contentSize) const;
};

// The phone's display on the desktop: one SDL window of the main screen's
// size at kScale pixels a point. Each frame is the renderer's image of the
// screen (every shown window, alerts included) at kScale, put on screen by
// SDL's software renderer through a streaming texture, alpha dropped.
//
// Input takes the path of a finger: the left mouse button pressed, dragged
// and released is a touch that begins, moves and ends at half the pixel
// position, sent with Window::sendTouch to the front shown window that takes
// touches there; leaving the window or losing the focus mid-drag cancels it.
// Touches carry the time the display server gave their events (TouchClock),
// not the time they were handled.
// Typed text goes to the first responder's insertText, Backspace to
// deleteBackward, Return to insertReturn; with no first responder keys are
// dropped. The function keys go to `onFunctionKey` whatever has the focus.
// Closing the window posts will-terminate to the application object and
// runs `onClose` (which stops the main loop unless replaced); events after
// that are dropped.
//
// The window follows the screen: when the interface turns (a landscape
// screen forced in front, or portrait again), the next frame has the other
// shape and the window, its touches and its frames turn with it.
//
// A frame is presented only when it differs from the last one. It is drawn
// after input, after the layout and display passes ran, while an animation
// runs, and every kRecheckSeconds in case a change asked for no pass; at most
// one frame each kFrameSeconds.
//
// SDL belongs to the main thread: every member is main-thread only. Once
// started, a main-queue timer polls every kFrameSeconds; code on a virtual
// clock drives it with runFor like any other timer.
class DesktopWindow {
 public:
  static constexpr double kScale = 2;
  static constexpr double kFrameSeconds = 1.0 / 60;
  static constexpr double kRecheckSeconds = 0.25;
  static constexpr const char* kErrorDomain = "desktop.window";
  static constexpr long kErrorNoDisplay = 1;
  static constexpr long kErrorWindow = 2;

  struct Options {
    std::string title = "tarlin";
    // The screen in points; the main screen's bounds when empty.
    platform::graphics::Size points;
    // After a close: platform::stopMainLoop when empty.
    std::function<void()> onClose;
    // F1 to F12 pressed, as 1 to 12: controls of the world around the phone
    // (a phone has no such keys). Dropped when empty.
    std::function<void(int number)> onFunctionKey;
  };

  // The window, not yet polled. No display (DISPLAY and WAYLAND_DISPLAY
  // unset while SDL_VIDEODRIVER names no driver, or SDL refusing) is
  // kErrorNoDisplay with SDL's words; a window or renderer SDL cannot make
  // is kErrorWindow. Only one window at a time.
  static base::Result<std::unique_ptr<DesktopWindow>> open(Options options);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Starts the timer; stopping it (or destroying the window) ends it.
  void start();
  void stop();
  // One turn of the timer: SDL's events, then a frame if one may be due.
  void poll();
  // Draws the screen now and presents it when it differs from the last
  // frame (not more often than kFrameSeconds unless `force`). Whether it presented.
  bool presentIfChanged(bool force = false);

  // The number of the last presented frame; 0 before the first.
  uint64_t frameNumber() const { return frameNumber_; }
  // The last presented frame, as the renderer drew it; none before the first.
  const std::optional<platform::graphics::Image>& lastFrame() const { return lastFrame_; }
  // Whether an animation runs in a shown window, or a view steps a motion
  // of its own (platform::ui::Motion).
  static bool animationRuns();
  // Nothing left to draw but what repeats forever: no animation that ends
  // and no motion runs, no change is due on a timer (a message going by
  // itself, platform::ui::PendingChange) and the main queue is idle.
  static bool isSettled();
  // What keeps the window from settling, for a test that waited in vain:
  // "none", or the motions, the pending changes, the animating layer and the
  // busy main queue.
  static std::string unsettledReason();
  bool isClosed() const { return closed_; }
  platform::graphics::Size contentPixels() const { return contentPixels_; }
  // Runs at the end of every poll while the window is open (the test
  // control's turn); null removes it.
  void setAfterPoll(std::function<void()> hook) { afterPoll_ = std::move(hook); }
  // The content's place in the window as it is now.
  Placement placement() const;

 private:
  struct Sdl;
  explicit DesktopWindow(Options options);
  void handle(const void* event);
  // `serverTime`: the display server's time of the event, when told.
  void mouse(int phase, double x, double y, std::optional<uint32_t> serverTime);
  void cancelTouch();
  void key(int keycode);
  void text(const char* utf8);
  void close();
  void present();
  void turnTo(const platform::graphics::Size& pixels);

  Options options_;
  std::function<void()> afterPoll_;
  std::unique_ptr<Sdl> sdl_;
  platform::graphics::Size contentPixels_;
  std::optional<platform::graphics::Image> lastFrame_;
  uint64_t frameNumber_ = 0;
  double lastPresent_ = -1;  // monotonic seconds
  double lastCheck_ = -1;
  uint64_t passesSeen_ = 0;
  bool inputSeen_ = false;
  bool closed_ = false;
  bool started_ = false;
  std::shared_ptr<std::function<void()>> tick_;  // the timer's turn, held weakly by the timer
  struct Drag;
  std::unique_ptr<Drag> drag_;
  int nextTouch_ = 1;
  // The display server's time of the next pointer event, told just before
  // it; the touches' times from it.
  std::optional<uint32_t> serverTime_;
  TouchClock touchClock_;
};

}  // namespace desktop
