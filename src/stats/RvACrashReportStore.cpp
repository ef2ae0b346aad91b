/*
 * Keeps a single crash record in a file. Saving runs the record through a coder, wraps the values
 * with the class name and replaces the file; reading undoes these steps and yields none as soon as
 * one of them fails.
 */
#include "stats/RvACrashReportStore.h"

#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "foundation/StoreCoder.h"
#include "platform/Files.h"
#include "stats/detail/Archive.h"

std::shared_ptr<RvACrashReportStore> RvACrashReportStore::shareSingletion() {
  // The slot is never deleted, so it stays usable during static destruction at exit.
  static auto* slot = new base::SharedInstance<RvACrashReportStore>();
  return slot->get();
}

std::string RvACrashReportStore::getPath() const { return platform::Files::tmpDirectory() + "/" + kFileName; }

bool RvACrashReportStore::hasCrashFile() const {
  const std::string path = getPath();
  return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

// unlink also fails when there is no file, so false does not mean that one is left.
bool RvACrashReportStore::deleteCrashFile() const { return ::unlink(getPath().c_str()) == 0; }

std::optional<RvACrashMessage> RvACrashReportStore::getCrashMessage() const {
  std::optional<std::string> text = stats::detail::readFile(getPath());
  if (!text) return std::nullopt;
  return unarchive(*text);
}

void RvACrashReportStore::saveCrashMessage(const RvACrashMessage& message) {
  const std::string path = platform::Files::tmpDirectory() + "/" + kFileName;
  stats::detail::writeFileReplacing(path, archive(message));
}

std::string RvACrashReportStore::archive(const RvACrashMessage& message) {
  foundation::StoreCoder coder;
  message.encodeWithCoder(coder);
  return stats::detail::archiveText(RvACrashMessage::kClassName, coder.values());
}

std::optional<RvACrashMessage> RvACrashReportStore::unarchive(const std::string& text) {
  std::optional<base::json> root = stats::detail::unarchiveText(text, RvACrashMessage::kClassName);
  // The coder works on named entries, so an archive whose root is another kind of value is turned
  // away here.
  if (!root || !root->is_object()) return std::nullopt;
  return RvACrashMessage::initWithCoder(foundation::StoreCoder(*root));
}
