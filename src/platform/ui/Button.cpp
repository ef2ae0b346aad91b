#include "platform/ui/Button.h"

namespace platform::ui {

Button::Button(const Rect& frame) : View(frame), titleLabel_(Label::create({{0, 0}, frame.size})) {}

std::shared_ptr<Button> Button::create(const Rect& frame) {
  auto button = std::make_shared<Button>(frame);
  button->addSubview(button->titleLabel_);
  return button;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  if (title) {
    titles_[state] = std::move(*title);
  } else {
    titles_.erase(state);
  }
  showCurrentTitle();
}

std::optional<std::string> Button::titleForState(ControlState state) const {
  auto own = titles_.find(state);
  if (own != titles_.end()) return own->second;
  auto normal = titles_.find(ControlState::normal);
  if (normal != titles_.end()) return normal->second;
  return std::nullopt;
}

void Button::setEnabled(bool enabled) {
  enabled_ = enabled;
  showCurrentTitle();
}

void Button::setSelected(bool selected) {
  selected_ = selected;
  showCurrentTitle();
}

ControlState Button::state() const {
  if (!enabled_) return ControlState::disabled;
  if (selected_) return ControlState::selected;
  return ControlState::normal;
}

void Button::addAction(std::function<void()> action) {
  if (action) actions_.push_back(std::move(action));
}

bool Button::tap() {
  if (!enabled_) return false;
  if (isHidden()) return false;
  for (auto v = superview(); v; v = v->superview()) {
    if (v->isHidden()) return false;
  }
  // An action may add another; it runs from the next tap on.
  std::vector<std::function<void()>> actions = actions_;
  for (const auto& action : actions) action();
  return true;
}

void Button::showCurrentTitle() { titleLabel_->setText(currentTitle().value_or("")); }

}  // namespace platform::ui
