// Writes the synthetic media the application carries:
//   make-media-clips <folder>   (resources/media in the repository)

#include <cstdio>

#include "mediaclips/MediaClips.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-media-clips <folder>\n");
    return 2;
  }
  if (!mediaclips::writeBundleMedia(argv[1])) {
    std::fprintf(stderr, "cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
