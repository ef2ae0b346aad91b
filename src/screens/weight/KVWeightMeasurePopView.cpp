/*
 * Builds and drives the dial pop-up shown during a weighing, from its view tree to its motion and
 * layout. The factory constructs the view and then runs setupView, which loads a layout by kind,
 * looks its parts up by identifier, adds the arc and puts the dial at rest. A weight then passes
 * through startAnimationWithWeight, which feeds the pointer, the arc and the number from one
 * clamped value. Pointer and arc use different angle conventions: the pointer counts radians up
 * from 0 kg, the arc counts degrees down from 225. Parts that were not found stay null, so the
 * methods test them before use.
 */
#include "screens/weight/KVWeightMeasurePopView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "scale/KVWeightUnitHelper.h"
#include "screens/weight/KVScaleCircleView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::graphics::AttributedString;
using platform::ui::Label;
using platform::ui::Rect;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPanelInset = 24;
constexpr double kTitleTop = 20;
constexpr double kTitleHeight = 22;
constexpr double kDialTop = 54;
constexpr double kButtonHeight = 44;
// With the other sizes this gives a panel height of 54 + 190 + 56 + 20 = 320, or 364 with the
// button row.
constexpr double kPanelBottom = 20;
// Marks sit inside the ring, 22.5 degrees (25 kg) apart from the 0 kg end.
constexpr double kMarkRadius = 70;
constexpr double kMarkWidth = 36;
constexpr double kMarkHeight = 16;
// The number sits in the dial's open bottom, between the arc's ends.
constexpr double kWeightTop = 190;
// The number's top is counted from the dial's top, not the panel's: it starts at 54 + 190 = 244
// and ends at 300, six points below the dial's square.
constexpr double kWeightHeight = 56;
constexpr double kDialLabelSize = 11;

// The layout builder and the outlet lookup both take their names from here, so they cannot drift
// apart. The index starts at 1, while dialsLabels starts at 0.
std::string dialIdentifier(int index) { return "dialsLabel_" + std::to_string(index); }

// The identifiers set here are the ones setupView and layoutSubviews look up, so renaming one
// means changing both sides. The panel, title, number and button get no frame here; layoutSubviews
// places them once the pop-up's size is known.
std::shared_ptr<platform::ui::View> measureLayout(bool withButton) {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setAccessibilityIdentifier("contentView");
  root->setBackgroundColor(platform::ui::Color::black().withAlpha(0.5));
  auto panel = platform::ui::View::create();
  panel->setAccessibilityIdentifier("showView");
  panel->setBackgroundColor(platform::ui::Color::white());
  panel->layer()->setCornerRadius(5);
  panel->setClipsToBounds(true);
  root->addSubview(panel);
  auto title = Label::create();
  title->setAccessibilityIdentifier("titleLabel");
  title->setFont(KVAppFonts::boldSystemFontOfSize(17));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  title->setTextAlignment(platform::ui::TextAlignment::center);
  title->setText(base::localized("scale_measuring_title"));
  panel->addSubview(title);
  auto dial = platform::ui::View::create(
      Rect::make(0, 0, KVWeightMeasurePopView::kDialSide, KVWeightMeasurePopView::kDialSide));
  dial->setAccessibilityIdentifier("scaleProgressViewContainer");
  panel->addSubview(dial);
  auto pointer = platform::ui::ImageView::create(dial->bounds());
  pointer->setAccessibilityIdentifier("pointerView");
  pointer->setImage(platform::graphics::ImageCatalog::shared().named(KVWeightMeasurePopView::kPointerImage,
                                                                     platform::ui::Screen::main().scale()));
  dial->addSubview(pointer);
  for (int j = 1; j <= KVWeightMeasurePopView::kDialCount; ++j) {
    auto mark = Label::create(Rect::make(0, 0, kMarkWidth, kMarkHeight));
    mark->setAccessibilityIdentifier(dialIdentifier(j));
    mark->setFont(KVAppFonts::systemFontOfSize(kDialLabelSize));
    mark->setTextColor(KVAppColor::kvLightGrayTextColor());
    mark->setTextAlignment(platform::ui::TextAlignment::center);
    // Angles run counterclockwise from the right, so weight grows as the angle falls: mark 1 (0
    // kg) is at 225 degrees, lower left, and mark 7 (150 kg) at 90, straight up.
    const double angle = (225 - 22.5 * (j - 1)) * kPi / 180;
    const double half = KVWeightMeasurePopView::kDialSide / 2;
    // The sine is subtracted because y grows downwards. With half = 120, mark 1 is centred near
    // (70.5, 169.5) and mark 7 at (120, 50).
    mark->setCenter({half + kMarkRadius * std::cos(angle), half - kMarkRadius * std::sin(angle)});
    dial->addSubview(mark);
  }
  auto weight = Label::create();
  weight->setAccessibilityIdentifier("weightLabel");
  weight->setTextAlignment(platform::ui::TextAlignment::center);
  panel->addSubview(weight);
  if (withButton) {
    auto button = platform::ui::Button::create();
    button->setAccessibilityIdentifier("notNearbyButton");
    button->setTitle(base::localized("scale_measure_not_nearby"), platform::ui::ControlState::normal);
    button->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
    button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(14));
    panel->addSubview(button);
  }
  return root;
}

