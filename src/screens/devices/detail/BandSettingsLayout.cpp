/*
 * Builds the band settings screen's whole view tree in code and hands back its root. Two sibling
 * pages go in first, one for when no band is bound and one for a bound band, and the title bar
 * goes on top of them. The views under the root get their look and an accessibility identifier but
 * no frame here, so they need a layout pass before they show properly. Texts that depend on the
 * band's state are left empty, and the parts that belong to a later state start hidden.
 */
#include "screens/devices/KVBandViewController.h"

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVProgressLabel.h"

// The band settings' interface file: the views by their outlet names; where
// each sits is KVBandViewController::viewDidLayoutSubviews's.

using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

constexpr const char* kConnectedImage = "band_connected_img";
constexpr const char* kNotConnectedImage = "band_disconnected_img";
constexpr const char* kNotBindImage = "band_notbind_img";

// White by default, for the texts on the coloured header; the tip on the light not-bound page
// passes its own grey. Centring is only the starting value, and the dots label below changes it
// after the call.
std::shared_ptr<platform::ui::Label> label(const char* id, double size,
                                           platform::ui::Color color = platform::ui::Color::white()) {
  auto made = platform::ui::Label::create();
  made->setAccessibilityIdentifier(id);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  made->setTextColor(color);
  made->setTextAlignment(platform::ui::TextAlignment::center);
  return made;
}

std::shared_ptr<platform::ui::View> container(const char* id) {
  auto made = platform::ui::View::create();
  made->setAccessibilityIdentifier(id);
  return made;
}

// Aspect fit keeps the picture's proportions in whatever frame the layout gives it later.
std::shared_ptr<platform::ui::ImageView> image(const char* id, const char* name) {
  auto made = platform::ui::ImageView::create();
  made->setAccessibilityIdentifier(id);
  made->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  made->setImage(looks::imageNamed(name));
  return made;
}

}  // namespace

