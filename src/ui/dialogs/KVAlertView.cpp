/*
 * Builds a modal alert from three code-made layouts and runs it from showing to dismissal. The
 * initialiser loads the content and a button row, picks one of two dialog boxes, and then lays
 * out, fills in the texts and sizes the box, in that order, because each step uses the result of
 * the one before. The visible flag drives the rest: showing sets it, dismissal clears it, and taps
 * count only while it is set. Dismissal fades the content out and then removes the alert and any
 * window made for it, telling the delegate before and after.
 */
#include "ui/dialogs/KVAlertView.h"

#include <algorithm>
#include <limits>

#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/views/UIButtonKVUS.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::ControlState;
using platform::ui::Label;
using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using platform::ui::View;
using namespace platform::ui::constraints;

namespace {

// Each name is used twice, to register a builder and later to load its layout, so both uses must
// stay the same string.
constexpr const char* kContentNib = "KVAlertView";
constexpr const char* kOneButtonNib = "KVAlertViewOneButton";
constexpr const char* kTwoButtonNib = "KVAlertViewTwoButton";
// Constraint identifiers of the boxes that follow the message's height.
constexpr const char* kMessageHeight = "messageHeight";
// Both boxes carry this identifier on their height, so a lookup must also name the view it is
// meant for, as fitBox does.
constexpr const char* kBoxHeight = "boxHeight";
constexpr double kBoxWidth = 270;
constexpr double kButtonRowHeight = 44;
constexpr double kScreenMargin = 20;  // the least space above and below the box

// Sets the identifier that connectOutlets later searches for and hands the same view back, so
// creation and naming fit in one expression.
template <class T>
std::shared_ptr<T> named(std::shared_ptr<T> view, const char* id) {
  view->setAccessibilityIdentifier(id);
  return view;
}

// The colours are set as background images because they differ by state: white at rest and a light
// grey while pressed. The title colour is left to configureLabelsAndButtons, as it depends on how
// many buttons there are.
std::shared_ptr<Button> alertButton(const char* id) {
  auto button = named(Button::create(), id);
  button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->setBackgroundImage(UIImageKVUS::kvusImageWithColor(Color::white()), ControlState::normal);
  button->setBackgroundImage(UIImageKVUS::kvusImageWithColor(Color::fromWhite(0.93)), ControlState::highlighted);
  return button;
}

std::shared_ptr<View> line(const char* id = "") {
  auto view = named(View::create(), id);
  view->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  return view;
}

// Zero lines means no limit, so the text wraps and fitBox can measure the full height it needs.
std::shared_ptr<Label> messageLabel(const char* id) {
  auto label = named(Label::create(), id);
  label->setFont(KVAppFonts::systemFontOfSize(14));
  label->setTextColor(KVAppColor::kvLightGrayTextColor());
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setNumberOfLines(0);
  return label;
}

// One dialog box: an optional title, the message, a line and the button area
// at the bottom. `messageTop` is where the message starts; the box is as high
// as the message needs (the owner sets kMessageHeight and kBoxHeight).
std::shared_ptr<View> box(const std::shared_ptr<View>& content, const char* id, const char* bottomId,
                          const char* separatorId, const char* messageId, bool withTitle) {
  auto made = named(View::create(), id);
  made->setBackgroundColor(Color::white());
  content->addSubview(made);
  pin(content, made, Attribute::centerX);
  // Both boxes use this identifier too. The initialiser finds the right constraint by passing the
  // chosen box along with the name.
  relate(*content, made, Attribute::centerY, content, Attribute::centerY, 0, 1, "containerViewCenterYConstraint");
  fix(*content, made, Attribute::width, kBoxWidth);
  // With a title the message starts under it: 20 above the title, 22 for its height and a gap of
  // 10 make 52. Without one it has equal space of 24 above and below.
  const double messageTop = withTitle ? 52 : 24;
  const double messageBottomGap = withTitle ? 20 : 24;
  const double minimumMessage = 20;
  // The starting height is 52 + 20 + 20 + 44 = 136 with a title and 24 + 20 + 24 + 44 = 112
  // without. This constraint is held by the content view, while the message's height is held by
  // the box, and fitBox searches each in its own place.
  fix(*content, made, Attribute::height, messageTop + minimumMessage + messageBottomGap + kButtonRowHeight, kBoxHeight);
  if (withTitle) {
    auto title = named(Label::create(), "labelTitle");
    title->setFont(KVAppFonts::boldSystemFontOfSize(17));
    title->setTextColor(KVAppColor::kvDarkTextColor());
    title->setTextAlignment(platform::ui::TextAlignment::center);
    made->addSubview(title);
    pinSides(made, title, 16);
    pin(made, title, Attribute::top, 20);
    fix(*made, title, Attribute::height, 22);
  }
  auto message = messageLabel(messageId);
  made->addSubview(message);
  pinSides(made, message, 16);
  pin(made, message, Attribute::top, messageTop);
  fix(*made, message, Attribute::height, minimumMessage, kMessageHeight);
  auto bottom = named(View::create(), bottomId);
  made->addSubview(bottom);
  pinSides(made, bottom);
  pin(made, bottom, Attribute::bottom);
  fix(*made, bottom, Attribute::height, kButtonRowHeight);
  auto separator = line();
  made->addSubview(separator);
  pinSides(made, separator);
  relate(*made, separator, Attribute::bottom, bottom, Attribute::top);
  // The half point is a starting value; the initialiser replaces it with the screen's hairline
  // through the identifier.
  fix(*made, separator, Attribute::height, 0.5, separatorId);
  return made;
}

// Makes the backdrop first and then both boxes over it. The initialiser hides the one it does not
// need, so the returned boxes can be ignored here: the content view holds them.
std::shared_ptr<View> buildContent() {
  auto content = named(View::create(platform::ui::Screen::main().bounds()), "contentView");
  auto backdrop = named(View::create(), "backgroundView");
  backdrop->setBackgroundColor(Color::black().withAlpha(0.4));
  content->addSubview(backdrop);
  pinEdges(content, backdrop);
  box(content, "messageWithTitleContainerView", "messageWithTitleBottomContainerView",
      "messageWithTitleSeperatorHeightConstraint", "labelMessageMessageWithTitle", true);
  box(content, "messageOnlyContainerView", "messageOnlyBottomContainerView", "messageOnlySeperatorHeightConstraint",
      "labelMessagemessageOnly", false);
  return content;
}

// A single cancel button fills the row. With two, each takes half the width, 135 of 270, cancel on
// the left and the other on the right.
std::shared_ptr<View> buildButtonRow(bool two) {
  auto row = named(View::create(Rect::make(0, 0, kBoxWidth, kButtonRowHeight)), "buttonContainerView");
  row->setBackgroundColor(Color::white());
  auto cancel = alertButton("buttonCancel");
  row->addSubview(cancel);
  pin(row, cancel, Attribute::left);
  pin(row, cancel, Attribute::top);
  pin(row, cancel, Attribute::bottom);
  if (!two) {
    pin(row, cancel, Attribute::right);
    return row;
  }
  relate(*row, cancel, Attribute::width, row, Attribute::width, 0, 0.5);
  auto other = alertButton("buttonFirstOther");
  row->addSubview(other);
  pin(row, other, Attribute::right);
  pin(row, other, Attribute::top);
  pin(row, other, Attribute::bottom);
  relate(*row, other, Attribute::width, row, Attribute::width, 0, 0.5);
  // Added after the buttons so that it lies over their backgrounds where they meet.
  auto separator = line();
  row->addSubview(separator);
  pin(row, separator, Attribute::centerX);
  pin(row, separator, Attribute::top);
  pin(row, separator, Attribute::bottom);
  fix(*row, separator, Attribute::width, 0.5, "seperatorWidthConstraint");
  return row;
}

// A failed load is written to the console and gives null. The callers check the pointer and go on
// without that part of the alert.
std::shared_ptr<View> load(const char* name) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(name);
  if (!loaded.ok()) {
    platform::Console::write("KVAlertView: " + loaded.error().message);
    return nullptr;
  }
  return loaded.value();
}

}  // namespace

