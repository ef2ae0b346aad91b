#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TrainingScreenWorld.h"
#include "base/Json.h"
#include "platform/audio/SimulatedAudio.h"
#include "screens/training/KVTrainingPlayController.h"
#include "training/KVTrainingActionModel.h"

namespace trainingscreens {

// A screen that answers the training centre's class name, at the bottom of
// the player's stack as the centre is.
class CentreInPlace final : public KVBaseViewController {
 public:
  const char* className() const override { return KVTrainingPlayController::kCenterClassName; }
  bool isKindOfClass(std::string_view name) const override {
    return name == className() || KVBaseViewController::isKindOfClass(name);
  }
};

// One clip as the user heard it: seconds after the player opened, its name
// (a bundle clip's, or the file name of an action's voice clip without its
// extension) and its volume.
struct Heard {
  double at = 0;
  std::string name;
  double volume = 0;
};

// One action of a workout on local media: a voice clip "a<n>" of 1.008 s and
// a video "v<n>" of kVideoSeconds.
struct ActionSpec {
  const char* name;
  uint64_t keepType;  // 0 timed, 1 counted
  int64_t target;
  int64_t rest = 0;
};

// The training cloud signed in, the simulated audio installed (output volume
// 0.5), and a workout player pushed over the training centre's stand-in on
// its own media.
class PlayerTest : public TrainingScreenTest {
 protected:
  static constexpr double kVideoSeconds = 2;
  static constexpr double kVoiceSeconds = 28 * 0.036;

  void SetUp() override;
  void TearDown() override;

  std::vector<KVTrainingActionModel> workout(const std::vector<ActionSpec>& specs);
  // Pushes the player (not animated) with the actions and a summary of id 7.
  void open(const std::vector<ActionSpec>& specs);
  // The clips heard since the player opened (videos and the music left out).
  std::vector<Heard> heard() const;
  std::vector<std::string> heardNames() const;
  // The names heard from the index on.
  std::vector<std::string> heardSince(size_t first) const;
  // The length of a bundle clip.
  static double clip(const std::string& name);
  // Seconds since the player opened.
  double elapsed() const;
  // Moves the clock to `seconds` after the player opened.
  void at(double seconds);
  std::string ringLabel() const;
  void tap(const std::shared_ptr<platform::ui::View>& view);
  // The user: a tap on the video pauses (the panel shows), the play button
  // resumes; a skip is a pause and a tap on the panel's button.
  void pauseByTap();
  void resumeByButton();
  void skipNext();
  void skipPrevious();

  std::shared_ptr<platform::audio::SimulatedAudioSystem> audio;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<CentreInPlace> centre;
  std::shared_ptr<KVTrainingPlayController> player;
  double openedAt = 0;
  size_t playedBefore = 0;
};

}  // namespace trainingscreens
