/*
 * Draws a row of filter buttons and runs the drop-down that belongs to the tapped one.
 * setSortMenuArray builds the buttons, and sortAction closes what is open, then puts up a cover
 * and a menu for the new filter. lastBtnIdx_, the tag of the filter last opened or kNone, ties the
 * steps together: the menu's height, the title change and the row callback all read it. A choice
 * comes back by two ways, the title through a notification to changeTitle and the row through
 * menuItemSelected to menuBlock.
 */
#include "screens/training/KVTrainingSelectView.h"

#include <any>
#include <nlohmann/json.hpp>

#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/training/detail/TrainingViews.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::ControlState;
using platform::ui::Rect;
using platform::ui::View;
using screens::training::detail::namedImage;

// The observer needs a weak pointer to the bar, which exists only once a shared pointer owns it,
// so registering is done here and not in the constructor. A bar made in another way does not hear
// the title notification.
std::shared_ptr<KVTrainingSelectView> KVTrainingSelectView::initWithFrame(const Rect& frame) {
  auto bar = std::make_shared<KVTrainingSelectView>(frame);
  bar->lastBtnIdx_ = kNone;
  std::weak_ptr<KVTrainingSelectView> weak = bar;
  bar->titleObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      bar.get(), SortMenuView::kSelectedTitleNotification, [weak](const base::Notification& notification) {
        if (auto self = weak.lock()) self->changeTitle(notification);
      });
  return bar;
}

KVTrainingSelectView::~KVTrainingSelectView() {
  base::NotificationCenter::defaultCenter().removeObserver(titleObserver_);
}

// Image and text replace each other, so the one not in use is cleared: "2" leaves two-grade stars
// without text, and other text removes the stars.
void KVTrainingSelectView::showTitle(Button& button, const std::string& title) {
  if (title == "1" || title == "2" || title == "3") {
    button.setTitle(std::nullopt, ControlState::normal);
    button.setImage(namedImage(title == "1"   ? "black_star_grade1"
                               : title == "2" ? "black_star_grade2"
                                              : "black_star_grade3"),
                    ControlState::normal);
    return;
  }
  button.setImage(nullptr, ControlState::normal);
  button.setTitle(title, ControlState::normal);
}

// The entries are stored and the old buttons dropped first, because sortBtnWithIdx takes its width
// from the number of entries and appends to menuBtnArray_. The bar must have its width by now.
void KVTrainingSelectView::setSortMenuArray(const std::vector<base::json>& entries) {
  sortMenuArray_ = entries;
  for (const auto& button : menuBtnArray_) button->removeFromSuperview();
  menuBtnArray_.clear();
  for (size_t i = 0; i < sortMenuArray_.size(); ++i) addSubview(sortBtnWithIdx(i));
}

std::shared_ptr<Button> KVTrainingSelectView::sortBtnWithIdx(size_t index) {
  // Equal shares: a bar 360 wide with 3 filters gives 120 each, with button 1 at x = 120.
  const double w = bounds().size.width / static_cast<double>(std::max<size_t>(1, sortMenuArray_.size()));
  const base::json& entry = sortMenuArray_[index];
  // An entry that is no object, or has no text under "title", gives an empty title.
  const std::string title = entry.is_object() && entry.contains("title") && entry["title"].is_string()
                                ? entry["title"].get<std::string>()
                                : std::string();
  auto button = Button::create(Rect::make(static_cast<double>(index) * w, 0, w, kButtonHeight));
  button->setBackgroundColor(Color::clear());
  button->setTitleColor(Color::fromWhite(0, 0.87), ControlState::normal);
  button->titleLabel()->setFont(KVAppFonts::boldSystemFontOfSize(12));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->imageView()->setContentMode(platform::ui::ContentsGravity::center);
  // The index is read back from the tag later: 102 − 100 is filter 2.
  button->setTag(kFirstTag + static_cast<long>(index));
  button->setAccessibilityIdentifier("trainingFilter." + std::to_string(index));
  std::weak_ptr<KVTrainingSelectView> weak = selfAs<KVTrainingSelectView>();
  // The action is stored in the button itself, so a strong capture would keep the button alive for
  // good.
  std::weak_ptr<Button> weakButton = button;
  button->addAction([weak, weakButton] {
    auto self = weak.lock();
    auto tapped = weakButton.lock();
    if (self && tapped) self->sortAction(*tapped);
  });
  // The second filter starts with a word, where changeTitle receives "1" to "3", so the words are
  // matched here. Any word other than the three named gets the third star image.
  if (index == 1) {
    const char* star = title == "不限难度" ? nullptr
                       : title == "简单"   ? "black_star_grade1"
                       : title == "中等"   ? "black_star_grade2"
                                           : "black_star_grade3";
    if (star) button->setImage(namedImage(star), ControlState::normal);
  }
  button->setTitle(title, ControlState::normal);
  auto arrow = Button::create(Rect::make(w - 18, 9, 18, 18));
  arrow->setImage(namedImage("arrow_down"), ControlState::normal);
  arrow->setImage(namedImage("arrow_up"), ControlState::highlighted);
  arrow->setTag(kArrowTag);
  // Lets a tap on the arrow reach the filter button under it.
  arrow->setUserInteractionEnabled(false);
  button->addSubview(arrow);
  menuBtnArray_.push_back(button);
  return button;
}

// An expired container counts as unset. The result can be null, so callers that add views check
// it.
std::shared_ptr<View> KVTrainingSelectView::containerView() const {
  if (auto container = menuContainerView.lock()) return container;
  return platform::ui::Window::keyWindow();
}

