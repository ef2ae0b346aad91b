#include "ui/dialogs/KVAlertView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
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
using Attribute = LayoutConstraint::Attribute;

namespace {

constexpr const char* kContentNib = "KVAlertView";
constexpr const char* kOneButtonNib = "KVAlertViewOneButton";
constexpr const char* kTwoButtonNib = "KVAlertViewTwoButton";
// Constraint identifiers of the boxes that follow the message's height.
constexpr const char* kMessageHeight = "messageHeight";
constexpr const char* kBoxHeight = "boxHeight";
constexpr double kBoxWidth = 270;
constexpr double kButtonRowHeight = 44;
constexpr double kScreenMargin = 20;  // the least space above and below the box

double pixel() {
  const double scale = platform::ui::Screen::main().scale();
  return scale > 0 ? 1 / scale : 1;
}

std::shared_ptr<LayoutConstraint> relate(const std::shared_ptr<View>& holder, const std::shared_ptr<View>& view,
                                         Attribute attribute, const std::shared_ptr<View>& to, Attribute toAttribute,
                                         double constant = 0, double multiplier = 1, const char* id = "") {
  auto made =
      LayoutConstraint::make(view, attribute, LayoutConstraint::Relation::equal, to, toAttribute, multiplier, constant);
  made->identifier = id;
  holder->addConstraint(made);
  return made;
}

std::shared_ptr<LayoutConstraint> fix(const std::shared_ptr<View>& holder, const std::shared_ptr<View>& view,
                                      Attribute attribute, double constant, const char* id = "") {
  auto made = LayoutConstraint::fixed(view, attribute, constant);
  made->identifier = id;
  holder->addConstraint(made);
  return made;
}

void fillSides(const std::shared_ptr<View>& parent, const std::shared_ptr<View>& view, double inset = 0) {
  relate(parent, view, Attribute::left, parent, Attribute::left, inset);
  relate(parent, view, Attribute::right, parent, Attribute::right, -inset);
}

void fill(const std::shared_ptr<View>& parent, const std::shared_ptr<View>& view) {
  fillSides(parent, view);
  relate(parent, view, Attribute::top, parent, Attribute::top);
  relate(parent, view, Attribute::bottom, parent, Attribute::bottom);
}

template <class T>
std::shared_ptr<T> named(std::shared_ptr<T> view, const char* id) {
  view->setAccessibilityIdentifier(id);
  return view;
}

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

std::shared_ptr<Label> messageLabel(const char* id) {
  auto label = named(Label::create(), id);
  label->setFont(KVAppFonts::systemFontOfSize(14));
  label->setTextColor(KVAppColor::kvLightGrayTextColor());
  label->setTextAlignment(platform::ui::TextAlignment::center);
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
  relate(content, made, Attribute::centerX, content, Attribute::centerX);
  relate(content, made, Attribute::centerY, content, Attribute::centerY, 0, 1, "containerViewCenterYConstraint");
  fix(content, made, Attribute::width, kBoxWidth);
  const double messageTop = withTitle ? 52 : 24;
  const double messageBottomGap = withTitle ? 20 : 24;
  const double minimumMessage = 20;
  fix(content, made, Attribute::height, messageTop + minimumMessage + messageBottomGap + kButtonRowHeight, kBoxHeight);
  if (withTitle) {
    auto title = named(Label::create(), "labelTitle");
    title->setFont(KVAppFonts::boldSystemFontOfSize(17));
    title->setTextColor(KVAppColor::kvDarkTextColor());
    title->setTextAlignment(platform::ui::TextAlignment::center);
    made->addSubview(title);
    fillSides(made, title, 16);
    relate(made, title, Attribute::top, made, Attribute::top, 20);
    fix(made, title, Attribute::height, 22);
  }
  auto message = messageLabel(messageId);
  made->addSubview(message);
  fillSides(made, message, 16);
  relate(made, message, Attribute::top, made, Attribute::top, messageTop);
  fix(made, message, Attribute::height, minimumMessage, kMessageHeight);
  auto bottom = named(View::create(), bottomId);
  made->addSubview(bottom);
  fillSides(made, bottom);
  relate(made, bottom, Attribute::bottom, made, Attribute::bottom);
  fix(made, bottom, Attribute::height, kButtonRowHeight);
  auto separator = line();
  made->addSubview(separator);
  fillSides(made, separator);
  relate(made, separator, Attribute::bottom, bottom, Attribute::top);
  fix(made, separator, Attribute::height, 0.5, separatorId);
  return made;
}

std::shared_ptr<View> buildContent() {
  auto content = named(View::create(platform::ui::Screen::main().bounds()), "contentView");
  auto backdrop = named(View::create(), "backgroundView");
  backdrop->setBackgroundColor(Color::black().withAlpha(0.4));
  content->addSubview(backdrop);
  fill(content, backdrop);
  box(content, "messageWithTitleContainerView", "messageWithTitleBottomContainerView",
      "messageWithTitleSeperatorHeightConstraint", "labelMessageMessageWithTitle", true);
  box(content, "messageOnlyContainerView", "messageOnlyBottomContainerView", "messageOnlySeperatorHeightConstraint",
      "labelMessagemessageOnly", false);
  return content;
}

std::shared_ptr<View> buildButtonRow(bool two) {
  auto row = named(View::create(Rect::make(0, 0, kBoxWidth, kButtonRowHeight)), "buttonContainerView");
  row->setBackgroundColor(Color::white());
  auto cancel = alertButton("buttonCancel");
  row->addSubview(cancel);
  relate(row, cancel, Attribute::left, row, Attribute::left);
  relate(row, cancel, Attribute::top, row, Attribute::top);
  relate(row, cancel, Attribute::bottom, row, Attribute::bottom);
  if (!two) {
    relate(row, cancel, Attribute::right, row, Attribute::right);
    return row;
  }
  relate(row, cancel, Attribute::width, row, Attribute::width, 0, 0.5);
  auto other = alertButton("buttonFirstOther");
  row->addSubview(other);
  relate(row, other, Attribute::right, row, Attribute::right);
  relate(row, other, Attribute::top, row, Attribute::top);
  relate(row, other, Attribute::bottom, row, Attribute::bottom);
  relate(row, other, Attribute::width, row, Attribute::width, 0, 0.5);
  auto separator = line();
  row->addSubview(separator);
  relate(row, separator, Attribute::centerX, row, Attribute::centerX);
  relate(row, separator, Attribute::top, row, Attribute::top);
  relate(row, separator, Attribute::bottom, row, Attribute::bottom);
  fix(row, separator, Attribute::width, 0.5, "seperatorWidthConstraint");
  return row;
}

std::shared_ptr<View> load(const char* name) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(name);
  if (!loaded.ok()) {
    platform::Console::write("KVAlertView: " + loaded.error().message);
    return nullptr;
  }
  return loaded.value();
}

