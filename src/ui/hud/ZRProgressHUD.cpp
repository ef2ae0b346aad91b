/*
 * Shows one shared HUD box over the application's window, with a spinner, an image or text alone,
 * and takes it away again. The class-level show and dismiss calls queue their work on the main
 * queue, so it runs in call order. A show settles the HUD type, builds the missing views, fits the
 * box to the text and fades it in. A message also schedules its own dismissal, while a spinner
 * stays until one is requested. After the fade-out clearAll() tears the views down, and the next
 * show builds them again.
 */
#include "ui/hud/ZRProgressHUD.h"

#include <algorithm>
#include <cmath>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/hud/ZRActivityIndicatorGradientCircleView.h"
#include "ui/hud/ZRActivityIndicatorView.h"

namespace {

using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using platform::ui::View;
using Attribute = LayoutConstraint::Attribute;
using Relation = LayoutConstraint::Relation;

// Activity type 0 is the own circle, 1 to 34 the hosted kinds 0 to 33.
constexpr unsigned kCircleActivity = 0;
constexpr unsigned kLastHostedActivity = ZRActivityIndicatorView::kKinds;
// The wrap width of a text-only message and of the others, from the screen width.
constexpr double kTextOnlyWidthInset = 48;
// On a screen 375 points wide a text-only box may grow to 327 points and the others to 233. The
// horizontal margins still come off both sides before the text is wrapped.
constexpr double kOtherWidthInset = 142;
// A measured text at least this much taller than one line wraps.
constexpr double kWrapThreshold = 2;

base::SharedInstance<ZRProgressHUD>& slot() {
  // The holder is allocated on first use and not deleted, so it outlives the statics destroyed at
  // exit. The HUD starts at alpha 0, which makes the first show fade in.
  static auto* made = new base::SharedInstance<ZRProgressHUD>([] {
    auto hud = std::make_shared<ZRProgressHUD>(platform::ui::Screen::main().bounds());
    hud->setAlpha(0);
    return hud;
  });
  return *made;
}

// Marks the image as a template so that tinted() recolours it. The name must exist in the
// catalogue, because the result is dereferenced.
std::shared_ptr<const platform::graphics::Image> templateImageNamed(const char* name) {
  auto image = platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
  return std::make_shared<const platform::graphics::Image>(
      image->withRenderingMode(platform::graphics::Image::RenderingMode::alwaysTemplate));
}

// Template images show their shape in the tint; others as they are.
std::shared_ptr<const platform::graphics::Image> tinted(const std::shared_ptr<const platform::graphics::Image>& image,
                                                        const platform::ui::Color& tint) {
  if (!image || image->renderingMode() != platform::graphics::Image::RenderingMode::alwaysTemplate) return image;
  return std::make_shared<const platform::graphics::Image>(image->tinted(tint));
}

// The view must be the one the constraint was added to. The member is emptied as well, so a null
// test on it tells whether the constraint is in force; updateHUDFrame() relies on that for the
// item above the label.
void dropConstraint(View& from, std::shared_ptr<LayoutConstraint>& constraint) {
  if (constraint) from.removeConstraint(constraint);
  constraint.reset();
}

// Queues even when the caller is already on the main thread, so a show followed by a dismiss keeps
// its order. Nothing has changed yet when the call returns.
void onMain(std::function<void()> work) { platform::mainQueue().async(std::move(work)); }

}  // namespace

// Class-level operations.

std::shared_ptr<ZRProgressHUD> ZRProgressHUD::sharedView() { return slot().get(); }

void ZRProgressHUD::showHUDWithStatus(const std::string& status) {
  onMain([status] {
    auto hud = sharedView();
    // With the spinner type in force and both activity types equal, just the text and the box size
    // change. This needs the box and its constraints in place, which holds because clearAll() sets
    // the type back to none when it removes them.
    if (hud->hudType() == ZRProgressHUDTypeSpinner && hud->activityType() == hud->lastActivityType()) {
      hud->updateStatus(status);
      return;
    }
    hud->setHudType(ZRProgressHUDTypeSpinner);
    hud->showHUDStatus(status);
  });
}

