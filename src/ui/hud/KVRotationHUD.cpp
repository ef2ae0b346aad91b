/*
 * Builds and runs a spinner HUD and a short-lived toast, both instances of one class told apart by
 * whether a foreground box is connected. Builders registered with the nib registry make the view
 * trees, setTitle() measures the text and writes the sizes into named constraints, and the show
 * functions add the result to a view, place it and fade it in. Both leave through
 * fadeOutAndRemove(), but only the dismiss path also gives up the shared window. registerNibs()
 * has to run first, since the show functions return null when loading fails.
 */
#include "ui/hud/KVRotationHUD.h"

#include <algorithm>
#include <numbers>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/hud/KVRotationHUDRing.h"

namespace {

using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using platform::ui::View;
using Attribute = LayoutConstraint::Attribute;
using Relation = LayoutConstraint::Relation;
using ConstraintPtr = std::shared_ptr<LayoutConstraint>;
namespace constraints = platform::ui::constraints;

// The interface files' design, in points.
constexpr double kBoxMinWidth = 120;
constexpr double kBoxPadding = 16;
constexpr double kRingToTitle = 10;
constexpr double kToastHorizontalPadding = 16;
constexpr double kToastVerticalPadding = 10;
// About 2.54 radians or 146 degrees, so the arc stays open and its turning can be seen.
constexpr double kEndAngle = std::numbers::pi - 0.6;
// setTitle() looks each of these constraints up by name on the same view that the builder passed
// to fix().
constexpr const char* kRotationBoxWidth = "boxWidth";
constexpr const char* kRotationBoxHeight = "boxHeight";
constexpr const char* kTitleWidth = "titleWidth";
constexpr const char* kTitleHeight = "titleHeight";

// The shared window is owned here, while the former key window is only watched and not kept alive.
struct SharedWindow {
  std::shared_ptr<platform::ui::Window> window;
  // Key again once the shared window goes.
  std::weak_ptr<platform::ui::Window> previousKey;
};

// The reset hook empties the contents and keeps the pointer, so a reference obtained earlier stays
// valid after a reset.
SharedWindow& sharedWindow() {
  static auto* state = base::withResetHook(new SharedWindow, [] { sharedWindow() = SharedWindow{}; });
  return *state;
}

// Does nothing without a shared window, so a HUD on a caller's own view can be dismissed through
// the same path.
void releaseSharedWindow() {
  SharedWindow& shared = sharedWindow();
  if (!shared.window) return;
  shared.window->setHidden(true);
  // Key status goes back only if the earlier window still exists and the shared one still holds
  // it; a third window that became key meanwhile is left alone.
  if (auto previous = shared.previousKey.lock(); previous && shared.window->isKeyWindow()) previous->makeKeyWindow();
  shared.window.reset();
}

ConstraintPtr equal(const std::shared_ptr<View>& first, Attribute attribute, const std::shared_ptr<View>& second,
                    Attribute secondAttribute, double constant = 0) {
  return LayoutConstraint::make(first, attribute, Relation::equal, second, secondAttribute, 1, constant);
}

// "KVRotationHUD": the full-size HUD (alpha 0, tag 9999) over a backdrop,
// with the box in the middle holding the ring above the title.
std::shared_ptr<View> buildHUD() {
  auto hud = std::make_shared<KVRotationHUD>();
  hud->setFrame(platform::ui::Screen::main().bounds());
  hud->setAlpha(0);
  hud->setTag(KVRotationHUD::kHUDTag);
  auto backdrop = View::create();
  hud->addSubview(backdrop);
  constraints::pinEdges(hud, backdrop);
  auto box = View::create();
  hud->addSubview(box);
  // Both sizes start at 120 until setTitle() replaces them; it keeps 120 as a minimum for the
  // width only.
  constraints::fix(*hud, box, Attribute::width, kBoxMinWidth, kRotationBoxWidth);
  constraints::fix(*hud, box, Attribute::height, kBoxMinWidth, kRotationBoxHeight);
  constraints::pin(hud, box, Attribute::centerX);
  // Kept as an outlet because showDefaultHUDWithTitle() moves the box through this constraint's
  // constant.
  auto centreY = constraints::pin(hud, box, Attribute::centerY);
  std::shared_ptr<KVRotationHUDRing> ring = KVRotationHUDRing::make();
  box->addSubview(ring);
  constraints::pin(box, ring, Attribute::top, kBoxPadding);
  constraints::pin(box, ring, Attribute::centerX);
  auto ringHeight = constraints::fix(*box, ring, Attribute::height, ring->frame().size.height, "ringHeight");
  auto title = platform::ui::Label::create();
  title->setNumberOfLines(0);
  box->addSubview(title);
  constraints::relate(*box, title, Attribute::top, ring, Attribute::bottom, kRingToTitle);
  constraints::pin(box, title, Attribute::left, kBoxPadding);
  constraints::fix(*box, title, Attribute::width, 0, kTitleWidth);
  constraints::fix(*box, title, Attribute::height, 0, kTitleHeight);
  // The outlets are weak, so the subviews must be in the tree by now: their superviews keep them
  // alive once these locals are gone.
  hud->connect({.foregroundViewCenterY = centreY,
                .rotationViewHeightConstraint = ringHeight,
                .foregroundView = box,
                .backgroundView = backdrop,
                .rotationView = ring,
                .titleLabel = title});
  return hud;
}

// "KVRotationToast": the toast (alpha 0) sized by its title label.
std::shared_ptr<View> buildToast() {
  auto toast = std::make_shared<KVRotationHUD>();
  toast->setAlpha(0);
  auto title = platform::ui::Label::create();
  title->setNumberOfLines(0);
  toast->addSubview(title);
  constraints::pin(toast, title, Attribute::left, kToastHorizontalPadding);
  constraints::pin(toast, title, Attribute::top, kToastVerticalPadding);
  constraints::fix(*toast, title, Attribute::width, 0, kTitleWidth);
  constraints::fix(*toast, title, Attribute::height, 0, kTitleHeight);
  // No foreground view is passed, which is how setTitle() recognises a toast.
  toast->connect({.titleLabel = title});
  return toast;
}

// Null both when loading fails and when the loaded root is not a KVRotationHUD.
std::shared_ptr<KVRotationHUD> loadRotationHUD(const char* name) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(name);
  if (!loaded.ok()) return nullptr;
  return std::dynamic_pointer_cast<KVRotationHUD>(loaded.value());
}

}  // namespace

