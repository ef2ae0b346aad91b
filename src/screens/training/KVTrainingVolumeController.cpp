/*
 * Builds the background music page, fills its controls from the stored preferences and passes
 * changes on. buildLayout gives the controls identifiers; viewDidLoad finds them by these,
 * connects their actions and sets their first values. switchAction and sliderAction then tell the
 * delegate first and hand the new values to store, which writes them on its own queue. storedMusic
 * reads the same keys without a page, so both sides have to agree on the keys, their types and the
 * default level.
 */
#include "screens/training/KVTrainingVolumeController.h"

#include <algorithm>
#include <cmath>

#include "base/Json.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/training/detail/TrainingViews.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;
using Delegate = KVTrainingVolumeControllerDelegate;

namespace {

// The page's writes, one after the other in the order the controls changed
// (on a concurrent queue a later volume could land before an earlier one).
// Made once and kept, so no write is dropped with a page.
platform::DispatchQueue& writes() {
  // The shared_ptr itself sits on the heap and is never deleted, so no static destructor releases
  // the queue at process exit while a write may still be running.
  static auto* queue =
      new std::shared_ptr<platform::DispatchQueue>(platform::DispatchQueue::create("training.volume.preferences"));
  return **queue;
}

// Returns before anything is written. The block owns its values, so a later move of the slider
// cannot alter a write already queued. A failure is only logged, and the controls keep showing the
// new state.
void store(base::json values) {
  writes().async([values = std::move(values)] {
    platform::Preferences& standard = platform::Preferences::standard();
    if (!standard.setObjectsForKeys(values) || !standard.synchronize()) {
      platform::Console::write("KVTrainingVolumeController: the music settings were not stored");
    }
  });
}

std::shared_ptr<Label> rowLabel(View& parent, const Rect& frame, const char* text) {
  auto label = Label::create(frame);
  label->setFont(KVAppFonts::systemFontOfSize(16));
  label->setTextColor(KVAppColor::kvDarkTextColor());
  label->setText(text);
  parent.addSubview(label);
  return label;
}

// Runs from 16 to the parent's right edge, so the parent needs its width before this is called: at
// 375 the line is 359 wide.
std::shared_ptr<View> hairline(View& parent, double y) {
  auto line = View::create(Rect::make(16, y, parent.bounds().size.width - 16, 0.5));
  line->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  parent.addSubview(line);
  return line;
}

// A disabled slider is dimmed, so the music's state shows on it too.
void showSliderEnabled(platform::ui::Slider& slider, bool enabled) {
  slider.setEnabled(enabled);
  slider.setAlpha(enabled ? 1 : 0.4);
}

}  // namespace

std::shared_ptr<View> KVTrainingVolumeController::buildLayout() {
  const auto page = screens::training::detail::makePage(Color::white(), kBackId);
  const auto& root = page.root;
  const double w = page.width();
  page.title->setText("背景音乐");
  hairline(*root, 64);
  rowLabel(*root, Rect::make(16, 84, w - 100, 44), "背景音乐");
  auto toggle =
      platform::ui::Switch::create(Rect::make(w - 16 - platform::ui::Switch::kSize.width, 90,
                                              platform::ui::Switch::kSize.width, platform::ui::Switch::kSize.height));
  toggle->setAccessibilityIdentifier(kSwitchId);
  toggle->onTintColor = KVAppColor::weekStepsColor();
  root->addSubview(toggle);
  hairline(*root, 138);
  rowLabel(*root, Rect::make(16, 148, 60, 44), "音量");
  // Starts where the 60-wide label ends (16 + 60 = 76) and stops 16 short of the right edge: at a
  // width of 375 it is 283 wide and ends at 359.
  auto slider = platform::ui::Slider::create(Rect::make(76, 148, w - 92, 44));
  slider->setAccessibilityIdentifier(kSliderId);
  slider->setMinimumValue(0);
  slider->setMaximumValue(1);
  slider->minimumTrackTintColor = KVAppColor::weekStepsColor();
  root->addSubview(slider);
  hairline(*root, 202);
  auto hint = Label::create(Rect::make(16, 212, w - 32, 40));
  hint->setFont(KVAppFonts::systemFontOfSize(13));
  hint->setTextColor(KVAppColor::kvLightGrayTextColor());
  hint->setNumberOfLines(2);
  hint->setText("音量为相对系统音量的比例");
  root->addSubview(hint);
  return root;
}

std::optional<float> KVTrainingVolumeController::storedVolume() {
  const std::optional<base::json> stored = platform::Preferences::standard().objectForKey(kVolumeKey);
  if (!stored || !stored->is_number()) return std::nullopt;
  const auto volume = stored->get<float>();
  // NaN has to be dropped here: std::clamp in storedMusic would return it unchanged, since
  // comparisons with NaN are false.
  if (!std::isfinite(volume)) return std::nullopt;
  return volume;
}

