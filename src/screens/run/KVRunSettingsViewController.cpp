/*
 * Lays out the run settings screen by hand and ties its controls to the shared run settings and to
 * the phone's output volume. Moving the slider passes the value to the system volume view's inner
 * slider, while changes made elsewhere come back through an audio session observer and move the
 * visible slider. The voice switch sets both the slider's look and the stored setting. viewDidLoad
 * connects the controls and registers the observers, the destructor removes them, and the handlers
 * in between rely on that setup.
 */
#include "screens/run/KVRunSettingsViewController.h"

#include <cmath>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/detail/RunLook.h"
#include "sport/KVSportRunSettings.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Color;
using platform::ui::Rect;
using screens::run::detail::runText;

namespace {

constexpr double kTop = 64;
constexpr double kRow = 56;
constexpr double kMargin = 16;

std::shared_ptr<platform::ui::Label> rowLabel(const Rect& frame, const std::string& text, double size = 16,
                                              const Color& color = Color::fromWhite(0, 0.87)) {
  auto label = platform::ui::Label::create(frame);
  label->setText(text);
  label->setFont(platform::ui::Font::systemFontOfSize(size));
  label->setTextColor(color);
  return label;
}

void addSeparator(platform::ui::View& root, double y, double width) {
  auto line = platform::ui::View::create(Rect::make(kMargin, y, width - kMargin, 0.5));
  line->setBackgroundColor(Color::fromWhite(0, 0.12));
  root.addSubview(line);
}

}  // namespace

// Works down the screen with y as a running offset: the voice row starts at 76, the volume block
// at 132, the test heading at 208, the two test rows at 248 and 304, and the clear button at 360.
// The accessibility identifiers set here are the keys viewDidLoad looks the controls up by, so the
// two must stay in step.
std::shared_ptr<platform::ui::View> KVRunSettingsViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(Color::white());
  KVNavigationBarView::addBackAndTitle(
      *root, w, runText("run_setting_lbl_title"), {.back = kBackId},
      {.back = screens::run::detail::textBackButton(platform::ui::Font::systemFontOfSize(16)),
       .titleSide = 70,
       .titleColor = Color::black(),
       .titleFont = platform::ui::Font::boldSystemFontOfSize(17)});
  double y = kTop + 12;
  root->addSubview(rowLabel(Rect::make(kMargin, y, w - 100, kRow), runText("run_setting_lbl_voice")));
  // Centres the 31 point high switch in its 56 point row, which leaves 12.5 points above and
  // below.
  auto voice = platform::ui::Switch::create(Rect::make(w - kMargin - 51, y + (kRow - 31) / 2, 51, 31));
  voice->setAccessibilityIdentifier(kVoiceId);
  root->addSubview(voice);
  y += kRow;
  addSeparator(*root, y, w);
  root->addSubview(rowLabel(Rect::make(kMargin, y + 6, w - 2 * kMargin, 24), runText("run_setting_lbl_volume")));
  auto slider = platform::ui::Slider::create(Rect::make(kMargin, y + 34, w - 2 * kMargin, 30));
  slider->setAccessibilityIdentifier(kVolumeId);
  root->addSubview(slider);
  y += 76;
  addSeparator(*root, y, w);
  root->addSubview(rowLabel(Rect::make(kMargin, y + 14, w - 2 * kMargin, 20), runText("run_setting_lbl_test"), 13,
                            Color::fromWhite(0, 0.54)));
  y += 40;
  // Each pair joins a text key to the identifier of its switch. A further test row needs a pair
  // here and an outlet and action in viewDidLoad.
  for (const auto& [key, identifier] :
       {std::pair{"run_setting_lbl_debug", kDebugId}, std::pair{"run_setting_lbl_simulate", kSimulateId}}) {
    root->addSubview(rowLabel(Rect::make(kMargin, y, w - 100, kRow), runText(key)));
    auto toggle = platform::ui::Switch::create(Rect::make(w - kMargin - 51, y + (kRow - 31) / 2, 51, 31));
    toggle->setAccessibilityIdentifier(identifier);
    root->addSubview(toggle);
    y += kRow;
    addSeparator(*root, y, w);
  }
  auto clear = platform::ui::Button::create(Rect::make(0, y, w, kRow));
  clear->setTitle(runText("run_setting_btn_clearLog"), platform::ui::ControlState::normal);
  clear->setTitleColor(Color::fromWhite(0, 0.87), platform::ui::ControlState::normal);
  clear->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(16));
  clear->setContentEdgeInsets({0, kMargin, 0, kMargin});
  clear->setAccessibilityIdentifier(kClearLogId);
  root->addSubview(clear);
  return root;
}

