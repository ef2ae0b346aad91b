#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

class ZRActivityIndicatorGradientCircleView;
class ZRActivityIndicatorView;

// What the HUD shows.
enum ZRProgressHUDType : unsigned {
  ZRProgressHUDTypeNone = 0,
  ZRProgressHUDTypeSpinner = 1,  // a spinner with a text
  ZRProgressHUDTypeText = 2,     // a text only
  ZRProgressHUDTypeImage = 3,    // an image with a text
};

// The application-wide progress and status indicator: one shared view over
// the key window (or the front-most visible window of the normal level)
// showing in a dark rounded box a spinner with a text (type 1), a text only
// (type 2) or an image with a text (type 3). Messages dismiss themselves
// after a time that grows with the text's length; the spinner stays until
// dismissed.
//
// Threads: the class-level show and dismiss operations may be called from
// any thread; each posts its work to the main queue, so requests take effect
// in the order they were made, and only the main thread touches the views.
// A dismissal's completion travels with its request through the main queue
// (never written from another thread while the main thread reads it), so a
// message requested before a dismissal cannot drop that dismissal's
// completion. A dismissal takes three turns of the main queue (schedule the
// timer, the timer fires, the fade starts); a show that lands in between
// keeps the HUD up. Everything else (the default setters, the instance
// operations) is main thread only.
//
// Sizes: the box's and the text's sizes live in constraint constants, from
// the installed text measurer; views and constraints are kept between shows
// until a completed dismissal clears them.
class ZRProgressHUD : public platform::ui::View {
 public:
  UI_VIEW_CLASS(ZRProgressHUD, View)
  using Color = platform::ui::Color;
  using Font = platform::ui::Font;
  using ImagePtr = std::shared_ptr<const platform::graphics::Image>;
  using Completion = std::function<void()>;
  using ConstraintPtr = std::shared_ptr<platform::ui::LayoutConstraint>;
  using Size = platform::ui::Size;

  static constexpr double kFadeDuration = 0.25;
  static constexpr double kSecondsPerCharacter = 0.05;
  static constexpr const char* kSuccessImageName = "success";
  static constexpr const char* kErrorImageName = "error";

  // The shared view, made on first use on the main thread (screen bounds,
  // alpha 0); forgotten by the reset between tests.
  static std::shared_ptr<ZRProgressHUD> sharedView();

  // Class-level operations (any thread).
  static void showHUDWithStatus(const std::string& status);
  static void showWithStatus(const std::string& status);
  static void showSucessWithStatus(const std::string& status);
  static void showErrorWithStatus(const std::string& status);
  static void showImageStatus(ImagePtr image, const std::string& status);
  static void dismiss();
  static void dismissWithCompletion(Completion completion);
  static void dismissWithDelay(double delay);
  static void dismissWithDelayCompletion(double delay, Completion completion);
  // Seconds a message of this text stays: 0.05 s per UTF-16 unit, within
  // the shared view's shortest and longest display time. Main thread.
  static double displayDurationForString(const std::string& text);

  // Default setters (main thread): each sets one property of the shared view.
  static void setDefaultMinDismissDuration(double seconds);
  static void setDefaultMaxDismissDuration(double seconds);
  static void setDefaultMaskStyle(unsigned style);
  static void setDefaultMaskColor(const Color& color);
  static void setDefaultHUDBackGroudColor(const Color& color);
  static void setDefaultHUDCornerRadius(double radius);
  static void setDefaultHUDShadowColor(const Color& color);
  static void setDefaultHUDShadowOffset(const Size& offset);
  static void setDefaultHUDShadowRadius(double radius);
  static void setDefaultActivityType(unsigned type);
  static void setDefaultActivityColor(const Color& color);
  static void setDefaultActivitySize(double size);
  static void setDefaultFont(const Font& font);
  static void setDefaultTintColor(const Color& color);
  static void setDefaultLineSpacing(double spacing);
  static void setDefaultSuccessImage(ImagePtr image);
  static void setDefaultErrorImage(ImagePtr image);

  explicit ZRProgressHUD(const platform::ui::Rect& frame);
  ~ZRProgressHUD() override;

  // Properties with side effects.
  ZRProgressHUDType hudType() const { return hudType_; }
  // Type 2 gets a vertical margin of 24 and wraps at the screen width less
  // 96; the others 12 and the screen width less 190. Unchanged: nothing.
  void setHudType(ZRProgressHUDType type);
  unsigned activityType() const { return activityType_; }
  unsigned lastActivityType() const { return lastActivityType_; }
  // A change keeps the former type in lastActivityType.
  void setActivityType(unsigned type);

  // Plain properties.
  bool isAttributedString = false;
  double itemsHorizontalMargin = 24;
  double itemsVerticalMargin = 12;
  double minDismissDuration = 1.5;
  double maxDismissDuration = 5;
  // 1: the overlay takes maskColor and swallows touches; others: clear, touches pass.
  unsigned maskStyle = 1;
  Color maskColor = Color::clear();
  double hudMinWidth = 108;
  double hudMaxWidth = 216;
  Color hudBackgroundColor = Color::black();
  double hudCornerRadius = 4;
  Color hudShadowColor = Color::black().withAlpha(0.82);
  Size hudShadowOffset{2, 2};
  double hudShadowRadius = 8;
  Font labelFont = Font::systemFontOfSize(14);
  double labelLineSpacing = 8;
  Color tintColor = Color::white();
  Color activityColor = Color::white();
  double activitySize = 24;
  ImagePtr successImage;
  ImagePtr errorImage;
  Completion completionBlock;