void ZRProgressHUD::showWithStatus(const std::string& status) { showImageStatus(nullptr, status); }

void ZRProgressHUD::showSucessWithStatus(const std::string& status) {
  onMain([status] { sharedView()->showMessage(sharedView()->successImage, status); });
}

void ZRProgressHUD::showErrorWithStatus(const std::string& status) {
  onMain([status] { sharedView()->showMessage(sharedView()->errorImage, status); });
}

void ZRProgressHUD::showImageStatus(ImagePtr image, const std::string& status) {
  onMain([image = std::move(image), status] { sharedView()->showMessage(image, status); });
}

// The type must be set before the views are built: it decides the vertical margin and the widest
// box, and showImageStatusDuration() branches on it. A null image, as showWithStatus() passes,
// gives a text-only message.
void ZRProgressHUD::showMessage(const ImagePtr& image, const std::string& status) {
  const double duration = displayDurationForString(status);
  setHudType(image ? ZRProgressHUDTypeImage : ZRProgressHUDTypeText);
  showImageStatusDuration(image, status, duration);
}

void ZRProgressHUD::dismiss() { dismissWithDelayCompletion(0, nullptr); }

void ZRProgressHUD::dismissWithCompletion(Completion completion) {
  dismissWithDelayCompletion(0, std::move(completion));
}

void ZRProgressHUD::dismissWithDelay(double delay) { dismissWithDelayCompletion(delay, nullptr); }

void ZRProgressHUD::dismissWithDelayCompletion(double delay, Completion completion) {
  onMain([delay, completion = std::move(completion)]() mutable {
    sharedView()->scheduleDismissal(delay, std::move(completion));
  });
}

// The time grows with the length of the text and is then clamped. The upper limit is applied last,
// so it wins should the minimum be the larger of the two.
double ZRProgressHUD::displayDurationForString(const std::string& text) {
  auto hud = sharedView();
  const float length = static_cast<float>(platform::graphics::AttributedString(text).length());
  double duration = length * kSecondsPerCharacter;
  duration = std::max(duration, hud->minDismissDuration);
  return std::min(duration, hud->maxDismissDuration);
}

// These setters write straight to the shared view on the caller's thread, without the main queue,
// and do not redraw anything. The next show picks up the new values, except activitySize, which is
// read when a spinner is created and so does not resize one that is already up.
void ZRProgressHUD::setDefaultMinDismissDuration(double seconds) { sharedView()->minDismissDuration = seconds; }
void ZRProgressHUD::setDefaultMaxDismissDuration(double seconds) { sharedView()->maxDismissDuration = seconds; }
void ZRProgressHUD::setDefaultMaskStyle(unsigned style) { sharedView()->maskStyle = style; }
void ZRProgressHUD::setDefaultMaskColor(const Color& color) { sharedView()->maskColor = color; }
void ZRProgressHUD::setDefaultHUDBackGroudColor(const Color& color) { sharedView()->hudBackgroundColor = color; }
void ZRProgressHUD::setDefaultHUDCornerRadius(double radius) { sharedView()->hudCornerRadius = radius; }
void ZRProgressHUD::setDefaultHUDShadowColor(const Color& color) { sharedView()->hudShadowColor = color; }
void ZRProgressHUD::setDefaultHUDShadowOffset(const Size& offset) { sharedView()->hudShadowOffset = offset; }
void ZRProgressHUD::setDefaultHUDShadowRadius(double radius) { sharedView()->hudShadowRadius = radius; }
void ZRProgressHUD::setDefaultActivityType(unsigned type) { sharedView()->setActivityType(type); }
void ZRProgressHUD::setDefaultActivityColor(const Color& color) { sharedView()->activityColor = color; }
void ZRProgressHUD::setDefaultActivitySize(double size) { sharedView()->activitySize = size; }
void ZRProgressHUD::setDefaultFont(const Font& font) { sharedView()->labelFont = font; }
void ZRProgressHUD::setDefaultTintColor(const Color& color) { sharedView()->tintColor = color; }
void ZRProgressHUD::setDefaultLineSpacing(double spacing) { sharedView()->labelLineSpacing = spacing; }
void ZRProgressHUD::setDefaultSuccessImage(ImagePtr image) { sharedView()->successImage = std::move(image); }
void ZRProgressHUD::setDefaultErrorImage(ImagePtr image) { sharedView()->errorImage = std::move(image); }