// audio_ is set in viewDidLoad, so it is null when the view was never loaded and there is nothing
// to unregister. The observer ids are checked one by one because each is optional.
KVRunSettingsViewController::~KVRunSettingsViewController() {
  volumeViewSlider_.reset();
  if (!audio_) return;
  if (routeObserver_) audio_->sharedSession().removeRouteChangeObserver(*routeObserver_);
  if (volumeObserver_) audio_->sharedSession().removeOutputVolumeObserver(*volumeObserver_);
}

// Searches the volume view's direct subviews by class name and caches the slider it finds. A
// failed search is not remembered, so the next call looks again, but the volume view itself is
// made once and kept in volumeView_.
std::shared_ptr<platform::ui::Slider> KVRunSettingsViewController::volumeViewSlider() {
  if (volumeViewSlider_) return volumeViewSlider_;
  if (!volumeView_) volumeView_ = platform::ui::VolumeView::create({}, audio_);
  for (const auto& sub : volumeView_->subviews()) {
    if (sub->isKindOfClass(platform::ui::VolumeView::kSliderClassName)) {
      volumeViewSlider_ = std::dynamic_pointer_cast<platform::ui::Slider>(sub);
      break;
    }
  }
  return volumeViewSlider_;
}

void KVRunSettingsViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  volumeSlider = outlet<platform::ui::Slider>(root, kVolumeId);
  palySoundSwitch = outlet<platform::ui::Switch>(root, kVoiceId);
  debugSwitchView = outlet<platform::ui::Switch>(root, kDebugId);
  simulateSwitchView = outlet<platform::ui::Switch>(root, kSimulateId);
  clearRunLogButton = outlet<platform::ui::Button>(root, kClearLogId);
  // The actions and observers below hold the controller weakly. A strong reference would let a
  // control or the audio session keep the controller alive, and the destructor that unregisters
  // the observers would not run.
  auto weak = weakSelfAs<KVRunSettingsViewController>();
  const auto on = [&weak](const std::shared_ptr<platform::ui::Control>& control,
                          void (KVRunSettingsViewController::*act)()) {
    // A control missing from the layout is skipped, and the others are still connected.
    if (!control) return;
    control->addAction(
        [weak, act](platform::ui::Control&) {
          if (auto self = weak.lock()) (self.get()->*act)();
        },
        platform::ui::kValueChanged);
  };
  on(palySoundSwitch.lock(), &KVRunSettingsViewController::onSwitchBtn);
  on(volumeSlider.lock(), &KVRunSettingsViewController::onSlider);
  on(debugSwitchView.lock(), &KVRunSettingsViewController::debugSwitch);
  on(simulateSwitchView.lock(), &KVRunSettingsViewController::simulateSwitch);
  if (auto button = clearRunLogButton.lock()) {
    button->addAction([weak] {
      if (auto self = weak.lock()) self->clearRunLogButtonAction();
    });
  }
  if (auto button = outlet<platform::ui::Button>(root, kBackId)) {
    button->addAction([weak] {
      if (auto self = weak.lock()) self->onBackBtn();
    });
  }

  // The device is kept so that the destructor removes the observers from the same audio system
  // they were added to.
  audio_ = platform::audio::AudioSystem::device();
  auto& session = audio_->sharedSession();
  // The notice is moved to the main queue before it touches any view. The weak reference is locked
  // inside the queued block, because the controller may go away between the notice and its turn.
  routeObserver_ = session.addRouteChangeObserver([weak](const platform::audio::RouteChange& change) {
    platform::mainQueue().async([weak, reason = change.reason] {
      if (auto self = weak.lock()) self->outputDeviceChanged(reason);
    });
  });
  volumeObserver_ = session.addOutputVolumeObserver([weak](float level) {
    platform::mainQueue().async([weak, level] {
      if (auto self = weak.lock()) self->volumeChanged(level);
    });
  });
  // Read after the observers are in place, so a change that falls between the two steps still
  // arrives as a queued volumeChanged instead of being missed.
  volume = session.outputVolume();
  if (auto slider = volumeSlider.lock()) slider->setValue(volume);
  auto settings = KVSportRunSettings::shareInstance();
  if (auto toggle = simulateSwitchView.lock()) toggle->setOn(settings->simulateGPSPoint);
  if (auto toggle = debugSwitchView.lock()) toggle->setOn(settings->debugModel);
}

