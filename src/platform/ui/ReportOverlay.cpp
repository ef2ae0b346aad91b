/*
 * Builds a window holding a floating button and a hidden menu, and tells observers when the button
 * leaves its window or the level is set. start() makes the parts and shows the window; a tap leads
 * to openMenu(). Removal observers belong to one button, so the one made by recreateButton()
 * starts with none.
 */
#include "platform/ui/ReportOverlay.h"

#include "platform/ui/Screen.h"

namespace platform::ui {

std::shared_ptr<ReportOverlayButton> ReportOverlayButton::create(const Rect& frame) {
  auto button = std::make_shared<ReportOverlayButton>(frame);
  // The overlay's button shows a title only (no background image).
  button->addSubview(button->imageView());
  button->addSubview(button->titleLabel());
  return button;
}

void ReportOverlayButton::addRemovalObserver(std::weak_ptr<void> owner, std::function<void()> observer) {
  observers_.push_back({std::move(owner), std::move(observer)});
}

void ReportOverlayButton::didMoveToWindow() {
  if (window()) return;
  // Runs over a copy, since an observer may register another and so reallocate the list. Entries
  // with an expired owner are skipped but stay listed.
  auto observers = observers_;
  for (const Observer& o : observers) {
    if (!o.owner.expired() && o.run) o.run();
  }
}

ReportOverlayWindow::ReportOverlayWindow(const Rect& frame) : Window(frame) {}

std::shared_ptr<ReportOverlayWindow> ReportOverlayWindow::start() {
  auto window = std::make_shared<ReportOverlayWindow>(Screen::main().bounds());
  registerWindow(window);
  window->setBackgroundColor(std::nullopt);
  window->menu_ = View::create(window->bounds());
  window->menu_->setBackgroundColor(Color::white());
  window->menu_->setHidden(true);
  window->addSubview(window->menu_);
  window->makeButton();
  window->setLevel(kOverlayLevel);
  window->setHidden(false);
  return window;
}

void ReportOverlayWindow::makeButton() {
  const Rect b = bounds();
  // Centred vertically, 12 points in from the right edge: a window 390 wide puts it at x 322.
  button_ = ReportOverlayButton::create(
      Rect::make(b.maxX() - kButtonSide - 12, b.midY() - kButtonSide / 2, kButtonSide, kButtonSide));
  button_->setBackgroundColor(Color{0.2, 0.2, 0.2, 0.8});
  button_->setTitle("!", ControlState::normal);
  // The window owns the button and the button its action, so a strong capture would keep all of
  // them alive.
  button_->addAction([weak = weakSelfAs<ReportOverlayWindow>()] {
    if (auto self = weak.lock()) self->openMenu();
  });
  addSubview(button_);
}

std::shared_ptr<View> ReportOverlayWindow::valueForKey(const std::string& key) const {
  // A button out of its superview counts as gone even while button_ still holds it.
  if (key == kFloatingButtonKey) return button_ && button_->superview() ? button_ : nullptr;
  if (key == kContextMenuKey) return menu_;
  return nullptr;
}

void ReportOverlayWindow::setLevel(double level) {
  setWindowLevel(level);
  auto observers = levelObservers_;
  for (const LevelObserver& o : observers) {
    if (!o.owner.expired() && o.run) o.run(level);
  }
}

void ReportOverlayWindow::addLevelObserver(std::weak_ptr<void> owner, std::function<void(double)> observer) {
  levelObservers_.push_back({std::move(owner), std::move(observer)});
}

bool ReportOverlayWindow::isMenuOpen() const { return menu_ && !menu_->isHidden(); }

void ReportOverlayWindow::recreateButton() {
  if (button_) button_->removeFromSuperview();
  makeButton();
}

void ReportOverlayWindow::openMenu() {
  menu_->setHidden(false);
  bringSubviewToFront(button_);
  // Takes back the overlay level if it was changed meanwhile; observers hear of it either way.
  setLevel(kOverlayLevel);
}

}  // namespace platform::ui
