#pragma once

#include <string>
#include <vector>

#include "base/Result.h"

namespace voiceclips {

// The spoken prompts the application carries, each made from its words by
// espeak-ng (the Mandarin voice, English for "go") as a 16-bit mono WAVE:
// the run's voice prompts in voiceResources.bundle/<name>.wav and guided
// training's prompt clips in media/<name>.mp3 (the media stand-ins tell a
// file's kind by its bytes, so a WAVE under the training's names plays as
// one). The training's sounds (the music, the stopwatch, the whistle) are
// not speech and stay mediaclips' synthetic ones. espeak-ng gives the same
// bytes for the same words, voice and speed.
struct Prompt {
  std::string file;   // under the bundle's resources folder
  std::string words;  // what is said
  std::string voice;  // espeak-ng's voice name
};

inline constexpr int kWordsPerMinute = 210;

const std::vector<Prompt>& prompts();

// Speaks one prompt into `path` by running espeak-ng (no shell: the words
// are one argument), its silence cut to a few hundredths of a second at
// either end; an error naming the prompt when it does not run or leaves no
// sound.
base::Status speak(const Prompt& prompt, const std::string& path);
// Every prompt under `resources`; the first failure. With a record file (a
// build tree's), only the clips missing, changed or not yet recorded there
// are spoken, and the record is brought up to date.
base::Status speakAll(const std::string& resources, const std::string& record = "");

}  // namespace voiceclips
