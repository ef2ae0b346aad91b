/*
 * Searches for a nearby band, asks the user to tap it and binds it, with an embedded error screen
 * laid over the page when something stops this. researchBand starts a run if network and Bluetooth
 * are both there; BandBindLogic then reports devices found, a tap needed, waiting for the server,
 * and success or failure. isSearching_ and the current error type decide whether a returning
 * network or Bluetooth starts a new run. Closing goes through
 * dismissBandSearchViewControllerAccordingToViewType, and a firmware offer waits until that has
 * finished.
 */
#include "screens/devices/KVBandSearchViewController.h"

#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include "band/firmware/PeripheralFirmware.h"
#include "band/schedule/KVMainLogic.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "ble/core/BLEHospital.h"
#include "cloud/network/ReachabilityBlocks.h"
#include "discovery/KVHelpViewController.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Reachability.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/devices/KVFirmwareUpdateViewController.h"
#include "screens/devices/detail/Looks.h"
#include "shell/KVLoginManger.h"
#include "social/ZRStat.h"
#include "ui/hud/KVMDCircularProgressView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/navigation/OpenScreen.h"

using platform::ui::outlet;
using platform::ui::Rect;
using screens::devices::detail::scaled;

namespace {

// The title top, tip gap and image side pass through scaled() when laid out; the side margin and
// button height are used as they are.
constexpr double kTitleTop = 48;
constexpr double kTipGap = 16;
constexpr double kSideMargin = 30;
constexpr double kBottomButtonHeight = 44;
constexpr double kBandImageSide = 200;

struct Tip {
  const char* key;
};
// The order here is the order of rotation, and the first entry is also the text shown whenever the
// rotation stops.
constexpr Tip kTips[] = {{"bandSearch_tip_keepColse"}, {"bandSearch_tip_enoughPower"}, {"bandSearch_tip_faraway"},
                         {"bandSearch_tip_BLEClear"},  {"bandSearch_tip_bandClear"},   {"bandSearch_tip_oneAccount"}};
// startTipsTimer wraps its counter at kTipCount, so a tip added to the table without raising the
// constant would never be shown; this stops the build instead.
static_assert(std::size(kTips) == KVBandSearchViewController::kTipCount);

std::shared_ptr<platform::ui::Label> label(const char* id) {
  auto made = platform::ui::Label::create();
  made->setAccessibilityIdentifier(id);
  made->setTextAlignment(platform::ui::TextAlignment::center);
  made->setTextColor(KVAppColor::kvDarkTextColor());
  return made;
}

// The text is a separate label inside the button, so viewDidLayoutSubviews has to size both.
std::shared_ptr<platform::ui::Button> buttonWithLabel(const char* id, const char* labelId, const std::string& text) {
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(id);
  auto inside = label(labelId);
  inside->setTextColor(KVAppColor::kvLightGrayTextColor());
  inside->setText(text);
  button->addSubview(inside);
  return button;
}

// Font and colour travel in the attributes, so showSearchTips measures a tip with the same font
// that it's drawn in.
platform::graphics::AttributedString multiLine(const std::string& text) {
  platform::graphics::TextAttributes attributes = KVMDStyleHelper::multiLineStyleAttributes();
  attributes.foregroundColor = KVAppColor::kvDarkTextColor();
  attributes.font = KVAppFonts::systemFontOfSize(15);
  return platform::graphics::AttributedString(text, attributes);
}

}  // namespace

std::string KVBandSearchViewController::knockFramePath(long index) {
  return platform::Files::bundleResourceDirectory() + "/images/" + base::stringWithFormat(kKnockFrameFormat, index);
}

// Creates the view tree with identifiers but gives no frames to the parts; viewDidLayoutSubviews
// does that. The search and connect pages are siblings of full size, and showSearchContainer or
// showConnectContainer hides one of them.
std::shared_ptr<platform::ui::View> KVBandSearchViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::white());

  auto search = platform::ui::View::create();
  search->setAccessibilityIdentifier(kSearchContainerId);
  search->setBackgroundColor(platform::ui::Color::white());
  search->addSubview(label(kSearchTitleId));
  auto subtitle = label(kSearchSubtitleId);
  // Zero lines means no limit, so that longer tips can wrap.
  subtitle->setNumberOfLines(0);
  search->addSubview(subtitle);
  auto outer = KVMDCircularProgressView::create();
  outer->setAccessibilityIdentifier(kOuterRingId);
  search->addSubview(outer);
  auto inner = KVMDCircularProgressView::create();
  inner->setAccessibilityIdentifier(kInnerRingId);
  search->addSubview(inner);
  auto tip = label(kTipLabelId);
  tip->setTextColor(KVAppColor::kvLightGrayTextColor());
  tip->setText(base::localized("bandSearch_searching_tip"));
  search->addSubview(tip);
  search->addSubview(buttonWithLabel(kSkipId, kSkipLabelId, base::localized("bindError_skip")));
  root->addSubview(search);

  auto connect = platform::ui::View::create();
  connect->setAccessibilityIdentifier(kConnectContainerId);
  connect->setBackgroundColor(platform::ui::Color::white());
  connect->addSubview(label(kConnectTitleId));
  auto connectSubtitle = label(kConnectSubtitleId);
  connectSubtitle->setNumberOfLines(0);
  connect->addSubview(connectSubtitle);
  auto band = platform::ui::ImageView::create();
  band->setAccessibilityIdentifier(kBandImageId);
  band->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  connect->addSubview(band);
  connect->addSubview(buttonWithLabel(kNotVibratedId, kNotVibratedLabelId, ""));
  root->addSubview(connect);
  return root;
}