// The view.

ZRProgressHUD::ZRProgressHUD(const Rect& frame)
    : View(frame),
      successImage(templateImageNamed(kSuccessImageName)),
      errorImage(templateImageNamed(kErrorImageName)) {}

ZRProgressHUD::~ZRProgressHUD() {
  if (fadeOutTimer_) fadeOutTimer_->invalidate();
}

void ZRProgressHUD::setHudType(ZRProgressHUDType type) {
  if (type == hudType_) return;
  hudType_ = type;
  const double screenWidth = platform::ui::Screen::main().bounds().size.width;
  itemsVerticalMargin = type == ZRProgressHUDTypeText ? 24 : 12;
  hudMaxWidth = screenWidth - (type == ZRProgressHUDTypeText ? kTextOnlyWidthInset : kOtherWidthInset);
}

void ZRProgressHUD::setActivityType(unsigned type) {
  // Setting the same type again is ignored, so the last type keeps naming the one that was really
  // replaced.
  if (type == activityType_) return;
  lastActivityType_ = activityType_;
  activityType_ = type;
}

// Applies the mask settings again on each call. With mask style 1 the overlay takes the touches
// over its whole area; with another style it is clear, and interaction is off for it and the views
// inside it, so touches reach what lies below.
std::shared_ptr<View> ZRProgressHUD::overlayView() {
  if (!overlayView_) overlayView_ = View::create(bounds());
  const bool masked = maskStyle == 1;
  overlayView_->setBackgroundColor(masked ? maskColor : Color::clear());
  overlayView_->setUserInteractionEnabled(masked);
  return overlayView_;
}

// Creates the box when there is none, so code that just wants to know whether one exists must test
// hudView_, as the clearing methods do. The style is applied on each call, which is how changed
// defaults reach a box that is already up.
std::shared_ptr<View> ZRProgressHUD::hudView() {
  if (!hudView_) {
    hudView_ = View::create();
    hudView_->layer()->setShadowOpacity(1);
  }
  hudView_->setBackgroundColor(hudBackgroundColor);
  hudView_->layer()->setShadowOffset(hudShadowOffset);
  hudView_->layer()->setShadowRadius(hudShadowRadius);
  hudView_->layer()->setCornerRadius(hudCornerRadius);
  hudView_->layer()->setShadowColor(hudShadowColor);
  return hudView_;
}

std::shared_ptr<platform::ui::Label> ZRProgressHUD::statusLabel() {
  if (!statusLabel_) {
    statusLabel_ = platform::ui::Label::create();
    statusLabel_->setNumberOfLines(0);
    statusLabel_->setBackgroundColor(Color::clear());
    statusLabel_->setTextAlignment(platform::ui::TextAlignment::center);
  }
  // The label must be inside the box before its constraints are added, since they tie the two
  // together. After clearAll() both are new and both steps run again.
  if (!statusLabel_->superview()) {
    hudView()->addSubview(statusLabel_);
    addStatusLabelLayoutConstraints();
  }
  statusLabel_->setTextColor(tintColor);
  statusLabel_->setFont(labelFont);
  return statusLabel_;
}

