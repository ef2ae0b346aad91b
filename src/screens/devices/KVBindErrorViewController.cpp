/*
 * Shows why binding a device failed, on one of two stacked panels chosen by type_. buildLayout
 * makes the views, connectOutlets finds them by identifier, and viewDidLoad wires the buttons and
 * runs configureViewsAccordingToErrorType, which setType runs again when the type changes on a
 * loaded view. For the common panel, panelOf turns the type and the scale flag into texts and
 * configureCommonPanel puts them into the views. Setting the scale flag or the too-many-devices
 * reason refreshes nothing by itself, so a host sets them before the view loads or before the
 * setType call they belong to. Taps go to a weakly held delegate.
 */
#include "screens/devices/KVBindErrorViewController.h"

#include <map>
#include <string>

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/detail/Looks.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::ui::outlet;
using platform::ui::Rect;
using screens::devices::detail::centredLabel;
using screens::devices::detail::imageNamed;
using screens::devices::detail::scaled;
using screens::devices::detail::tintButton;
using Attribute = platform::ui::LayoutConstraint::Attribute;

namespace {

// Layout lengths before scaling to the screen width.
constexpr double kTitleTop = 48;
// Side of the round resolve button. viewDidLoad takes half of it as the corner radius, so the
// frame and the radius must both use this constant.
constexpr double kResolveSide = 184.32;
constexpr double kResolveLabelGap = 20.48;
// Comes to about 17.07 before scaling.
constexpr double kTipGap = 256.0 / 15.0;
// Used without scaled(): a view 375 wide leaves 375 - 2 * 30 = 315 for the texts and the bottom
// buttons.
constexpr double kSideMargin = 30;
constexpr double kIconSide = 72;
// Also unscaled. The help button ends exactly this far above the bottom of the skip button, so the
// two touch without overlapping.
constexpr double kBottomButtonHeight = 44;

// What the common panel shows for a type; an empty info or tip is left out.
struct Panel {
  const char* event = nullptr;  // null: none
  std::string title, info, tip, resolve, skip;
  // Stays for types 5 to 8; types 3 and 4 name their own picture.
  const char* icon = "binding_failure_btn_search";
  bool getHelp = false;
};

// Works in two passes: the first fills the band panel for the type, the second replaces single
// texts when the scale flag is set. It touches no views, so it can be read as a table of what each
// type shows.
Panel panelOf(int64_t type, bool scale) {
  Panel p;
  // Defaults come first, so a case below names just what differs: type 5 keeps this skip text, the
  // retry text and the search icon.
  p.skip = base::localized(KVBindErrorViewController::kBandSkipKey);
  p.resolve = base::localized("band_notFind_retry");
  switch (type) {
    case 3:
      p.event = "BindBandNetTips";
      p.title = base::localized("band_keepOnLine");
      p.icon = "bound_network_img_wifi";
      p.resolve = base::localized("band_clickRetry");
      break;
    case 4:
      p.event = "BindBandBLETips";
      p.title = base::localized("band_error_openBlueTooth");
      p.tip = base::localized("bindError_click_set");
      p.icon = "binding_failure_btn_bluetooth";
      p.resolve = base::localized("band_touchOpen");
      break;
    case 5:
      p.event = "BandTooMuch";
      p.title = base::localized("bandError_leave_otherBands_retry");
      break;
    // This case sets no event, so showing type 6 logs nothing.
    case 6:
      p.title = base::localized("bandError_error");
      p.info = base::localized("bandError_nearby");
      p.getHelp = true;
      break;
    case 7:
      p.event = "BindByOthers";
      p.title = base::localized("band_beConnected");
      p.info = base::localized("bandError_unBlind_retry");
      break;
    default:  // 8
      p.event = "BindBandNotFound";
      p.title = base::localized("band_notFind_band");
      p.info = base::localized("bandError_keepPower_closeTo_phone");
      p.getHelp = true;
      break;
  }
  // The scale texts are laid over the finished band panel, so what a case below doesn't name
  // stays: type 4 keeps its title, tip, icon and event and changes just the skip text.
  if (!scale) return p;
  // The scale search's texts; types 5 and 7 have none.
  switch (type) {
    case 3:
    case 4:
      p.skip = base::localized("scale_search_cancel");
      break;
    case 6:
      p.title = base::localized("scale_search_add_failed");
      p.info = base::localized("scale_search_restart_bluetooth");
      p.skip = base::localized("scale_search_cancel");
      break;
    case 8:
      // Clears the event set in the first pass, so a scale that isn't found isn't counted as
      // BindBandNotFound.
      p.event = nullptr;
      p.title = base::localized("scale_search_result_failed");
      p.info = base::localized("scale_search_result_failed_makesure_installed_right");
      p.skip = base::localized("scale_search_cancel");
      break;
    default:
      break;
  }
  return p;
}

std::shared_ptr<platform::ui::Label> makeLabel(const char* id, const platform::ui::Font& font) {
  auto label = centredLabel(id);
  label->setFont(font);
  return label;
}

// Leaves the button without a title; its text comes from a separate label placed inside or below
// it.
std::shared_ptr<platform::ui::Button> makeButton(const char* id) {
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(id);
  return button;
}

}  // namespace

