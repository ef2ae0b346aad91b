/*
 * Plays clips through a platform queue player and tells a delegate when the queue starts and ends.
 * Each call to play builds a new queue, while a single end-of-item observer is registered and kept
 * until stop. Its callback looks at how many items remain and leaves cleanup and the end report to
 * stop.
 */
#include "sport/KVSportAudioPlayer.h"

KVSportPlayerProtocol::~KVSportPlayerProtocol() = default;

KVSportAudioPlayer::KVSportAudioPlayer(std::shared_ptr<platform::audio::AudioSystem> audio)
    : audio_(audio ? std::move(audio) : platform::audio::AudioSystem::device()) {}

KVSportAudioPlayer::~KVSportAudioPlayer() {
  stopObserving();
  if (queuePlayer_) queuePlayer_->removeAllItems();
}

void KVSportAudioPlayer::playWithAudioFilePaths(const std::vector<std::string>& paths) {
  if (queuePlayer_) queuePlayer_->removeAllItems();
  queuePlayer_ = audio_->makeQueuePlayer(paths);
  queuePlayer_->play();
  if (!endObserver_) {
    std::weak_ptr<KVSportAudioPlayer*> weak = self_;
    endObserver_ = audio_->addItemDidPlayToEndObserver([weak](const std::string&) {
      if (auto self = weak.lock()) (*self)->playerItemDidPlayToEndTimeNotification();
    });
  }
  if (auto delegate = delegate_.lock()) delegate->kvSportPlayerDidStartPlay(*this);
}

void KVSportAudioPlayer::playerItemDidPlayToEndTimeNotification() {
  // The item that just ended is still counted, so a size of 1 means nothing follows it.
  if (queuePlayer_ && queuePlayer_->items().size() == 1) stop();
}

void KVSportAudioPlayer::stop() {
  if (!isPlaying()) return;
  queuePlayer_->removeAllItems();
  queuePlayer_.reset();
  stopObserving();
  if (auto delegate = delegate_.lock()) delegate->kvSportPlayerDidFinishPlay(*this);
}

bool KVSportAudioPlayer::isPlaying() const { return queuePlayer_ && !queuePlayer_->items().empty(); }

void KVSportAudioPlayer::stopObserving() {
  if (endObserver_) audio_->removeItemDidPlayToEndObserver(*endObserver_);
  endObserver_.reset();
}