// Must have run before the first alert is made, since load finds the layouts by these names. It
// stops at the first failure and returns it; names registered before that stay registered.
base::Status KVAlertView::registerInterfaceFiles() {
  auto& nibs = platform::ui::NibRegistry::shared();
  if (auto s = nibs.registerNib(kContentNib, buildContent); !s.ok()) return s;
  if (auto s = nibs.registerNib(kOneButtonNib, [] { return buildButtonRow(false); }); !s.ok()) return s;
  return nibs.registerNib(kTwoButtonNib, [] { return buildButtonRow(true); });
}

// The view itself is clear and as large as the screen. The dimming comes from the backdrop in the
// content, so it fades together with the box.
KVAlertView::KVAlertView() : View(platform::ui::Screen::main().bounds()) { setBackgroundColor(Color::clear()); }

std::shared_ptr<KVAlertView> KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
    const std::string& title, const std::string& message, std::weak_ptr<KVAlertViewDelegate> delegate,
    const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
  auto alert = std::make_shared<KVAlertView>();
  alert->contentView = load(kContentNib);
  // Has to come before the button row is loaded, because the number of titles kept here decides
  // between the one-button and the two-button layout.
  if (!otherButtonTitles.empty()) alert->otherButtonTitles_ = {otherButtonTitles.front()};
  alert->buttonContainerView = load(alert->otherButtonTitles_.empty() ? kOneButtonNib : kTwoButtonNib);
  alert->delegate_ = std::move(delegate);
  alert->cancelButtonTitle_ =
      cancelButtonTitle.empty() ? base::localized("public_cancel", "Localizable") : cancelButtonTitle;
  alert->title_ = title;
  alert->message_ = message;
  alert->connectOutlets();

  // The titled box is used only when both texts are present. With a title alone, the message-only
  // box shows the title as its message.
  const bool both = !title.empty() && !message.empty();
  if (alert->messageWithTitleContainerView) alert->messageWithTitleContainerView->setHidden(!both);
  if (alert->messageOnlyContainerView) alert->messageOnlyContainerView->setHidden(both);
  // From here on labelMessage, bottomContainerView and containerView stand for the parts of the
  // chosen box, so later code need not ask which one is showing.
  alert->labelMessage = both ? alert->labelMessageMessageWithTitle : alert->labelMessagemessageOnly;
  alert->bottomContainerView =
      both ? alert->messageWithTitleBottomContainerView : alert->messageOnlyBottomContainerView;
  alert->containerView = both ? alert->messageWithTitleContainerView : alert->messageOnlyContainerView;

  if (alert->contentView && alert->containerView) {
    alert->containerView->layer()->setCornerRadius(3);
    alert->containerView->setClipsToBounds(true);
    alert->containerViewCenterYConstraint = platform::ui::constraintOutlet(
        *alert->contentView, "containerViewCenterYConstraint", alert->containerView.get());
  }
  if (alert->containerViewCenterYConstraint) alert->containerViewCenterYConstraint->setConstant(0);
  for (const auto& c : {alert->messageWithTitleSeperatorHeightConstraint, alert->messageOnlySeperatorHeightConstraint,
                        alert->seperatorWidthConstraint}) {
    if (c) c->setConstant(hairline());
  }
  if (alert->contentView) {
    alert->addSubview(alert->contentView);
    pinEdges(alert, alert->contentView);
  }
  if (alert->buttonContainerView && alert->bottomContainerView) {
    alert->bottomContainerView->addSubview(alert->buttonContainerView);
    pinEdges(alert->bottomContainerView, alert->buttonContainerView);
  }
  // This first layout gives the labels their widths, the texts are then set by those widths, and
  // fitBox measures the result. The second layout applies the heights it chose. Measuring before
  // the texts are set would size an empty label.
  alert->layoutIfNeeded();  // the labels' widths count the message's lines
  alert->configureLabelsAndButtons();
  alert->fitBox();
  alert->layoutIfNeeded();
  return alert;
}