// Stores the type directly instead of going through setType. Nothing is shown or logged until the
// view loads, which leaves the host time to set the scale flag, the reason and the delegate.
std::shared_ptr<KVBindErrorViewController> KVBindErrorViewController::initWithBindErrorType(int64_t type) {
  auto screen = std::make_shared<KVBindErrorViewController>();
  screen->type_ = type;
  return screen;
}

// Creates the view tree with identifiers and fixed styles but no frames for the subviews;
// viewDidLayoutSubviews places them. The identifiers are the sole link to connectOutlets, so a
// view added here needs its own identifier and a matching line there.
std::shared_ptr<platform::ui::View> KVBindErrorViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::white());

  auto common = platform::ui::View::create();
  common->setAccessibilityIdentifier(kCommonPanelId);
  common->setBackgroundColor(platform::ui::Color::white());
  common->addSubview(makeLabel(kTitleId, KVAppFonts::boldSystemFontOfSize(17)));
  auto info = makeLabel(kInfoId, KVAppFonts::systemFontOfSize(15));
  info->setNumberOfLines(0);
  common->addSubview(info);
  auto resolve = makeButton(kResolveId);
  resolve->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // Keeps the icon inside the round shape that viewDidLoad gives the layer.
  resolve->setClipsToBounds(true);
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::center);
  resolve->addSubview(icon);
  common->addSubview(resolve);
  // A sibling of the button, not a child: it sits below the circle, where the button's clipping
  // would cut it off.
  common->addSubview(makeLabel(kResolveLabelId, KVAppFonts::systemFontOfSize(17)));
  auto tip = makeLabel(kTipId, KVAppFonts::systemFontOfSize(15));
  tip->setNumberOfLines(0);
  common->addSubview(tip);
  auto help = makeButton(kHelpId);
  auto helpLabel = makeLabel(kHelpLabelId, KVAppFonts::systemFontOfSize(15));
  helpLabel->setTextColor(KVAppColor::kvAppTintColor());
  help->addSubview(helpLabel);
  common->addSubview(help);
  auto skip = makeButton(kSkipId);
  auto skipLabel = makeLabel(kSkipLabelId, KVAppFonts::systemFontOfSize(17));
  skipLabel->setTextColor(KVAppColor::kvLightGrayTextColor());
  // A starting text. configureCommonPanel replaces it, for a band with the same key by way of
  // panelOf.
  skipLabel->setText(base::localized(kBandSkipKey));
  skip->addSubview(skipLabel);
  common->addSubview(skip);
  root->addSubview(common);

  // Lies above the common panel with the same frame and a white background, so it would cover that
  // panel if both were visible.
  auto unsupported = platform::ui::View::create();
  unsupported->setAccessibilityIdentifier(kUnsupportedPanelId);
  unsupported->setBackgroundColor(platform::ui::Color::white());
  unsupported->addSubview(makeLabel(kUnsupportedTitleId, KVAppFonts::boldSystemFontOfSize(17)));
  auto subtitle = makeLabel(kUnsupportedSubtitleId, KVAppFonts::systemFontOfSize(15));
  subtitle->setNumberOfLines(0);
  unsupported->addSubview(subtitle);
  auto image = platform::ui::ImageView::create();
  image->setAccessibilityIdentifier(kUnsupportedImageId);
  image->setContentMode(platform::ui::ContentsGravity::center);
  unsupported->addSubview(image);
  unsupported->addSubview(tintButton(kOKId));
  root->addSubview(unsupported);
  return root;
}

