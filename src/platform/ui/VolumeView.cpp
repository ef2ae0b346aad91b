/*
 * Ties a hidden slider to the audio session's output volume in both directions. Value-changed
 * actions set the volume, and an observer carries volume changes back to the slider through the
 * main queue. Views must come from create(): the constructor only picks the audio system, while
 * build() makes the slider and registers the observer that the destructor removes.
 */
#include "platform/ui/VolumeView.h"

#include "platform/Dispatch.h"
#include "platform/audio/Audio.h"

namespace platform::ui {

namespace {

class VolumeSlider : public Slider {
 public:
  const char* className() const override { return VolumeView::kSliderClassName; }
  bool isKindOfClass(std::string_view name) const override {
    return name == VolumeView::kSliderClassName || Slider::isKindOfClass(name);
  }
};

}  // namespace

VolumeView::VolumeView(const Rect& frame, std::shared_ptr<audio::AudioSystem> audio)
    : View(frame), audio_(audio ? std::move(audio) : audio::AudioSystem::device()) {}

VolumeView::~VolumeView() {
  if (observer_) audio_->sharedSession().removeOutputVolumeObserver(*observer_);
}

std::shared_ptr<VolumeView> VolumeView::create(const Rect& frame, std::shared_ptr<audio::AudioSystem> audio) {
  auto view = std::make_shared<VolumeView>(frame, std::move(audio));
  view->build();
  return view;
}

void VolumeView::build() {
  slider_ = std::make_shared<VolumeSlider>();
  slider_->setHidden(true);
  slider_->setValue(audio_->sharedSession().outputVolume());
  // Held weakly so that the slider's action does not keep the audio system alive.
  std::weak_ptr<audio::AudioSystem> audio = audio_;
  slider_->addAction(
      [audio](Control& control) {
        if (auto system = audio.lock()) {
          system->sharedSession().changeOutputVolume(static_cast<float>(static_cast<Slider&>(control).value()));
        }
      },
      kValueChanged);
  std::weak_ptr<Slider> slider = slider_;
  observer_ = audio_->sharedSession().addOutputVolumeObserver([slider](float volume) {
    // The slider is locked when the queued block runs, so a notice arriving after the view has
    // gone does nothing.
    mainQueue().async([slider, volume] {
      if (auto shown = slider.lock()) shown->setValue(volume);
    });
  });
  addSubview(slider_);
}

void VolumeView::layoutSubviews() {
  if (slider_) slider_->setFrame({{0, 0}, bounds().size});
  View::layoutSubviews();
}

}  // namespace platform::ui
