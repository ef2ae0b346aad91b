/*
 * Turns run events into clip lists and hands them to the queue player, then follows the player's
 * callbacks to manage the audio session. Playback requests build their paths at once and reach the
 * player later on the main queue. When the player starts, other audio is ducked and an
 * interruption observer is registered; when it finishes, the observer is removed and the session
 * is released or returned to mixing, depending on the last status played. Asynchronous callbacks
 * hold the service weakly, so it must be owned by a shared_ptr, as create arranges.
 */
#include "sport/KVSportVoiceService.h"

#include "platform/Dispatch.h"
#include "sport/KVSportAudioSession.h"

namespace {

// Main thread only.
std::shared_ptr<KVSportVoiceService> gShared;

}  // namespace

std::shared_ptr<KVSportVoiceService> KVSportVoiceService::shareInstance() {
  if (!gShared) gShared = create();
  return gShared;
}

void KVSportVoiceService::resetSharedInstance() { gShared.reset(); }

std::shared_ptr<KVSportVoiceService> KVSportVoiceService::create(std::shared_ptr<platform::audio::AudioSystem> audio,
                                                                 std::optional<std::string> resourcePath) {
  std::shared_ptr<KVSportVoiceService> service(new KVSportVoiceService(std::move(audio), std::move(resourcePath)));
  // The delegate is set here and not in the constructor because no shared_ptr to the service
  // exists until construction is over.
  service->queuePlayer_->setDelegate(service);
  return service;
}

KVSportVoiceService::KVSportVoiceService(std::shared_ptr<platform::audio::AudioSystem> audio,
                                         std::optional<std::string> resourcePath)
    : audio_(audio ? std::move(audio) : platform::audio::AudioSystem::device()),
      resourcePath_(std::move(resourcePath)),
      queuePlayer_(std::make_unique<KVSportAudioPlayer>(audio_)),
      pathTool_(std::nullopt, resourcePath_) {}

void KVSportVoiceService::setupVoiceBundleName(const std::string& bundleName) {
  // Replacing the whole tool also drops its cached bundle folder, so later paths use the new name.
  // Lists already built keep their old paths.
  pathTool_ = KVSportVoiceFilePathTool(bundleName, resourcePath_);
}

void KVSportVoiceService::playStatus(uint64_t status) {
  // Stored even for an unknown value, since kvSportPlayerDidFinishPlay reads it to decide whether
  // the session stays released.
  status_ = status;
  switch (status) {
    case kStart:
      return playSoundWithFilePaths(pathTool_.startAudioPaths());
    case kPause:
      return playSoundWithFilePaths(pathTool_.pauseAudioPaths());
    case kResume:
      return playSoundWithFilePaths(pathTool_.resumeAudioPaths());
    case kStop:
      return playSoundWithFilePaths(pathTool_.stopAudioPaths());
    default:
      return playSoundWithFilePaths({});
  }
}

// Times and pace are in seconds. With 3 km, 1085 in total, 350 for the last kilometre and a great
// pace of 360, the list says completed, "3_km", time spent, 18 minute 5 second, last kilometre, 5
// minute 50 second, and then "great" because 350 <= 360. A great pace of 0 or less disables the
// praise.
void KVSportVoiceService::playKilometersTotalTimeCostCurrentStepLastKilometerTimeCostGreatPace(
    int64_t kilometers, int64_t totalTimeCost, int64_t /*currentStep*/, int64_t lastKilometerTimeCost,
    int64_t greatPace) {
  std::vector<std::string> paths;
  auto append = [&paths](const std::vector<std::string>& part) { paths.insert(paths.end(), part.begin(), part.end()); };
  paths.push_back(pathTool_.youHaveCompletedAudioPath());
  append(pathTool_.distanceAudioFilePathsBySplitDistanceNumber(kilometers));
  paths.push_back(pathTool_.timeSpentAudioPath());
  append(pathTool_.timeAudioFilePathsBySplitTimeNumber(totalTimeCost));
  if (lastKilometerTimeCost > 0) {
    paths.push_back(pathTool_.lastKilometerSpentAudioPath());
    append(pathTool_.timeAudioFilePathsBySplitTimeNumber(lastKilometerTimeCost));
    if (greatPace > 0 && lastKilometerTimeCost <= greatPace) paths.push_back(pathTool_.greatAudioPath());
  }
  playSoundWithFilePaths(std::move(paths));
}

void KVSportVoiceService::playSoundWithFilePaths(std::vector<std::string> paths) {
  std::weak_ptr<KVSportVoiceService> weak = weak_from_this();
  platform::mainQueue().async([weak, paths = std::move(paths)] {
    if (auto self = weak.lock()) self->queuePlayer_->playWithAudioFilePaths(paths);
  });
}

void KVSportVoiceService::kvSportPlayerDidStartPlay(KVSportAudioPlayer&) {
  KVSportAudioSession::duckOtherMusic();
  KVSportAudioSession::activeAudioSession();
  // A repeated start without a finish in between keeps the existing observer, so one interruption
  // is not reported twice.
  if (interruptionObserver_) return;
  std::weak_ptr<KVSportVoiceService> weak = weak_from_this();
  interruptionObserver_ =
      audio_->sharedSession().addInterruptionObserver([weak](platform::audio::InterruptionType type) {
        if (auto self = weak.lock()) self->audioSessionInterruptionNotification(type);
      });
}

void KVSportVoiceService::kvSportPlayerDidFinishPlay(KVSportAudioPlayer&) {
  if (interruptionObserver_) audio_->sharedSession().removeInterruptionObserver(*interruptionObserver_);
  interruptionObserver_.reset();
  std::weak_ptr<KVSportVoiceService> weak = weak_from_this();
  // Deactivation waits for a later turn of the main queue, and status_ is read then, so a status
  // set in the meantime decides the outcome. After kStop the session stays inactive; otherwise it
  // is activated again in mixing mode.
  platform::mainQueue().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    KVSportAudioSession::deactiveAudioSession();
    if (self->status_ == kStop) return;
    KVSportAudioSession::mixWithOthersMusic();
    KVSportAudioSession::activeAudioSession();
  });
}

void KVSportVoiceService::audioSessionInterruptionNotification(platform::audio::InterruptionType type) {
  // Other interruption types are ignored, so a prompt cut off here is not resumed by this handler.
  if (type == platform::audio::InterruptionType::Began) queuePlayer_->stop();
}