// Finds the views by the identifiers buildLayout gave them. It must run before the actions,
// styling and layout, which skip an outlet that is null.
void KVBandSearchViewController::connectOutlets() {
  const auto& root = view();
  searchContainer = outlet<platform::ui::View>(root, kSearchContainerId);
  connectContainer = outlet<platform::ui::View>(root, kConnectContainerId);
  labelSearchMainTitle = outlet<platform::ui::Label>(root, kSearchTitleId);
  labelSearchSubTitle = outlet<platform::ui::Label>(root, kSearchSubtitleId);
  labelSearchTip = outlet<platform::ui::Label>(root, kTipLabelId);
  labelSkip = outlet<platform::ui::Label>(root, kSkipLabelId);
  labelConnectMainTitle = outlet<platform::ui::Label>(root, kConnectTitleId);
  labelConnectSubTitle = outlet<platform::ui::Label>(root, kConnectSubtitleId);
  labelNotVibrated = outlet<platform::ui::Label>(root, kNotVibratedLabelId);
  progressViewSearch = outlet<KVMDCircularProgressView>(root, kOuterRingId);
  searchBandCenter = outlet<KVMDCircularProgressView>(root, kInnerRingId);
  imageViewBand = outlet<platform::ui::ImageView>(root, kBandImageId);
  buttonSkip = outlet<platform::ui::Button>(root, kSkipId);
  buttonNotVibrated = outlet<platform::ui::Button>(root, kNotVibratedId);
}

void KVBandSearchViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  connectOutlets();
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  setAllowLeftSwipe(false);
  // The buttons belong to the screen's own view tree, so their actions hold the screen weakly to
  // avoid a cycle.
  auto weak = weakSelfAs<KVBandSearchViewController>();
  if (buttonSkip) {
    buttonSkip->addAction([weak] {
      if (auto self = weak.lock()) self->buttonSearchSkipBindTapped();
    });
  }
  if (buttonNotVibrated) {
    buttonNotVibrated->addAction([weak] {
      if (auto self = weak.lock()) self->buttonConnectNotVibratedTapped();
    });
  }
  styleViews();

  auto made = ui::makeScreen(KVBindErrorEmbedding::kClassName, "band search");
  // A missing screen and one of another class both give null here. The page then still searches,
  // but setErrorType shows nothing and errorType reports none.
  bindErrorViewController_ = std::dynamic_pointer_cast<KVBindErrorEmbedding>(made);
  if (bindErrorViewController_) {
    bindErrorViewController_->setDelegate(weakSelfAs<KVBandSearchViewController>());
    bindErrorViewController_->addToViewInViewController(view(), selfAs<KVBandSearchViewController>());
    // The error view has to lie above both containers, which fill the whole page.
    view()->bringSubviewToFront(made->view());
  } else {
    platform::Console::write("band search: no bind error screen is registered");
  }
  showSearchContainer();

  // Only result 2 creates the bind logic and network hooks. With the others the page stays on its
  // error, and a retry that gets past the network and Bluetooth checks stops at the missing
  // bindLogic_.
  switch (KVDeviceHelper::deviceBLECheck()) {
    case 2:
      installNetworkHooks();
      // Must come before researchBand, which returns without starting a run while bindLogic_ is
      // null.
      bindLogic_ = BandBindLogic::initWithDelegate(weakSelfAs<KVBandSearchViewController>());
      researchBand();
      startTipsTimer();
      break;
    case 1:
      isSearching_ = false;
      setErrorType(KVBindErrorTypeDeviceTooOld);
      ZRStat::logCountEventID("UnableToBindForIOS");
      break;
    default:
      isSearching_ = false;
      setErrorType(KVBindErrorTypeNoBluetoothLE);
      break;
  }
}