double userUnit(double kg) { return KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(kg); }

}  // namespace

KVWeightMeasurePopView::KVWeightMeasurePopView(const Rect& frame, int64_t measureType)
    : View(frame), measureType_(measureType) {}

std::shared_ptr<KVWeightMeasurePopView> KVWeightMeasurePopView::initWithFrameMeasureType(const Rect& frame,
                                                                                         int64_t measureType) {
  // setupView calls shared_from_this, which needs an owning shared_ptr, so it cannot run inside
  // the constructor. A pop-up made by the constructor alone has no content.
  auto pop = std::make_shared<KVWeightMeasurePopView>(frame, measureType);
  pop->setupView();
  return pop;
}

std::shared_ptr<platform::ui::View> KVWeightMeasurePopView::buildLayout() { return measureLayout(false); }

std::shared_ptr<platform::ui::View> KVWeightMeasurePopView::buildButtonLayout() { return measureLayout(true); }

void KVWeightMeasurePopView::setupView() {
  const char* nib = measureType_ == kMeasureTypePopView  ? kNibName
                    : measureType_ == kMeasureTypeButton ? kButtonNibName
                                                         : nullptr;
  // An unknown kind or a failed load leaves contentView null. Setup still goes on, and the arc is
  // created but attached to no container.
  if (nib) {
    auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nib);
    if (loaded.ok()) {
      contentView = loaded.value();
      addSubview(contentView);
    } else {
      KVERR(loaded.error().message);
    }
  }
  using platform::ui::outlet;
  showView = outlet<platform::ui::View>(contentView, "showView");
  scaleProgressViewContainer = outlet<platform::ui::View>(contentView, "scaleProgressViewContainer");
  pointerView = outlet<platform::ui::ImageView>(contentView, "pointerView");
  weightLabel = outlet<Label>(contentView, "weightLabel");
  notNearbyButton = outlet<platform::ui::Button>(contentView, "notNearbyButton");
  for (int j = 1; j <= kDialCount; ++j) dialsLabels[j - 1] = outlet<Label>(contentView, dialIdentifier(j));
  if (notNearbyButton) {
    // The button belongs to this view, so a strong capture would form a cycle that keeps the
    // pop-up alive. The locked pointer also holds the pop-up through scaleNotNearBy, which still
    // uses its members after leaving the superview.
    auto weak =
        std::weak_ptr<KVWeightMeasurePopView>(std::static_pointer_cast<KVWeightMeasurePopView>(shared_from_this()));
    notNearbyButton->addAction([weak] {
      if (auto self = weak.lock()) self->scaleNotNearBy();
    });
  }
  // This has to follow the outlet lookups: it needs the container and the pointer, and its closing
  // reset writes to weightLabel.
  initCircleView();
  configDialsLabelContent();
}

void KVWeightMeasurePopView::initCircleView() {
  circleView = KVScaleCircleView::initWithFrame(Rect::make(0, 0, kCircleSide, kCircleSide));
  circleView->startAngle = kArcStartAngle;
  circleView->endAngle = kArcRestAngle;
  circleView->duration = 1;
  if (scaleProgressViewContainer) {
    // The arc goes beneath the pointer so that it does not cover it. The pins then tie its size
    // and centre to the container, which layoutSubviews resizes.
    if (pointerView) {
      scaleProgressViewContainer->insertSubviewBelow(circleView, pointerView);
    } else {
      scaleProgressViewContainer->addSubview(circleView);
    }
    using Attribute = platform::ui::constraints::Attribute;
    for (Attribute attribute : {Attribute::width, Attribute::height, Attribute::centerX, Attribute::centerY}) {
      platform::ui::constraints::pin(scaleProgressViewContainer, circleView, attribute);
    }
  }
  resetAnimation();
}

std::string KVWeightMeasurePopView::dialsLabelText(int index) {
  // The floor comes first because "%.0f" would round to nearest: a converted 55.9 reads 55, not
  // 56.
  return base::stringWithFormat("%.0f", std::floor(userUnit(kDialStepKg * (index - 1))));
}

void KVWeightMeasurePopView::configDialsLabelContent() {
  for (int j = 1; j <= kDialCount; ++j) {
    if (dialsLabels[j - 1]) dialsLabels[j - 1]->setText(dialsLabelText(j));
  }
}