// Must run before anything that fills or compares the outlets. The methods that use them test for
// null and skip a view that wasn't found.
void KVBindErrorViewController::connectOutlets() {
  const auto& root = view();
  commonPanel = outlet<platform::ui::View>(root, kCommonPanelId);
  unsupportedPanel = outlet<platform::ui::View>(root, kUnsupportedPanelId);
  labelTitle = outlet<platform::ui::Label>(root, kTitleId);
  labelInfo = outlet<platform::ui::Label>(root, kInfoId);
  labelTip = outlet<platform::ui::Label>(root, kTipId);
  labelResolve = outlet<platform::ui::Label>(root, kResolveLabelId);
  labelSkip = outlet<platform::ui::Label>(root, kSkipLabelId);
  labelGetHelp = outlet<platform::ui::Label>(root, kHelpLabelId);
  labelUnsupportedTitle = outlet<platform::ui::Label>(root, kUnsupportedTitleId);
  labelUnsupportedSubtitle = outlet<platform::ui::Label>(root, kUnsupportedSubtitleId);
  imageViewIcon = outlet<platform::ui::ImageView>(root, kIconId);
  imageViewUnsupported = outlet<platform::ui::ImageView>(root, kUnsupportedImageId);
  buttonResolve = outlet<platform::ui::Button>(root, kResolveId);
  buttonSkip = outlet<platform::ui::Button>(root, kSkipId);
  buttonGetHelp = outlet<platform::ui::Button>(root, kHelpId);
  buttonOK = outlet<platform::ui::Button>(root, kOKId);
}

// The order matters: the outlets are connected first, since the wiring, the styling and the
// configuration all go through them.
void KVBindErrorViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  setAllowLeftSwipe(false);
  connectOutlets();
  // The actions hold weak pointers because the screen owns its buttons through the outlets; a
  // strong pointer back would keep both alive for good. Locking self inside the action also keeps
  // the screen alive until the handler returns, even if the delegate closes it meanwhile.
  auto weak = weakSelfAs<KVBindErrorViewController>();
  auto wire = [&](const std::shared_ptr<platform::ui::Button>& button,
                  void (KVBindErrorViewController::*action)(platform::ui::Button*)) {
    if (!button) return;
    std::weak_ptr<platform::ui::Button> weakButton = button;
    button->addAction([weak, weakButton, action] {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self) ((*self).*action)(sender.get());
    });
  };
  wire(buttonResolve, &KVBindErrorViewController::buttonResolveSolutionTapped);
  wire(buttonSkip, &KVBindErrorViewController::buttonSkipBindTapped);
  wire(buttonGetHelp, &KVBindErrorViewController::buttonGetHelpTapped);
  // The OK button of the not-supported panel shares the skip handler, so the delegate hears the
  // same call from both panels.
  wire(buttonOK, &KVBindErrorViewController::buttonSkipBindTapped);

  if (buttonResolve) buttonResolve->layer()->setCornerRadius(scaled(kResolveSide) / 2);
  if (labelUnsupportedTitle) labelUnsupportedTitle->setFont(KVAppFonts::systemFontOfSize(17));
  // Uses the type stored before loading, and logs that type's event if it has one.
  configureViewsAccordingToErrorType();
  if (buttonOK) buttonOK->setTitle(base::localized("bluetooth_ignore_hint_i_know"), platform::ui::ControlState::normal);
  if (labelGetHelp) labelGetHelp->setText(base::localized("band_notFind_getHelp"));
}