void visit(const std::shared_ptr<View>& view, const std::function<void(const std::shared_ptr<View>&)>& f) {
  f(view);
  for (const auto& sub : view->subviews()) visit(sub, f);
}

std::shared_ptr<LayoutConstraint> constraintOf(const View& holder, const std::shared_ptr<View>& first, const char* id) {
  for (const auto& c : holder.constraints()) {
    if (c->identifier == id && c->firstItem() == first) return c;
  }
  return nullptr;
}

}  // namespace

base::Status KVAlertView::registerInterfaceFiles() {
  auto& nibs = platform::ui::NibRegistry::shared();
  if (auto s = nibs.registerNib(kContentNib, buildContent); !s.ok()) return s;
  if (auto s = nibs.registerNib(kOneButtonNib, [] { return buildButtonRow(false); }); !s.ok()) return s;
  return nibs.registerNib(kTwoButtonNib, [] { return buildButtonRow(true); });
}

KVAlertView::KVAlertView() : View(platform::ui::Screen::main().bounds()) { setBackgroundColor(Color::clear()); }

std::shared_ptr<KVAlertView> KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
    const std::string& title, const std::string& message, std::weak_ptr<KVAlertViewDelegate> delegate,
    const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
  auto alert = std::make_shared<KVAlertView>();
  alert->contentView = load(kContentNib);
  if (!otherButtonTitles.empty()) alert->otherButtonTitles_ = {otherButtonTitles.front()};
  alert->buttonContainerView = load(alert->otherButtonTitles_.empty() ? kOneButtonNib : kTwoButtonNib);
  alert->delegate_ = std::move(delegate);
  alert->cancelButtonTitle_ =
      cancelButtonTitle.empty() ? base::localized("public_cancel", "Localizable") : cancelButtonTitle;
  alert->title_ = title;
  alert->message_ = message;
  if (alert->contentView) alert->connectOutlets(alert->contentView);
  if (alert->buttonContainerView) alert->connectOutlets(alert->buttonContainerView);

  const bool both = !title.empty() && !message.empty();
  if (alert->messageWithTitleContainerView) alert->messageWithTitleContainerView->setHidden(!both);
  if (alert->messageOnlyContainerView) alert->messageOnlyContainerView->setHidden(both);
  alert->labelMessage = both ? alert->labelMessageMessageWithTitle : alert->labelMessagemessageOnly;
  alert->bottomContainerView =
      both ? alert->messageWithTitleBottomContainerView : alert->messageOnlyBottomContainerView;
  alert->containerView = both ? alert->messageWithTitleContainerView : alert->messageOnlyContainerView;

  if (alert->contentView && alert->containerView) {
    alert->containerView->layer()->setCornerRadius(3);
    alert->containerView->setClipsToBounds(true);
    alert->containerViewCenterYConstraint =
        constraintOf(*alert->contentView, alert->containerView, "containerViewCenterYConstraint");
  }
  if (alert->containerViewCenterYConstraint) alert->containerViewCenterYConstraint->setConstant(0);
  for (const auto& c : {alert->messageWithTitleSeperatorHeightConstraint, alert->messageOnlySeperatorHeightConstraint,
                        alert->seperatorWidthConstraint}) {
    if (c) c->setConstant(pixel());
  }
  if (alert->contentView) {
    alert->addSubview(alert->contentView);
    fill(alert, alert->contentView);
  }
  if (alert->buttonContainerView && alert->bottomContainerView) {
    alert->bottomContainerView->addSubview(alert->buttonContainerView);
    fill(alert->bottomContainerView, alert->buttonContainerView);
  }
  alert->layoutIfNeeded();  // the labels' widths count the message's lines
  alert->configureLabelsAndButtons();
  alert->fitBox();
  alert->layoutIfNeeded();
  return alert;
}