// The result is the same position as weight / 200 half turns, less one full turn. For 240 kg it is
// -(60 / 200 + 0.5) = -0.8, and -0.8 + 2 = 1.2 = 240 / 200.
double KVWeightMeasurePopView::tangle(double weight) { return -((kMaxKg - weight) / kHalfTurnKg + 0.5); }

double KVWeightMeasurePopView::arcEndAngleForWeight(double weight) {
  // For 100 kg this is -90 + 225 = 135, and for 300 kg it is -45. The weight must already be
  // clamped, since nothing limits it here.
  return weight / -kHalfTurnKg * 180 + kArcStartAngle;
}

AttributedString KVWeightMeasurePopView::weightContent(double weight) {
  // The value is rounded twice, here and by "%.1f", which can lift the last digit: 70.746 in the
  // user's unit becomes 70.75 and prints as "70.8".
  const double shown = std::round(userUnit(weight) * 100) / 100;
  AttributedString text(
      base::stringWithFormat("%.1f", shown),
      {.font = KVAppFonts::avenirNextCondensedDemiBoldOfSize(45), .foregroundColor = KVAppColor::kvDarkTextColor()});
  text.append(AttributedString(
      KVWeightUnitHelper::getWeightUnitString(),
      {.font = KVAppFonts::systemFontOfSize(12), .foregroundColor = KVAppColor::kvLightGrayTextColor()}));
  return text;
}

void KVWeightMeasurePopView::showWieghtContent(double weight) {
  if (!weightLabel) return;
  // Centring is added over the whole text, number and unit together. The range is counted in
  // UTF-16 units, not bytes, which matters for a unit name outside ASCII.
  AttributedString text = weightContent(weight);
  platform::graphics::ParagraphStyle centred;
  centred.alignment = platform::graphics::TextAlignment::center;
  (void)text.addAttributes({.paragraphStyle = centred}, {0, platform::graphics::utf16Length(text.string())});
  weightLabel->setAttributedText(std::move(text));
}

void KVWeightMeasurePopView::show() {
  auto window = platform::ui::Window::keyWindow();
  if (!window) return;
  // Pop-ups replaced here are simply taken out of the window: disMiss is not run on them, so their
  // delegates hear nothing.
  for (const auto& view : window->subviews()) {
    if (view.get() != this && view->isKindOfClass("KVWeightMeasurePopView")) view->removeFromSuperview();
  }
  window->addSubview(shared_from_this());
}

void KVWeightMeasurePopView::disMiss() {
  // The reset sets the pointer's own transform to 0 and the number to zero, so the pop-up is back
  // at rest if it is shown again. The delegate is told last, when the pop-up has already left its
  // superview.
  resetAnimation();
  removeFromSuperview();
  if (auto owner = delegate.lock()) owner->measurePopViewDismiss();
}

// This path tells the owner scaleNotNearby and not measurePopViewDismiss, and unlike disMiss it
// leaves pointer and number as they were.
void KVWeightMeasurePopView::scaleNotNearBy() {
  removeFromSuperview();
  if (circleView) circleView->stopAnimation();
  if (auto owner = delegate.lock()) owner->scaleNotNearby();
}

double KVWeightMeasurePopView::presentedPointerAngle() const {
  if (!pointerView) return 0;
  const double angle =
      platform::ui::TransformParts::of(pointerView->layer()->presentationLayer()->transform()).rotationZ;
  // The pointer lives between 0 and 1.5π; a drawn angle reads between −π and π.
  return angle < -kPi / 4 ? angle + 2 * kPi : angle;
}

void KVWeightMeasurePopView::turnPointer(std::optional<double> via, double angle) {
  if (!pointerView) return;
  // The drawn angle has to be read before the transform changes, so that a turn interrupted
  // halfway continues from where the eye sees the pointer.
  const double from = presentedPointerAngle();
  // The model takes the end at once: a turn cut short (the pop-up leaving the
  // window drops its animations) still leaves the pointer where it belongs.
  pointerView->setTransform(platform::graphics::AffineTransform::rotation(angle));
  // Numerically on from where it is drawn, so the pointer turns the way the weight grows.
  auto numeric = [](double a) { return a < -kPi / 4 ? a + 2 * kPi : a; };
  // Every turn uses the same key, so a new one replaces the one in progress instead of running
  // beside it. The animation alone carries the path, as the layer already holds the final angle.
  auto turn = [layer = pointerView->layer()](double from, double to) {
    auto animation = platform::ui::BasicAnimation::withKeyPath("transform.rotation.z");
    animation->fromValue = from;
    animation->toValue = to;
    animation->duration = kTurnDuration;
    animation->timingFunction = platform::ui::TimingFunction::easeInEaseOut();
    layer->addAnimation(animation, kPointerTurnKey);
    return animation;
  };
  if (!via) {
    turn(from, numeric(angle));
    return;
  }
  auto first = turn(from, numeric(*via));
  first->completion = [turn, via = numeric(*via), to = numeric(angle)](bool finished) {
    // An interrupted first turn must not start the second, or the old target would take the
    // pointer back from the newer turn.
    if (finished) turn(via, to);
  };
}