// Runs once both layouts are loaded and before they are joined, so it searches the two roots one
// after the other.
void KVAlertView::connectOutlets() {
  using platform::ui::outlet;
  // The views come from the content file, the buttons from a button row file.
  for (const auto& root : {contentView, buttonContainerView}) {
    if (!root) continue;
    const auto connect = [&root]<class T>(std::shared_ptr<T>& member, const char* id) {
      // Assigns only on a hit. The second root lacks the views of the first, and storing its
      // misses would wipe out what was already found.
      if (auto found = outlet<T>(root, id)) member = found;
    };
    const auto connectConstraint = [&root](std::shared_ptr<LayoutConstraint>& member, const char* id) {
      if (auto found = platform::ui::constraintOutlet(*root, id)) member = found;
    };
    connect(backgroundView, "backgroundView");
    connect(messageWithTitleContainerView, "messageWithTitleContainerView");
    connect(messageOnlyContainerView, "messageOnlyContainerView");
    connect(messageWithTitleBottomContainerView, "messageWithTitleBottomContainerView");
    connect(messageOnlyBottomContainerView, "messageOnlyBottomContainerView");
    connect(labelTitle, "labelTitle");
    connect(labelMessageMessageWithTitle, "labelMessageMessageWithTitle");
    connect(labelMessagemessageOnly, "labelMessagemessageOnly");
    connect(buttonCancel, "buttonCancel");
    connect(buttonFirstOther, "buttonFirstOther");
    connectConstraint(seperatorWidthConstraint, "seperatorWidthConstraint");
    connectConstraint(messageWithTitleSeperatorHeightConstraint, "messageWithTitleSeperatorHeightConstraint");
    connectConstraint(messageOnlySeperatorHeightConstraint, "messageOnlySeperatorHeightConstraint");
  }
  // The alert owns its buttons and the buttons own these actions, so a strong reference here would
  // form a cycle and the alert would never be released.
  auto weakSelf = weakSelfAs<KVAlertView>();
  if (buttonCancel) {
    buttonCancel->addAction([weakSelf] {
      if (auto self = weakSelf.lock()) self->buttonCancelTapped();
    });
  }
  if (buttonFirstOther) {
    buttonFirstOther->addAction([weakSelf] {
      if (auto self = weakSelf.lock()) self->buttonFirstOtherTapped();
    });
  }
}