KVTrainingVolumeController::Music KVTrainingVolumeController::storedMusic() {
  platform::Preferences& standard = platform::Preferences::standard();
  auto flag = [&standard](const char* key) {
    const std::optional<base::json> value = standard.objectForKey(key);
    // A missing or non-boolean value counts as false, so once the setting is true a lost enable
    // key means the music is off.
    return value && value->is_boolean() && value->get<bool>();
  };
  Music music;
  if (!flag(kSettingKey)) return music;
  music.on = flag(kEnableKey);
  // A stored 1.4 gives 1 and -0.2 gives 0; without a usable number the level keeps its default.
  if (std::optional<float> level = storedVolume()) music.level = std::clamp(*level, 0.0f, 1.0f);
  return music;
}

void KVTrainingVolumeController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  auto toggle = platform::ui::outlet<platform::ui::Switch>(root, kSwitchId);
  auto slider = platform::ui::outlet<platform::ui::Slider>(root, kSliderId);
  volumeSwitch = toggle;
  silder = slider;
  // The controls keep their actions, and the page keeps the controls through its view, so a strong
  // capture would be a cycle that never frees the page.
  auto weak = weakSelfAs<KVTrainingVolumeController>();
  screens::training::detail::connectButtons<KVTrainingVolumeController>(
      root, weak, {{kBackId, &KVTrainingVolumeController::backButtonAction}});
  // The back button is connected before this return, so a layout lacking either control can still
  // be left.
  if (!toggle || !slider) return;
  toggle->addAction(
      [weak](platform::ui::Control&) {
        if (auto self = weak.lock()) self->switchAction();
      },
      platform::ui::kValueChanged);
  slider->addAction(
      [weak](platform::ui::Control&) {
        if (auto self = weak.lock()) self->sliderAction();
      },
      platform::ui::kValueChanged);

  platform::Preferences& standard = platform::Preferences::standard();
  const std::optional<base::json> setting = standard.objectForKey(kSettingKey);
  // In this class only a change of the switch or slider sets kSettingKey, so each opening before
  // that takes the else branch and writes the defaults again.
  if (setting && setting->is_boolean() && setting->get<bool>()) {
    const std::optional<base::json> enabled = standard.objectForKey(kEnableKey);
    toggle->setOn(enabled && enabled->is_boolean() && enabled->get<bool>());
  } else {
    // The first opening: the music on at one seventh, the setting left unset.
    if (!standard.setObjectsForKeys({{kEnableKey, true}, {kVolumeKey, static_cast<double>(kDefaultVolume)}}) ||
        !standard.synchronize()) {
      platform::Console::write("KVTrainingVolumeController: the first music settings were not stored");
    }
    toggle->setOn(true);
  }
  showSliderEnabled(*slider, toggle->isOn());
  // Serves both branches: after a first opening it reads back the default just written, and
  // value_or supplies the same number if that write failed.
  slider->setValue(storedVolume().value_or(kDefaultVolume));
}

void KVTrainingVolumeController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  // This state belongs to the whole application, so viewWillDisappear has to undo it or the next
  // screen would have no status bar.
  platform::ui::Application::sharedApplication().setStatusBarHidden(true, platform::ui::StatusBarAnimation::none);
}

void KVTrainingVolumeController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarHidden(false, platform::ui::StatusBarAnimation::none);
}

void KVTrainingVolumeController::switchAction() {
  auto toggle = volumeSwitch.lock();
  auto slider = silder.lock();
  if (!toggle || !slider) return;
  const bool on = toggle->isOn();
  showSliderEnabled(*slider, on);
  if (auto told = delegate.lock(); told && told->answers(Delegate::Call::volumeEnableValue)) {
    told->volumeEnableValue(on, slider->value());
  }
  // The setting is written together with the switch's state, so storedMusic stops returning its
  // defaults from this write on. The stored volume is left as it was.
  store({{kEnableKey, on}, {kSettingKey, true}});
}

void KVTrainingVolumeController::sliderAction() {
  auto slider = silder.lock();
  if (!slider) return;
  const double value = slider->value();
  if (auto told = delegate.lock(); told && told->answers(Delegate::Call::volumeVaule)) told->volumeVaule(value);
  // Narrowed to float before it is widened for JSON, so storedVolume gets back exactly the stored
  // float: 0.3 is kept as about 0.3000000119. The delegate has received the value before
  // narrowing.
  store({{kVolumeKey, static_cast<double>(static_cast<float>(value))}, {kSettingKey, true}});
}

void KVTrainingVolumeController::backButtonAction() {
  // Held through the pop, which releases the page.
  auto keep = selfAs<KVTrainingVolumeController>();
  screens::training::detail::popBack(*this);
  // Told only after popBack has returned; the delegate member is read here, which is why the page
  // must still be alive.
  if (auto told = delegate.lock(); told && told->answers(Delegate::Call::volumePopFinished)) {
    told->volumePopFinished();
  }
}