// Sets the fixed texts and fonts ahead of layout, which measures the labels to stack them. Both
// rings share widths and track colour, but only the outer one gets the gradient and the endless
// spin.
void KVBandSearchViewController::styleViews() {
  if (labelSearchMainTitle) {
    labelSearchMainTitle->setText(base::localized("bandSearch_searching_band"));
    labelSearchMainTitle->setFont(KVAppFonts::boldSystemFontOfSize(17));
  }
  if (labelConnectMainTitle) {
    labelConnectMainTitle->setText(base::localized("band_search_find"));
    labelConnectMainTitle->setFont(KVAppFonts::systemFontOfSize(17));
  }
  if (labelNotVibrated) {
    labelNotVibrated->setText(base::localized("bandSearch_noShake"));
    labelNotVibrated->setFont(KVAppFonts::systemFontOfSize(17));
  }
  if (labelSkip) labelSkip->setFont(KVAppFonts::systemFontOfSize(17));
  if (labelSearchTip) labelSearchTip->setFont(KVAppFonts::systemFontOfSize(15));
  if (labelSearchSubTitle) labelSearchSubTitle->setAttributedText(multiLine(searchTipSequence(0)));
  if (labelConnectSubTitle)
    labelConnectSubTitle->setAttributedText(multiLine(base::localized("bandSearch_shake_click")));

  for (const auto& ring : {progressViewSearch, searchBandCenter}) {
    if (!ring) continue;
    ring->setBackgroundRingWidth(5);
    ring->setProgressRingWidth(5);
    ring->setTrackTintColor(KVAppColor::kvIndicatorBackgroundColor());
  }
  if (auto outer = progressViewSearch) {
    outer->setAnimationDuration(4);
    outer->setProgressGradientPoints({{30, 60}, {30, -60}});
    outer->setProgressGradientColors({KVAppColor::kvIndicatorGradientStartColor(),
                                      KVAppColor::kvIndicatorGradientStopColor(),
                                      KVAppColor::kvIndicatorGradientStopColor()});
    outer->setIndeterminate(true);
  }
}

// Stacks both pages from the top down and pins their buttons to the bottom. For a view 375 by 667,
// the text is 375 - 2 * 30 = 315 wide and the buttons start at 667 - 16 - 44 = 607.
void KVBandSearchViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  const double textWidth = width - 2 * kSideMargin;
  for (const auto& container : {searchContainer, connectContainer}) {
    if (container) container->setFrame(Rect::make(0, 0, width, height));
  }
  // Places a label at its fitting height and returns its lower edge, the starting point for
  // whatever comes below. A missing label takes no room: the same y comes back.
  auto place = [&](const std::shared_ptr<platform::ui::Label>& text, double y) {
    if (!text) return y;
    const double h = text->sizeThatFits({textWidth, 0}).height;
    text->setFrame(Rect::make(kSideMargin, y, textWidth, h));
    return y + h;
  };
  auto bottomButton = [&](const std::shared_ptr<platform::ui::Button>& button,
                          const std::shared_ptr<platform::ui::Label>& inside) {
    if (!button) return;
    button->setFrame(Rect::make(kSideMargin, height - 16 - kBottomButtonHeight, textWidth, kBottomButtonHeight));
    if (inside) inside->setFrame(Rect::make(0, 0, textWidth, kBottomButtonHeight));
  };

  // Room for three lines of tips, so that the ring stays put while they rotate.
  const double subtitleTop = place(labelSearchMainTitle, scaled(kTitleTop)) + 10;
  place(labelSearchSubTitle, subtitleTop);
  const double outer = scaled(kOuterRingSide);
  // The ring normally starts at 30% of the height, and lower if the title needs the room. With a
  // height of 667 that is 200.1, so it moves down once subtitleTop passes 130.1.
  const double ringTop = std::max(subtitleTop + 70, height * 0.3);
  if (progressViewSearch) progressViewSearch->setFrame(Rect::make((width - outer) / 2, ringTop, outer, outer));
  const double inner = scaled(kInnerRingSide);
  if (searchBandCenter) {
    // Half the difference of the sides on both axes gives the inner ring the same centre as the
    // outer one.
    searchBandCenter->setFrame(Rect::make((width - inner) / 2, ringTop + (outer - inner) / 2, inner, inner));
  }
  place(labelSearchTip, ringTop + outer + scaled(kTipGap));
  bottomButton(buttonSkip, labelSkip);

  const double connectSubtitleTop = place(labelConnectMainTitle, scaled(kTitleTop)) + 10;
  // Unlike the ring, the band picture follows the measured subtitle: it starts 30 below it or at
  // 30% of the height, whichever is lower on the page.
  const double bandTop = std::max(place(labelConnectSubTitle, connectSubtitleTop) + 30, height * 0.3);
  if (imageViewBand) {
    const double side = scaled(kBandImageSide);
    imageViewBand->setFrame(Rect::make((width - side) / 2, bandTop, side, side));
  }
  bottomButton(buttonNotVibrated, labelNotVibrated);
}

