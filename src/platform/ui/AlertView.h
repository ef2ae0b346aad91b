#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class AlertView;
class Button;
class Label;
class Window;

// Every operation is optional: the defaults do nothing.
class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void willPresentAlertView(AlertView& /*alertView*/) {}
  virtual void didPresentAlertView(AlertView& /*alertView*/) {}
  // A button was tapped; the dismissal follows.
  virtual void alertViewClickedButtonAtIndex(AlertView& /*alertView*/, long /*buttonIndex*/) {}
  virtual void alertViewWillDismissWithButtonIndex(AlertView& /*alertView*/, long /*buttonIndex*/) {}
  virtual void alertViewDidDismissWithButtonIndex(AlertView& /*alertView*/, long /*buttonIndex*/) {}
};

// The platform's modal alert: a title, a message and buttons in a white box
// kWidth points wide in the middle of a dimmed screen, in a window of its
// own at the alert level (above every normal window, a later alert above an
// earlier one), which is key while it shows.
//
// Buttons: the cancel button (when it has a title) is index 0, the other
// titles follow in order (addButtonWithTitle appends). Two buttons stand
// side by side, cancel on the left; one fills the width; more are stacked
// with cancel at the bottom. The cancel title is bold.
//
// show() tells will-present, fades and scales the box in over
// kPresentDuration and then tells did-present; showing a visible alert does
// nothing. A tap on a button tells clicked-button with its index, then
// dismisses: will-dismiss, a fade over kDismissDuration (none when not
// animated), did-dismiss; the window goes and the former key window is key
// again. Each showing answers once: a tap once the dismissal started
// reports nothing. The alert keeps itself alive while shown: its window is
// in a list of shown alert windows (which the reset of shared state between
// tests empties). An index out of range is refused with a console line.
// Main thread only.
class AlertView : public View {
 public:
  UI_VIEW_CLASS(AlertView, View)
  static constexpr double kWidth = 270;
  static constexpr double kButtonHeight = 44;
  static constexpr double kPresentDuration = 0.2;
  static constexpr double kDismissDuration = 0.2;

  AlertView();  // use create()
  static std::shared_ptr<AlertView> create(std::string title, std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate, std::string cancelButtonTitle,
                                           const std::vector<std::string>& otherButtonTitles = {});

  std::weak_ptr<AlertViewDelegate> delegate;
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& message() const { return message_; }
  void setMessage(std::string message);

  // The new button's index.
  long addButtonWithTitle(const std::string& title);
  std::optional<std::string> buttonTitleAtIndex(long index) const;
  long numberOfButtons() const { return static_cast<long>(titles_.size()); }
  // -1 when there is none.
  long cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
  long firstOtherButtonIndex() const;
  bool isVisible() const { return visible_; }

  void show();
  void dismissWithClickedButtonIndexAnimated(long buttonIndex, bool animated);

  // The box and its buttons by index, as laid out.
  const std::shared_ptr<View>& boxView() const { return box_; }
  std::shared_ptr<Button> buttonAtIndex(long index) const;
  std::shared_ptr<Window> alertWindow() const { return window_.lock(); }

 protected:
  void layoutSubviews() override;

 private:
  void rebuild();
  void tapped(long index);
  void finish(long index);

  std::string title_, message_;
  std::vector<std::string> titles_;
  bool hasCancel_ = false;
  bool visible_ = false;
  bool answered_ = false;
  std::shared_ptr<View> box_;
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<std::shared_ptr<View>> separators_;
  std::weak_ptr<Window> window_;
  std::weak_ptr<Window> formerKey_;
};

}  // namespace platform::ui
