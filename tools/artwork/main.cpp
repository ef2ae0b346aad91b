// Draws the application's pictures that no asset brought into the bundle's images:
//   make-artwork <folder>   (resources/images in the repository)

#include <cstdio>

#include "artwork/Artwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-artwork <folder>\n");
    return 2;
  }
  if (base::Status written = artwork::writePieces(argv[1]); !written.ok()) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