// Observers are added at each appearance and removed in viewWillDisappear, so coming back from the
// help screen doesn't leave them doubled. Both handlers move to the main queue before touching the
// screen, and lock the weak pointer there because the screen may have gone in between.
void KVBandSearchViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  auto weak = weakSelfAs<KVBandSearchViewController>();
  auto& center = base::NotificationCenter::defaultCenter();
  center.addObserver(this, platform::ui::kApplicationWillEnterForegroundNotification,
                     [weak](const base::Notification&) {
                       platform::mainQueue().async([weak] {
                         auto self = weak.lock();
                         // Sets the ring spinning again on return to the foreground, but only for
                         // a search still running; an idle page keeps its ring as it is.
                         if (self && self->isSearching_ && self->progressViewSearch) {
                           self->progressViewSearch->setIndeterminate(true);
                         }
                       });
                     });
  center.addObserver(this, kBLEBluetoothTurnedNotification, [weak](const base::Notification& notification) {
    const auto& info = notification.userInfo();
    // User info that isn't an object yields end(), which the next test treats like a missing key.
    // That test must come first, since end() can't be dereferenced.
    const auto state = info.is_object() ? info.find("CBCMState") : info.end();
    if (state == info.end() || !state->is_number_integer()) {
      platform::Console::write("band search: a Bluetooth notice without a numeric CBCMState is ignored");
      return;
    }
    // The number is copied out here, so the queued block doesn't depend on the notification still
    // existing.
    const int64_t value = state->get<int64_t>();
    platform::mainQueue().async([weak, value] {
      if (auto self = weak.lock()) self->handleBluetoothState(value);
    });
  });
}

// Takes down a connecting HUD that may still be up and drops both observers. While another screen
// covers this one, Bluetooth notices go unheard; researchBand asks for the current state itself.
void KVBandSearchViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  ZRProgressHUD::dismiss();
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

void KVBandSearchViewController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  stopTipsTimer();
}

// Both blocks act only between runs; during a run a lost network shows up through the bind logic's
// failure report. The subscription is kept in networkHooks_ until closing.
void KVBandSearchViewController::installNetworkHooks() {
  auto weak = weakSelfAs<KVBandSearchViewController>();
  networkHooks_ = observeReachabilityStatusReachableBlockNotReachableBlock(
      platform::Reachability::sharedManager(),
      [weak] {
        auto self = weak.lock();
        // Restarts only from the network error, so a returning network doesn't wipe out an error
        // of another kind, such as too many devices.
        if (self && !self->isSearching_ && self->errorType() == KVBindErrorTypeNetwork) self->researchBand();
      },
      [weak] {
        auto self = weak.lock();
        // This replaces whatever error was showing. If that was Bluetooth off, the returning
        // network calls researchBand, which checks Bluetooth again and puts that error back.
        if (self && !self->isSearching_) self->setErrorType(KVBindErrorTypeNetwork);
      });
}

void KVBandSearchViewController::setErrorType(int64_t type) {
  if (bindErrorViewController_) bindErrorViewController_->setType(type);
}

// Without an error screen this is always none, so the automatic restarts, which wait for a
// particular error, don't happen.
int64_t KVBandSearchViewController::errorType() const {
  return bindErrorViewController_ ? bindErrorViewController_->type() : KVBindErrorTypeNone;
}

bool KVBandSearchViewController::isBluetoothOn() const { return BLEHospital::defaultInstance()->blueToothHasOpened(); }

// Treats state 4 as off and 5 as on, and ignores other values. Off ends the run and shows the
// error; on starts a new run only if that error is still showing and nothing is running. After
// closing, neither has an effect.
void KVBandSearchViewController::handleBluetoothState(int64_t state) {
  if (closed_) return;
  if (state == 4) {
    setErrorType(KVBindErrorTypeBluetoothOff);
    stopBind();
  } else if (state == 5 && errorType() == KVBindErrorTypeBluetoothOff && !isSearching_) {
    researchBand();
  }
}

// ---- searching ----

