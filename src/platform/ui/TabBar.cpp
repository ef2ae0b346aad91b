/*
 * Draws a row of equal-width buttons, one for each tab item, over a background and a shadow line.
 * The items hold the content: setItems wires each one's change callback to refresh, which pushes
 * item state, selection and tints into the buttons and asks for layout. A tap travels from a
 * button's action to onTap with the item's index and does not itself change the selection.
 * buttons_ and items_ run in parallel, so an index into one serves the other.
 */
#include "platform/ui/TabBar.h"

#include <algorithm>

#include "platform/ui/Screen.h"

namespace platform::ui {

namespace {

constexpr double kImageSide = 30;
constexpr double kTitleHeight = 12;

}  // namespace

TabBarButton::TabBarButton(const Rect& frame) : Control(frame) {}

// Buttons have to be made here: the constructor leaves the child views null, and show and
// layoutSubviews use them unchecked.
std::shared_ptr<TabBarButton> TabBarButton::create(const Rect& frame) {
  auto button = std::make_shared<TabBarButton>(frame);
  button->imageView_ = ImageView::create();
  button->imageView_->setContentMode(ContentsGravity::center);
  button->titleLabel_ = Label::create();
  button->titleLabel_->setTextAlignment(TextAlignment::center);
  button->titleLabel_->setFont(Font::systemFontOfSize(10));
  button->badgeLabel_ = Label::create();
  button->badgeLabel_->setTextAlignment(TextAlignment::center);
  button->badgeLabel_->setFont(Font::systemFontOfSize(12));
  button->badgeLabel_->setTextColor(Color::white());
  button->badgeLabel_->setBackgroundColor(Color{1, 0.23, 0.19, 1});
  button->addSubview(button->imageView_);
  button->addSubview(button->titleLabel_);
  button->addSubview(button->badgeLabel_);
  return button;
}

void TabBarButton::show(const TabBarItem& item, bool selected, const Color& selectedTint, const Color& unselectedTint) {
  setSelected(selected);
  setEnabled(item.isEnabled());
  const auto& image = selected ? item.selectedImage() : item.image();
  const Color tint = selected ? selectedTint : unselectedTint;
  // An image marked alwaysOriginal keeps its own colours; others are recoloured into a new image
  // at each call.
  if (image && image->renderingMode() != graphics::Image::RenderingMode::alwaysOriginal) {
    imageTint_ = tint;
    imageView_->setImage(std::make_shared<const graphics::Image>(image->tinted(tint)));
  } else {
    imageTint_.reset();
    imageView_->setImage(image);
  }
  const ControlState state = selected ? ControlState::selected : ControlState::normal;
  const TitleTextAttributes attributes = item.titleTextAttributesForState(state);
  titleLabel_->setText(item.title());
  // A colour set in the item's title attributes wins over the bar's tint.
  titleLabel_->setTextColor(attributes.foregroundColor.value_or(tint));
  titleLabel_->setFont(attributes.font.value_or(Font::systemFontOfSize(10)));
  badgeLabel_->setText(item.badgeValue().value_or(""));
  // Only a missing badge value hides the badge; an empty string still shows it, without text.
  badgeLabel_->setHidden(!item.badgeValue());
  setNeedsLayout();
}

void TabBarButton::layoutSubviews() {
  Control::layoutSubviews();
  const Rect b = bounds();
  const bool titled = !titleLabel_->text().empty();
  // In a bar 49 points high, a titled image spans 3 to 33 and the title starts at 34; without a
  // title the image is centred, at 9.5.
  const double imageTop = titled ? 3 : (b.size.height - kImageSide) / 2;
  imageView_->setFrame(Rect::make(b.midX() - kImageSide / 2, imageTop, kImageSide, kImageSide));
  titleLabel_->setFrame(Rect::make(0, b.size.height - kTitleHeight - 3, b.size.width, kTitleHeight));
  badgeLabel_->setFrame(Rect::make(b.midX() + kImageSide / 4, 2, 18, 18));
}

TabBar::TabBar(const Rect& frame) : View(frame) {}

// Adds the shadow view after the background, so it lies above it and can serve as the marker over
// which buttons are inserted.
std::shared_ptr<TabBar> TabBar::create(const Rect& frame) {
  auto bar = std::make_shared<TabBar>(frame);
  bar->backgroundView_ = ImageView::create();
  bar->shadowView_ = ImageView::create();
  bar->addSubview(bar->backgroundView_);
  bar->addSubview(bar->shadowView_);
  bar->refresh();
  return bar;
}

// Old items lose their callback before the new list is wired, so a dropped item no longer
// refreshes this bar while one kept in both lists is connected again. The callbacks hold the bar
// weakly, as they are stored in objects the bar itself owns. The closing loop inserts in reverse
// because each insertion lands directly above the shadow, which leaves the first button lowest.
void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
  for (const auto& b : buttons_) b->removeFromSuperview();
  for (const auto& i : items_) i->setOnChange(nullptr);
  buttons_.clear();
  items_ = std::move(items);
  auto weak = weakSelfAs<TabBar>();
  for (size_t i = 0; i < items_.size(); ++i) {
    auto button = TabBarButton::create();
    button->addAction(
        [weak, i](Control&) {
          auto self = weak.lock();
          if (self && self->onTap && i < self->items_.size() && self->items_[i]->isEnabled()) self->onTap(i);
        },
        kTouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
    items_[i]->setOnChange([weak] {
      if (auto self = weak.lock()) self->refresh();
    });
  }
  // The selection is held weakly and dropped when its item is gone from the new list.
  if (std::find(items_.begin(), items_.end(), selected_.lock()) == items_.end()) selected_.reset();
  // The bar's own buttons sit below views others added on top of it.
  for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) insertSubviewAbove(*it, shadowView_);
  refresh();
}