// Places everything by hand from top to bottom, for both panels, hidden or not. Texts change
// height with the type, which is why configuring ends with setNeedsLayout.
void KVBindErrorViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  const double textWidth = width - 2 * kSideMargin;
  // Gives a label the height its text needs at textWidth and returns its bottom edge. A missing
  // label returns y unchanged and one without text gets height 0, but the gap the caller adds
  // after it remains.
  auto fit = [&](const std::shared_ptr<platform::ui::Label>& label, double y) {
    if (!label) return y;
    const double h = label->text().empty() && !label->attributedText() ? 0 : label->sizeThatFits({textWidth, 0}).height;
    label->setFrame(Rect::make(kSideMargin, y, textWidth, h));
    return y + h;
  };
  for (const auto& panel : {commonPanel, unsupportedPanel}) {
    if (panel) panel->setFrame(Rect::make(0, 0, width, height));
  }

  double y = fit(labelTitle, scaled(kTitleTop));
  y = fit(labelInfo, y + 12);
  const double side = scaled(kResolveSide);
  // The button starts 30 percent down the view unless the texts reach further. With a height of
  // 667 that is 200.1; texts ending at 150 leave it there (174 is less), while texts ending at 190
  // push it to 214.
  const double resolveTop = std::max(y + 24, height * 0.3);
  if (buttonResolve) {
    buttonResolve->setFrame(Rect::make((width - side) / 2, resolveTop, side, side));
    // The icon is a subview of the button, so its frame is centred in the button's coordinates,
    // not the panel's.
    if (imageViewIcon)
      imageViewIcon->setFrame(Rect::make((side - scaled(kIconSide)) / 2, (side - scaled(kIconSide)) / 2,
                                         scaled(kIconSide), scaled(kIconSide)));
  }
  y = fit(labelResolve, resolveTop + side + scaled(kResolveLabelGap));
  fit(labelTip, y + scaled(kTipGap));

  // Places a button by its bottom edge and lets its label fill it. With a height of 667 the skip
  // button spans 607 to 651 and the help button 563 to 607.
  auto bottomButton = [&](const std::shared_ptr<platform::ui::Button>& button,
                          const std::shared_ptr<platform::ui::Label>& label, double bottom) {
    if (!button) return;
    button->setFrame(Rect::make(kSideMargin, bottom - kBottomButtonHeight, textWidth, kBottomButtonHeight));
    if (label) label->setFrame(Rect::make(0, 0, textWidth, kBottomButtonHeight));
  };
  bottomButton(buttonSkip, labelSkip, height - 16);
  bottomButton(buttonGetHelp, labelGetHelp, height - 16 - kBottomButtonHeight);

  // Starts again from the top, since the not-supported panel has its own column of views.
  y = fit(labelUnsupportedTitle, scaled(kTitleTop));
  y = fit(labelUnsupportedSubtitle, y + 12);
  if (imageViewUnsupported) {
    const double imageSide = scaled(160);
    imageViewUnsupported->setFrame(
        Rect::make((width - imageSide) / 2, std::max(y + 24, height * 0.3), imageSide, imageSide));
  }
  if (buttonOK)
    buttonOK->setFrame(Rect::make(kSideMargin, height - 16 - kBottomButtonHeight, textWidth, kBottomButtonHeight));
}