void KVBandSearchViewController::researchBand() {
  // Stopping first puts tip 0 back at once if a rotation was running; starting alone would leave
  // the old tip up until the first delay has passed.
  stopTipsTimer();
  startTipsTimer();
  // The time base for both durations reported when a band asks for its tap.
  searchStartDate_ = platform::Clock::current().now();
  const bool network = platform::Reachability::sharedManager().isReachable();
  const bool bluetooth = isBluetoothOn();
  ZRStat::logCountEventIDAttributes("BindBandNetStatus", {{"NetStatus", base::stringWithFormat("%d", int(network))}});
  ZRStat::logCountEventIDAttributes("BindBandBLEStatus", {{"BLEStatus", base::stringWithFormat("%d", int(bluetooth))}});
  if (network && bluetooth) {
    setErrorType(KVBindErrorTypeNone);
    isSearching_ = true;
    if (progressViewSearch) progressViewSearch->setIndeterminate(true);
    showSearchContainer();
    // The failure handler picks its error by this count, so devices from the previous run must not
    // be left in it.
    nearbyDevices_.clear();
    if (!bindLogic_) return;
    // stopBind takes the delegate away, so it has to be set again before the run starts or its
    // reports would not reach this screen.
    bindLogic_->setDelegate(weakSelfAs<KVBandSearchViewController>());
    bindLogic_->startBindNearestBand();
    return;
  }
  isSearching_ = false;
  // With both missing, the network is named first. Once it returns, the reachable block calls
  // researchBand again, which then reports Bluetooth.
  setErrorType(network ? KVBindErrorTypeBluetoothOff : KVBindErrorTypeNetwork);
}

// Ends a run from this side: tips, ring and knock animation stop, then the bind logic is cancelled
// and loses its delegate. It sets no error, so callers choose what the user sees next.
void KVBandSearchViewController::stopBind() {
  stopTipsTimer();
  isSearching_ = false;
  if (progressViewSearch) progressViewSearch->setIndeterminate(false);
  stopKnockAnimation();
  if (!bindLogic_) return;
  // Marked before cancelBind, so that a canceled report arriving inside that call is already known
  // as this screen's own doing. If researchBand sets the delegate again before the report comes,
  // the failure handler finds the mark and starts the new run then.
  if (bindLogic_->isWorkingOn()) cancelledRunPending_ = true;
  bindLogic_->cancelBind();
  bindLogic_->setDelegate({});
}

// Rotates the tips with a closure that queues itself again after each firing. Calling this twice
// in a row leaves one rotation, because the older closure sees a changed generation and ends.
void KVBandSearchViewController::startTipsTimer() {
  // A new timer replaces the running one and begins again at tip 0.
  const uint64_t generation = ++tipsGeneration_;
  tipsTimerRunning_ = true;
  tipCounter_ = 0;
  auto weak = weakSelfAs<KVBandSearchViewController>();
  auto fire = std::make_shared<std::function<void()>>();
  *fire = [weak, generation, fireWeak = std::weak_ptr<std::function<void()>>(fire)] {
    auto self = weak.lock();
    // Returning here also skips the queuing below, which is what ends a stopped or replaced
    // rotation.
    if (!self || self->tipsGeneration_ != generation) return;
    self->showSearchTips(self->tipCounter_);
    // Wraps after the last of the six tips: (5 + 1) % 6 is 0.
    self->tipCounter_ = (self->tipCounter_ + 1) % kTipCount;
    if (auto again = fireWeak.lock()) platform::mainQueue().after(kTipInterval, [again] { (*again)(); });
  };
  // Each pending firing holds the closure; the last one lets it go.
  platform::mainQueue().after(kFirstTipDelay, [fire] { (*fire)(); });
}

// Does nothing when no rotation runs, so repeated stops are harmless to the generation and the
// text. Otherwise the new generation makes the pending firing stale, and the page returns to tip
// 0.
void KVBandSearchViewController::stopTipsTimer() {
  if (!tipsTimerRunning_) return;
  tipsTimerRunning_ = false;
  ++tipsGeneration_;
  showSearchTips(0);
}

// Walks the table up to the given position: index 2 gives the third key's text. An index outside
// the table gives an empty string.
std::string KVBandSearchViewController::searchTipSequence(int index) {
  int at = 0;
  for (const Tip& tip : kTips) {
    if (at++ == index) return base::localized(tip.key);
  }
  return {};
}

// Shows one tip and picks its alignment. On the two small screen sizes a tip too wide for one line
// is set left, while others stay centred. With a label 320 - 60 = 260 wide, a tip measuring 300
// goes left and one of 240 is centred.
void KVBandSearchViewController::showSearchTips(int index) {
  auto subtitle = labelSearchSubTitle;
  if (!subtitle) return;
  const std::string text = searchTipSequence(index);
  subtitle->setAttributedText(multiLine(text));
  platform::ui::TextAlignment alignment = platform::ui::TextAlignment::center;
  if (KVDeviceHelper::deviceHas3Point5InchScreen() || KVDeviceHelper::deviceHas4InchScreen()) {
    const double oneLine = platform::graphics::TextMeasurer::installed()->lineWidth(multiLine(text));
    if (oneLine > subtitle->frame().size.width) alignment = platform::ui::TextAlignment::left;
  }
  subtitle->setTextAlignment(alignment);
  // Tips may differ in height, so the subtitle's frame has to be measured again.
  view()->setNeedsLayout();
}