// Stops at the first failure: if the HUD cannot be registered, the toast is not tried.
base::Status KVRotationHUD::registerNibs() {
  auto& nibs = platform::ui::NibRegistry::shared();
  if (base::Status added = nibs.registerNib(kHUDNibName, buildHUD); !added.ok()) return added;
  return nibs.registerNib(kToastNibName, buildToast);
}

std::shared_ptr<platform::ui::Window> KVRotationHUD::HUDSharedWindow() {
  SharedWindow& shared = sharedWindow();
  if (!shared.window) {
    // Read before the new window exists, so that releaseSharedWindow() has the right one to return
    // to. With no key window the screen's bounds give the size.
    auto key = platform::ui::Window::keyWindow();
    shared.previousKey = key;
    shared.window = platform::ui::Window::create(key ? key->bounds() : platform::ui::Screen::main().bounds());
    shared.window->setBackgroundColor(Color::clear());
  }
  return shared.window;
}

// Only looks, whereas HUDSharedWindow() would create the window.
bool KVRotationHUD::hasSharedWindow() { return sharedWindow().window != nullptr; }

// Loading.

std::shared_ptr<KVRotationHUD> KVRotationHUD::initHUDWithTitle(const std::string& title) {
  auto hud = loadRotationHUD(kHUDNibName);
  if (!hud) return nullptr;
  hud->setTitle(title);
  hud->initHUD();
  return hud;
}

// There is no initHUD() step: a toast has no ring and no recognisers, and it gets its dark style
// when it is added to a view.
std::shared_ptr<KVRotationHUD> KVRotationHUD::initToastWithTitle(const std::string& title) {
  auto toast = loadRotationHUD(kToastNibName);
  if (toast) toast->setTitle(title);
  return toast;
}