// Embeds the screen as a child of the host. The view joins the container before the constraints
// are made, because a constraint between two views needs them in one tree. The frame gives the
// right size at once and the four edge constraints keep it when the container resizes. The screen
// must already be owned by a shared_ptr for shared_from_this(), and container and host must not be
// null.
void KVBindErrorViewController::addToViewInViewController(const std::shared_ptr<platform::ui::View>& container,
                                                          const std::shared_ptr<platform::ui::ViewController>& host) {
  using platform::ui::LayoutConstraint;
  host->addChildViewController(shared_from_this());
  const auto& own = view();
  own->setFrame(container->bounds());
  container->addSubview(own);
  didMoveToParentViewController(host.get());
  for (Attribute edge : {Attribute::top, Attribute::left, Attribute::bottom, Attribute::right}) {
    container->addConstraint(
        LayoutConstraint::make(own, edge, LayoutConstraint::Relation::equal, container, edge, 1, 0));
  }
}

// Setting the same type again does nothing, so its event isn't logged twice. Before the view loads
// the type is just stored, and viewDidLoad configures from it.
void KVBindErrorViewController::setType(int64_t type) {
  if (type == type_) return;
  type_ = type;
  if (isViewLoaded()) configureViewsAccordingToErrorType();
}

// The labels are told apart by comparing pointers with the outlets. The not-supported subtitle
// matches neither and keeps the plain multi-line style.
void KVBindErrorViewController::setMultiLine(const std::shared_ptr<platform::ui::Label>& label,
                                             const std::string& text) {
  if (!label) return;
  platform::graphics::TextAttributes attributes = KVMDStyleHelper::multiLineStyleAttributes();
  // The common panel's texts take the dark 15-point face over the body style.
  if (label == labelInfo || label == labelTip) {
    attributes.font = KVAppFonts::systemFontOfSize(15);
    attributes.foregroundColor = KVAppColor::kvDarkTextColor();
  }
  label->setAttributedText(platform::graphics::AttributedString(text, attributes));
}

// Leaves at most one panel visible. Each call for a common type logs its event again, so call it
// for a real change and not merely to refresh the view.
void KVBindErrorViewController::configureViewsAccordingToErrorType() {
  const auto& root = view();
  if (type_ <= KVBindErrorTypeNone || type_ > KVBindErrorTypeNotFound) {
    // 0, and a type no host sends, show nothing.
    root->setHidden(true);
    return;
  }
  // Types 1 and 2 offer no retry, so they return before panelOf and log no event for being shown.
  if (type_ == KVBindErrorTypeDeviceTooOld || type_ == KVBindErrorTypeNoBluetoothLE) {
    if (commonPanel) commonPanel->setHidden(true);
    if (unsupportedPanel) unsupportedPanel->setHidden(false);
    root->setHidden(false);
    if (labelUnsupportedTitle) labelUnsupportedTitle->setText(base::localized("multi_devices_title"));
    const bool old = type_ == KVBindErrorTypeDeviceTooOld;
    setMultiLine(labelUnsupportedSubtitle,
                 base::localized(old ? "bindError_need_iphone4s_above" : "band_searchError_bluetoothInfo"));
    if (imageViewUnsupported) {
      imageViewUnsupported->setImage(imageNamed(old ? "binding_failure_version_low" : "binding_failure_img_bluetooth"));
    }
    root->setNeedsLayout();
    return;
  }
  if (unsupportedPanel) unsupportedPanel->setHidden(true);
  if (commonPanel) commonPanel->setHidden(false);
  root->setHidden(false);
  configureCommonPanel();
  root->setNeedsLayout();
}

