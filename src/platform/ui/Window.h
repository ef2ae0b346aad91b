#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform::ui {

class GestureRecognizer;
class ViewController;

// The root of a view tree on the screen: a level, a hidden flag (windows
// start hidden) and the key state. Every window made is in the ordered
// window list while it lives (the list holds them weakly): by level, then
// in the order they were last made visible, back to front.
//
// A window delivers touches: sendTouch() hit-tests a touch that begins,
// hands it to the gesture recognisers of the view it landed on and of that
// view's superviews, and to the view itself; a recogniser that recognises
// cancels the view's touches (when it says so) and makes the others fail
// unless their delegates let them recognise together. A tap recogniser
// stands back for an enabled control below its view, and pan and swipe
// recognisers for a control that drags with the finger there (a slider's
// thumb). Several fingers are several touches (ids), each with its own
// view and recognisers. Main thread only.
class Window : public View {
 public:
  UI_VIEW_CLASS(Window, View)
  static constexpr double kLevelNormal = 0;
  static constexpr double kLevelStatusBar = 1000;
  static constexpr double kLevelAlert = 2000;

  explicit Window(const Rect& frame);
  ~Window() override;
  // A window of the main screen's size unless a frame is given.
  static std::shared_ptr<Window> create();
  static std::shared_ptr<Window> create(const Rect& frame);
  // Puts a window a subclass made with its own factory into the window
  // list, as create() does for plain windows.
  static void registerWindow(const std::shared_ptr<Window>& window);

  double windowLevel() const { return level_; }
  void setWindowLevel(double level) { level_ = level; }
  // Shows the window in front of its level and makes it key; a root
  // controller that has not appeared appears (not animated).
  void makeKeyAndVisible();

  // The controller whose view fills the window (held by the window). Setting
  // one puts its view in the window at the window's bounds, behind other
  // subviews; the former root's view leaves. While the window is shown, the
  // former root disappears and the new one appears, not animated.
  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);
  void makeKeyWindow();
  bool isKeyWindow() const;

  static std::vector<std::shared_ptr<Window>> windows();
  static std::shared_ptr<Window> keyWindow();

  // The main screen turned with the interface (Orientation forcing a
  // landscape or portrait interface): every window that covered the screen's
  // former bounds, and each of its subviews that filled the window (the root
  // controller's view, a presented one), takes the new bounds. Other
  // windows and views keep their frames.
  static void screenBoundsChanged(const Rect& former, const Rect& now);

  // One touch event: `touch.id` names the finger; its location is in the
  // window's coordinates. A touch that was not begun is ignored.
  void sendTouch(Touch touch);

 private:
  struct Session {
    std::weak_ptr<View> view;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    bool viewCancelled = false;
  };
  void recognized(Session& session, GestureRecognizer& winner);

  double level_ = kLevelNormal;
  uint64_t order_ = 0;
  std::map<int, Session> sessions_;
  std::shared_ptr<ViewController> root_;
};

}  // namespace platform::ui
