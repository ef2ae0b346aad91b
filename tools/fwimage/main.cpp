// Writes the synthetic band firmware image the application carries:
//   make-band-image <path>   (resources/Q742_V6.16.8.10.bin in the repository)

#include <cstdio>

#include "fwimage/SyntheticBandImage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-band-image <path of %s>\n", fwimage::kImageFileName);
    return 2;
  }
  if (!fwimage::writeSyntheticBandImage(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
