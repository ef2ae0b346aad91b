/*
 * Switches the shared audio session on and off for prompts and sets how they blend with other
 * audio.
 */
#include "sport/KVSportAudioSession.h"

#include "platform/audio/Audio.h"

namespace {

// Main thread only, like every caller.
bool gActivatedHere = false;

platform::audio::AudioSession& session() { return platform::audio::AudioSystem::device()->sharedSession(); }

}  // namespace

void KVSportAudioSession::activeAudioSession() {
  if (gActivatedHere) return;
  gActivatedHere = session().setActive(true, 0).ok();
}

void KVSportAudioSession::deactiveAudioSession() {
  // Skipped when the session was not activated here, so an activation made elsewhere is left
  // standing. The flag is cleared even if deactivation fails, so a second call does nothing.
  if (gActivatedHere) (void)session().setActive(false, platform::audio::kNotifyOthersOnDeactivation);
  gActivatedHere = false;
}

void KVSportAudioSession::duckOtherMusic() {
  (void)session().setCategory(platform::audio::Category::Playback, platform::audio::kDuckOthers);
}

void KVSportAudioSession::mixWithOthersMusic() {
  (void)session().setCategory(platform::audio::Category::Playback, platform::audio::kMixWithOthers);
}

bool KVSportAudioSession::activatedHere() { return gActivatedHere; }

void KVSportAudioSession::resetActivationFlag() { gActivatedHere = false; }