void KVAlertView::connectOutlets(const std::shared_ptr<View>& root) {
  auto label = [](const std::shared_ptr<View>& v) { return std::dynamic_pointer_cast<Label>(v); };
  auto button = [](const std::shared_ptr<View>& v) { return std::dynamic_pointer_cast<Button>(v); };
  std::weak_ptr<KVAlertView> weakSelf = std::static_pointer_cast<KVAlertView>(shared_from_this());
  visit(root, [&](const std::shared_ptr<View>& v) {
    const std::string& id = v->accessibilityIdentifier();
    if (id == "backgroundView") backgroundView = v;
    if (id == "messageWithTitleContainerView") messageWithTitleContainerView = v;
    if (id == "messageOnlyContainerView") messageOnlyContainerView = v;
    if (id == "messageWithTitleBottomContainerView") messageWithTitleBottomContainerView = v;
    if (id == "messageOnlyBottomContainerView") messageOnlyBottomContainerView = v;
    if (id == "labelTitle") labelTitle = label(v);
    if (id == "labelMessageMessageWithTitle") labelMessageMessageWithTitle = label(v);
    if (id == "labelMessagemessageOnly") labelMessagemessageOnly = label(v);
    if (id == "buttonCancel" && button(v)) {
      buttonCancel = button(v);
      buttonCancel->addAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->buttonCancelTapped();
      });
    }
    if (id == "buttonFirstOther" && button(v)) {
      buttonFirstOther = button(v);
      buttonFirstOther->addAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->buttonFirstOtherTapped();
      });
    }
    for (const auto& c : v->constraints()) {
      if (c->identifier == "seperatorWidthConstraint") seperatorWidthConstraint = c;
      if (c->identifier == "messageWithTitleSeperatorHeightConstraint") messageWithTitleSeperatorHeightConstraint = c;
      if (c->identifier == "messageOnlySeperatorHeightConstraint") messageOnlySeperatorHeightConstraint = c;
    }
  });
}

