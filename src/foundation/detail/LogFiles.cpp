/*
 * Appends to a log file, trims it to its last lines and packs it into a ZIP archive. Appending and
 * trimming give up silently on failure, while the archive writer returns a Status. Trimming and
 * packing read the whole file into memory and replace their target by a rename, so a reader does
 * not meet a half-written file. Nothing here takes a lock, so calls on the same path must not
 * overlap.
 */
#include "foundation/detail/LogFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "foundation/detail/TextCoding.h"
#include "platform/Files.h"

namespace foundation::detail {

namespace {

constexpr const char* kZipDomain = "foundation.zip";

base::Error zipError(const std::string& what, const std::string& path, int code) {
  return base::Error{kZipDomain, code, what + " " + path + " failed with " + std::to_string(code)};
}

}  // namespace

// The log holds the user's activity: only the user may read it, whatever the
// umask, and a file left readable by an older build is tightened too.
constexpr mode_t kLogFileMode = 0600;

void appendLines(const std::string& path, const std::vector<std::string>& lines) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kLogFileMode);
  if (fd < 0) return;
  ::fchmod(fd, kLogFileMode);
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) {
    ::close(fd);
    return;
  }
  // No newline is added: each line must bring its own, or it runs into the next.
  for (const std::string& line : lines) std::fwrite(line.data(), 1, line.size(), file);
  // Closes `fd` too, which the stream has owned since fdopen succeeded.
  std::fclose(file);
}

void keepLastLines(const std::string& path, uint64_t keep) {
  base::Result<std::string> contents = platform::Files::readFile(path);
  if (!contents.ok()) return;
  std::string text = std::move(contents).value();
  if (!isValidUtf8(text)) return;
  // Ends the text with a newline, so that the last part of the split below is empty.
  if (!text.empty() && text.back() != '\n') text.push_back('\n');

  // Split at every "\n": k parts, the last the empty text after the final newline.
  std::vector<std::string_view> parts;
  // The parts are views into `text`, which must not change or go away until `kept` is built.
  std::string_view view(text);
  size_t start = 0;
  while (true) {
    size_t end = view.find('\n', start);
    if (end == std::string_view::npos) {
      parts.push_back(view.substr(start));
      break;
    }
    parts.push_back(view.substr(start, end - start));
    start = end + 1;
  }
  uint64_t k = parts.size();
  if (keep >= k) return;

  std::string kept;
  // Part k - 1 is the empty one and is left out. "a\nb\nc\n" has k = 4, so keep = 2 runs i from 1
  // to 2 and keeps "b" and "c"; keep = 0 writes an empty file.
  for (uint64_t i = k - 1 - keep; i + 1 < k; ++i) {
    kept.append(parts[i]);
    kept.push_back('\n');
  }
  // One rename replaces the file: a crash leaves the old log or the trimmed one.
  (void)platform::Files::writeFileAtomically(path, kept, kLogFileMode);
}

base::Status writeZipWithOneEntry(const std::string& zipPath, const std::string& entryName,
                                  const std::string& sourcePath, const base::DateComponents& modified) {
  std::string data = platform::Files::readFile(sourcePath).valueOr("");
  // Beside the target, so the rename stays within one file system.
  std::string tmpPath = zipPath + ".tmp";

  zipFile zip = zipOpen64(tmpPath.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return zipError("creating", tmpPath, ZIP_ERRNO);

  zip_fileinfo info{};
  info.tmz_date.tm_year = static_cast<uInt>(modified.year);
  // minizip counts months from 0, so March (3) is stored as 2; the max keeps a month of 0 from
  // wrapping round as unsigned.
  info.tmz_date.tm_mon = static_cast<uInt>(std::max(modified.month - 1, 0));
  info.tmz_date.tm_mday = static_cast<uInt>(modified.day);
  info.tmz_date.tm_hour = static_cast<uInt>(modified.hour);
  info.tmz_date.tm_min = static_cast<uInt>(modified.minute);
  info.tmz_date.tm_sec = static_cast<uInt>(modified.second);

  // The last argument turns on the ZIP64 form, needed once the size no longer fits the entry's
  // 32-bit field.
  int rc = zipOpenNewFileInZip64(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, data.size() >= 0xffffffffu ? 1 : 0);
  // minizip takes the data in pieces of at most 4 GiB - 1.
  constexpr size_t kChunk = 1u << 30;
  // Pieces of 1 GiB: 2.5 GiB of data takes three writes. Empty data takes none and still leaves a
  // valid entry.
  for (size_t offset = 0; rc == ZIP_OK && offset < data.size(); offset += kChunk) {
    size_t n = std::min(kChunk, data.size() - offset);
    rc = zipWriteInFileInZip(zip, data.data() + offset, static_cast<unsigned>(n));
  }
  if (rc == ZIP_OK) rc = zipCloseFileInZip(zip);
  // Closed even after an error, as this frees the handle. The earlier error is the one reported;
  // the close result counts only when all went well before.
  int closeRc = zipClose(zip, nullptr);
  if (rc == ZIP_OK) rc = closeRc;
  std::error_code ec;
  if (rc != ZIP_OK) {
    std::filesystem::remove(tmpPath, ec);
    return zipError("writing", tmpPath, rc);
  }
  std::filesystem::rename(tmpPath, zipPath, ec);
  if (ec) {
    std::filesystem::remove(tmpPath, ec);
    return zipError("renaming to", zipPath, ec.value());
  }
  return {};
}

}  // namespace foundation::detail