// The bar's lower edge in the container's coordinates: a bar 40 high at y = 64 there gives 104.
double KVTrainingSelectView::menuViewOriY() const {
  auto container = containerView();
  const Rect inContainer = convertRectToView(bounds(), container.get());
  return inContainer.origin.y + inContainer.size.height;
}

const std::shared_ptr<SortMenuView>& KVTrainingSelectView::menuView() {
  const double width = bounds().size.width;
  if (!menuView_) {
    menuView_ = SortMenuView::initWithFrameWithCount(Rect::make(0, 0, width, 250), sortMenuArray_.size());
    menuView_->setBackgroundColor(Color::clear());
    menuView_->setAccessibilityIdentifier("trainingFilter.menu");
  }
  // The height follows the open filter's list, so lastBtnIdx_ must be set before the call. A tag
  // below 100 wraps to a huge unsigned number and fails the bounds test, giving 0 values.
  const size_t values = lastBtnIdx_ != kNone && lastBtnIdx_ - kFirstTag < sortListArray_.size()
                            ? sortListArray_[lastBtnIdx_ - kFirstTag].size()
                            : 0;
  menuView_->setFrame(Rect::make(0, menuViewOriY(), width, SortMenuView::heightForValues(values)));
  return menuView_;
}

void KVTrainingSelectView::setupCover() {
  auto container = containerView();
  if (!container) return;
  const Rect screen = platform::ui::Screen::main().bounds();
  // Starts at the bar's lower edge, leaving the bar free for a tap on another filter. As it is a
  // full screen high, it runs past the bottom.
  coverBtn_ = Button::create(Rect::make(0, menuViewOriY(), screen.size.width, screen.size.height));
  coverBtn_->setAccessibilityIdentifier("trainingFilter.cover");
  coverBtn_->setBackgroundColor(Color::fromWhite(0, 0.3));
  std::weak_ptr<KVTrainingSelectView> weak = selfAs<KVTrainingSelectView>();
  coverBtn_->addAction([weak] {
    if (auto self = weak.lock()) self->coverClick();
  });
  container->addSubview(coverBtn_);
}

void KVTrainingSelectView::addMenuToKeyFrame() {
  // Called after setupCover, so the menu lies above the cover.
  if (auto container = containerView()) container->addSubview(menuView());
}

// The full reset: it forgets the filter and releases the menu, so the next opening builds a new
// one. changeTitle keeps both.
void KVTrainingSelectView::removeMenu() {
  lastBtnIdx_ = kNone;
  for (const auto& button : menuBtnArray_) {
    if (auto arrow = std::dynamic_pointer_cast<Button>(button->viewWithTag(kArrowTag))) {
      arrow->setImage(namedImage("arrow_down"), ControlState::normal);
    }
    button->setSelected(false);
  }
  if (menuView_) menuView_->removeFromSuperview();
  menuView_.reset();
  if (coverBtn_) coverBtn_->removeFromSuperview();
  coverBtn_.reset();
}

void KVTrainingSelectView::sortAction(Button& button) {
  // Must come first, since it resets lastBtnIdx_, the arrows and the selection that are set below.
  // Tapping the filter already open thus opens it afresh.
  removeMenu();
  if (auto arrow = std::dynamic_pointer_cast<Button>(button.viewWithTag(kArrowTag))) {
    arrow->setImage(namedImage("arrow_up"), ControlState::normal);
  }
  button.setSelected(true);
  setupCover();
  // Set before menuView(), which sizes the menu by it.
  lastBtnIdx_ = static_cast<uint64_t>(button.tag());
  const uint64_t filter = lastBtnIdx_ - kFirstTag;
  const auto& menu = menuView();
  // A filter without a list opens an empty menu.
  menu->menuList = filter < sortListArray_.size() ? sortListArray_[filter] : std::vector<std::string>{};
  std::weak_ptr<KVTrainingSelectView> weak = selfAs<KVTrainingSelectView>();
  menu->menuSelectedBlock = [weak](size_t row) {
    if (auto self = weak.lock()) self->menuItemSelected(row);
  };
  menu->reloadTableViewWithMenuIdx(filter);
  addMenuToKeyFrame();
  for (const auto& other : menuBtnArray_) {
    if (other.get() != &button) other->setSelected(false);
  }
}

void KVTrainingSelectView::changeTitle(const base::Notification& notification) {
  // The cast gives null unless the object holds exactly a std::string; such a notification is
  // ignored, as is one that comes while no filter is chosen.
  const auto* value = std::any_cast<std::string>(&notification.object());
  if (!value || lastBtnIdx_ == kNone) return;
  const uint64_t filter = lastBtnIdx_ - kFirstTag;
  if (filter < sortMenuArray_.size()) sortMenuArray_[filter]["title"] = *value;
  if (filter < menuBtnArray_.size()) {
    Button& button = *menuBtnArray_[filter];
    showTitle(button, *value);
    if (auto arrow = std::dynamic_pointer_cast<Button>(button.viewWithTag(kArrowTag))) {
      arrow->setImage(namedImage("arrow_down"), ControlState::normal);
    }
  }
  if (coverBtn_) coverBtn_->removeFromSuperview();
  coverBtn_.reset();
  // The menu is taken off the screen but not released, and lastBtnIdx_ stays, so a
  // menuItemSelected that comes after this still knows its filter.
  if (menuView_) menuView_->removeFromSuperview();
}

void KVTrainingSelectView::menuItemSelected(size_t row) {
  // Row 3 under the button tagged 102 calls menuBlock(2, 3).
  if (menuBlock && lastBtnIdx_ != kNone) menuBlock(lastBtnIdx_ - kFirstTag, row);
}
