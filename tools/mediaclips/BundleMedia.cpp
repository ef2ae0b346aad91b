#include <algorithm>
#include <cmath>

#include "mediaclips/MediaClips.h"

namespace mediaclips {

namespace {

// Characters, not bytes, of a UTF-8 name.
size_t characters(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Long enough to be heard out: 0.3 s and 0.12 s a character; the music 30 s.
double clipSeconds(const std::string& name) {
  if (name == "背景音乐") return 30;
  return 0.3 + 0.12 * static_cast<double>(characters(name));
}

// The demonstration movie's first frame as shown: a figure at a squat before
// a wall, on a floor; (x, y) across the picture from its top-left, 0 to 1.
Rgb demoScene(double x, double y, double aspect) {
  const double px = (x - 0.5) * aspect;
  const double headX = px, headY = y - 0.3;
  if (headX * headX + headY * headY < 0.055 * 0.055) return {244, 204, 170};
  if (std::abs(px) < 0.07 && y > 0.36 && y < 0.6) return {250, 93, 37};
  if (std::abs(px) >= 0.07 && std::abs(px) < 0.16 && y > 0.38 && y < 0.42) return {244, 204, 170};
  if (std::abs(std::abs(px) - 0.06) < 0.03 && y > 0.6 && y < 0.78) return {52, 58, 72};
  if (y > 0.78) return {150, 118, 86};
  const double shade = 0.85 + 0.15 * y;
  return {static_cast<uint8_t>(220 * shade), static_cast<uint8_t>(228 * shade), static_cast<uint8_t>(236 * shade)};
}

}  // namespace

std::vector<std::string> trainingClipNames() {
  std::vector<std::string> names = {"背景音乐",
                                    "让我们开始今天的训练",
                                    "加油吧",
                                    "go",
                                    "恭喜你",
                                    "完成训练",
                                    "好样的",
                                    "秒表",
                                    "哨子",
                                    "休息一下吧",
                                    "本次训练过半",
                                    "再坚持5秒",
                                    "休息结束",
                                    "第一个动作",
                                    "下一个动作",
                                    "最后一个动作",
                                    "次",
                                    "秒",
                                    "百"};
  for (int n = 1; n <= 10; ++n) names.push_back(std::to_string(n));
  for (int n = 20; n <= 90; n += 10) names.push_back(std::to_string(n));
  for (int n = 10; n <= 90; n += 10) names.push_back(std::to_string(n) + "-1");
  return names;
}

std::vector<std::string> trainingSoundNames() { return {"背景音乐", "秒表", "哨子"}; }

std::vector<Clip> bundleMedia() {
  std::vector<Clip> files;
  // The spoken prompts are espeak-ng's (tools/voiceclips); the sounds are made here.
  for (const std::string& name : trainingSoundNames()) {
    files.push_back({name + ".mp3", silentMpegAudio(clipSeconds(name), name)});
  }
  // Stored landscape and turned a quarter right for display, as a phone held
  // upright records: the frame is stored turned, so that it stands upright
  // once the movie's transform is applied.
  constexpr int kWidth = 240, kHeight = 136;
  MovieShape shape;
  shape.seconds = 12;
  shape.matrix = {0, 1, -1, 0, kHeight, 0};
  shape.width = kWidth;
  shape.height = kHeight;
  files.push_back({std::string(kDemoMovieName) + ".mp4", movie(shape)});
  files.push_back({std::string(kDemoMovieName) + ".frame.png", png(kWidth, kHeight, [](int column, int row) {
                     const double u = (column + 0.5) / kWidth, v = (row + 0.5) / kHeight;
                     return demoScene(1 - v, u, static_cast<double>(kHeight) / kWidth);
                   })});
  return files;
}

}  // namespace mediaclips
