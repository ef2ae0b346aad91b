/*
 * Keeps four tables of looks keyed by control state and copies the entries that fit the current
 * state into three subviews. Each table's setter edits its table and then calls showCurrentState,
 * which a state change runs too, so a text, colour or image set straight on a subview lasts only
 * until the next refresh. Placement is separate: a new frame or new insets run placeContent and
 * leave the looks alone.
 */
#include "platform/ui/Button.h"

#include <algorithm>

namespace platform::ui {

Button::Button(const Rect& frame)
    : Control(frame),
      backgroundView_(ImageView::create({{0, 0}, frame.size})),
      imageView_(ImageView::create({{0, 0}, frame.size})),
      titleLabel_(Label::create({{0, 0}, frame.size})) {
  titleLabel_->setTextColor(Color::white());
  // A button's title stands in the middle of its content, however wide the
  // button is; a screen may align it otherwise.
  titleLabel_->setTextAlignment(TextAlignment::center);
}

// Called by make() once the button is built. The order sets the stacking: the background goes in
// first and lies behind the image, and the title comes last, on top.
void Button::addParts() {
  addSubview(backgroundView_);
  addSubview(imageView_);
  addSubview(titleLabel_);
}

// Tries the exact state, then selected if the state includes it, then normal. Highlighted alone,
// with entries for selected and normal only, gets the normal one.
template <class T>
std::optional<T> Button::lookUp(const std::map<ControlState, T>& table, ControlState state) {
  auto own = table.find(state);
  if (own != table.end()) return own->second;
  // A highlighted selected button falls back to its selected look.
  if (has(state, ControlState::selected)) {
    auto selected = table.find(ControlState::selected);
    if (selected != table.end()) return selected->second;
  }
  auto normal = table.find(ControlState::normal);
  if (normal != table.end()) return normal->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  if (title) {
    titles_[state] = std::move(*title);
  } else {
    titles_.erase(state);
  }
  showCurrentState();
}

std::optional<std::string> Button::titleForState(ControlState state) const { return lookUp(titles_, state); }

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  if (color) {
    titleColors_[state] = *color;
  } else {
    titleColors_.erase(state);
  }
  showCurrentState();
}

Color Button::titleColorForState(ControlState state) const {
  return lookUp(titleColors_, state).value_or(Color::white());
}

void Button::setImage(Image image, ControlState state) {
  if (image) {
    images_[state] = std::move(image);
  } else {
    images_.erase(state);
  }
  showCurrentState();
}

Button::Image Button::imageForState(ControlState state) const { return lookUp(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(Image image, ControlState state) {
  if (image) {
    backgroundImages_[state] = std::move(image);
  } else {
    backgroundImages_.erase(state);
  }
  showCurrentState();
}

Button::Image Button::backgroundImageForState(ControlState state) const {
  return lookUp(backgroundImages_, state).value_or(nullptr);
}

void Button::addAction(std::function<void()> action) {
  // An empty action is dropped here, since calling an empty std::function throws.
  if (action) Control::addAction([action = std::move(action)](Control&) { action(); }, kTouchUpInside);
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  if (insets == contentEdgeInsets_) return;
  contentEdgeInsets_ = insets;
  placeContent();
}

Size Button::sizeThatFits(const Size& /*size*/) const {
  // A title of 40 by 18 and an image of 20 by 24 with insets of 5 all round give 70 by 34.
  const Size title = titleLabel_->text().empty() ? Size{} : titleLabel_->sizeThatFits({});
  const Size image = imageView_->image() ? imageView_->image()->size() : Size{};
  const EdgeInsets& in = contentEdgeInsets_;
  return {title.width + image.width + in.left + in.right, std::max(title.height, image.height) + in.top + in.bottom};
}

void Button::frameDidChange() { placeContent(); }

void Button::placeContent() {
  const Rect all{{0, 0}, bounds().size};
  const Rect content = all.inset(contentEdgeInsets_);
  // Insets wider than the button would give a negative size: 20 points less 15 on each side is
  // -10, which becomes 0.
  const Rect inside = Rect::make(content.origin.x, content.origin.y, std::max(0.0, content.size.width),
                                 std::max(0.0, content.size.height));
  backgroundView_->setFrame(all);
  imageView_->setFrame(inside);
  titleLabel_->setFrame(inside);
}

void Button::showCurrentState() {
  const ControlState s = state();
  titleLabel_->setText(titleForState(s).value_or(""));
  titleLabel_->setTextColor(titleColorForState(s));
  imageView_->setImage(imageForState(s));
  backgroundView_->setImage(backgroundImageForState(s));
}

}  // namespace platform::ui