// Expects a type from 3 to 8, which its caller has checked; panelOf would treat another value as
// type 8.
void KVBindErrorViewController::configureCommonPanel() {
  const Panel panel = panelOf(type_, isScaleError_);
  if (panel.event) {
    // This event alone carries a reason, sent as decimal text: a reason of 2 is logged as "2".
    if (type_ == KVBindErrorTypeTooManyDevices) {
      ZRStat::logCountEventIDAttributes(panel.event,
                                        {{"Reason", base::stringWithFormat("%ld", long(tooManyDevicesReason_))}});
    } else {
      ZRStat::logCountEventID(panel.event);
    }
  }
  if (labelTitle) labelTitle->setText(panel.title);
  setMultiLine(labelInfo, panel.info);
  setMultiLine(labelTip, panel.tip);
  // Hides the tip for types without one; among the types, 4 alone has a tip.
  if (labelTip) labelTip->setHidden(panel.tip.empty());
  if (imageViewIcon) imageViewIcon->setImage(imageNamed(panel.icon));
  if (labelResolve) labelResolve->setText(panel.resolve);
  if (labelSkip) labelSkip->setText(panel.skip);
  if (buttonGetHelp) buttonGetHelp->setHidden(!panel.getHelp);
  // The help label doesn't pass through setMultiLine, so this loop gives it the same look as the
  // info and the tip, replacing the tint colour from buildLayout.
  for (const auto& label : {labelInfo, labelTip, labelGetHelp}) {
    if (!label) continue;
    label->setFont(KVAppFonts::systemFontOfSize(15));
    label->setTextColor(KVAppColor::kvDarkTextColor());
  }
}

// Type 4 asks the delegate to open Bluetooth; the other types ask it to search again. Type 6, and
// type 8 for a scale, search again without logging.
void KVBindErrorViewController::buttonResolveSolutionTapped(platform::ui::Button* sender) {
  auto delegate = delegate_.lock();
  if (type_ == KVBindErrorTypeBluetoothOff) {
    ZRStat::logCountEventID("BindBandBLETipsTurnOn");
    if (delegate) delegate->bindErrorViewControllerOpenBluetoothWithSender(*this, sender);
    return;
  }
  switch (type_) {
    case KVBindErrorTypeNetwork:
      ZRStat::logCountEventID("BindBandNetTipsTurnOn");
      break;
    case KVBindErrorTypeNotFound:
      if (!isScaleError_) ZRStat::logCountEventIDAttributes("BindBandScanAgain", {{"Source", "1"}});
      break;
    case KVBindErrorTypeBoundByOthers:
      ZRStat::logCountEventIDAttributes("BindBandScanAgain", {{"Source", "2"}});
      break;
    case KVBindErrorTypeTooManyDevices:
      ZRStat::logCountEventIDAttributes("BindBandScanAgain", {{"Source", "3"}});
      break;
    default:
      break;
  }
  if (delegate) delegate->bindErrorViewControllerResearchWithSender(*this, sender);
}

// Serves both the skip and the OK button. A type missing from the table, such as 6 or 8, logs
// nothing, but the delegate is still told.
void KVBindErrorViewController::buttonSkipBindTapped(platform::ui::Button* sender) {
  static const std::map<int64_t, const char*> pages = {
      {KVBindErrorTypeNoBluetoothLE, "2"}, {KVBindErrorTypeBoundByOthers, "3"}, {KVBindErrorTypeTooManyDevices, "4"},
      {KVBindErrorTypeBluetoothOff, "5"},  {KVBindErrorTypeNetwork, "6"},
  };
  if (auto page = pages.find(type_); page != pages.end()) {
    ZRStat::logCountEventIDAttributes("BindBandSkipPair", {{"Page", page->second}});
  }
  if (auto delegate = delegate_.lock()) delegate->bindErrorViewControllerDidTapButtonSkipBind(*this, sender);
}

// Logs even when the delegate is gone. Here the delegate is called before the event is logged, and
// the logging reads no members.
void KVBindErrorViewController::buttonGetHelpTapped(platform::ui::Button* sender) {
  if (auto delegate = delegate_.lock()) delegate->bindErrorViewControllerDidTapButtonGetHelp(*this, sender);
  ZRStat::logCountEventID("BindBandHelp");
}
