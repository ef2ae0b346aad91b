/*
 * Reads a command's address out of loosely typed notification data, where a missing or non-string
 * value counts as no address.
 */
#include "web/PageStackCommands.h"

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"

namespace web {

std::string commandUrl(const base::Notification& notification) {
  const auto& info = notification.userInfo();
  if (!info.is_object()) return {};
  auto it = info.find("url");
  return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace web