void KVRotationHUD::connect(const Outlets& outlets) {
  foregroundViewCenterY_ = outlets.foregroundViewCenterY;
  rotationViewHeightConstraint_ = outlets.rotationViewHeightConstraint;
  foregroundView_ = outlets.foregroundView;
  backgroundView_ = outlets.backgroundView;
  rotationView_ = outlets.rotationView;
  titleLabel_ = outlets.titleLabel;
}

void KVRotationHUD::setTitle(const std::string& title) {
  auto label = titleLabel();
  if (!label) return;
  const auto text = KVMDStyleHelper::HUDOrToastAttributeTextWithTitleAndSpace(title, kTitleSpace);
  label->setAttributedText(text);
  // On a 390-point screen the text may be 302 wide; with 16 points of padding on each side the box
  // or toast is then 334.
  const double width = platform::ui::Screen::main().bounds().size.width - kTitleSpace;
  const auto [titleWidth, titleHeight] = label->sizeThatFits({width, 0});
  // The label's superview is the box in a HUD and the toast itself in a toast, so the same two
  // names serve both layouts.
  platform::ui::constraintOutlet(*label->superview(), kTitleWidth)->setConstant(titleWidth);
  platform::ui::constraintOutlet(*label->superview(), kTitleHeight)->setConstant(titleHeight);
  if (auto box = foregroundView()) {
    auto ring = rotationView();
    // A 50-point title needs 82 and gets the minimum of 120, and its label is then widened to 88;
    // a 200-point title gets a box of 232.
    const double boxWidth = std::max(kBoxMinWidth, titleWidth + 2 * kBoxPadding);
    platform::ui::constraintOutlet(*this, kRotationBoxWidth)->setConstant(boxWidth);
    // Adds up from top to bottom: a 40-point ring and a 20-point title give 16 + 40 + 10 + 20 + 16
    // = 102.
    platform::ui::constraintOutlet(*this, kRotationBoxHeight)
        ->setConstant(kBoxPadding + ring->rotationViewHeight() + kRingToTitle + titleHeight + kBoxPadding);
    // The title is left aligned in a box that may be wider than it.
    platform::ui::constraintOutlet(*box, kTitleWidth)->setConstant(boxWidth - 2 * kBoxPadding);
  } else {
    // A title of 100 by 20 gives a toast of 132 by 40. The zero origin is provisional, as the
    // constraints from placeIn() centre the toast.
    setFrame(Rect::make(0, 0, titleWidth + 2 * kToastHorizontalPadding, titleHeight + 2 * kToastVerticalPadding));
  }
}

void KVRotationHUD::initHUD() {
  if (auto box = foregroundView()) setViewShadow(*box);
  if (auto ring = rotationView()) {
    // The same ring height that setTitle() used for the box, so the two have to change together.
    if (auto height = rotationViewHeightConstraint()) height->setConstant(ring->rotationViewHeight());
    ring->startRotate();
    ring->setEndAngle(kEndAngle);
  }
  // This view owns the recognisers and they hold this closure, so a strong pointer would form a
  // cycle and keep the HUD alive for good.
  auto dismissIt = [weak = weakSelfAs<KVRotationHUD>()](platform::ui::GestureRecognizer&) {
    if (auto hud = weak.lock()) hud->dismiss();
  };
  auto tap = platform::ui::TapGestureRecognizer::create();
  tap->addAction(dismissIt);
  auto pan = platform::ui::PanGestureRecognizer::create();
  pan->addAction(dismissIt);
  recognizers_ = {tap, pan};
  for (const auto& recognizer : recognizers_) addGestureRecognizer(recognizer);
  // Has to come after recognizers_ is filled, because setTouchEnabled() reaches only what is in
  // that list.
  setTouchEnabled(false);
}

void KVRotationHUD::setViewShadow(View& view) {
  view.setBackgroundColor(KVAppColor::HUDBackgroundColor());
  view.layer()->setCornerRadius(4);
  view.layer()->setShadowColor(KVAppColor::HUDShadowColor());
  view.layer()->setShadowOffset({0, 2});
  view.layer()->setShadowOpacity(1);
}

// Setters that pass the value on.

void KVRotationHUD::setBackgroundViewColor(const Color& color) {
  if (auto view = backgroundView()) view->setBackgroundColor(color);
}

