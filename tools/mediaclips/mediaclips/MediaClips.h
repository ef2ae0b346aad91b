#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The media the application carries but its spoken prompts are synthetic:
// silent MPEG audio clips named as the sounds they stand for, a short movie
// whose first frame is a drawn picture beside it, all made here with the same
// bytes on every run.
// The builders also serve tests that need such files, whole or broken.
namespace mediaclips {

// MPEG-2 layer III frames of silence, mono, 16 kHz at 8 kbit/s: 36 bytes and
// 576 samples (36 ms) each; as many as come closest to `seconds` (at least
// one), after an ID3v2.4 tag holding `title` when it is not empty.
inline constexpr double kFrameSeconds = 0.036;
std::string silentMpegAudio(double seconds, const std::string& title = "");

// A movie of boxes only: "ftyp", then "moov" with its header (version 0 or
// 1), one track whose header carries `matrix` (a, b, c, d, tx, ty) and size,
// and its media handler, and with a cover the metadata list holding it as
// its cover picture; then an empty "mdat". No samples.
struct MovieShape {
  double seconds = 1;
  uint32_t timescale = 600;
  int headerVersion = 0;
  std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
  double width = 320;
  double height = 180;
  bool video = true;       // else a sound track
  std::string cover;       // a picture's bytes, or none
  bool coverIsPng = true;  // else JPEG
};
std::string movie(const MovieShape& shape);

// An 8-bit RGB PNG with stored (uncompressed) deflate blocks.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
std::string png(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

// One file of the bundle's media folder.
struct Clip {
  std::string fileName;
  std::string bytes;
};

// The prompt clips of guided training ("<name>.mp3"), the spoken ones and
// the sounds (the music, the stopwatch and the whistle).
std::vector<std::string> trainingClipNames();
std::vector<std::string> trainingSoundNames();
// The sounds and the demonstration movie with its first frame; the spoken
// clips are tools/voiceclips' work.
std::vector<Clip> bundleMedia();
inline constexpr const char* kDemoMovieName = "training-demo";

// Writes every file of bundleMedia() into `folder`; false when one could
// not be written.
bool writeBundleMedia(const std::string& folder);

}  // namespace mediaclips
