// Draws the band search's knock animation frames into the bundle's images:
//   make-knock-frames <folder>   (resources/images of the bundle)

#include <cstdio>

#include "knockframes/KnockFrames.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-knock-frames <folder>\n");
    return 2;
  }
  if (base::Status written = knockframes::writeFrames(argv[1]); !written.ok()) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
