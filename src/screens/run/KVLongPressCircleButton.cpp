/*
 * Draws a round pause button that, when released, gives way to a finish and a continue button
 * sliding out from its place over a dimmed screen. setup() must run first, on an object a
 * shared_ptr owns, because it makes the parts the rest uses. doPause() puts the buttons and the
 * dim view into the parent; doContinue() slides them back, while doFinishe() removes them at once.
 * The delegate is held weakly and told of each choice.
 */
#include "screens/run/KVLongPressCircleButton.h"

#include <algorithm>
#include <numbers>

#include "platform/ui/Screen.h"
#include "screens/run/detail/RunLook.h"

using platform::ui::Color;
using platform::ui::Rect;
using screens::run::detail::rgb;

namespace {

constexpr Color kStroke = rgb(247, 95, 50);
constexpr Color kInfoTouched = rgb(233, 233, 233);
constexpr Color kMapTouched = rgb(210, 78, 31);

}  // namespace

// The shorter side, so that the circle fits a view that is not square.
double KVLongPressCircleButton::side() const { return std::min(bounds().size.width, bounds().size.height); }

Rect KVLongPressCircleButton::buttonRect() const {
  const double s = side() - strokeWidth;
  // The centre is in the parent's coordinates, as the buttons become the parent's children. With a
  // side of 90, a stroke of 4 and a centre at 160, 400, the square is 86 wide and starts at 117,
  // 357.
  const platform::ui::Point c = center();
  return Rect::make(c.x - s / 2, c.y - s / 2, s, s);
}

Color KVLongPressCircleButton::touchedColor() const { return isMapMode ? kMapTouched : kInfoTouched; }