double ZRProgressHUD::lineHeightOfFont(const Font& font) {
  return platform::graphics::TextMeasurer::installed()
      ->sizeFor(platform::graphics::AttributedString("X", {.font = font}), 0)
      .height;
}

// Showing.

void ZRProgressHUD::showHUDStatus(const std::string& status) {
  // Stops the pending dismissal of an earlier message, which would otherwise take the spinner
  // away.
  if (fadeOutTimer_) fadeOutTimer_->invalidate();
  fadeOutTimer_.reset();
  // The image, the circle and the hosted spinner share one set of indefinite constraints. The old
  // item has to be cancelled before a new one is added; cancelled afterwards, it would drop the
  // constraints of the new one.
  cancelImageView();
  updateViewHierarchy();
  std::shared_ptr<View> spinner;
  if (activityType_ == kCircleActivity) {
    cancelActivityAnimation();
    if (!indicatorGradientCircleView_) {
      indicatorGradientCircleView_ =
          ZRActivityIndicatorGradientCircleView::create(Rect::make(0, 0, activitySize, activitySize));
      hudView()->addSubview(indicatorGradientCircleView_);
      addLayoutConstraintsWithTopViewDescriptionKeyHeight(indicatorGradientCircleView_, "indicatorGradientCircleView",
                                                          activitySize);
    }
    // Stands outside the creation branch so that a circle already up takes a changed colour too.
    // Starting it again does nothing while it runs.
    indicatorGradientCircleView_->setTintColor(activityColor);
    indicatorGradientCircleView_->startAnimating();
  } else if (activityType_ <= kLastHostedActivity) {
    cancelCircleAniamtion();
    const int kind = static_cast<int>(activityType_) - 1;
    if (!activityIndicatorView_) {
      activityIndicatorView_ = std::make_shared<ZRActivityIndicatorView>(kind, activityColor, activitySize);
      hudView()->addSubview(activityIndicatorView_);
      addLayoutConstraintsWithTopViewDescriptionKeyHeight(activityIndicatorView_, "activityIndicatorView",
                                                          activitySize);
    }
    activityIndicatorView_->setType(kind);
    activityIndicatorView_->setTintColor(activityColor);
    activityIndicatorView_->startAnimating();
  }
  hudShowWithStatus(status);
}

void ZRProgressHUD::showImageStatusDuration(ImagePtr image, const std::string& status, double duration) {
  if (fadeOutTimer_) fadeOutTimer_->invalidate();
  fadeOutTimer_.reset();
  cancelCircleAniamtion();
  cancelActivityAnimation();
  updateViewHierarchy();
  if (hudType_ == ZRProgressHUDTypeImage) {
    if (!imageView_) {
      // The view is a square on the longer side: an image of 28 by 20 points gives 28. While this
      // view stays up, later images keep its size and are scaled to fit, since the constraints are
      // not made again.
      const platform::graphics::Size size = image ? image->size() : platform::graphics::Size{};
      const double side = std::max(size.width, size.height);
      imageView_ = platform::ui::ImageView::create(Rect::make(0, 0, side, side));
      imageView_->setBackgroundColor(Color::clear());
      imageView_->setContentMode(platform::ui::ContentsGravity::resizeAspect);
      hudView()->addSubview(imageView_);
      addLayoutConstraintsWithTopViewDescriptionKeyHeight(imageView_, "imageView", side);
      imageShapeLayer_ = platform::ui::ShapeLayer::create();
      platform::ui::Transaction::begin();
      platform::ui::Transaction::setDisableActions(true);
      imageShapeLayer_->setFrame(imageView_->bounds());
      imageShapeLayer_->setFillColor(Color::clear());
      imageShapeLayer_->setLineWidth(1);
      imageShapeLayer_->setLineJoin(platform::graphics::LineJoin::round);
      // A corner radius of half the side turns the square into a circle, drawn as a ring because
      // the fill is clear.
      imageShapeLayer_->setPath(platform::graphics::Path::roundedRect(imageView_->bounds(), side / 2));
      platform::ui::Transaction::commit();
      imageView_->layer()->addSublayer(imageShapeLayer_);
    }
    // The ring is a layer of its own and not a view's backing layer, so without this a new stroke
    // colour would fade in as an implicit animation.
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    imageShapeLayer_->setStrokeColor(activityColor);
    platform::ui::Transaction::commit();
    imageView_->setImage(tinted(image, activityColor));
  } else {
    cancelImageView();
  }
  hudShowWithStatus(status);
  // Already on the main queue: the message's own dismissal is scheduled now,
  // so a dismissal requested after this message replaces it, in call order.
  scheduleDismissal(duration, nullptr);
}