void KVAlertView::configureLabelsAndButtons() {
  setTextToLabel(title_, labelTitle);
  // Matches the choice of box in the initialiser: an empty message puts the title in the message
  // label.
  setTextToLabel(message_.empty() ? title_ : message_, labelMessage);
  if (buttonCancel) buttonCancel->setTitle(cancelButtonTitle_, ControlState::normal);
  if (buttonFirstOther) buttonFirstOther->setTitleColor(KVAppColor::kvAlertViewTextColor(), ControlState::normal);
  if (!otherButtonTitles_.empty()) {
    if (buttonFirstOther) buttonFirstOther->setTitle(otherButtonTitles_.front(), ControlState::normal);
    // Next to another button cancel is grey and the other has the accent colour. When cancel
    // stands alone it takes the accent colour itself.
    if (buttonCancel) buttonCancel->setTitleColor(KVAppColor::kvLightGrayTextColor(), ControlState::normal);
  } else if (buttonCancel) {
    buttonCancel->setTitleColor(KVAppColor::kvAlertViewTextColor(), ControlState::normal);
  }
}

// Wrapped text gets the multi-line alert style, while text that fits on one line is set plain and
// keeps the label's own look. Empty text leaves the label as it is.
void KVAlertView::setTextToLabel(const std::string& text, const std::shared_ptr<Label>& label) {
  if (text.empty() || !label) return;
  platform::graphics::AttributedString styled(text, KVMDStyleHelper::multiLineAlertStyleAttributes());
  // The wider of the two message labels is the measure for the title as well. Inside a 270 box
  // with 16 at each side that is 238, which holds once the first layout has run.
  double width = 0;
  for (const auto& l : {labelMessageMessageWithTitle, labelMessagemessageOnly}) {
    if (l) width = std::max(width, l->frame().size.width);
  }
  // The height is unbounded so that the count depends on the width alone.
  const int lines = KVMDStyleHelper::boundingNumberOfLinesWithSizeAttributedString(
      {width, std::numeric_limits<double>::infinity()}, styled);
  if (lines > 1) {
    label->setAttributedText(std::move(styled));
  } else {
    label->setText(text);
  }
}

