#pragma once

#include <string>
#include <vector>

namespace splashart {

// One of the animated splash's pictures: a phone class's screen in points and
// the scale its file is drawn at.
struct SplashPicture {
  std::string fileName;  // "splash_image_4_7@2x.png"
  double width = 0;
  double height = 0;
  double scale = 2;
};

// The four pictures the application carries, one per phone class.
const std::vector<SplashPicture>& splashPictures();

// Writes every picture into `folder` (the bundle's resource folder); false
// when one cannot be drawn or written.
bool writeSplashPictures(const std::string& folder);

}  // namespace splashart