void ZRProgressHUD::hudShowWithStatus(const std::string& status) {
  // Text and size come first, so the box fades in with its final layout.
  updateStatus(status);
  auto box = hudView();
  double duration = 0;
  // A HUD that is fully shown gets duration 0, so a new text does not make it blink. In any other
  // state, such as a fade-out under way, both alphas start again from 0. Their end value of 1 then
  // tells the completion in hudDismiss() to leave the views alone.
  if (!(alpha() == 1 && box->alpha() == 1)) {
    setAlpha(0);
    box->setAlpha(0);
    duration = kFadeDuration;
  }
  platform::ui::ViewAnimationOptions options;
  options.allowUserInteraction = true;
  std::weak_ptr<View> weakHud = shared_from_this();
  std::weak_ptr<View> weakBox = box;
  platform::ui::View::animate(duration, options, [weakHud, weakBox] {
    auto hud = weakHud.lock();
    auto shownBox = weakBox.lock();
    if (hud) hud->setAlpha(1);
    if (shownBox) shownBox->setAlpha(1);
  });
}

void ZRProgressHUD::updateStatus(const std::string& status) {
  const Size measured = calculateStatusLabelSizeWithStringIsAttributedString(status, false);
  auto label = statusLabel();
  // The text was measured with the unwrapped style at the widest allowed width. With a line height
  // of 17, one line gives 17 - 17 = 0 and is set as plain text; two lines give 34 - 17 = 17, pass
  // the threshold and get the wrapped style. An empty text measures 0, gives -17 and stays plain.
  if (measured.height - lineHeightOfFont(labelFont) >= kWrapThreshold) {
    isAttributedString = true;
    label->setAttributedText(platform::graphics::AttributedString(status, statusTextAttributes(true)));
  } else {
    isAttributedString = false;
    label->setText(status);
  }
  // Must follow the text change, because it measures the label with the text it now holds.
  updateHUDFrame();
}

// Builds from the outside in: overlay in the window, HUD in the overlay, box in the HUD, label in
// the box. A view that already has a parent is not added again, so a repeated show reuses the tree
// and brings the overlay to the front.
void ZRProgressHUD::updateViewHierarchy() {
  auto overlay = overlayView();
  if (auto parent = overlay->superview()) {
    parent->bringSubviewToFront(overlay);
  } else {
    std::shared_ptr<platform::ui::Window> window = platform::ui::Window::keyWindow();
    if (!window) {
      const auto windows = platform::ui::Window::windows();
      // Without a key window the list is searched from its end, so the last window that is
      // visible, not fully transparent and at the normal level is taken.
      for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& candidate = *it;
        if (!candidate->isHidden() && candidate->alpha() > 0 &&
            candidate->windowLevel() == platform::ui::Window::kLevelNormal) {
          window = candidate;
          break;
        }
      }
    }
    // With no window nothing is shown; the next request looks again.
    if (window) window->addSubview(overlay);
  }
  // The overlay and the HUD follow their parent's size.
  if (auto parent = overlay->superview()) overlay->setFrame(parent->bounds());
  if (!superview()) overlay->addSubview(shared_from_this());
  setFrame(overlay->bounds());
  auto box = hudView();
  if (!box->superview()) {
    addSubview(box);
    addHudViewLayoutConstraints();
  }
  statusLabel();
}

