#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Color.h"

// One row of the discovery list, as the list fills it and its row cell draws
// it. A plain holder.
struct KVDiscoveryTableViewCellModel {
  // The name of the row's icon image ("discovery_activity_icon", ...).
  std::string iconImage;
  std::string title;
  // The running campaign's or the shop entry's name, for example.
  std::string subtitle;
  bool showRedDot = false;
  // Behind the icon; nothing: clear.
  std::optional<platform::graphics::Color> imageBackColor;
};