// ---- the bind logic's reports ----

void KVBandSearchViewController::BandBindLogicSearchedDevices(
    BandBindLogic&, const std::vector<std::shared_ptr<BLEPeripheralModal>>& devices) {
  // Kept until the tap is asked for, when it's logged as Time2 beside the total time so far.
  searchTime_ = platform::Clock::current().now().timeIntervalSinceDate(searchStartDate_);
  // The size of this list later decides between an error about one band and one about too many.
  nearbyDevices_ = devices;
}

// Logs the search and turns to the connect page with its knock animation. If devices were reported
// after 3.2 seconds and the tap is asked for after 4, Time1 is "4.000" and Time2 "3.200".
void KVBandSearchViewController::BandBindLogicNeedKnock(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) {
  const double sinceStart = platform::Clock::current().now().timeIntervalSinceDate(searchStartDate_);
  ZRStat::logCountEventIDAttributes("BindBandFound",
                                    {{"Volume", base::stringWithFormat("%ld", long(nearbyDevices_.size()))},
                                     {"Time1", base::stringWithFormat("%.3f", sinceStart)},
                                     {"Time2", base::stringWithFormat("%.3f", searchTime_)},
                                     {"BindingType", "1"}});
  showConnectContainer();
  // A repeated request keeps the running timer, so the animation goes on from its current frame
  // instead of starting a second timer.
  if (animationTimer_) return;
  animationIndex_ = kFirstKnockFrame;
  auto weak = weakSelfAs<KVBandSearchViewController>();
  animationTimer_ = platform::ui::Timer::scheduled(kKnockFrameInterval, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->runAnimation();
  });
}

// Shows the current frame and moves to the next, going back to the first after the last. An
// unreadable frame is logged and the picture before it stays, but the index still advances, so one
// bad file doesn't halt the animation.
void KVBandSearchViewController::runAnimation() {
  const std::string path = knockFramePath(animationIndex_);
  // Read by path, not by name: the catalog would keep all 46 frames of a one-off animation.
  if (auto frame = platform::graphics::ImageCatalog::contentsOfFile(path)) {
    if (imageViewBand) imageViewBand->setImage(frame);
  } else {
    platform::Console::write("band search: no knock frame at " + path);
  }
  ++animationIndex_;
  if (animationIndex_ > kLastKnockFrame) animationIndex_ = kFirstKnockFrame;
}

// Clearing the pointer matters as much as invalidating: BandBindLogicNeedKnock starts no animation
// while it's set.
void KVBandSearchViewController::stopKnockAnimation() {
  if (!animationTimer_) return;
  animationTimer_->invalidate();
  animationTimer_.reset();
}

// The tap has been made and the server is asked. hasClickFit_ remembers this, so that a later
// failure is counted as a failed bind and not just a failed search.
void KVBandSearchViewController::BandBindLogicWaitingServerForBind(BandBindLogic&) {
  stopTipsTimer();
  ZRStat::logCountEventID("BindBandConfirm");
  hasClickFit_ = true;
  showRotationHUDWithTitle(base::localized("band_connecting"));
}

void KVBandSearchViewController::BandBindLogicBindedSuccessWith(BandBindLogic&,
                                                                const std::shared_ptr<BLEPeripheralModal>&) {
  // Must be set before the dismissal below, which reads it to decide whether the delegate is told.
  bandSuccess_ = true;
  dismissBandSearchViewControllerAccordingToViewType();
  stopKnockAnimation();
  KVMainLogic::shareInstance()->userHadBindPeripheral();
  ZRStat::logCountEventIDAttributes("VerifyCanBeBinding", {{"NetStatus", "1"}});
  ZRStat::logCountEventID("BindBandSuccess");
  TLEnergyEventManager::eventFinished("1100000");
  if (!PeripheralFirmware::isNeedUpgradeZenTrixFw()) return;
  KVLOG("Need update ZenTrix fw....");
  // The flag keeps a later success on this screen from making the offer again.
  if (KVAppCommonInfo::defaultAppCommonInfo()->appSignForWithoutUpgradeFW() || isAlreayTipFwUpgradeAtLowPower_) return;
  isAlreayTipFwUpgradeAtLowPower_ = true;
  firmwareOfferPending_ = true;
  // The offer needs both the pending mark and a closed screen, in either order. If the dismissal's
  // completion has already run, it found nothing pending and the offer is made here; if not, the
  // completion finds the mark and makes it.
  if (closed_) offerFirmwareUpdate();
}