// The voice switch is read again on each appearance, unlike the two test switches, which are read
// once at load. The look is applied from the same value, so the slider is dimmed from the start
// when the voice is off.
void KVRunSettingsViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  const bool on = KVSportRunSettings::shareInstance()->voiceSwitchOn();
  if (auto toggle = palySoundSwitch.lock()) toggle->setOn(on);
  applyVoiceLook(on);
  if (auto navigation = navigationController()) navigation->interactivePopGestureRecognizer()->setEnabled(false);
}

void KVRunSettingsViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // No completion is passed, so this screen learns nothing of the outcome.
  KVSportRunSettings::shareInstance()->syncConfigToServerComplateHandle(nullptr);
}

platform::ui::Color KVRunSettingsViewController::sliderColorWithSwitchStatus(bool on) {
  return UIColorExtension::colorWithHEXStrAlpha(kTrackHex, on ? 1 : kDimmedAlpha);
}

// Sets the track colour and the touch handling together, so a dimmed slider is also one that
// cannot be dragged. Called on appearance and on each toggle; without a slider it does nothing.
void KVRunSettingsViewController::applyVoiceLook(bool on) {
  auto slider = volumeSlider.lock();
  if (!slider) return;
  slider->minimumTrackTintColor = sliderColorWithSwitchStatus(on);
  slider->setUserInteractionEnabled(on);
  slider->setNeedsLayout();
}

void KVRunSettingsViewController::onSwitchBtn() {
  auto toggle = palySoundSwitch.lock();
  if (!toggle) return;
  applyVoiceLook(toggle->isOn());
  KVSportRunSettings::shareInstance()->setVoiceSwitchOn(toggle->isOn());
}

// Handles a drag of the visible slider. When the volume view has no inner slider, just the volume
// field changes and the phone's level stays as it was.
void KVRunSettingsViewController::onSlider() {
  auto slider = volumeSlider.lock();
  if (!slider) return;
  volume = slider->value();
  if (auto inner = volumeViewSlider()) {
    inner->setValue(volume);
    // Setting a slider's value in code does not count as a user's move, so the value-changed event
    // is sent by hand to make the volume view act on it.
    inner->sendActionsForControlEvents(platform::ui::kValueChanged);
  }
}

void KVRunSettingsViewController::debugSwitch() {
  if (auto toggle = debugSwitchView.lock()) KVSportRunSettings::shareInstance()->debugModel = toggle->isOn();
}

void KVRunSettingsViewController::simulateSwitch() {
  if (auto toggle = simulateSwitchView.lock()) KVSportRunSettings::shareInstance()->simulateGPSPoint = toggle->isOn();
}

void KVRunSettingsViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Takes over a level reported by the session. The inner system slider is left alone here, so a
// change that came from the phone is not sent back to it.
void KVRunSettingsViewController::volumeChanged(float level) {
  volume = level;
  if (auto slider = volumeSlider.lock()) slider->setValue(level);
}

void KVRunSettingsViewController::outputDeviceChanged(platform::audio::RouteChangeReason reason) {
  earphoneState(reason);
}

// Brings the sliders in line after a change of audio route. The log lines are written for a device
// plugged in or removed, but the level is taken over for any reason. It uses audio_ without a
// check, so viewDidLoad must have run before.
void KVRunSettingsViewController::earphoneState(platform::audio::RouteChangeReason reason) {
  auto& session = audio_->sharedSession();
  const float level = session.outputVolume();
  if (reason == platform::audio::RouteChangeReason::NewDeviceAvailable) {
    platform::Console::write(base::stringWithFormat("[跑步2.0]耳机插入,音量:%f", static_cast<double>(level)));
  } else if (reason == platform::audio::RouteChangeReason::OldDeviceUnavailable) {
    platform::Console::write(base::stringWithFormat("[跑步2.0]耳机拔出,音量:%f", static_cast<double>(level)));
  }
  auto inner = volumeViewSlider();
  if (inner) inner->setValue(level);
  // The value is read back from the inner slider, so the field and the visible slider show what
  // that one really holds. Without an inner slider the session's level is used.
  volume = inner ? inner->value() : level;
  if (auto slider = volumeSlider.lock()) slider->setValue(volume);
}

// Asks the audio system directly instead of using audio_, so it works without an instance or a
// loaded view. One matching output is enough; other port types, or a route with no outputs, give
// false.
bool KVRunSettingsViewController::isHeadphone() {
  for (const auto& output : platform::audio::AudioSystem::device()->sharedSession().currentRoute().outputs) {
    if (output.portType == kPortHeadsetMic || output.portType == platform::audio::kPortHeadphones) return true;
  }
  return false;
}