void KVRotationHUD::setForegroundViewColor(const Color& color) {
  if (auto view = foregroundView()) view->setBackgroundColor(color);
}

// The colour goes to the label and into the attributed text over its whole length. setTitle()
// replaces that text, so the colour must be set after the title.
void KVRotationHUD::setTitleColor(const Color& color) {
  auto label = titleLabel();
  if (!label) return;
  label->setTextColor(color);
  if (auto text = label->attributedText()) {
    (void)text->addAttributes({.foregroundColor = color}, {0, text->length()});
    label->setAttributedText(*text);
  }
}

void KVRotationHUD::setStrokeColor(const Color& color) {
  if (auto ring = rotationView()) ring->setStrokeColor(color);
}

void KVRotationHUD::setTouchEnabled(bool enabled) {
  for (const auto& recognizer : recognizers_) recognizer->setEnabled(enabled);
}

// Showing.

void KVRotationHUD::placeIn(View& parent, std::vector<ConstraintPtr> constraints) {
  for (const auto& constraint : constraints) parent.addConstraint(constraint);
  // Remembered so that removeFromParent() can take exactly these constraints off the parent again.
  placement_ = std::move(constraints);
}

// The constraints go first, while superview() still gives the parent that holds them. A toast that
// was never added has no parent and an empty list.
void KVRotationHUD::removeFromParent() {
  if (auto parent = superview()) {
    for (const auto& constraint : placement_) parent->removeConstraint(constraint);
  }
  placement_.clear();
  removeFromSuperview();
}

void KVRotationHUD::fadeIn() {
  std::weak_ptr<View> weak = shared_from_this();
  View::animate(kFadeDuration, [weak] {
    if (auto self = weak.lock()) self->setAlpha(1);
  });
}

// Holds the view strongly, unlike fadeIn(), so that it lives until the completion has removed it
// even if the caller let go. The completion ignores its finished flag, and an empty callback is
// allowed.
void KVRotationHUD::fadeOutAndRemove(Callback then) {
  auto self = selfAs<KVRotationHUD>();
  View::animate(
      kFadeDuration, [self] { self->setAlpha(0); },
      [self, then = std::move(then)](bool) {
        self->removeFromParent();
        if (then) then();
      });
}

std::shared_ptr<KVRotationHUD> KVRotationHUD::showHUDAddToViewTitle(const std::shared_ptr<View>& view,
                                                                    const std::string& title) {
  auto hud = initHUDWithTitle(title);
  // If loading fails, a HUD already on the view stays; if the view is null, the new HUD is
  // returned without being shown.
  if (!hud || !view) return hud;
  // A copy, because the loop takes views out of the parent while it runs.
  const auto subviews = view->subviews();
  for (const auto& subview : subviews) {
    if (subview->tag() != kHUDTag) continue;
    // A former HUD also has to take its placement constraints off the parent; another view with
    // the same tag is simply removed.
    if (auto former = std::dynamic_pointer_cast<KVRotationHUD>(subview)) {
      former->removeFromParent();
    } else {
      subview->removeFromSuperview();
    }
  }
  hud->setBackgroundViewColor(Color::clear());
  hud->setTitleColor(Color::white());
  hud->setStrokeColor(KVAppColor::kvAppTintColor());
  view->addSubview(hud);
  std::vector<ConstraintPtr> pins;
  for (Attribute edge : {Attribute::left, Attribute::right, Attribute::top, Attribute::bottom}) {
    pins.push_back(equal(hud, edge, view, edge));
  }
  hud->placeIn(*view, std::move(pins));
  hud->fadeIn();
  return hud;
}

std::shared_ptr<KVRotationHUD> KVRotationHUD::showDefaultHUDWithTitle(const std::string& title) {
  auto window = HUDSharedWindow();
  auto hud = showHUDAddToViewTitle(window, title);
  window->makeKeyAndVisible();
  if (hud) {
    // Subtracting raises the box, since y grows downwards.
    if (auto centre = hud->foregroundViewCenterY()) centre->setConstant(centre->constant() - kCentreOffset);
  }
  return hud;
}