void ZRProgressHUD::addHudViewLayoutConstraints() {
  auto box = hudView_;
  // 100 by 100 is a starting size that updateHUDFrame() replaces; the centre constraints keep the
  // box in the middle at whatever size it gets. All four are added to the HUD and not to the box,
  // so clearAll() has to drop them from the HUD.
  hudViewWidthConstraint_ = LayoutConstraint::fixed(box, Attribute::width, 100);
  hudViewHeightConstraint_ = LayoutConstraint::fixed(box, Attribute::height, 100);
  auto self = shared_from_this();
  hudCenterXConstraint_ =
      LayoutConstraint::make(box, Attribute::centerX, Relation::equal, self, Attribute::centerX, 1, 0);
  hudCenterYConstraint_ =
      LayoutConstraint::make(box, Attribute::centerY, Relation::equal, self, Attribute::centerY, 1, 0);
  for (const auto& constraint :
       {hudViewWidthConstraint_, hudViewHeightConstraint_, hudCenterXConstraint_, hudCenterYConstraint_}) {
    addConstraint(constraint);
  }
}

void ZRProgressHUD::addStatusLabelLayoutConstraints() {
  auto box = hudView_;
  // The label's constraints are added to the box. The width of 100 and the height of 14 hold until
  // updateHUDFrame() puts in the measured values, and the top moves down there when an item sits
  // above the label.
  statusLabelTopConstraint_ = LayoutConstraint::make(statusLabel_, Attribute::top, Relation::equal, box, Attribute::top,
                                                     1, itemsVerticalMargin);
  statusLabelCenterXConstraint_ =
      LayoutConstraint::make(statusLabel_, Attribute::centerX, Relation::equal, box, Attribute::centerX, 1, 0);
  statusLabelWidthConstraint_ = LayoutConstraint::fixed(statusLabel_, Attribute::width, 100);
  statusLabelHeightConstraint_ = LayoutConstraint::fixed(statusLabel_, Attribute::height, 14);
  statusLabelTopConstraint_->identifier = "statusLabel";
  for (const auto& constraint : {statusLabelTopConstraint_, statusLabelCenterXConstraint_, statusLabelWidthConstraint_,
                                 statusLabelHeightConstraint_}) {
    box->addConstraint(constraint);
  }
}

// The height serves as the width too, so the item is a square. The four members are overwritten
// without removing what they held, so the previous item must have been cancelled before the call.
void ZRProgressHUD::addLayoutConstraintsWithTopViewDescriptionKeyHeight(const std::shared_ptr<View>& view,
                                                                        const std::string& key, double height) {
  auto box = hudView_;
  indefiniteTopConstraint_ =
      LayoutConstraint::make(view, Attribute::top, Relation::equal, box, Attribute::top, 1, itemsVerticalMargin);
  indefiniteCenterXConstraint_ =
      LayoutConstraint::make(view, Attribute::centerX, Relation::equal, box, Attribute::centerX, 1, 0);
  indefiniteWidthConstraint_ = LayoutConstraint::fixed(view, Attribute::width, height);
  indefiniteHeightConstraint_ = LayoutConstraint::fixed(view, Attribute::height, height);
  for (const auto& constraint : {indefiniteTopConstraint_, indefiniteCenterXConstraint_, indefiniteWidthConstraint_,
                                 indefiniteHeightConstraint_}) {
    constraint->identifier = key;
    box->addConstraint(constraint);
  }
}