void KVAlertView::configureLabelsAndButtons() {
  setTextToLabel(title_, labelTitle);
  setTextToLabel(message_.empty() ? title_ : message_, labelMessage);
  if (buttonCancel) buttonCancel->setTitle(cancelButtonTitle_, ControlState::normal);
  if (buttonFirstOther) buttonFirstOther->setTitleColor(KVAppColor::kvAlertViewTextColor(), ControlState::normal);
  if (!otherButtonTitles_.empty()) {
    if (buttonFirstOther) buttonFirstOther->setTitle(otherButtonTitles_.front(), ControlState::normal);
    if (buttonCancel) buttonCancel->setTitleColor(KVAppColor::kvLightGrayTextColor(), ControlState::normal);
  } else if (buttonCancel) {
    buttonCancel->setTitleColor(KVAppColor::kvAlertViewTextColor(), ControlState::normal);
  }
}

void KVAlertView::setTextToLabel(const std::string& text, const std::shared_ptr<Label>& label) {
  if (text.empty() || !label) return;
  platform::graphics::AttributedString styled(text, KVMDStyleHelper::multiLineAlertStyleAttributes());
  double width = 0;
  for (const auto& l : {labelMessageMessageWithTitle, labelMessagemessageOnly}) {
    if (l) width = std::max(width, l->frame().size.width);
  }
  const int lines = KVMDStyleHelper::boundingNumberOfLinesWithSizeAttributedString(
      {width, std::numeric_limits<double>::infinity()}, styled);
  if (lines > 1) {
    label->setAttributedText(std::move(styled));
  } else {
    label->setText(text);
  }
}

void KVAlertView::fitBox() {
  if (!containerView || !labelMessage || !contentView) return;
  auto messageHeight = constraintOf(*containerView, labelMessage, kMessageHeight);
  auto boxHeight = constraintOf(*contentView, containerView, kBoxHeight);
  if (!messageHeight || !boxHeight) return;
  const auto measurer = platform::graphics::TextMeasurer::installed();
  const double width = labelMessage->frame().size.width;
  const double needed =
      labelMessage->attributedText()
          ? measurer->sizeFor(*labelMessage->attributedText(), width).height
          : measurer
                ->sizeFor(platform::graphics::AttributedString(labelMessage->text(), {.font = labelMessage->font()}),
                          width)
                .height;
  // A message too long for the screen is cut, so the buttons stay on it.
  const double rest = boxHeight->constant() - messageHeight->constant();
  const double room = bounds().size.height - 2 * kScreenMargin - rest;
  const double height = std::max(messageHeight->constant(), std::min(std::ceil(needed), room));
  boxHeight->setConstant(rest + height);
  messageHeight->setConstant(height);
  labelMessage->setClipsToBounds(true);
}

std::optional<std::string> KVAlertView::buttonTitleAtIndex(long index) const {
  if (index == 0) return cancelButtonTitle_;
  if (index >= 1 && index - 1 < static_cast<long>(otherButtonTitles_.size())) return otherButtonTitles_[index - 1];
  return std::nullopt;
}

