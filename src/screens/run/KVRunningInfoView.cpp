/*
 * Builds the full-screen panel of live run figures and prepares it for use. buildLayout creates
 * the views with identifiers, and initWithFrame loads such a panel, finds its parts by those
 * identifiers, shapes the header and sets up the pause ring. Taps on the settings and map buttons
 * are passed to the panel's delegate, while the ring reports to a delegate of its own.
 */
#include "screens/run/KVRunningInfoView.h"

#include "foundation/KVAPPLanguage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "screens/run/detail/RunLook.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Label;
using platform::ui::Rect;
using screens::run::detail::iconButton;
using screens::run::detail::label;
using screens::run::detail::rgb;

namespace {

constexpr const char* kNumberFont = "AvenirNextCondensed-DemiBold";
constexpr double kPauseSide = 100;

}  // namespace

// Places everything from the screen size. The header's height comes from headerHeight, which
// setUpTopViewMask uses too, so the frame and the slanted mask agree.
std::shared_ptr<platform::ui::View> KVRunningInfoView::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  const double h = screen.size.height;
  const double header = headerHeight(h);
  auto panel = std::make_shared<KVRunningInfoView>(Rect::make(0, 0, w, h));
  panel->setBackgroundColor(Color::white());
  // Added first so that the labels and buttons lie in front of it. They are its siblings, not its
  // subviews, so the mask put on this view's layer does not cut them.
  auto top = platform::ui::View::create(Rect::make(0, 0, w, header));
  top->setAccessibilityIdentifier(kTopId);
  panel->addSubview(top);
  auto gpsImage = platform::ui::ImageView::create(Rect::make(16, 30, 18, 18));
  gpsImage->setAccessibilityIdentifier(kGpsImageId);
  gpsImage->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  panel->addSubview(gpsImage);
  auto gps = label(Rect::make(40, 29, w / 2, 20), Font::systemFontOfSize(13), Color::white(), kGpsLabelId);
  gps->setTextAlignment(platform::ui::TextAlignment::left);
  panel->addSubview(gps);
  panel->addSubview(iconButton(Rect::make(w - 56, 18, 44, 44), "run_ing_appbar_setting_icon", kSettingsId));
  panel->addSubview(label(Rect::make(0, header * 0.26, w, 112), Font::fontWithNameSize(kNumberFont, 100),
                          Color::white(), kDistanceId));
  panel->addSubview(label(Rect::make(0, header * 0.26 + 112, w, 24), Font::systemFontOfSize(17),
                          Color::white().withAlpha(0.8), kUnitId));
  const double column = w / 3;
  const double figures = header + 20;
  // The two arrays are read with the same index, so a value and its title must stand at the same
  // position. On a width of 375 each column is 125 wide.
  const char* values[] = {kTimeId, kPaceId, kStepsId};
  const char* titles[] = {kTimeTitleId, kPaceTitleId, kStepsTitleId};
  for (int i = 0; i < 3; ++i) {
    panel->addSubview(label(Rect::make(column * i, figures, column, 40), Font::fontWithNameSize(kNumberFont, 32),
                            Color::fromWhite(0.13), values[i]));
    panel->addSubview(label(Rect::make(column * i, figures + 40, column, 18), Font::systemFontOfSize(13),
                            Color::fromWhite(0, 0.54), titles[i]));
  }
  // The ring's centre is 98 points above the bottom edge, and the switch button below is placed to
  // share that line.
  auto pause =
      KVLongPressCircleButton::create(Rect::make(w / 2 - kPauseSide / 2, h - kPauseSide - 48, kPauseSide, kPauseSide));
  pause->setAccessibilityIdentifier(kPauseId);
  panel->addSubview(pause);
  // Right of where the paused ring's continue button slides to.
  panel->addSubview(
      iconButton(Rect::make(w - 58, h - 48 - kPauseSide / 2 - 24, 48, 48), "run_ing_map_icon", kSwitchId));
  return panel;
}

// The frame passed in is ignored, since the layout sizes itself from the screen. Returns null when
// the layout gives no panel. The outlets must be connected first, as the mask, the ring and the
// button steps all reach their views through them.
std::shared_ptr<KVRunningInfoView> KVRunningInfoView::initWithFrame(const Rect&) {
  auto panel = screens::run::detail::viewOfNib<KVRunningInfoView>(kNibName, "KVRunningInfoView");
  if (!panel) return nullptr;
  panel->connectOutlets();
  panel->setUpTopViewMask();
  if (auto ring = panel->pauseBtn.lock()) {
    ring->bgColor = Color::white();
    ring->pauseImg = screens::run::detail::image("run_stop_icon");
    // Called after the colour and the image are assigned, so both are in place when the ring sets
    // itself up.
    ring->setup(false);
  }
  if (!KVAPPLanguage::isSimplifiedChinese()) {
    if (auto settings = panel->settingsBtn.lock()) settings->setHidden(true);
  }
  if (auto distance = panel->distanceLbl.lock()) {
    distance->layer()->setShadowColor(Color::black());
    distance->layer()->setShadowOpacity(0.08);
    distance->layer()->setShadowOffset({0, 3});
  }
  return panel;
}

