/*
 * Holds the process's audio system and creates a simulated one when device() is called and none is
 * installed.
 */
#include "platform/audio/Audio.h"

#include <mutex>

#include "platform/audio/SimulatedAudio.h"

namespace platform::audio {

AudioSession::~AudioSession() = default;
QueuePlayer::~QueuePlayer() = default;
LoopingPlayer::~LoopingPlayer() = default;
AudioSystem::~AudioSystem() = default;

namespace {

std::mutex gDeviceMutex;  // guards gDevice
std::shared_ptr<AudioSystem> gDevice;

}  // namespace

std::shared_ptr<AudioSystem> AudioSystem::device() {
  std::lock_guard lock(gDeviceMutex);
  // Created under the lock, so two threads asking at once get the same system.
  if (!gDevice) gDevice = SimulatedAudioSystem::create();
  return gDevice;
}

void AudioSystem::install(std::shared_ptr<AudioSystem> system) {
  std::lock_guard lock(gDeviceMutex);
  // Null empties the slot, and the next device() call fills it.
  gDevice = std::move(system);
}

}  // namespace platform::audio
