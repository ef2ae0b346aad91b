/*
 * Builds the buttons of a bar and keeps the title, title view and button lists that one controller
 * shows in it. Each factory fills only the fields of its kind of button and leaves the others at
 * their defaults. The item's setters store the value and then go through changed(), which calls
 * the callback, if one is set, so that the owner can redraw the bar.
 */
#include "platform/ui/NavigationItem.h"

namespace platform::ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, std::function<void()> action, Style style) {
  auto item = std::make_shared<BarButtonItem>();
  item->title = std::move(title);
  item->action = std::move(action);
  item->style = style;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(Image image, std::function<void()> action, Style style) {
  auto item = std::make_shared<BarButtonItem>();
  item->image = std::move(image);
  item->action = std::move(action);
  item->style = style;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
  auto item = std::make_shared<BarButtonItem>();
  item->fixedSpaceWidth = width;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView = std::move(view);
  return item;
}

void NavigationItem::setTitle(std::string title) {
  // An equal title ends here, without a callback and so without a needless rebuild of the bar.
  if (title == title_) return;
  title_ = std::move(title);
  changed(false);
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  titleView_ = std::move(view);
  changed(false);
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
  // A null item means no items: it gives an empty list, not a list holding a null.
  setLeftBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
  setRightBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
}

void NavigationItem::setLeftBarButtonItems(Items items, bool animated) {
  left_ = std::move(items);
  changed(animated);
}

void NavigationItem::setRightBarButtonItems(Items items, bool animated) {
  right_ = std::move(items);
  changed(animated);
}

void NavigationItem::setHidesBackButton(bool hides, bool animated) {
  hidesBackButton_ = hides;
  changed(animated);
}

void NavigationItem::changed(bool animated) {
  // Recorded before the callback, so code called from it finds the value of this change, and
  // recorded even when no callback is set.
  lastChangeAnimated_ = animated;
  if (onChange_) onChange_(animated);
}

}  // namespace platform::ui