  // Views and constraints (null until made, and after a clearing).
  std::shared_ptr<platform::ui::View> overlayView();
  std::shared_ptr<platform::ui::View> hudView();
  std::shared_ptr<platform::ui::Label> statusLabel();
  const std::shared_ptr<platform::ui::View>& existingOverlayView() const { return overlayView_; }
  const std::shared_ptr<platform::ui::View>& existingHudView() const { return hudView_; }
  const std::shared_ptr<platform::ui::Label>& existingStatusLabel() const { return statusLabel_; }
  const std::shared_ptr<ZRActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  const std::shared_ptr<ZRActivityIndicatorGradientCircleView>& indicatorGradientCircleView() const {
    return indicatorGradientCircleView_;
  }
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& imageShapeLayer() const { return imageShapeLayer_; }
  const std::shared_ptr<platform::ui::Timer>& fadeOutTimer() const { return fadeOutTimer_; }
  const ConstraintPtr& hudViewWidthConstraint() const { return hudViewWidthConstraint_; }
  const ConstraintPtr& hudViewHeightConstraint() const { return hudViewHeightConstraint_; }
  const ConstraintPtr& statusLabelTopConstraint() const { return statusLabelTopConstraint_; }
  const ConstraintPtr& statusLabelWidthConstraint() const { return statusLabelWidthConstraint_; }
  const ConstraintPtr& statusLabelHeightConstraint() const { return statusLabelHeightConstraint_; }
  const ConstraintPtr& indefiniteTopConstraint() const { return indefiniteTopConstraint_; }
  const ConstraintPtr& indefiniteHeightConstraint() const { return indefiniteHeightConstraint_; }

  // Instance operations (main thread). The common fade-in and the instance
  // dismissals carry a "hud" prefix: the class-level operations of the same
  // selectors hold the plain names.
  void showHUDStatus(const std::string& status);
  void showImageStatusDuration(ImagePtr image, const std::string& status, double duration);
  void hudShowWithStatus(const std::string& status);
  void updateStatus(const std::string& status);
  void updateViewHierarchy();
  void updateHUDFrame();
  platform::graphics::TextAttributes statusTextAttributes(bool wrapped) const;
  Size calculateStatusLabelSizeWithStringIsAttributedString(const std::string& text, bool wrapped) const;
  void cancelImageView();
  void cancelCircleAniamtion();
  void cancelActivityAnimation();
  void clearAll();
  // Keeps the completion and, on the next turn of the main queue, replaces
  // any pending timer with one that fades the HUD out after `delay`.
  void hudDismissWithDelayCompletion(double delay, Completion completion);
  // On the next turn of the main queue: the fade-out; once it ends with the
  // HUD still fully faded, the clearing and then the completion, once.
  void hudDismiss();
  void addHudViewLayoutConstraints();
  void addLayoutConstraintsWithTopViewDescriptionKeyHeight(const std::shared_ptr<platform::ui::View>& view,
                                                           const std::string& key, double height);
  void addStatusLabelLayoutConstraints();

  // The height of one line of `font`, as the measurer lays it.
  static double lineHeightOfFont(const Font& font);

 private:
  // A message with the image (type 3) or without (type 2), on the main queue.
  void showMessage(const ImagePtr& image, const std::string& status);
  // The main-queue part of a dismissal request: keeps the completion and
  // replaces any pending timer.
  void scheduleDismissal(double delay, Completion completion);
  void removeIndefiniteConstraints();

  ZRProgressHUDType hudType_ = ZRProgressHUDTypeNone;
  unsigned activityType_ = 0;
  unsigned lastActivityType_ = 0;
  std::shared_ptr<platform::ui::View> overlayView_;
  std::shared_ptr<platform::ui::View> hudView_;
  std::shared_ptr<platform::ui::Label> statusLabel_;
  std::shared_ptr<ZRActivityIndicatorView> activityIndicatorView_;
  std::shared_ptr<ZRActivityIndicatorGradientCircleView> indicatorGradientCircleView_;
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<platform::ui::ShapeLayer> imageShapeLayer_;
  std::shared_ptr<platform::ui::Timer> fadeOutTimer_;
  ConstraintPtr hudViewHeightConstraint_, hudViewWidthConstraint_, hudCenterXConstraint_, hudCenterYConstraint_;
  ConstraintPtr indefiniteTopConstraint_, indefiniteCenterXConstraint_, indefiniteWidthConstraint_,
      indefiniteHeightConstraint_;
  ConstraintPtr statusLabelTopConstraint_, statusLabelCenterXConstraint_, statusLabelHeightConstraint_,
      statusLabelWidthConstraint_;
};