// Sizes the box from its label by changing constants of existing constraints, so
// updateViewHierarchy() must have made those of the box and the label before.
void ZRProgressHUD::updateHUDFrame() {
  const double m = itemsVerticalMargin;
  const double h = itemsHorizontalMargin;
  const Size measured = statusLabel()->sizeThatFits({hudMaxWidth - 2 * h, 0});
  double labelTop = m;
  if ((hudType_ == ZRProgressHUDTypeSpinner || hudType_ == ZRProgressHUDTypeImage) && indefiniteTopConstraint_) {
    // With a margin of 12 and an item 40 points high the label starts at 12 + 40 + 12 = 64, and a
    // label height of 17 makes the box 64 + 17 + 12 = 93 high. Text alone has a margin of 24 and
    // gives 24 + 17 + 24 = 65.
    labelTop = indefiniteTopConstraint_->constant() + indefiniteHeightConstraint_->constant() + m;
  }
  const double labelHeight = measured.height;
  // Short texts widen the label and not just the box: with the margins added back below, the box
  // comes out at least hudMinWidth wide and the text keeps its place in the middle.
  const double labelWidth = std::max(measured.width, hudMinWidth - 2 * h);
  statusLabelTopConstraint_->setConstant(labelTop);
  statusLabelHeightConstraint_->setConstant(labelHeight);
  statusLabelWidthConstraint_->setConstant(labelWidth);
  hudViewWidthConstraint_->setConstant(labelWidth + 2 * h);
  hudViewHeightConstraint_->setConstant(labelTop + labelHeight + m);
}

platform::graphics::TextAttributes ZRProgressHUD::statusTextAttributes(bool wrapped) const {
  platform::graphics::ParagraphStyle paragraph;
  paragraph.lineSpacing = wrapped ? labelLineSpacing : 0;
  // Equal limits make every line as high as the single line updateStatus() compares with, so the
  // measured height grows by whole lines there.
  paragraph.minimumLineHeight = paragraph.maximumLineHeight = lineHeightOfFont(labelFont);
  paragraph.alignment = wrapped ? platform::graphics::TextAlignment::left : platform::graphics::TextAlignment::center;
  return {.font = labelFont, .paragraphStyle = paragraph};
}

ZRProgressHUD::Size ZRProgressHUD::calculateStatusLabelSizeWithStringIsAttributedString(const std::string& text,
                                                                                        bool wrapped) const {
  if (text.empty()) return {0, 0};
  const platform::graphics::AttributedString measured(text, statusTextAttributes(wrapped));
  return platform::graphics::TextMeasurer::installed()->sizeFor(measured, hudMaxWidth - 2 * itemsHorizontalMargin);
}

// Removing and clearing.

void ZRProgressHUD::removeIndefiniteConstraints() {
  // Without a box there is nothing to remove the constraints from; calling hudView() here would
  // create one.
  if (!hudView_) return;
  for (ConstraintPtr* constraint : {&indefiniteTopConstraint_, &indefiniteCenterXConstraint_,
                                    &indefiniteWidthConstraint_, &indefiniteHeightConstraint_}) {
    dropConstraint(*hudView_, *constraint);
  }
}

void ZRProgressHUD::cancelImageView() {
  // Returning early matters: without an image view the shared constraints may belong to a spinner
  // that is up, and they must stay. The other two cancel methods keep the same rule.
  if (!imageView_) return;
  removeIndefiniteConstraints();
  imageView_->removeFromSuperview();
  imageView_.reset();
  imageShapeLayer_.reset();
}

void ZRProgressHUD::cancelCircleAniamtion() {
  if (!indicatorGradientCircleView_) return;
  removeIndefiniteConstraints();
  indicatorGradientCircleView_->stopAnimating();
  indicatorGradientCircleView_->removeFromSuperview();
  indicatorGradientCircleView_.reset();
}

void ZRProgressHUD::cancelActivityAnimation() {
  if (!activityIndicatorView_) return;
  removeIndefiniteConstraints();
  activityIndicatorView_->stopAnimating();
  activityIndicatorView_->removeFromSuperview();
  activityIndicatorView_.reset();
}