// The other makeToast functions all end up here, with the key window, the default duration or a
// null callback filled in.
std::shared_ptr<KVRotationHUD> KVRotationHUD::makeToastAddToViewTitleDurationClosedCallback(
    const std::shared_ptr<View>& view, const std::string& title, double duration, Callback callback) {
  auto toast = initToastWithTitle(title);
  if (!toast) return nullptr;
  if (view) {
    view->addSubview(toast);
    setViewShadow(*toast);
    toast->fadeIn();
    const bool onKeyWindow = view == platform::ui::Window::keyWindow();
    // On a 390-point screen the limit is 350, which leaves room for the widest toast that
    // setTitle() produces, 334.
    const double widest = platform::ui::Screen::main().bounds().size.width - kToastScreenMargin;
    toast->placeIn(*view, {equal(toast, Attribute::centerX, view, Attribute::centerX),
                           equal(toast, Attribute::centerY, view, Attribute::centerY, onKeyWindow ? kCentreOffset : 0),
                           LayoutConstraint::make(toast, Attribute::width, Relation::lessThanOrEqual, nullptr,
                                                  Attribute::notAnAttribute, 1, widest)});
  }
  // The toast goes by itself: the screen is not settled until it has.
  platform::mainQueue().after(
      duration, [toast, callback = std::move(callback), pending = std::make_shared<platform::ui::PendingChange>()] {
        // With the default duration the fade starts after 2 s and the callback follows when it
        // ends, about 2.5 s after the call. The closure holds the toast, so the caller may drop
        // the returned pointer. Since dismiss() is not used, the shared window stays.
        toast->fadeOutAndRemove(callback);
      });
  return toast;
}

std::shared_ptr<KVRotationHUD> KVRotationHUD::makeToastAddToViewTitleDuration(const std::shared_ptr<View>& view,
                                                                              const std::string& title,
                                                                              double duration) {
  return makeToastAddToViewTitleDurationClosedCallback(view, title, duration, nullptr);
}

std::shared_ptr<KVRotationHUD> KVRotationHUD::makeToastAddToViewTitle(const std::shared_ptr<View>& view,
                                                                      const std::string& title) {
  return makeToastAddToViewTitleDurationClosedCallback(view, title, kDefaultToastDuration, nullptr);
}

std::shared_ptr<KVRotationHUD> KVRotationHUD::makeToastAddToViewTitleClosedCallback(const std::shared_ptr<View>& view,
                                                                                    const std::string& title,
                                                                                    Callback callback) {
  return makeToastAddToViewTitleDurationClosedCallback(view, title, kDefaultToastDuration, std::move(callback));
}

std::shared_ptr<KVRotationHUD> KVRotationHUD::makeToastDuration(const std::string& title, double duration) {
  // The key window is looked up at the time of the call; a later change of key window does not
  // move the toast.
  return makeToastAddToViewTitleDurationClosedCallback(platform::ui::Window::keyWindow(), title, duration, nullptr);
}

std::shared_ptr<KVRotationHUD> KVRotationHUD::makeToast(const std::string& title) {
  return makeToastDuration(title, kDefaultToastDuration);
}

std::shared_ptr<KVRotationHUD> KVRotationHUD::makeToastClosedCallback(const std::string& title, Callback callback) {
  return makeToastAddToViewTitleDurationClosedCallback(platform::ui::Window::keyWindow(), title, kDefaultToastDuration,
                                                       std::move(callback));
}

// Dismissing.

void KVRotationHUD::dismiss() { dismissWithBlock(nullptr); }

// Does not keep the HUD alive: if it is gone when the delay ends, nothing happens.
void KVRotationHUD::dismissWithDelay(double delay) {
  platform::mainQueue().after(
      delay, [weak = weakSelfAs<KVRotationHUD>(), pending = std::make_shared<platform::ui::PendingChange>()] {
        if (auto hud = weak.lock()) hud->dismiss();
      });
}

// The window is released only after the fade, as hiding it earlier would cut the fade short. The
// block runs last, so it can show a new HUD in a fresh shared window.
void KVRotationHUD::dismissWithBlock(Callback block) {
  fadeOutAndRemove([block = std::move(block)] {
    releaseSharedWindow();
    if (block) block();
  });
}