// Grows the box by as much as the message grows. Both constants must change together, because
// their difference is the fixed part of the box that the next step relies on.
void KVAlertView::fitBox() {
  if (!containerView || !labelMessage || !contentView) return;
  auto messageHeight = platform::ui::constraintOutlet(*containerView, kMessageHeight, labelMessage.get());
  auto boxHeight = platform::ui::constraintOutlet(*contentView, kBoxHeight, containerView.get());
  if (!messageHeight || !boxHeight) return;
  const double needed = labelMessage->sizeThatFits({labelMessage->frame().size.width, 0}).height;
  // A message too long for the screen is cut, so the buttons stay on it.
  const double rest = boxHeight->constant() - messageHeight->constant();
  // For a titled box in a view 568 high, the fixed part is 136 - 20 = 116, leaving 568 - 40 - 116
  // = 412 for the message. One that needs 51 gives a box of 167; one that needs 600 is held to
  // 412, and the box is 528. The outer maximum keeps the message at its present height or more,
  // even when there is little room.
  const double room = bounds().size.height - 2 * kScreenMargin - rest;
  const double height = std::max(messageHeight->constant(), std::min(needed, room));
  boxHeight->setConstant(rest + height);
  messageHeight->setConstant(height);
  labelMessage->setClipsToBounds(true);
}

// Index 0 is cancel and the others are shifted by one, so 1 reads the first stored title. A
// negative index or one past the end gives no value.
std::optional<std::string> KVAlertView::buttonTitleAtIndex(long index) const {
  if (index == 0) return cancelButtonTitle_;
  if (index >= 1 && index - 1 < static_cast<long>(otherButtonTitles_.size())) return otherButtonTitles_[index - 1];
  return std::nullopt;
}

void KVAlertView::show() {
  if (visible_) return;
  // Set before the delegate is called, so a second show from inside that callback returns at once.
  visible_ = true;
  auto self = selfAs<KVAlertView>();
  if (auto delegate = delegate_.lock()) delegate->willPresentAlertView(*this);
  // The application's key window stands in for the application delegate's.
  auto appWindow = platform::ui::Window::keyWindow();
  viewWindow_ = platform::ui::Window::create(appWindow ? appWindow->frame() : platform::ui::Screen::main().bounds());
  // The key window is read before the alert's own window takes over, and is kept weakly so that
  // finishDismissal can give the key status back if it still exists.
  appWindow_ = appWindow;
  auto controller = platform::ui::ViewController::create();
  // The new window holds the controller and the controller holds the alert, which keeps the alert
  // alive while it is up.
  controller->setView(self);
  viewWindow_->setRootViewController(controller);
  viewWindow_->setBackgroundColor(Color::clear());
  viewWindow_->setWindowLevel(platform::ui::Window::kLevelAlert);
  viewWindow_->setHidden(false);
  viewWindow_->makeKeyAndVisible();
  animateIn();
}

// Uses no window, so the key window is left alone. A null view is ignored before the visible flag
// is touched, and the alert can still be shown later.
void KVAlertView::showInView(const std::shared_ptr<View>& view) {
  if (visible_ || !view) return;
  visible_ = true;
  if (auto delegate = delegate_.lock()) delegate->willPresentAlertView(*this);
  view->addSubview(shared_from_this());
  animateIn();
}

