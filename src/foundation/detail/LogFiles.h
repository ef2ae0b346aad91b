#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "base/Result.h"

// File work of the logger; it runs on the log queue only.
namespace foundation::detail {

// Appends each line's bytes in order, opening the file once (created when
// missing). When it cannot be opened the lines are dropped: a log must never
// stop its callers.
void appendLines(const std::string& path, const std::vector<std::string>& lines);

// Keeps the last `keep` lines of the file. A file that is not UTF-8, or has
// no more than `keep` lines, is left as it is. A last line without its
// newline counts as a line and is written back with one.
void keepLastLines(const std::string& path, uint64_t keep);

// Writes a ZIP archive at `zipPath` holding exactly one deflated entry named
// `entryName` with the contents of `sourcePath` (empty when it cannot be
// read), dated `modified`. The archive is built beside the target and renamed
// over it, so a failure leaves any earlier archive as it was.
[[nodiscard]] base::Status writeZipWithOneEntry(const std::string& zipPath, const std::string& entryName,
                                                const std::string& sourcePath, const base::DateComponents& modified);

}  // namespace foundation::detail
