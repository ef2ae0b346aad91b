/*
 * Shows one navigation item at a time as a row of buttons around a title. showItem() removes the
 * views of the item before, builds new ones and asks for layout; layoutSubviews() then works
 * inwards from both ends and gives the title what is left. Each list of side views has a list of
 * gaps beside it, index for index, so the two have to be filled and cleared together.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "base/SharedInstance.h"
#include "platform/ui/NavigationItem.h"

namespace platform::ui {

namespace {

constexpr Color kTint{0, 0.48, 1, 1};
constexpr Color kBarColor{0.97, 0.97, 0.97, 1};

// One value for the whole process, made on first use. The reset hook empties the value and leaves
// the object, so the reference stays good.
std::optional<Color>& appearanceTitle() {
  static auto* color =
      base::withResetHook(new std::optional<Color>, [] { NavigationBar::setAppearanceTitleTextColor({}); });
  return *color;
}

std::shared_ptr<View> viewFor(const std::shared_ptr<BarButtonItem>& item) {
  // A custom view is used as it is: the item's title, image, enabled state, tag and action are not
  // applied to it.
  if (item->customView) return item->customView;
  auto button = Button::create(Rect::make(0, 0, NavigationBar::kButtonWidth, NavigationBar::kHeight));
  if (item->title) button->setTitle(*item->title, ControlState::normal);
  if (item->image) button->setImage(item->image, ControlState::normal);
  button->setEnabled(item->enabled);
  button->setTag(item->tag);
  // Held weakly so the button does not keep its item alive. The action is looked up at the tap, so
  // one replaced later is the one that runs, while title and enabled state are copied now.
  std::weak_ptr<BarButtonItem> weak = item;
  button->addAction([weak] {
    if (auto held = weak.lock(); held && held->action) held->action();
  });
  return button;
}

}  // namespace

NavigationBar::NavigationBar(const Rect& frame) : View(frame), tintColor_(kTint) {
  setBackgroundColor(kBarColor);
  titleLabel_ = Label::create();
  titleLabel_->setTextAlignment(TextAlignment::center);
  titleLabel_->setFont(Font::boldSystemFontOfSize(17));
  // Read once, here: changing the appearance colour later leaves bars that already exist as they
  // are.
  if (const auto& title = appearanceTitle()) titleLabel_->setTextColor(*title);
}

void NavigationBar::setAppearanceTitleTextColor(std::optional<Color> color) { appearanceTitle() = color; }
std::optional<Color> NavigationBar::appearanceTitleTextColor() { return appearanceTitle(); }

void NavigationBar::setBarTintColor(std::optional<Color> color) {
  barTintColor_ = color;
  setBackgroundColor(color.value_or(kBarColor));
}

void NavigationBar::setTintColor(const Color& color) {
  tintColor_ = color;
  applyTint();
}

void NavigationBar::applyTint() {
  auto paint = [this](const std::shared_ptr<View>& view) {
    // Custom views that are buttons are tinted too; other views keep their own colours.
    if (auto* button = dynamic_cast<Button*>(view.get())) button->setTitleColor(tintColor_, ControlState::normal);
  };
  if (backButton_) paint(backButton_);
  for (const auto& v : left_) paint(v);
  for (const auto& v : right_) paint(v);
}

void NavigationBar::clear() {
  for (const auto& v : left_) v->removeFromSuperview();
  for (const auto& v : right_) v->removeFromSuperview();
  left_.clear();
  right_.clear();
  leftGaps_.clear();
  rightGaps_.clear();
  if (backButton_) backButton_->removeFromSuperview();
  backButton_.reset();
  if (titleView_) titleView_->removeFromSuperview();
  titleView_.reset();
  // The label is only taken out, not dropped: showItem() uses it again for the next item without a
  // title view.
  titleLabel_->removeFromSuperview();
}

void NavigationBar::showItem(const NavigationItem& item, std::optional<std::string> backTitle,
                             std::function<void()> onBack) {
  clear();
  // Left items stand in place of the back button, as the platform does.
  if (backTitle && !item.hidesBackButton() && item.leftBarButtonItems().empty()) {
    backButton_ = Button::create(Rect::make(0, 0, kButtonWidth, kHeight));
    backButton_->setTitle("< " + *backTitle, ControlState::normal);
    backButton_->setAccessibilityIdentifier("back");
    backButton_->addAction(std::move(onBack));
    addSubview(backButton_);
  }
  auto collect = [](const NavigationItem::Items& items, std::vector<std::shared_ptr<View>>& views,
                    std::vector<double>& gaps) {
    double gap = 0;
    for (const auto& i : items) {
      // Spaces become no views; their widths add up in front of the next one. Spaces of 5 and 7,
      // then A, B and a space of 10 give the gaps 12 and 0, and the last space is dropped.
      if (i->fixedSpaceWidth) {
        gap += *i->fixedSpaceWidth;
        continue;
      }
      views.push_back(viewFor(i));
      gaps.push_back(gap);
      gap = 0;
    }
  };
  collect(item.leftBarButtonItems(), left_, leftGaps_);
  collect(item.rightBarButtonItems(), right_, rightGaps_);
  for (const auto& v : left_) addSubview(v);
  for (const auto& v : right_) addSubview(v);
  // Has to follow the building above, since fresh buttons have not yet been given the bar's tint.
  applyTint();
  if (item.titleView()) {
    titleView_ = item.titleView();
    addSubview(titleView_);
  } else {
    titleLabel_->setText(item.title());
    addSubview(titleLabel_);
  }
  setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  // The row sits at the bottom: a bar 20 taller than kHeight starts it at 20, and the extra height
  // stays free above. A lower bar starts it at 0.
  const double top = std::max(0.0, b.size.height - kHeight);
  auto place = [&](const std::shared_ptr<View>& v, double x) {
    const Size size = v->frame().size;
    v->setFrame(Rect::make(x, top + (kHeight - size.height) / 2, size.width, size.height));
  };
  double left = 8;
  if (backButton_) {
    place(backButton_, left);
    left += backButton_->frame().size.width;
  }
  for (size_t i = 0; i < left_.size(); ++i) {
    left += leftGaps_[i];
    place(left_[i], left);
    left += left_[i]->frame().size.width;
  }
  double right = b.size.width - 8;
  for (size_t i = 0; i < right_.size(); ++i) {
    // The first right item is the outermost, with its gap on the side of the bar's edge. In a bar
    // 320 wide, an item 50 wide lands at 262, and a second one 40 wide with a gap of 10 at 212.
    right -= rightGaps_[i] + right_[i]->frame().size.width;
    place(right_[i], right);
  }
  // The wider side is kept free on both, so the title stays centred in the bar. With the left
  // ending at 58 and the right starting at 212 of 320, `side` is 108 and the title gets 104.
  const double side = std::max(left, b.size.width - right);
  const Rect titleFrame = Rect::make(side, top, std::max(0.0, b.size.width - 2 * side), kHeight);
  if (titleView_) {
    // A title view keeps its own size, so it may reach beyond titleFrame; only the label is fitted
    // to it.
    const Size size = titleView_->frame().size;
    titleView_->setFrame(
        Rect::make(titleFrame.midX() - size.width / 2, top + (kHeight - size.height) / 2, size.width, size.height));
  } else {
    titleLabel_->setFrame(titleFrame);
  }
}

}  // namespace platform::ui