void KVAlertView::show() {
  if (visible_) return;
  visible_ = true;
  auto self = std::static_pointer_cast<KVAlertView>(shared_from_this());
  if (auto delegate = delegate_.lock()) delegate->willPresentAlertView(*this);
  // The application's key window stands in for the application delegate's.
  auto appWindow = platform::ui::Window::keyWindow();
  viewWindow_ = platform::ui::Window::create(appWindow ? appWindow->frame() : platform::ui::Screen::main().bounds());
  appWindow_ = appWindow;
  auto controller = platform::ui::ViewController::create();
  controller->setView(self);
  viewWindow_->setRootViewController(controller);
  viewWindow_->setBackgroundColor(Color::clear());
  viewWindow_->setWindowLevel(platform::ui::Window::kLevelAlert);
  viewWindow_->setHidden(false);
  viewWindow_->makeKeyAndVisible();
  animateIn();
}

void KVAlertView::showInView(const std::shared_ptr<View>& view) {
  if (visible_ || !view) return;
  visible_ = true;
  if (auto delegate = delegate_.lock()) delegate->willPresentAlertView(*this);
  view->addSubview(shared_from_this());
  animateIn();
}

void KVAlertView::animateIn() {
  std::weak_ptr<KVAlertView> weakSelf = std::static_pointer_cast<KVAlertView>(shared_from_this());
  platform::ui::Transaction::begin();
  if (containerView) {
    containerView->layer()->setTransform(platform::graphics::Transform3D::identity());
    auto scale = platform::ui::BasicAnimation::withKeyPath("transform");
    scale->fromValue = platform::graphics::Transform3D::scaling(1.1, 1.1, 1);
    scale->toValue = platform::graphics::Transform3D::identity();
    scale->duration = kShowDuration;
    scale->completion = [weakSelf](bool) {
      auto self = weakSelf.lock();
      if (!self) return;
      if (auto delegate = self->delegate_.lock()) delegate->didPresentAlertView(*self);
    };
    containerView->layer()->addAnimation(scale, "transform");
  }
  if (contentView) {
    contentView->layer()->setOpacity(1);
    auto fade = platform::ui::BasicAnimation::withKeyPath("opacity");
    fade->fromValue = 0.0;
    fade->toValue = 1.0;
    fade->duration = kShowDuration;
    contentView->layer()->addAnimation(fade, "opacity");
  }
  platform::ui::Transaction::commit();
}

void KVAlertView::dismissWithClickedButtonIndexAnimated(long buttonIndex, bool animated) {
  if (!visible_) return;
  visible_ = false;
  auto self = shared_from_this();  // a callback may drop the caller's last reference
  if (auto delegate = delegate_.lock()) delegate->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
  if (!animated || !contentView) {
    finishDismissal(buttonIndex);
    return;
  }
  platform::ui::Transaction::begin();
  if (containerView) containerView->layer()->setTransform(platform::graphics::Transform3D::identity());
  contentView->layer()->setOpacity(0);
  auto fade = platform::ui::BasicAnimation::withKeyPath("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.0;
  fade->duration = kDismissDuration;
  // Weak: its window or superview holds the alert until the fade ends.
  std::weak_ptr<KVAlertView> weakSelf = std::static_pointer_cast<KVAlertView>(self);
  fade->completion = [weakSelf, buttonIndex](bool) {
    if (auto alert = weakSelf.lock()) alert->finishDismissal(buttonIndex);
  };
  contentView->layer()->addAnimation(fade, "opacity");
  platform::ui::Transaction::commit();
}

void KVAlertView::finishDismissal(long buttonIndex) {
  // Removing the alert and its window may release it: hold it to the end.
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
  removeFromSuperview();
  if (viewWindow_) {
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
  dismissWithClickedButtonIndexAnimated(index, true);
  if (auto delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(*this, index);
}
