#pragma once

// The shared audio session as the run's prompts use it: class-level only,
// with one process-wide flag, set by a successful activation here and cleared
// by deactiveAudioSession. Main thread only; failed category changes are
// ignored, a failed activation leaves the flag clear so the next call tries
// again.
class KVSportAudioSession {
 public:
  static void activeAudioSession();
  static void deactiveAudioSession();
  // Playback, lowering other audio while a prompt plays (option 2).
  static void duckOtherMusic();
  // Playback, mixing with other audio (option 1).
  static void mixWithOthersMusic();

  static bool activatedHere();
  // A fresh process's flag; for tests.
  static void resetActivationFlag();
};
