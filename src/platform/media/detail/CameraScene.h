#pragma once

#include "base/Result.h"
#include "platform/graphics/Image.h"
#include "platform/media/CaptureDevice.h"

namespace platform::media::detail {

// What a camera sees, drawn for tests and the gallery: the back camera a
// sky with a sun over a field and a path, the front one a face against a
// warm wall. The bitmap is stored as `format` says (its size as stored, its
// orientation set), so that shown with its orientation the scene stands
// upright.
base::Result<graphics::Image> cameraScene(CaptureDevicePosition position, const StillFormat& format);

}  // namespace platform::media::detail