void ZRProgressHUD::clearAll() {
  setHudType(ZRProgressHUDTypeNone);
  isAttributedString = false;
  cancelImageView();
  cancelCircleAniamtion();
  cancelActivityAnimation();
  // Constraints are dropped while the views that hold them still exist. After that the views leave
  // their parents, and the pointers are emptied so that the accessors build new views for the next
  // show.
  if (hudView_) {
    for (ConstraintPtr* constraint : {&statusLabelTopConstraint_, &statusLabelCenterXConstraint_,
                                      &statusLabelHeightConstraint_, &statusLabelWidthConstraint_}) {
      dropConstraint(*hudView_, *constraint);
    }
  }
  for (ConstraintPtr* constraint :
       {&hudViewHeightConstraint_, &hudViewWidthConstraint_, &hudCenterXConstraint_, &hudCenterYConstraint_}) {
    dropConstraint(*this, *constraint);
  }
  for (std::shared_ptr<View> view : {std::static_pointer_cast<View>(statusLabel_), hudView_, overlayView_}) {
    if (view) view->removeFromSuperview();
  }
  statusLabel_.reset();
  hudView_.reset();
  overlayView_.reset();
  if (fadeOutTimer_) fadeOutTimer_->invalidate();
  fadeOutTimer_.reset();
  // Takes the HUD itself out of the tree; its colours, font and other settings stay for the next
  // show.
  removeFromSuperview();
}

// Dismissing.

void ZRProgressHUD::hudDismissWithDelayCompletion(double delay, Completion completion) {
  // Works on this HUD, where the class-level call works on the shared one. The queued work does
  // not keep the HUD alive and does nothing once it is gone.
  onMain([weak = weakSelfAs<ZRProgressHUD>(), delay, completion = std::move(completion)]() mutable {
    if (auto hud = weak.lock()) hud->scheduleDismissal(delay, std::move(completion));
  });
}

void ZRProgressHUD::scheduleDismissal(double delay, Completion completion) {
  // There is room for one completion and one timer, so a new dismissal replaces both, and a
  // completion still waiting is dropped without being run. A message does this too, with a null
  // completion.
  completionBlock = std::move(completion);
  if (fadeOutTimer_) fadeOutTimer_->invalidate();
  auto weak = weakSelfAs<ZRProgressHUD>();
  // The message goes by itself: the screen is not settled until it has (the
  // timer drops the pending change with its callback when it fires or is
  // replaced).
  fadeOutTimer_ = platform::ui::Timer::scheduled(
      delay, false, weak, [weak, pending = std::make_shared<platform::ui::PendingChange>()](platform::ui::Timer&) {
        if (auto hud = weak.lock()) hud->hudDismiss();
      });
}

void ZRProgressHUD::hudDismiss() {
  auto weak = weakSelfAs<ZRProgressHUD>();
  onMain([weak] {
    auto hud = weak.lock();
    if (!hud) return;
    auto box = hud->hudView();
    platform::ui::ViewAnimationOptions options;
    options.allowUserInteraction = true;
    std::weak_ptr<View> weakBox = box;
    // The animated changes hold the HUD and the box strongly, while the completion holds them
    // weakly and gives up if the HUD has been released by then.
    platform::ui::View::animate(
        kFadeDuration, options,
        [hud, box] {
          hud->setAlpha(0);
          box->setAlpha(0);
        },
        [weak, weakBox](bool) {
          auto shown = weak.lock();
          auto shownBox = weakBox.lock();
          // A show during the fade put the alphas back: nothing to clear.
          if (!shown || shown->alpha() != 0 || (shownBox && shownBox->alpha() != 0)) return;
          // The views are cleared before the completion runs, so a completion that shows the HUD
          // again does not have its new views torn down here. The stored block is emptied before
          // the call for a similar reason: a completion may request another dismissal with a block
          // of its own, which must not be wiped out.
          shown->clearAll();
          Completion completion = std::move(shown->completionBlock);
          shown->completionBlock = nullptr;
          if (completion) completion();
        });
  });
}
