#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
class Window;
}  // namespace platform::ui

class KVAlertView;

// Every operation is optional: the defaults do nothing.
class KVAlertViewDelegate {
 public:
  virtual ~KVAlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(KVAlertView& /*alertView*/, long /*buttonIndex*/) {}
  virtual void willPresentAlertView(KVAlertView& /*alertView*/) {}
  virtual void didPresentAlertView(KVAlertView& /*alertView*/) {}
  virtual void alertViewWillDismissWithButtonIndex(KVAlertView& /*alertView*/, long /*buttonIndex*/) {}
  virtual void alertViewDidDismissWithButtonIndex(KVAlertView& /*alertView*/, long /*buttonIndex*/) {}
};

// The application's modal alert: a title and a message (or a message alone)
// with a cancel button (index 0) and at most one other button (index 1).
// Its layout comes from the interface files "KVAlertView",
// "KVAlertViewOneButton" and "KVAlertViewTwoButton" (registerInterfaceFiles);
// the owner connects their outlets by the views' accessibility identifiers
// and the constraints' identifiers, named as the members below.
//
// Shown in a window of its own at the alert level (show) or inside a view
// (showInView), it fades and scales in over 0.191 s and fades out over
// 0.127333 s. Each showing answers once: a tap after the dismissal started
// reports nothing. The alert keeps itself alive while shown (through its
// window's controller, or its superview) and lets go when the fade ends.
// Main thread only.
class KVAlertView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVAlertView, View)
  static constexpr double kShowDuration = 0.191;
  static constexpr double kDismissDuration = 0.127333;

  // Registers the three interface files with the shared NibRegistry.
  static base::Status registerInterfaceFiles();

  // Title and message may be empty; of `otherButtonTitles` only the first is
  // used. An empty cancel title becomes the localised "public_cancel". A
  // missing interface file leaves an alert without content (and a console
  // line): it still shows and answers.
  static std::shared_ptr<KVAlertView> initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      const std::string& title, const std::string& message, std::weak_ptr<KVAlertViewDelegate> delegate,
      const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles = {});

  KVAlertView();  // use the initialiser above

  void show();
  void showInView(const std::shared_ptr<platform::ui::View>& view);
  void dismissWithClickedButtonIndexAnimated(long buttonIndex, bool animated);
  std::optional<std::string> buttonTitleAtIndex(long index) const;
  long numberOfButtons() const { return static_cast<long>(otherButtonTitles_.size()) + 1; }
  long cancelButtonIndex() const { return 0; }
  long firstOtherButtonIndex() const { return 1; }
  bool isVisible() const { return visible_; }

  void buttonCancelTapped();
  void buttonFirstOtherTapped();

  // Changing the texts after construction does not change the labels.
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& message() const { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }
  const std::string& cancelButtonTitle() const { return cancelButtonTitle_; }
  const std::vector<std::string>& otherButtonTitles() const { return otherButtonTitles_; }
  void setDelegate(std::weak_ptr<KVAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Outlets.
  std::shared_ptr<platform::ui::View> contentView, backgroundView, containerView, bottomContainerView;
  std::shared_ptr<platform::ui::View> messageWithTitleContainerView, messageOnlyContainerView;
  std::shared_ptr<platform::ui::View> messageWithTitleBottomContainerView, messageOnlyBottomContainerView;
  std::shared_ptr<platform::ui::View> buttonContainerView;
  std::shared_ptr<platform::ui::Label> labelTitle, labelMessageMessageWithTitle, labelMessagemessageOnly, labelMessage;
  std::shared_ptr<platform::ui::Button> buttonCancel, buttonFirstOther;
  std::shared_ptr<platform::ui::LayoutConstraint> containerViewCenterYConstraint, seperatorWidthConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> messageWithTitleSeperatorHeightConstraint,
      messageOnlySeperatorHeightConstraint;
  const std::shared_ptr<platform::ui::Window>& viewWindow() const { return viewWindow_; }

 private:
  void connectOutlets();
  void configureLabelsAndButtons();
  void setTextToLabel(const std::string& text, const std::shared_ptr<platform::ui::Label>& label);
  void fitBox();
  void animateIn();
  void finishDismissal(long buttonIndex);
  void tapped(long index);

  std::weak_ptr<KVAlertViewDelegate> delegate_;
  std::string title_, message_, cancelButtonTitle_;
  std::vector<std::string> otherButtonTitles_;
  std::shared_ptr<platform::ui::Window> viewWindow_;
  std::weak_ptr<platform::ui::Window> appWindow_;  // made key again when the alert's window goes
  bool visible_ = false;
};