void KVWeightMeasurePopView::startAnimationWithWeight(double weight) {
  // This comes before the clamp, so infinity counts as 0 instead of 300, and NaN never reaches the
  // comparisons below.
  if (!std::isfinite(weight) || weight < 0) weight = 0;
  // For zero, the plain turn further down replaces the reset's sweep at once, so the pointer goes
  // straight back to 0.
  if (weight == 0) resetAnimation();
  weight = std::min(weight, kMaxKg);
  // Exactly 200 kg is still a single turn, ending at π. At 300 kg the second turn ends at -0.5π,
  // which turnPointer reads as 1.5π.
  if (weight <= kHalfTurnKg) {
    turnPointer(std::nullopt, weight / kHalfTurnKg * kPi);
  } else {
    turnPointer(kPi, tangle(weight) * kPi);
  }
  if (circleView) {
    circleView->endAngle = arcEndAngleForWeight(weight);
    // The sweep is divided into 60 parts: 100 kg ends at 135, so the speed is (225 - 135) / 60 =
    // 1.5 degrees.
    circleView->speed = (kArcStartAngle - circleView->endAngle) / kArcFrames;
    // The arc is restarted only while it has a display link, after its new end and speed are set.
    if (circleView->displayLink()) {
      circleView->pauseAnimation();
      circleView->startAnimation();
    }
  }
  showWieghtContent(weight);
}

void KVWeightMeasurePopView::resetAnimation() {
  // The pointer sweeps to 135 degrees, the 150 kg position, and then returns to 0, taking two
  // seconds in all.
  turnPointer(kResetPointerAngle, 0);
  if (circleView) {
    circleView->startAngle = kArcStartAngle;
    // Back to the resting end: an end kept from the last weighing would grow
    // the emptied arc to it again and hold the next, lighter weighing there.
    circleView->endAngle = kArcRestAngle;
    // From the resting 227 the end becomes 228, so the speed is (225 - 228) / 60 = -0.05: not
    // zero, and opposite in sign to that of a weighing.
    if (circleView->endAngle <= kArcRestAngle) circleView->endAngle += 1;
    circleView->speed = (kArcStartAngle - circleView->endAngle) / kArcFrames;
    circleView->startAnimation();
  }
  showWieghtContent(0);
}

// Hits on the panel, dial or labels are redirected to the pop-up itself, so touchesBegan dismisses
// it. Controls keep their own touches, and a point outside stays a miss.
std::shared_ptr<platform::ui::View> KVWeightMeasurePopView::hitTest(const platform::ui::Point& point) {
  auto hit = View::hitTest(point);
  if (!hit || hit->isKindOfClass("Control")) return hit;
  return shared_from_this();
}

void KVWeightMeasurePopView::touchesBegan(const std::vector<platform::ui::Touch>&) { disMiss(); }

void KVWeightMeasurePopView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  if (contentView) contentView->setFrame(b);
  if (!showView) return;
  // The panel keeps 24 points free on both sides but is never narrower than the dial: a 375-point
  // width gives a panel of 327 with the dial at 43.5.
  const double width = std::max(kDialSide, b.size.width - 2 * kPanelInset);
  // The button row adds height only in the layout that has the button; otherwise the panel closes
  // up and stays centred.
  const double buttonHeight = notNearbyButton ? kButtonHeight : 0;
  const double height = kDialTop + kWeightTop + kWeightHeight + buttonHeight + kPanelBottom;
  showView->setFrame(Rect::make((b.size.width - width) / 2, (b.size.height - height) / 2, width, height));
  if (auto title = platform::ui::outlet<Label>(showView, "titleLabel")) {
    title->setFrame(Rect::make(0, kTitleTop, width, kTitleHeight));
  }
  const double dialLeft = (width - kDialSide) / 2;
  if (scaleProgressViewContainer)
    scaleProgressViewContainer->setFrame(Rect::make(dialLeft, kDialTop, kDialSide, kDialSide));
  if (weightLabel) weightLabel->setFrame(Rect::make(dialLeft, kDialTop + kWeightTop, kDialSide, kWeightHeight));
  if (notNearbyButton) {
    notNearbyButton->setFrame(Rect::make(0, kDialTop + kWeightTop + kWeightHeight, width, kButtonHeight));
  }
}