// Ends a failed run and turns its reason into the error shown. A cancel asked for by this screen
// is taken out first, as it's no failure. Then the tips, HUD and search state are reset before an
// error is chosen from the reason and the number of nearby devices.
void KVBandSearchViewController::BandBindLogicBindFailWithError(BandBindLogic&, BandBindErrorType error) {
  const int64_t code = static_cast<int64_t>(error);
  if (error == BandBindErrorType::canceled && cancelledRunPending_) {
    // The run this screen cancelled ended; a search asked for meanwhile was
    // ignored while it worked, so it starts now.
    cancelledRunPending_ = false;
    if (isSearching_ && bindLogic_) bindLogic_->startBindNearestBand();
    return;
  }
  KVLOG(base::stringWithFormat("bind failed with error %@\t nearby devices count: %@", code,
                               long(nearbyDevices_.size())));
  stopTipsTimer();
  // Cleared here, so the next run counts as a failed bind only if it gets as far as the tap
  // itself.
  if (hasClickFit_) {
    hasClickFit_ = false;
    ZRStat::logCountEventID("BindBandFail");
    if (error == BandBindErrorType::boundByOther || error == BandBindErrorType::cloud) {
      ZRStat::logCountEventIDAttributes("VerifyCanBeBinding", {{"NetStatus", "0"}});
    }
  }
  ZRProgressHUD::dismiss();
  isSearching_ = false;
  // Bluetooth being off outranks the reported reason, since whatever step failed, the user has to
  // turn it on first.
  if (!isBluetoothOn()) {
    setErrorType(KVBindErrorTypeBluetoothOff);
    return;
  }
  const size_t nearby = nearbyDevices_.size();
  // The reason is set before the type, so it's already in place when setType runs.
  auto tooMany = [&](int64_t reason) {
    if (bindErrorViewController_) bindErrorViewController_->setTooManyDevicesReason(reason);
    setErrorType(KVBindErrorTypeTooManyDevices);
  };
  switch (error) {
    case BandBindErrorType::bluetoothOff:
      setErrorType(KVBindErrorTypeBluetoothOff);
      break;
    case BandBindErrorType::noBand:
      // No band chosen with nothing nearby means not found; with even one device nearby, it's
      // shown as too many devices with reason 4.
      if (nearby == 0) {
        setErrorType(KVBindErrorTypeNotFound);
      } else {
        tooMany(4);
      }
      break;
    case BandBindErrorType::stepFailed:
      setErrorType(KVBindErrorTypeNearbyError);
      break;
    case BandBindErrorType::notTapped:
      ZRStat::logCountEventID("BindBandConfirmTimeout");
      // One device leaves no doubt which band was meant, so it gets the plain nearby error. With
      // three nearby, the untapped band may be the wrong one, and too many devices is shown with
      // reason 3.
      if (nearby <= 1) {
        setErrorType(KVBindErrorTypeNearbyError);
      } else {
        tooMany(3);
      }
      break;
    case BandBindErrorType::boundByOther:
      // The same split by count: a single band is reported as bound by others, while among several
      // it's too many devices with reason 2.
      if (nearby <= 1) {
        setErrorType(KVBindErrorTypeBoundByOthers);
      } else {
        tooMany(2);
      }
      break;
    case BandBindErrorType::cloud:
      // With the network up the fault isn't the connection, so an alert takes the place of the
      // error screen, and its cancel button closes this page. Without a network, the error that
      // restarts by itself is shown.
      if (platform::Reachability::sharedManager().isReachable()) {
        stopBind();
        auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            "", base::localized("band_search_netError"), weakSelfAs<KVBandSearchViewController>(),
            base::localized("public_Iknow"));
        alert->show();
      } else {
        setErrorType(KVBindErrorTypeNetwork);
      }
      break;
    // Takes the remaining reasons, among them a cancel that this screen didn't mark as its own.
    default:
      platform::Console::write("bind failed with error BandBindErrorType_UserCanceled");
      setErrorType(KVBindErrorTypeNearbyError);
      break;
  }
}

// ---- actions ----

void KVBandSearchViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  // Only the cancel button closes the page, as an unsuccessful bind, so the delegate hears
  // nothing.
  if (buttonIndex != alertView.cancelButtonIndex()) return;
  bandSuccess_ = false;
  dismissBandSearchViewControllerAccordingToViewType();
}

// The user says the band in hand isn't the one that vibrated. The run is cancelled, which also
// frees the knock timer for the next one, and too many devices is shown with reason 1.
void KVBandSearchViewController::buttonConnectNotVibratedTapped() {
  stopBind();
  ZRStat::logCountEventID("BindBandWrongBandFound");
  if (bindErrorViewController_) bindErrorViewController_->setTooManyDevicesReason(1);
  setErrorType(KVBindErrorTypeTooManyDevices);
}

