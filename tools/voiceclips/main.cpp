// Speaks the application's voice prompts into the bundle's resources:
//   make-voice-clips <resources folder> [<record file>]
// With a record file (the build's), only what changed is spoken again.

#include <cstdio>

#include "voiceclips/VoiceClips.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make-voice-clips <resources folder> [<record file>]\n");
    return 2;
  }
  if (base::Status spoken = voiceclips::speakAll(argv[1], argc == 3 ? argv[2] : ""); !spoken.ok()) {
    std::fprintf(stderr, "make-voice-clips: %s\n", spoken.error().message.c_str());
    return 1;
  }
  return 0;
}
