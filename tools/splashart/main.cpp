// Writes the animated splash's pictures the application carries:
//   make-splash-pictures <folder>   (resources/ in the repository)

#include <cstdio>

#include "SplashArt.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-splash-pictures <folder>\n");
    return 2;
  }
  if (!splashart::writeSplashPictures(argv[1])) {
    std::fprintf(stderr, "cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
