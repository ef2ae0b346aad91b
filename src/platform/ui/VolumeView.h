#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/Slider.h"

namespace platform::audio {
class AudioSystem;
}

namespace platform::ui {

// The system's volume control as an application embeds it: one subview, a
// slider of the class named kSliderClassName, that follows the audio
// session's output volume and sets it when its value changes (a drag, or a
// value set followed by value-changed actions). This platform shows no
// system control: the slider is hidden and nothing is drawn. Main thread
// only; the session's volume notices are brought to the main queue.
class VolumeView : public View {
 public:
  UI_VIEW_CLASS(VolumeView, View)
  static constexpr const char* kSliderClassName = "MPVolumeSlider";

  // On the phone's audio unless another system is given.
  explicit VolumeView(const Rect& frame = {}, std::shared_ptr<audio::AudioSystem> audio = nullptr);
  ~VolumeView() override;
  static std::shared_ptr<VolumeView> create(const Rect& frame = {},
                                            std::shared_ptr<audio::AudioSystem> audio = nullptr);

 protected:
  void layoutSubviews() override;

 private:
  void build();

  std::shared_ptr<audio::AudioSystem> audio_;
  std::shared_ptr<Slider> slider_;
  std::optional<uint64_t> observer_;
};

}  // namespace platform::ui