void KVBandSearchViewController::buttonSearchSkipBindTapped() {
  ZRStat::logCountEventIDAttributes("BindBandSkipPair", {{"Page", "1"}});
  // Cancelling before closing takes the delegate away, so the bind logic has no reports to send to
  // a page on its way out.
  stopBind();
  bandSuccess_ = false;
  dismissBandSearchViewControllerAccordingToViewType();
}

// Skipping from the error screen takes the same path as the page's own skip button, and is logged
// with the same page number.
void KVBandSearchViewController::bindErrorViewControllerDidTapButtonSkipBind(KVBindErrorEmbedding&,
                                                                             platform::ui::Button*) {
  buttonSearchSkipBindTapped();
}

// A retry by hand passes the same network and Bluetooth checks as an automatic one, so it may end
// in an error again at once.
void KVBandSearchViewController::bindErrorViewControllerResearchWithSender(KVBindErrorEmbedding&,
                                                                           platform::ui::Button*) {
  researchBand();
}

// Only shows the alert. The search resumes through handleBluetoothState once Bluetooth reports
// that it's on.
void KVBandSearchViewController::bindErrorViewControllerOpenBluetoothWithSender(KVBindErrorEmbedding&,
                                                                                platform::ui::Button*) {
  BandLogicBase::showBluetoothOpenAlertView();
}

// Pushed on top, so this page stays alive below it and adds its observers again on return. Without
// a navigation controller nothing opens.
void KVBandSearchViewController::bindErrorViewControllerDidTapButtonGetHelp(KVBindErrorEmbedding&,
                                                                            platform::ui::Button*) {
  auto help = std::make_shared<KVHelpViewController>();
  help->setViewType(0);
  if (auto navigation = navigationController()) navigation->pushViewController(help, true);
}

void KVBandSearchViewController::showSearchContainer() {
  if (searchContainer) searchContainer->setHidden(false);
  if (connectContainer) connectContainer->setHidden(true);
}

void KVBandSearchViewController::showConnectContainer() {
  if (searchContainer) searchContainer->setHidden(true);
  if (connectContainer) connectContainer->setHidden(false);
}

// The HUD has no time limit set here; a failure, the closing or viewWillDisappear takes it down.
void KVBandSearchViewController::showRotationHUDWithTitle(const std::string& title) {
  ZRProgressHUD::showHUDWithStatus(title);
}

// ---- closing ----

void KVBandSearchViewController::dismissBandSearchViewControllerAccordingToViewType() {
  ZRProgressHUD::dismiss();
  // Unsubscribed before the dismissal, so a network change can't start a search on a closing page.
  networkHooks_.unsubscribe();
  auto weak = weakSelfAs<KVBandSearchViewController>();
  // Runs when the page is gone and makes an offer that was marked in the meantime. It holds the
  // page weakly, so if the page has been freed by then there is no offer.
  auto closedThen = [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->closed_ = true;
    if (self->firmwareOfferPending_) self->offerFirmwareUpdate();
  };
  if (viewType_ == 1) {
    // The main screen replaces the sign-in stack and with it this screen,
    // which keeps itself until the next turn puts the offer over the new root.
    auto self = selfAs<KVBandSearchViewController>();
    KVLoginManger::sharedInstance()->viewControllerGotoTypeAnimated(navigationController(), KVLoginGotoTypeMain, false);
    platform::mainQueue().async([self, closedThen] { closedThen(); });
    return;
  }
  // The delegate hears of a successful bind only, and before the dismissal begins. The way to the
  // main screen above returns earlier and doesn't tell it.
  if (bandSuccess_) {
    if (auto delegate = delegate_.lock()) delegate->bandSearchViewControllerDidDismiss(*this);
  }
  dismissViewControllerAnimated(false, closedThen);
}

// Presents the firmware screen over whatever is on top once this page has closed. Without a key
// window or root screen the offer is dropped and not tried again.
void KVBandSearchViewController::offerFirmwareUpdate() {
  // Cleared first, so the other of the two places that call this doesn't offer a second time.
  firmwareOfferPending_ = false;
  auto window = platform::ui::Window::keyWindow();
  if (!window || !window->rootViewController()) return;
  std::shared_ptr<platform::ui::ViewController> top = window->rootViewController();
  // Climbs to the topmost presented screen but stops below one that is being dismissed, because
  // the offer would vanish with it. If the root shows A and A's own presented screen is closing,
  // the offer goes on A.
  while (top->presentedViewController() && !top->presentedViewController()->isBeingDismissed()) {
    top = top->presentedViewController();
  }
  top->presentViewController(std::make_shared<KVFirmwareUpdateViewController>(), true);
}
