/*
 * Digs the X server's millisecond timestamp out of an SDL window-system event, for pointer motion
 * and button presses or releases; a build without SDL's X11 driver compiles down to returning
 * nothing.
 */
#include "desktop/ServerTime.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace desktop {

std::optional<uint32_t> pointerServerTime(const void* sdlEvent) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr) return std::nullopt;
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg& message = *event.syswm.msg;
  // The message body is a union, so its x11 member may be read only under this subsystem.
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& x = message.msg.x11.event;
  if (x.type == MotionNotify) return static_cast<uint32_t>(x.xmotion.time);
  if (x.type == ButtonPress || x.type == ButtonRelease) return static_cast<uint32_t>(x.xbutton.time);
#endif
  return std::nullopt;
}

}  // namespace desktop