// The local pointers end with this call, so a view lives on only through the parent it was added
// to. A view added here has to be attached somewhere under `root`.
std::shared_ptr<platform::ui::View> KVBandViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());

  // Neither this page nor the bound one is hidden here. Both sit directly under the root, so which
  // of them shows has to be settled after the build.
  auto notBind = container(kNotBindContainerId);
  notBind->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  notBind->addSubview(image(kNotBindImageId, kNotBindImage));
  auto notBindTip = label(kNotBindTipId, 15, KVAppColor::kvLightGrayTextColor());
  // Zero lines means no limit, so the localized guide wraps to as many lines as its width needs.
  notBindTip->setNumberOfLines(0);
  notBindTip->setText(base::localized("status_bind_guide"));
  notBind->addSubview(notBindTip);
  auto bind = looks::tintButton(kBindNewBandId, 17);
  bind->setTitle(base::localized("band_bindNewBand"), platform::ui::ControlState::normal);
  notBind->addSubview(bind);
  root->addSubview(notBind);

  auto bound = container(kBindedContainerId);
  auto table = KVLimitTableView::create({}, platform::ui::TableViewStyle::grouped);
  table->setAccessibilityIdentifier(kTableId);
  // The list ends above the unbind button; rows past it scroll into view, never under it.
  table->setClipsToBounds(true);
  auto header = container(kHeaderId);
  header->setBackgroundColor(KVAppColor::kvBackgroundGradientStartColor());
  // Clipping keeps the state views inside the header's own frame when that frame is shorter than
  // they are, as while the header collapses.
  header->setClipsToBounds(true);
  // The connected and not-connected views share this inner container, so both can be moved within
  // the header by placing one view.
  auto headerContainer = container(kHeaderContainerId);
  header->addSubview(headerContainer);

  auto connected = container(kConnectedContainerId);
  connected->addSubview(image(kConnectedImageId, kConnectedImage));
  auto battery = container(kBatteryContainerId);
  // Gets no font or value here, unlike the percent sign after it. BandHeaderPresenter declares the
  // range of its size, 30.72 to 47.786667, and its first value.
  auto number = KVProgressLabel::create();
  number->setAccessibilityIdentifier(kPowerNumberId);
  number->setTextColor(platform::ui::Color::white());
  number->setTextAlignment(platform::ui::TextAlignment::center);
  battery->addSubview(number);
  auto percent = label(kPowerPercentId, kPercentFontSize);
  percent->setText("%");
  battery->addSubview(percent);
  battery->addSubview(label(kChargeDayId, 15));
  auto lowPower = container(kLowPowerContainerId);
  auto lowPowerText = label(kLowPowerLabelId, 16);
  lowPowerText->setText(base::localized("band_please_charging"));
  lowPower->addSubview(lowPowerText);
  // Starts hidden because the notice takes the place of the charge text. It is a child of the
  // battery container, so hiding that container hides the notice too.
  lowPower->setHidden(true);
  battery->addSubview(lowPower);
  connected->addSubview(battery);
  // A sibling of the battery container, not a child, so the status text can show while the battery
  // part is hidden.
  auto finding = container(kFindingContainerId);
  finding->addSubview(label(kFindingLabelId, 15));
  finding->setHidden(true);
  connected->addSubview(finding);
  headerContainer->addSubview(connected);

  auto notConnected = container(kNotConnectedContainerId);
  notConnected->addSubview(image(kNotConnectedImageId, kNotConnectedImage));
  notConnected->addSubview(label(kBottomTipId, 15));
  auto dots = label(kPointTipId, 15);
  // Left-aligned because the text grows from one dot to three and then starts again. Centred, the
  // dots already shown would shift sideways on each tick.
  dots->setTextAlignment(platform::ui::TextAlignment::left);
  notConnected->addSubview(dots);
  auto cannot = container(kCanNotConnectContainerId);
  auto cannotTip = label(kCanNotConnectTipId, 14);
  cannotTip->setNumberOfLines(0);
  cannotTip->setText(base::localized("band_closeTo_phone_retry"));
  cannot->addSubview(cannotTip);
  auto reconnect = platform::ui::Button::create();
  reconnect->setAccessibilityIdentifier(kReconnectId);
  reconnect->setTitle(base::localized("band_clickRetry"), platform::ui::ControlState::normal);
  reconnect->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  reconnect->titleLabel()->setFont(KVAppFonts::boldSystemFontOfSize(15));
  reconnect->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // The button gets no background colour, so this outline is what sets it apart from the header
  // behind it.
  reconnect->layer()->setBorderColor(platform::ui::Color::white());
  reconnect->layer()->setBorderWidth(1);
  reconnect->layer()->setCornerRadius(4);
  cannot->addSubview(reconnect);
  // Hidden until a reading gives up: 120 ticks of 0.5 s, so after about 60 s.
  cannot->setHidden(true);
  notConnected->addSubview(cannot);
  headerContainer->addSubview(notConnected);
  // As the table's header view it scrolls with the rows, which is what ties its collapse to the
  // table's offset.
  table->setTableHeaderView(header);
  bound->addSubview(table);

  // Added to the page beside the table, not inside it, so it stays in place while the rows scroll.
  auto unbind = platform::ui::Button::create();
  unbind->setAccessibilityIdentifier(kUnbindId);
  unbind->setBackgroundColor(platform::ui::Color::white());
  unbind->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  unbind->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  unbind->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  unbind->layer()->setCornerRadius(4);
  bound->addSubview(unbind);
  root->addSubview(bound);

  // Opaque: the header and the rows scroll under it.
  auto navigation = container(kNavigationContainerId);
  navigation->setBackgroundColor(KVAppColor::kvBackgroundGradientStartColor());
  // The band's connection state sits under the title; the screen's layout
  // shares the title's height between them.
  KVNavigationBarView::addBackAndTitle(
      *navigation, platform::ui::Screen::main().bounds().size.width, base::localized("mydevice_zentrix_band"),
      {.back = kBackId, .title = kTitleId},
      {.back = {.image = looks::kWhiteBackImage}, .titleSide = 60, .titleColor = platform::ui::Color::white()});
  // Empty until a state line is shown, which leaves the title alone in the bar at first.
  navigation->addSubview(label(kNavigationStateId, 12));
  // Added last so that the bar draws over both pages.
  root->addSubview(navigation);
  return root;
}
