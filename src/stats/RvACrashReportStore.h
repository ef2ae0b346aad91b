#pragma once

#include <memory>
#include <optional>
#include <string>

#include "stats/RvACrashMessage.h"

// The one stored crash record: "rvstat_crash.rv" in the temporary folder.
// Single file operations, no lock; any thread.
class RvACrashReportStore {
 public:
  static constexpr const char* kFileName = "rvstat_crash.rv";

  static std::shared_ptr<RvACrashReportStore> shareSingletion();

  std::string getPath() const;
  bool hasCrashFile() const;
  // True when a file was there and is gone now.
  bool deleteCrashFile() const;
  // The record; none without a file or for a file that is not one record
  // (truncated, corrupt, another kind). Such a file stays.
  std::optional<RvACrashMessage> getCrashMessage() const;

  // Writes the record over any earlier one. Not for a signal handler.
  static void saveCrashMessage(const RvACrashMessage& message);

  // The file's text for a record, and the record of a file's text.
  static std::string archive(const RvACrashMessage& message);
  static std::optional<RvACrashMessage> unarchive(const std::string& text);
};