// Needs a panel already owned by a shared_ptr, because shared_from_this fails otherwise, so it
// cannot be moved into the constructor. The pause ring gets no action here; it is reached through
// setButtonDelegate.
void KVRunningInfoView::connectOutlets() {
  auto self = shared_from_this();
  using platform::ui::outlet;
  distanceLbl = outlet<Label>(self, kDistanceId);
  unitLbl = outlet<Label>(self, kUnitId);
  takeTimeLbl = outlet<Label>(self, kTimeId);
  takeTimeTitleLbl = outlet<Label>(self, kTimeTitleId);
  paceLbl = outlet<Label>(self, kPaceId);
  paceTitleLbl = outlet<Label>(self, kPaceTitleId);
  realStepsLbl = outlet<Label>(self, kStepsId);
  realStepsTitleLbl = outlet<Label>(self, kStepsTitleId);
  gpsLbl = outlet<Label>(self, kGpsLabelId);
  gpsImgView = outlet<platform::ui::ImageView>(self, kGpsImageId);
  topBgView = outlet<platform::ui::View>(self, kTopId);
  pauseBtn = outlet<KVLongPressCircleButton>(self, kPauseId);
  settingsBtn = outlet<platform::ui::Button>(self, kSettingsId);
  switchBtn = outlet<platform::ui::Button>(self, kSwitchId);
  // The panel owns the buttons and the buttons own their actions, so a strong reference in an
  // action would form a cycle that keeps the panel alive.
  std::weak_ptr<KVRunningInfoView> weak = std::static_pointer_cast<KVRunningInfoView>(self);
  if (auto button = settingsBtn.lock()) {
    button->addAction([weak] {
      if (auto panel = weak.lock()) panel->onGoSettingsBtn();
    });
  }
  if (auto button = switchBtn.lock()) {
    button->addAction([weak] {
      if (auto panel = weak.lock()) panel->onSwithcBtn();
    });
  }
}

// Clips the header to a shape whose right side is kSlant shorter than its left, so the lower edge
// rises to the right. Meant to run once for a panel, as another call would add a second gradient
// layer.
void KVRunningInfoView::setUpTopViewMask() {
  auto top = topBgView.lock();
  if (!top) return;
  const double screenHeight = platform::ui::Screen::main().bounds().size.height;
  const double w = platform::ui::Screen::main().bounds().size.width;
  const double h = headerHeight(screenHeight);
  platform::graphics::Path polygon;
  polygon.moveTo({0, 0});
  polygon.lineTo({w, 0});
  polygon.lineTo({w, h - kSlant});
  polygon.lineTo({0, h});
  polygon.closeSubpath();
  auto mask = platform::ui::ShapeLayer::create();
  mask->setPath(polygon);
  top->layer()->setMask(mask);
  topGradient = platform::ui::GradientLayer::create();
  topGradient->setFrame(Rect::make(0, 0, w, h));
  topGradient->colors = {rgb(246, 137, 41), rgb(240, 90, 31), rgb(240, 90, 31)};
  // The colour changes over the first 80 percent and then stays even, because the last two colours
  // are equal.
  topGradient->locations = {0, 0.8, 1};
  top->layer()->addSublayer(topGradient);
}

// Keeps a copy in the panel before the pointer is moved into the ring; the other order would store
// an empty one.
void KVRunningInfoView::setButtonDelegate(std::weak_ptr<KVLongPressCircleButtonDelegate> told) {
  buttonDelegate = told;
  if (auto ring = pauseBtn.lock()) ring->delegate = std::move(told);
}

// Changes just the status bar style, light over the coloured header and dark otherwise. The panel
// itself is neither moved nor hidden here.
void KVRunningInfoView::show(bool shown) {
  platform::ui::Application::sharedApplication().setStatusBarStyle(
      shown ? platform::ui::StatusBarStyle::lightContent : platform::ui::StatusBarStyle::darkContent, false);
}

// The delegate is held weakly, so a tap after it has gone does nothing.
void KVRunningInfoView::onSwithcBtn() {
  if (auto told = delegate.lock()) told->runningInfoViewDelegateChangeInfoMode();
}

void KVRunningInfoView::onGoSettingsBtn() {
  if (auto told = delegate.lock()) told->runningInfoViewDelegateSwitchToSetting();
}
