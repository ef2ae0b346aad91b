#include "screens/devices/KVBindErrorViewController.h"

#include <map>

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::ui::Rect;
using platform::ui::outlet;
using Attribute = platform::ui::LayoutConstraint::Attribute;

namespace {

// Layout lengths before scaling to the screen width.
constexpr double kTitleTop = 48;
constexpr double kResolveSide = 184.32;
constexpr double kResolveLabelGap = 20.48;
constexpr double kTipGap = 256.0 / 15.0;
constexpr double kSideMargin = 30;
constexpr double kIconSide = 72;
constexpr double kBottomButtonHeight = 44;

std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

double s(double length) { return KVDeviceHelper::deviceFloatWithFloat(length); }

struct CommonText {
  const char* event;  // null: none
  const char* title;
  const char* info;   // null: empty
  const char* tip;    // null: hidden
  const char* icon;
  const char* resolve;
  bool getHelp;
};

const std::map<int64_t, CommonText>& commonTexts() {
  static const std::map<int64_t, CommonText> table = {
      {3, {"BindBandNetTips", "band_keepOnLine", nullptr, nullptr, "bound_network_img_wifi", "band_clickRetry", false}},
      {4, {"BindBandBLETips", "band_error_openBlueTooth", nullptr, "bindError_click_set",
           "binding_failure_btn_bluetooth", "band_touchOpen", false}},
      {5, {"BandTooMuch", "bandError_leave_otherBands_retry", nullptr, nullptr, "binding_failure_btn_search",
           "band_notFind_retry", false}},
      {6, {nullptr, "bandError_error", "bandError_nearby", nullptr, "binding_failure_btn_search", "band_notFind_retry",
           true}},
      {7, {"BindByOthers", "band_beConnected", "bandError_unBlind_retry", nullptr, "binding_failure_btn_search",
           "band_notFind_retry", false}},
      {8, {"BindBandNotFound", "band_notFind_band", "bandError_keepPower_closeTo_phone", nullptr,
           "binding_failure_btn_search", "band_notFind_retry", true}},
  };
  return table;
}

std::shared_ptr<platform::ui::Label> makeLabel(const char* id, const platform::ui::Font& font) {
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(id);
  label->setFont(font);
  label->setTextColor(KVAppColor::kvDarkTextColor());
  label->setTextAlignment(platform::ui::TextAlignment::center);
  return label;
}

std::shared_ptr<platform::ui::Button> makeButton(const char* id) {
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(id);
  return button;
}

}  // namespace

std::shared_ptr<KVBindErrorViewController> KVBindErrorViewController::initWithBindErrorType(int64_t type) {
  auto screen = std::make_shared<KVBindErrorViewController>();
  screen->type_ = type;
  return screen;
}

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
  resolve->setClipsToBounds(true);
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::center);
  resolve->addSubview(icon);
  common->addSubview(resolve);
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
  skipLabel->setText(base::localized(kBandSkipKey));
  skip->addSubview(skipLabel);
  common->addSubview(skip);
  root->addSubview(common);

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
  auto ok = makeButton(kOKId);
  ok->setBackgroundColor(KVAppColor::kvAppTintColor());
  ok->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  ok->layer()->setCornerRadius(4);
  ok->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  unsupported->addSubview(ok);
  root->addSubview(unsupported);
  return root;
}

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

void KVBindErrorViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  setAllowLeftSwipe(false);
  connectOutlets();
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
  wire(buttonOK, &KVBindErrorViewController::buttonSkipBindTapped);

  if (buttonResolve) buttonResolve->layer()->setCornerRadius(s(kResolveSide) / 2);
  if (labelUnsupportedTitle) labelUnsupportedTitle->setFont(KVAppFonts::systemFontOfSize(17));
  configureViewsAccordingToErrorType();
  if (buttonOK) buttonOK->setTitle(base::localized("bluetooth_ignore_hint_i_know"), platform::ui::ControlState::normal);
  if (labelGetHelp) labelGetHelp->setText(base::localized("band_notFind_getHelp"));
}

void KVBindErrorViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  const double textWidth = width - 2 * kSideMargin;
  auto fit = [&](const std::shared_ptr<platform::ui::Label>& label, double y) {
    if (!label) return y;
    const double h = label->text().empty() && !label->attributedText() ? 0 : label->sizeThatFits({textWidth, 0}).height;
    label->setFrame(Rect::make(kSideMargin, y, textWidth, h));
    return y + h;
  };
  for (const auto& panel : {commonPanel, unsupportedPanel}) {
    if (panel) panel->setFrame(Rect::make(0, 0, width, height));
  }

  double y = fit(labelTitle, s(kTitleTop));
  y = fit(labelInfo, y + 12);
  const double side = s(kResolveSide);
  const double resolveTop = std::max(y + 24, height * 0.3);
  if (buttonResolve) {
    buttonResolve->setFrame(Rect::make((width - side) / 2, resolveTop, side, side));
    if (imageViewIcon) imageViewIcon->setFrame(Rect::make((side - s(kIconSide)) / 2, (side - s(kIconSide)) / 2,
                                                          s(kIconSide), s(kIconSide)));
  }
  y = fit(labelResolve, resolveTop + side + s(kResolveLabelGap));
  fit(labelTip, y + s(kTipGap));

  auto bottomButton = [&](const std::shared_ptr<platform::ui::Button>& button,
                          const std::shared_ptr<platform::ui::Label>& label, double bottom) {
    if (!button) return;
    button->setFrame(Rect::make(kSideMargin, bottom - kBottomButtonHeight, textWidth, kBottomButtonHeight));
    if (label) label->setFrame(Rect::make(0, 0, textWidth, kBottomButtonHeight));
  };
  bottomButton(buttonSkip, labelSkip, height - 16);
  bottomButton(buttonGetHelp, labelGetHelp, height - 16 - kBottomButtonHeight);

  y = fit(labelUnsupportedTitle, s(kTitleTop));
  y = fit(labelUnsupportedSubtitle, y + 12);
  if (imageViewUnsupported) {
    const double imageSide = s(160);
    imageViewUnsupported->setFrame(Rect::make((width - imageSide) / 2, std::max(y + 24, height * 0.3), imageSide,
                                              imageSide));
  }
  if (buttonOK) buttonOK->setFrame(Rect::make(kSideMargin, height - 16 - kBottomButtonHeight, textWidth,
                                              kBottomButtonHeight));
}

void KVBindErrorViewController::addToViewInViewController(const std::shared_ptr<platform::ui::View>& container,
                                                          const std::shared_ptr<platform::ui::ViewController>& host) {
  using platform::ui::LayoutConstraint;
  host->addChildViewController(shared_from_this());
  const auto& own = view();
  own->setFrame(container->bounds());
  container->addSubview(own);
  didMoveToParentViewController(host.get());
  for (Attribute edge : {Attribute::top, Attribute::left, Attribute::bottom, Attribute::right}) {
    container->addConstraint(LayoutConstraint::make(own, edge, LayoutConstraint::Relation::equal, container, edge, 1, 0));
  }
}

void KVBindErrorViewController::setType(int64_t type) {
  if (type == type_) return;
  type_ = type;
  if (isViewLoaded()) configureViewsAccordingToErrorType();
}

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

void KVBindErrorViewController::configureViewsAccordingToErrorType() {
  const auto& root = view();
  if (type_ <= KVBindErrorTypeNone || type_ > KVBindErrorTypeNotFound) {
    // 0, and a type no host sends, show nothing.
    root->setHidden(true);
    return;
  }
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

void KVBindErrorViewController::configureCommonPanel() {
  CommonText text = commonTexts().at(type_);
  std::string skip = base::localized(kBandSkipKey);
  if (isScaleError_) {
    switch (type_) {
      case 3:
      case 4:
        skip = base::localized("scale_search_cancel");
        break;
      case 6:
        text.title = "scale_search_add_failed";
        text.info = "scale_search_restart_bluetooth";
        skip = base::localized("scale_search_cancel");
        break;
      case 8:
        text.event = nullptr;
        text.title = "scale_search_result_failed";
        text.info = "scale_search_result_failed_makesure_installed_right";
        skip = base::localized("scale_search_cancel");
        break;
      default:
        break;
    }
  }
  if (text.event) {
    if (type_ == KVBindErrorTypeTooManyDevices) {
      ZRStat::logCountEventIDAttributes(text.event,
                                        {{"Reason", base::stringWithFormat("%ld", long(tooManyDevicesReason_))}});
    } else {
      ZRStat::logCountEventID(text.event);
    }
  }
  if (labelTitle) labelTitle->setText(base::localized(text.title));
  setMultiLine(labelInfo, text.info ? base::localized(text.info) : std::string());
  setMultiLine(labelTip, text.tip ? base::localized(text.tip) : std::string());
  if (labelTip) labelTip->setHidden(text.tip == nullptr);
  if (imageViewIcon) imageViewIcon->setImage(imageNamed(text.icon));
  if (labelResolve) labelResolve->setText(base::localized(text.resolve));
  if (labelSkip) labelSkip->setText(skip);
  if (buttonGetHelp) buttonGetHelp->setHidden(!text.getHelp);
  for (const auto& label : {labelInfo, labelTip, labelGetHelp}) {
    if (!label) continue;
    label->setFont(KVAppFonts::systemFontOfSize(15));
    label->setTextColor(KVAppColor::kvDarkTextColor());
  }
}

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

void KVBindErrorViewController::buttonGetHelpTapped(platform::ui::Button* sender) {
  if (auto delegate = delegate_.lock()) delegate->bindErrorViewControllerDidTapButtonGetHelp(*this, sender);
  ZRStat::logCountEventID("BindBandHelp");
}
