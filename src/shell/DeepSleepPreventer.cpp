/*
 * Writes a silent WAVE file once and loops it on an active playback session. Starting goes through
 * file, session and player in that order and gives up at the first failure; stopping ends the
 * player before the session.
 */
#include "shell/DeepSleepPreventer.h"

#include <cstdint>
#include <filesystem>

#include "foundation/KVLogger.h"
#include "platform/Files.h"
#include "platform/audio/Audio.h"

namespace shell {

namespace {

constexpr uint32_t kSampleRate = 8000;

// Appends the lowest byte first, as WAVE headers need: 8000 in four bytes becomes 40 1F 00 00 in
// hex.
void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string DeepSleepPreventer::silentWave(double seconds) {
  const auto samples = static_cast<uint32_t>(seconds * kSampleRate);
  std::string out = "RIFF";
  // The 36 header bytes after this field plus one byte per sample: ten seconds give 80000 samples
  // and a size of 80036.
  putLe(out, 36 + samples, 4);
  out += "WAVEfmt ";
  putLe(out, 16, 4);
  putLe(out, 1, 2);  // PCM
  putLe(out, 1, 2);  // mono
  putLe(out, kSampleRate, 4);
  putLe(out, kSampleRate, 4);  // byte rate
  putLe(out, 1, 2);            // block align
  putLe(out, 8, 2);            // bits per sample
  out += "data";
  putLe(out, samples, 4);
  out.append(samples, static_cast<char>(0x80));  // 8-bit silence is the mid value
  return out;
}

bool DeepSleepPreventer::start() {
  if (isPlaying()) return true;
  const std::string path = (std::filesystem::path(platform::Files::tmpDirectory()) / kSoundFileName).string();
  // An existing file is reused unread, so a changed sound needs a new file name.
  if (!std::filesystem::exists(path)) {
    if (base::Status written = platform::Files::writeFileAtomically(path, silentWave(kLoopSeconds)); !written.ok()) {
      KVLogger::err("[Sleep preventer] " + written.error().message);
      return false;
    }
  }
  auto audio = platform::audio::AudioSystem::device();
  auto& session = audio->sharedSession();
  if (base::Status set = session.setCategory(platform::audio::Category::Playback, platform::audio::kMixWithOthers);
      !set.ok()) {
    KVLogger::err("[Sleep preventer] " + set.error().message);
    return false;
  }
  if (base::Status active = session.setActive(true, 0); !active.ok()) {
    KVLogger::err("[Sleep preventer] " + active.error().message);
    return false;
  }
  // The player is kept after a stop and reused by the next start.
  if (!player_) player_ = audio->makeLoopingPlayer(path);
  player_->play();
  return player_->isPlaying();
}

void DeepSleepPreventer::stop() {
  // When nothing plays, the session is left untouched.
  if (!player_ || !player_->isPlaying()) return;
  player_->stop();
  (void)platform::audio::AudioSystem::device()->sharedSession().setActive(false,
                                                                          platform::audio::kNotifyOthersOnDeactivation);
}

bool DeepSleepPreventer::isPlaying() const { return player_ && player_->isPlaying(); }

}  // namespace shell
