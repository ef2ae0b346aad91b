#pragma once

#include <cstdint>
#include <optional>

namespace desktop {

// The display server's time (milliseconds) of the pointer event an SDL
// window-system event carries: an X11 motion or button event; none for any
// other event or video driver. Kept apart: the X11 headers it needs define
// names (Status, None, ...) that the rest of the window code uses.
std::optional<uint32_t> pointerServerTime(const void* sdlEvent);

}  // namespace desktop
