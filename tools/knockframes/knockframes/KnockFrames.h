#pragma once

#include <string>

#include "base/Result.h"
#include "platform/graphics/Image.h"

namespace knockframes {

// The knock animation the band search shows while it waits for the user to
// tap the band: frames 9 to 54, named "敲击手环序列_%05ld.png". A finger comes
// down onto the band, taps it once and lifts, rings spreading from the tap.
inline constexpr long kFirstFrame = 9;
inline constexpr long kLastFrame = 54;
inline constexpr int kSide = 200;  // pixels, at scale 1

// Frame `index` (9 to 54); an error outside that range.
base::Result<platform::graphics::Image> drawFrame(long index);
// Writes every frame into `folder`; the first failure.
base::Status writeFrames(const std::string& folder);

}  // namespace knockframes