void TabBar::setSelectedItem(const std::shared_ptr<TabBarItem>& item) {
  selected_ = item;
  refresh();
}

void TabBar::setBackgroundImage(Image image) {
  backgroundImage_ = std::move(image);
  refresh();
}

void TabBar::setShadowImage(Image image) {
  shadowImage_ = std::move(image);
  refresh();
}

// Lands directly above the shadow, so beneath the buttons already there and beneath views added by
// earlier calls.
void TabBar::addBackgroundSubview(const std::shared_ptr<View>& view) { insertSubviewAbove(view, shadowView_); }

void TabBar::refresh() {
  if (backgroundImage_) {
    backgroundView_->setBackgroundColor(std::nullopt);
    backgroundView_->setImage(backgroundImage_);
  } else {
    backgroundView_->setBackgroundColor(Color::fromWhite(0.97, 0.94));
    backgroundView_->setImage(nullptr);
  }
  if (shadowImage_) {
    shadowView_->setBackgroundColor(std::nullopt);
    shadowView_->setImage(shadowImage_);
  } else {
    shadowView_->setBackgroundColor(Color::fromWhite(0, 0.3));
    shadowView_->setImage(nullptr);
  }
  auto selected = selected_.lock();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->show(*items_[i], items_[i] == selected, tintColor, unselectedItemTintColor);
  }
  setNeedsLayout();
}

void TabBar::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  backgroundView_->setFrame(b);
  const double scale = Screen::main().scale();
  // One device pixel: a third of a point at scale 3.
  const double hairline = scale > 0 ? 1 / scale : 1;
  const double shadowHeight = shadowImage_ ? shadowImage_->size().height : hairline;
  // The negative top places the shadow just outside the bar, ending at its upper edge.
  shadowView_->setFrame(Rect::make(0, -shadowHeight, b.size.width, shadowHeight));
  // Without buttons the width below would be divided by zero.
  if (buttons_.empty()) return;
  const double width = b.size.width / static_cast<double>(buttons_.size());
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setFrame(Rect::make(width * static_cast<double>(i), 0, width, b.size.height));
  }
}

}  // namespace platform::ui
