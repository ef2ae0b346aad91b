#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/audio/Audio.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/VolumeView.h"
#include "ui/navigation/KVBaseViewController.h"

// The run's voice prompts on or off and the phone's media volume for them,
// with two test switches (the running map's debug lines, the simulated GPS
// track) that act at once on KVSportRunSettings and are never stored. The
// slider follows the phone's volume and moves it through a hidden system
// volume view; with the voice off it is dimmed and ignores touches. Every
// leave sends the run config to the run service. From the interface file
// "KVRunSettingsViewController". Main thread; the audio session's notices are
// brought to the main queue.
class KVRunSettingsViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVRunSettingsViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVRunSettingsViewController";
  static constexpr const char* kBackId = "run.settings.back";
  static constexpr const char* kVoiceId = "run.settings.voice";
  static constexpr const char* kVolumeId = "run.settings.volume";
  static constexpr const char* kDebugId = "run.settings.debug";
  static constexpr const char* kSimulateId = "run.settings.simulate";
  static constexpr const char* kClearLogId = "run.settings.clearLog";
  static constexpr double kDimmedAlpha = 0.36;
  static constexpr const char* kTrackHex = "FA5D25";
  // The headset-with-microphone port, beside the platform's headphones.
  static constexpr const char* kPortHeadsetMic = "HeadsetMic";

  KVRunSettingsViewController() : KVBaseViewController(kNibName) {}
  ~KVRunSettingsViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void onSwitchBtn();
  void onSlider();
  void debugSwitch();
  void simulateSwitch();
  void clearRunLogButtonAction() {}
  void onBackBtn();
  static platform::ui::Color sliderColorWithSwitchStatus(bool on);
  void outputDeviceChanged(platform::audio::RouteChangeReason reason);
  void earphoneState(platform::audio::RouteChangeReason reason);
  static bool isHeadphone();
  // The system volume view's inner slider, found on first use; null when the
  // view has none.
  std::shared_ptr<platform::ui::Slider> volumeViewSlider();

  std::weak_ptr<platform::ui::Slider> volumeSlider;
  std::weak_ptr<platform::ui::Switch> palySoundSwitch, debugSwitchView, simulateSwitchView;
  std::weak_ptr<platform::ui::Button> clearRunLogButton;
  double volume = 0;

 private:
  void applyVoiceLook(bool on);
  void volumeChanged(float volume);

  std::shared_ptr<platform::ui::VolumeView> volumeView_;
  std::shared_ptr<platform::ui::Slider> volumeViewSlider_;
  std::optional<uint64_t> routeObserver_, volumeObserver_;
  std::shared_ptr<platform::audio::AudioSystem> audio_;
};
