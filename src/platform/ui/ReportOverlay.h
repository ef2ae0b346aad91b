#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace platform::ui {

// The floating button of the problem-report overlay. It tells its removal
// observers each time it leaves its window (the overlay throws a button away
// and makes a new one when it resets).
class ReportOverlayButton : public Button {
 public:
  UI_VIEW_CLASS(ReportOverlayButton, Button)
  using Button::Button;
  static std::shared_ptr<ReportOverlayButton> create(const Rect& frame);

  // `observer` runs on the main thread after each removal while `owner` lives.
  void addRemovalObserver(std::weak_ptr<void> owner, std::function<void()> observer);

 protected:
  void didMoveToWindow() override;

 private:
  struct Observer {
    std::weak_ptr<void> owner;
    std::function<void()> run;
  };
  std::vector<Observer> observers_;
};

// The in-app problem-report overlay, as far as the application touches it: a
// window of its own above the application's windows that holds a floating
// button and, behind it, a context menu view that opens when the button is
// tapped. Its parts are read by key, as one reads a third-party package's
// private parts. The application starts no overlay; tests and the demo may.
//
// Window level: changed through setLevel, which tells the level observers
// (every change, equal values included: observers filter). Main thread only.
class ReportOverlayWindow : public Window {
 public:
  UI_VIEW_CLASS(ReportOverlayWindow, Window)
  static constexpr const char* kClassName = "ReportOverlayWindow";
  static constexpr const char* kFloatingButtonKey = "floatingButton";
  static constexpr const char* kContextMenuKey = "contextMenu";
  // The level the overlay takes when it starts and when its menu opens.
  static constexpr double kOverlayLevel = 11;
  static constexpr double kButtonSide = 56;

  explicit ReportOverlayWindow(const Rect& frame);
  // Makes the window (screen-sized) with its button and closed menu, and
  // shows it without taking the key state.
  static std::shared_ptr<ReportOverlayWindow> start();

  // kFloatingButtonKey, kContextMenuKey; null for any other key or when the
  // part is gone.
  std::shared_ptr<View> valueForKey(const std::string& key) const;

  void setLevel(double level);
  void addLevelObserver(std::weak_ptr<void> owner, std::function<void(double level)> observer);

  bool isMenuOpen() const;
  // The overlay's reset: the button leaves and a new one takes its place.
  void recreateButton();

 private:
  void makeButton();
  void openMenu();

  struct LevelObserver {
    std::weak_ptr<void> owner;
    std::function<void(double)> run;
  };
  std::shared_ptr<ReportOverlayButton> button_;
  std::shared_ptr<View> menu_;
  std::vector<LevelObserver> levelObservers_;
};

}  // namespace platform::ui
