#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "ui/navigation/KVBaseViewController.h"

// What the volume page tells the screen that opened it, in this order of
// declaration; the page calls an operation only when the delegate answers
// it (answers, all by default). Main thread.
class KVTrainingVolumeControllerDelegate {
 public:
  enum class Call { volumeEnableValue, volumeVaule, volumePopFinished };
  virtual ~KVTrainingVolumeControllerDelegate() = default;
  virtual bool answers(Call /*call*/) const { return true; }
  // The switch changed; `value` is the slider's value then.
  virtual void volumeEnableValue(bool enabled, double value) = 0;
  // The slider moved.
  virtual void volumeVaule(double value) = 0;
  // The page was popped.
  virtual void volumePopFinished() = 0;
};

// The workout's music page: a switch for the music and a volume slider
// (0 to 1; the stored volume is the slider's value), kept in the standard
// preferences for every user of the phone: "TrainingBGMusimeVolumeSetting"
// (changed here at least once), "TrainingBGMusimeVolumeEnable" and
// "TrainingBGMusimeVolume" (a single-precision number).
//
// The first opening (the setting unset) stores the music on at one seventh
// and leaves the setting unset; later openings show what is stored (a
// volume that is not a finite number reads as one seventh, one outside 0 to
// 1 is held to it). Each change tells the delegate at once and stores its
// values, captured when the control changed, on one serial queue of the
// process, so the writes land in the order of the changes. The status bar is
// hidden while the page shows. From the interface file
// "KVTrainingVolumeController". Main thread.
class KVTrainingVolumeController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVTrainingVolumeController, KVBaseViewController)
  static constexpr const char* kNibName = "KVTrainingVolumeController";
  static constexpr const char* kSettingKey = "TrainingBGMusimeVolumeSetting";
  static constexpr const char* kEnableKey = "TrainingBGMusimeVolumeEnable";
  static constexpr const char* kVolumeKey = "TrainingBGMusimeVolume";
  static constexpr float kDefaultVolume = 1.0f / 7.0f;  // 0.14285715
  static constexpr const char* kSwitchId = "volume.switch";
  static constexpr const char* kSliderId = "volume.slider";
  static constexpr const char* kBackId = "volume.back";

  KVTrainingVolumeController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The music as the stored settings say: off only when the setting is set
  // and the music switched off; the level stored once the setting is set,
  // else one seventh (held to 0..1, one seventh when not a number).
  struct Music {
    bool on = true;
    float level = kDefaultVolume;
  };
  static Music storedMusic();

  std::weak_ptr<KVTrainingVolumeControllerDelegate> delegate;
  std::weak_ptr<platform::ui::Slider> silder;
  std::weak_ptr<platform::ui::Switch> volumeSwitch;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void switchAction();
  void sliderAction();
  void backButtonAction();

 private:
  // The stored volume, read as it is: none when missing or not a number.
  static std::optional<float> storedVolume();
};