// Sets the final values on the layers and lets the animations play over them, so the alert rests
// in its shown state when they end.
void KVAlertView::animateIn() {
  auto weakSelf = weakSelfAs<KVAlertView>();
  platform::ui::Transaction::begin();
  if (containerView) {
    containerView->layer()->setTransform(platform::graphics::Transform3D::identity());
    auto scale = platform::ui::BasicAnimation::withKeyPath("transform");
    scale->fromValue = platform::graphics::Transform3D::scaling(1.1, 1.1, 1);
    scale->toValue = platform::graphics::Transform3D::identity();
    scale->duration = kShowDuration;
    // The delegate hears that the alert is presented from the scale's completion, so this report
    // depends on the box being there.
    scale->completion = [weakSelf](bool) {
      auto self = weakSelf.lock();
      if (!self) return;
      if (auto delegate = self->delegate_.lock()) delegate->didPresentAlertView(*self);
    };
    containerView->layer()->addAnimation(scale, "transform");
  }
  if (contentView) {
    // Needed when the same alert is shown again, since the last fade out left the opacity at 0.
    contentView->layer()->setOpacity(1);
    auto fade = platform::ui::BasicAnimation::withKeyPath("opacity");
    fade->fromValue = 0.0;
    fade->toValue = 1.0;
    fade->duration = kShowDuration;
    contentView->layer()->addAnimation(fade, "opacity");
  }
  platform::ui::Transaction::commit();
}

// Closes the alert from code or from a tap; the clicked callback is sent by tapped alone. Clearing
// the flag first makes a second call during the fade, or from a delegate callback, do nothing.
void KVAlertView::dismissWithClickedButtonIndexAnimated(long buttonIndex, bool animated) {
  if (!visible_) return;
  visible_ = false;
  auto self = shared_from_this();  // a callback may drop the caller's last reference
  if (auto delegate = delegate_.lock()) delegate->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
  // Without content there is nothing to fade and no completion to wait for, so the dismissal
  // finishes in this call.
  if (!animated || !contentView) {
    finishDismissal(buttonIndex);
    return;
  }
  platform::ui::Transaction::begin();
  if (containerView) containerView->layer()->setTransform(platform::graphics::Transform3D::identity());
  // The layer's own value goes to 0 beneath the animation, so the content does not flash back
  // between the end of the fade and its removal.
  contentView->layer()->setOpacity(0);
  auto fade = platform::ui::BasicAnimation::withKeyPath("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.0;
  fade->duration = kDismissDuration;
  // Weak: its window or superview holds the alert until the fade ends.
  auto weakSelf = weakSelfAs<KVAlertView>();
  fade->completion = [weakSelf, buttonIndex](bool) {
    if (auto alert = weakSelf.lock()) alert->finishDismissal(buttonIndex);
  };
  contentView->layer()->addAnimation(fade, "opacity");
  platform::ui::Transaction::commit();
}

void KVAlertView::finishDismissal(long buttonIndex) {
  // Removing the alert and its window may release it: hold it to the end.
  auto self = shared_from_this();
  // Sent while the alert is still in its view or window; the removal follows once the delegate
  // returns.
  if (auto delegate = delegate_.lock()) delegate->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
  removeFromSuperview();
  if (viewWindow_) {
    // Read before the window is hidden, as hiding may change the answer. Key status goes back only
    // if the alert still had it, so another window that has since become key keeps it.
    const bool wasKey = viewWindow_->isKeyWindow();
    viewWindow_->setHidden(true);
    viewWindow_.reset();
    if (auto appWindow = appWindow_.lock(); appWindow && wasKey) appWindow->makeKeyWindow();
  }
}

void KVAlertView::buttonCancelTapped() { tapped(0); }
void KVAlertView::buttonFirstOtherTapped() { tapped(1); }

void KVAlertView::tapped(long index) {
  // Once per showing: a tap while the alert fades out reports nothing.
  if (!visible_) return;
  auto self = shared_from_this();  // held through the delegate's callbacks
  // With content in place, the delegate hears that the alert will dismiss, then of the click, and
  // that it did dismiss when the fade ends.
  dismissWithClickedButtonIndexAnimated(index, true);
  if (auto delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(*this, index);
}
