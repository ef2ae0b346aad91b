/*
 * Queues WAVE files on a single SDL device that stays open as long as the object lives. A
 * file-wide flag admits one output at a time: open() sets it and the destructor clears it. play()
 * loads, converts, scales and queues a file, then returns without waiting for the sound.
 */
#include "desktop/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/SimulatedAudio.h"
#include "platform/media/Player.h"

namespace desktop {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 1;

bool outputOpen = false;

std::string fromFileUrl(const std::string& source) {
  constexpr const char* kFile = "file://";
  return source.rfind(kFile, 0) == 0 ? source.substr(std::strlen(kFile)) : source;
}

}  // namespace

struct AudioOutput::Device {
  SDL_AudioDeviceID id = 0;
  SDL_AudioSpec spec{};
  // A Device is made only after SDL_InitSubSystem succeeded, so the quit balances that call even
  // when opening the device failed and id is still 0.
  ~Device() {
    if (id != 0) SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

AudioOutput::AudioOutput() = default;

base::Result<std::unique_ptr<AudioOutput>> AudioOutput::open() {
  if (outputOpen) return base::Error{kErrorDomain, 1, "an audio output is open already"};
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return base::Error{kErrorDomain, 2, std::string("no audio output: ") + SDL_GetError()};
  }
  std::unique_ptr<AudioOutput> made(new AudioOutput());
  made->device_ = std::make_unique<Device>();
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = 1024;
  // With no changes allowed (the last 0), SDL keeps the requested rate, format and channels and
  // converts for the hardware itself.
  made->device_->id = SDL_OpenAudioDevice(nullptr, 0, &want, &made->device_->spec, 0);
  if (made->device_->id == 0) return base::Error{kErrorDomain, 3, std::string("no audio device: ") + SDL_GetError()};
  // SDL opens devices paused; without this, queued sound would never start.
  SDL_PauseAudioDevice(made->device_->id, 0);
  outputOpen = true;
  return made;
}

AudioOutput::~AudioOutput() {
  // The listeners hold a bare this, so they are removed before the device goes; a later start
  // would otherwise call into a destroyed object.
  if (listening_) {
    if (auto system =
            std::dynamic_pointer_cast<platform::audio::SimulatedAudioSystem>(platform::audio::AudioSystem::device())) {
      system->setItemStartListener({});
    }
    platform::media::Player::setStartListener({});
  }
  device_.reset();
  outputOpen = false;
}

bool AudioOutput::play(const std::string& path, float volume) {
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(path.c_str(), &spec, &samples, &length) == nullptr) return false;
  const SDL_AudioSpec& out = device_->spec;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, out.format, out.channels, out.freq) < 0) {
    SDL_FreeWAV(samples);
    return false;
  }
  // SDL converts in place, so the buffer needs room for the largest stage: 1000 bytes with a
  // len_mult of 2 take 2000.
  std::vector<Uint8> buffer(size_t(length) * size_t(std::max(cvt.len_mult, 1)));
  std::memcpy(buffer.data(), samples, length);
  SDL_FreeWAV(samples);
  cvt.len = static_cast<int>(length);
  cvt.buf = buffer.data();
  if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) return false;
  // len_cvt is filled in by the conversion, so without one the loaded length counts.
  const Uint32 converted = cvt.needed != 0 ? static_cast<Uint32>(cvt.len_cvt) : length;
  // A volume above 1 (a workout's prompts at twice the output) plays at the
  // file's own loudness: SDL mixes at full at most.
  std::vector<Uint8> mixed(converted, out.format == AUDIO_U8 ? 0x80 : 0);
  // A volume of 0.5 gives level 64 of 128; 2 gives 256, cut to 128, and a negative one gives 0.
  const int level = std::clamp(static_cast<int>(volume * SDL_MIX_MAXVOLUME), 0, SDL_MIX_MAXVOLUME);
  // Mixing into a buffer of silence amounts to scaling the samples by the level.
  SDL_MixAudioFormat(mixed.data(), buffer.data(), out.format, converted, level);
  if (SDL_QueueAudio(device_->id, mixed.data(), converted) != 0) return false;
  // Recorded only after queueing succeeded, so the list and the byte count cover the same files.
  played_.push_back(path);
  queuedBytes_ += converted;
  return true;
}

void AudioOutput::listenToStandIns() {
  listening_ = true;
  if (auto system =
          std::dynamic_pointer_cast<platform::audio::SimulatedAudioSystem>(platform::audio::AudioSystem::device())) {
    system->setItemStartListener([this](const std::string& path, float volume) { play(path, volume); });
  }
  platform::media::Player::setStartListener([this](const platform::media::Player::PlayedItem& item) {
    // The result is dropped, so a sound that cannot be loaded is passed over silently.
    if (!item.hasVideo) play(fromFileUrl(item.source), static_cast<float>(item.volume));
  });
}

}  // namespace desktop
