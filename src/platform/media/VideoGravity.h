#pragma once

#include "platform/ui/Layer.h"

namespace platform::media {

// How a video or camera picture fills its layer.
enum class VideoGravity { resizeAspect, resizeAspectFill, resize };

inline ui::ContentsGravity contentsGravityOf(VideoGravity gravity) {
  switch (gravity) {
    case VideoGravity::resizeAspectFill:
      return ui::ContentsGravity::resizeAspectFill;
    case VideoGravity::resize:
      return ui::ContentsGravity::resize;
    case VideoGravity::resizeAspect:
      break;
  }
  return ui::ContentsGravity::resizeAspect;
}

}  // namespace platform::media
