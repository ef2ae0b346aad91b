/*
 * Takes an alert from its titles to a laid-out box, shows it in a window of its own and tears that
 * window down after an answer. titles_ is the source: rebuild() makes buttons_ and separators_
 * from it with matching indices, and layoutSubviews() places them. A tap and a direct dismissal
 * meet in dismissWithClickedButtonIndexAnimated(), which ends in finish(). Two flags keep the
 * order: visible_ spans show() to finish(), and answered_ is set when a dismissal starts and
 * cleared by the next show().
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

constexpr double kPadding = 16;
constexpr double kTopPadding = 20;
constexpr double kTitleGap = 4;
constexpr double kBottomPadding = 20;
constexpr double kHairline = 0.5;
constexpr double kTitleSize = 17;
constexpr double kMessageSize = 13;
constexpr double kCornerRadius = 13;
constexpr double kAppearingScale = 1.2;
constexpr Color kDim{0, 0, 0, 0.4};
constexpr Color kBox{1, 1, 1, 0.97};
constexpr Color kSeparator{0.8, 0.8, 0.8, 1};
constexpr Color kButtonTitle{0, 0.478, 1, 1};

// The windows of the alerts on screen, which hold their alerts.
std::vector<std::shared_ptr<Window>>& shownWindows() {
  static auto* windows = base::withResetHook(new std::vector<std::shared_ptr<Window>>, [] { shownWindows().clear(); });
  return *windows;
}

// Every line of the text centred.
graphics::AttributedString centred(const std::string& text) {
  graphics::ParagraphStyle paragraph;
  paragraph.alignment = graphics::TextAlignment::center;
  return graphics::AttributedString(text, {.paragraphStyle = paragraph});
}

// Measures at the label's current width, so the caller must set the width first. Empty text takes
// no height at all, not that of one blank line.
double heightOf(const Label& label) {
  if (label.text().empty()) return 0;
  const graphics::AttributedString text(label.text(), {.font = label.font()});
  return graphics::TextMeasurer::installed()->sizeFor(text, label.bounds().size.width).height;
}

}  // namespace

AlertView::AlertView() : box_(View::create()), titleLabel_(Label::create()), messageLabel_(Label::create()) {
  titleLabel_->setNumberOfLines(0);
  messageLabel_->setNumberOfLines(0);
  setBackgroundColor(kDim);
  box_->setBackgroundColor(kBox);
  box_->layer()->setCornerRadius(kCornerRadius);
  box_->setClipsToBounds(true);
  titleLabel_->setFont(Font::boldSystemFontOfSize(kTitleSize));
  messageLabel_->setFont(Font::systemFontOfSize(kMessageSize));
}

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate, std::string cancelButtonTitle,
                                             const std::vector<std::string>& otherButtonTitles) {
  // The rest of the setup waits until make_shared has returned: rebuild() captures
  // weak_from_this(), which is still empty inside the constructor.
  auto alert = std::make_shared<AlertView>();
  alert->addSubview(alert->box_);
  alert->box_->addSubview(alert->titleLabel_);
  alert->box_->addSubview(alert->messageLabel_);
  alert->setTitle(std::move(title));
  alert->setMessage(std::move(message));
  alert->delegate = std::move(delegate);
  // An empty cancel title means no cancel button, and index 0 then belongs to the first of the
  // other titles.
  if (!cancelButtonTitle.empty()) {
    alert->hasCancel_ = true;
    alert->titles_.push_back(std::move(cancelButtonTitle));
  }
  alert->titles_.insert(alert->titles_.end(), otherButtonTitles.begin(), otherButtonTitles.end());
  alert->rebuild();
  return alert;
}

void AlertView::setTitle(std::string title) {
  title_ = std::move(title);
  titleLabel_->setAttributedText(centred(title_));
  setNeedsLayout();
}

void AlertView::setMessage(std::string message) {
  message_ = std::move(message);
  messageLabel_->setAttributedText(centred(message_));
  setNeedsLayout();
}

long AlertView::addButtonWithTitle(const std::string& title) {
  titles_.push_back(title);
  rebuild();
  return numberOfButtons() - 1;
}

std::optional<std::string> AlertView::buttonTitleAtIndex(long index) const {
  if (index < 0 || index >= numberOfButtons()) return std::nullopt;
  return titles_[static_cast<size_t>(index)];
}

long AlertView::firstOtherButtonIndex() const {
  const long first = hasCancel_ ? 1 : 0;
  // With only a cancel button, first is 1 and so is the count, which gives -1.
  return first < numberOfButtons() ? first : -1;
}

std::shared_ptr<Button> AlertView::buttonAtIndex(long index) const {
  if (index < 0 || index >= static_cast<long>(buttons_.size())) return nullptr;
  return buttons_[static_cast<size_t>(index)];
}

void AlertView::rebuild() {
  // The old views must leave the box before the vectors are cleared, or they would stay on screen
  // with no index to reach them by.
  for (const auto& b : buttons_) b->removeFromSuperview();
  for (const auto& s : separators_) s->removeFromSuperview();
  buttons_.clear();
  separators_.clear();
  for (size_t i = 0; i < titles_.size(); ++i) {
    auto button = Button::create();
    button->setTitle(titles_[i], ControlState::normal);
    button->setTitleColor(kButtonTitle, ControlState::normal);
    const bool cancel = hasCancel_ && i == 0;
    button->titleLabel()->setFont(cancel ? Font::boldSystemFontOfSize(kTitleSize) : Font::systemFontOfSize(kTitleSize));
    button->titleLabel()->setTextAlignment(TextAlignment::center);
    // The alert owns the button through the box, so the action holds the alert weakly to avoid a
    // cycle. The captured i is the index the delegate is told.
    button->addAction([weak = std::weak_ptr<View>(weak_from_this()), i] {
      if (auto self = std::static_pointer_cast<AlertView>(weak.lock())) self->tapped(static_cast<long>(i));
    });
    box_->addSubview(button);
    buttons_.push_back(button);
    // The line above the button (beside it for the second of two).
    auto separator = View::create();
    separator->setBackgroundColor(kSeparator);
    box_->addSubview(separator);
    separators_.push_back(separator);
  }
  setNeedsLayout();
}

void AlertView::layoutSubviews() {
  View::layoutSubviews();
  const double inner = kWidth - 2 * kPadding;
  double y = kTopPadding;
  // The first frame only sets the width that heightOf() measures against; the second applies the
  // measured height. The message label below does the same.
  titleLabel_->setFrame(Rect::make(kPadding, y, inner, 0));
  titleLabel_->setFrame(Rect::make(kPadding, y, inner, heightOf(*titleLabel_)));
  y += titleLabel_->frame().size.height;
  if (!title_.empty() && !message_.empty()) y += kTitleGap;
  messageLabel_->setFrame(Rect::make(kPadding, y, inner, 0));
  messageLabel_->setFrame(Rect::make(kPadding, y, inner, heightOf(*messageLabel_)));
  y += messageLabel_->frame().size.height + kBottomPadding;
  if (buttons_.size() == 2) {
    const double half = kWidth / 2;
    separators_[0]->setFrame(Rect::make(0, y, kWidth, kHairline));
    // Centred on the boundary between the halves: with half at 135 the line runs from 134.75 to
    // 135.25.
    separators_[1]->setFrame(Rect::make(half - kHairline / 2, y, kHairline, kButtonHeight));
    buttons_[0]->setFrame(Rect::make(0, y, half, kButtonHeight));
    buttons_[1]->setFrame(Rect::make(half, y, half, kButtonHeight));
    y += kButtonHeight;
  } else {
    // Stacked: the other buttons in order, cancel last.
    std::vector<size_t> order(buttons_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices 0, 1, 2 become 1, 2, 0, so cancel moves last on screen while its index stays 0.
    // hasCancel_ implies at least one title, which keeps begin() + 1 valid.
    if (hasCancel_) std::rotate(order.begin(), order.begin() + 1, order.end());
    for (size_t i : order) {
      separators_[i]->setFrame(Rect::make(0, y, kWidth, kHairline));
      buttons_[i]->setFrame(Rect::make(0, y, kWidth, kButtonHeight));
      y += kButtonHeight;
    }
  }
  const Rect b = bounds();
  // The box keeps its place whatever its transform (it scales as it appears).
  box_->setBounds(Rect::make(0, 0, kWidth, y));
  box_->setCenter({b.midX(), b.midY()});
}

void AlertView::show() {
  if (visible_) return;
  auto keep = selfAs<AlertView>();
  visible_ = true;
  answered_ = false;
  // Read before the new window becomes key, since afterwards the alert's own window would be the
  // answer.
  formerKey_ = Window::keyWindow();
  auto window = Window::create();
  window->setWindowLevel(Window::kLevelAlert);
  setFrame(window->bounds());
  window->addSubview(keep);
  window->makeKeyAndVisible();
  window_ = window;
  // window_ is weak, so this list is the owner that keeps the window after show() returns.
  shownWindows().push_back(window);
  // Lays the box out at full size before the scale is applied, so the delegate and the animation
  // both start from final positions.
  layoutIfNeeded();
  if (auto d = delegate.lock()) d->willPresentAlertView(*this);
  setAlpha(0);
  box_->setTransform(graphics::AffineTransform::scaling(kAppearingScale, kAppearingScale));
  View::animate(
      kPresentDuration,
      [&] {
        setAlpha(1);
        box_->setTransform({});
      },
      [weak = std::weak_ptr<AlertView>(keep)](bool) {
        // The alert may have been dismissed while it was still appearing; did-present is then left
        // out.
        auto self = weak.lock();
        if (!self || !self->visible_) return;
        if (auto d = self->delegate.lock()) d->didPresentAlertView(*self);
      });
}

void AlertView::tapped(long index) {
  if (!visible_ || answered_) return;
  // Keeps the alert alive if the delegate drops the last other reference. If the delegate
  // dismisses the alert itself while handling the click, the call after it returns early on the
  // flags.
  auto keep = shared_from_this();
  if (auto d = delegate.lock()) d->alertViewClickedButtonAtIndex(*this, index);
  dismissWithClickedButtonIndexAnimated(index, true);
}

void AlertView::dismissWithClickedButtonIndexAnimated(long buttonIndex, bool animated) {
  // Checked before any state changes, so a refused index leaves the alert able to answer. With no
  // buttons, every index is refused.
  if (buttonIndex < 0 || buttonIndex >= numberOfButtons()) {
    Console::write("AlertView: refused to dismiss with button " + std::to_string(buttonIndex) + " of " +
                   std::to_string(numberOfButtons()));
    return;
  }
  if (!visible_ || answered_) return;
  // Set before the delegate is told, so a dismissal made from inside will-dismiss stops at the
  // check above.
  answered_ = true;
  auto keep = selfAs<AlertView>();
  if (auto d = delegate.lock()) d->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
  if (!animated) {
    finish(buttonIndex);
    return;
  }
  // The completion holds the alert strongly, so finish() still has an object to work on when the
  // fade ends.
  View::animate(
      kDismissDuration, [&] { setAlpha(0); }, [keep, buttonIndex](bool) { keep->finish(buttonIndex); });
}

void AlertView::finish(long index) {
  if (!visible_) return;
  // Erasing the window from the list may release the last other owner of this alert.
  auto keep = shared_from_this();
  visible_ = false;
  // The window can already be gone if the list was emptied; the remaining steps still run and the
  // delegate is still told.
  if (auto window = window_.lock()) {
    window->setHidden(true);
    auto& shown = shownWindows();
    shown.erase(std::remove(shown.begin(), shown.end(), window), shown.end());
  }
  window_.reset();
  removeFromSuperview();
  setAlpha(1);
  // A former key window that was destroyed or hidden in the meantime is not made key.
  if (auto former = formerKey_.lock(); former && !former->isHidden()) former->makeKeyWindow();
  // Told last, with visible_ already false and the window let go, so the delegate can call show()
  // again from here.
  if (auto d = delegate.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

}  // namespace platform::ui