std::shared_ptr<platform::ui::Button> KVLongPressCircleButton::makeButton(const Color& normal, const Color& highlighted,
                                                                          const char* imageName,
                                                                          const char* identifier) {
  const Rect frame = buttonRect();
  auto button = platform::ui::Button::create(frame);
  button->setBackgroundImage(screens::run::detail::imageWithColor(normal, frame.size),
                             platform::ui::ControlState::normal);
  button->setBackgroundImage(screens::run::detail::imageWithColor(highlighted, frame.size),
                             platform::ui::ControlState::highlighted);
  // Half the width turns the square into a disc, and the masking clips the background pictures to
  // it.
  button->layer()->setCornerRadius(frame.size.width / 2);
  button->layer()->setMasksToBounds(true);
  button->setImage(screens::run::detail::image(imageName), platform::ui::ControlState::normal);
  button->imageView()->setContentMode(platform::ui::ContentsGravity::center);
  button->setHidden(true);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

void KVLongPressCircleButton::setup(bool mapMode) {
  isMapMode = mapMode;
  // Must precede makeButton(), whose frame comes from buttonRect() and so from strokeWidth.
  strokeWidth = kStrokeWidth;
  const double m = side();
  layer()->setCornerRadius(m / 2);
  layer()->setMasksToBounds(true);
  // With a side of 90 and a stroke of 4 the radius is 45 - 2 + 1 = 44. The stroke then spans 42 to
  // 46, and the layer's mask cuts it at 45, so the ring reaches the very edge.
  radius = m / 2 - strokeWidth / 2 + 1;
  circlePath = platform::graphics::Path();
  // One full turn, from -pi/2 to 3 pi/2, starting at the top.
  circlePath.addArc({bounds().size.width / 2, bounds().size.height / 2}, radius, -std::numbers::pi / 2,
                    3 * std::numbers::pi / 2, true);
  if (!isMapMode) {
    backgroundLayer = platform::ui::ShapeLayer::create();
    backgroundLayer->setPath(circlePath);
    backgroundLayer->setStrokeColor(kStroke);
    backgroundLayer->setFillColor(Color::clear());
    backgroundLayer->setLineWidth(strokeWidth);
    layer()->addSublayer(backgroundLayer);
  }
  // This object owns the buttons, so a strong pointer in their actions would keep it alive in a
  // cycle.
  std::weak_ptr<KVLongPressCircleButton> weak = std::static_pointer_cast<KVLongPressCircleButton>(shared_from_this());
  leftButton = makeButton(rgb(224, 28, 45), rgb(188, 23, 37), "appbar_icon_finish_n", kLeftButtonId);
  leftButton->addAction([weak] {
    if (auto self = weak.lock()) self->leftButtonClicked();
  });
  rightButton = makeButton(rgb(250, 93, 37), rgb(210, 78, 31), "appbar_icon_stop_n", kRightButtonId);
  rightButton->addAction([weak] {
    if (auto self = weak.lock()) self->rightButtonClicked();
  });
  blackStatus();
  bgView = platform::ui::View::create(platform::ui::Screen::main().bounds());
  bgView->setBackgroundColor(Color::fromWhite(0, kDimAlpha));
  bgView->setHidden(true);
  bgView->setAccessibilityIdentifier(kDimViewId);
  glyphView = platform::ui::ImageView::create(Rect::make(0, 0, kGlyphSide, kGlyphSide));
  // pauseImg is read here, so it must be set before setup().
  glyphView->setImage(pauseImg);
  // Lets touches on the glyph reach the disc below, whose handlers start the pause.
  glyphView->setUserInteractionEnabled(false);
  addSubview(glyphView);
  setNeedsLayout();
}

void KVLongPressCircleButton::layoutSubviews() {
  View::layoutSubviews();
  // A layout may come before setup() has made the glyph.
  if (glyphView) glyphView->setCenter({bounds().size.width / 2, bounds().size.height / 2});
}

void KVLongPressCircleButton::blackStatus() {
  setBackgroundColor(bgColor);
  strokeColor = kStroke;
  layer()->setBorderWidth(kStrokeWidth);
  layer()->setBorderColor(Color::clear());
}

void KVLongPressCircleButton::touchesBegan(const std::vector<platform::ui::Touch>&) {
  setBackgroundColor(touchedColor());
}

// The pause starts on release, however long the touch lasted.
void KVLongPressCircleButton::touchesEnded(const std::vector<platform::ui::Touch>&) {
  setBackgroundColor(bgColor);
  doPause();
}

// A touch the system took away pauses nothing; the disc only rests again.
void KVLongPressCircleButton::touchesCancelled(const std::vector<platform::ui::Touch>&) { setBackgroundColor(bgColor); }

void KVLongPressCircleButton::doPause() {
  auto parent = superview();
  // Without a parent there is nowhere to put the buttons, and before setup() there are none.
  if (!parent || !leftButton || !rightButton) return;
  const Rect rest = buttonRect();
  bgView->setHidden(false);
  // Added before the buttons, so that they lie above the dimming and can be pressed.
  parent->addSubview(bgView);
  for (const auto& button : {leftButton, rightButton}) {
    // Both start exactly over the disc, which is then hidden, so they seem to come out of it.
    button->setFrame(rest);
    button->setHidden(false);
    parent->addSubview(button);
  }
  setHidden(true);
  std::weak_ptr<KVLongPressCircleButton> weak = std::static_pointer_cast<KVLongPressCircleButton>(shared_from_this());
  View::animate(
      kSlideDuration,
      [&] {
        leftButton->setFrame(Rect::make(rest.origin.x - kSlide, rest.origin.y, rest.size.width, rest.size.height));
        rightButton->setFrame(Rect::make(rest.origin.x + kSlide, rest.origin.y, rest.size.width, rest.size.height));
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // Told when the slide ends, even if it was interrupted, since the flag is ignored.
        if (auto told = self->delegate.lock()) told->pauseButtonPressed(nullptr);
      });
}

void KVLongPressCircleButton::putAway() {
  for (const auto& button : {leftButton, rightButton}) {
    button->setHidden(true);
    button->removeFromSuperview();
  }
  bgView->removeFromSuperview();
}

void KVLongPressCircleButton::doContinue() {
  const Rect rest = buttonRect();
  std::weak_ptr<KVLongPressCircleButton> weak = std::static_pointer_cast<KVLongPressCircleButton>(shared_from_this());
  View::animate(
      kSlideDuration,
      [&] {
        leftButton->setFrame(rest);
        rightButton->setFrame(rest);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // The disc is shown before the buttons lying over it are removed, so its place is not left
        // bare.
        self->setHidden(false);
        self->putAway();
      });
}

void KVLongPressCircleButton::doFinishe() {
  const Rect rest = buttonRect();
  // No animation here: the frames go straight back to the resting place before the buttons leave
  // the parent.
  leftButton->setFrame(rest);
  rightButton->setFrame(rest);
  putAway();
  setHidden(false);
}

void KVLongPressCircleButton::rightButtonClicked() {
  doContinue();
  // Told right after the slide back is started, not from its completion, so the run need not wait
  // for the animation.
  if (auto told = delegate.lock()) told->continueButtonPressed(nullptr);
}

void KVLongPressCircleButton::leftButtonClicked() {
  // The disc is restored before the delegate hears of the finish, so the delegate finds the button
  // at rest.
  doFinishe();
  if (auto told = delegate.lock()) told->finishedPressed(nullptr);
}
