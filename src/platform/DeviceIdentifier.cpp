/*
 * Reads a random hex identifier from a file under the library folder, or makes and stores one when
 * the file holds no well-formed text; one mutex covers the whole sequence.
 */
#include "platform/DeviceIdentifier.h"

#include <mutex>
#include <optional>

#include "platform/Files.h"
#include "platform/detail/RandomHex.h"

namespace platform {

namespace {

constexpr const char* kIdentifierFile = "/persistent-device-identifier";
constexpr size_t kIdentifierBytes = 20;

}  // namespace

// Two digits per byte, so 20 bytes give 40 digits.
bool DeviceIdentifier::isWellFormed(const std::string& text) { return detail::isLowerHex(text, kIdentifierBytes * 2); }

std::string DeviceIdentifier::persistentIdentifier() {
  // Two first calls at once must not make two identifiers.
  static std::mutex* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  std::string path = Files::libraryDirectory() + kIdentifierFile;
  base::Result<std::string> stored = Files::readFile(path);
  if (stored.ok() && isWellFormed(stored.value())) return stored.value();
  std::optional<std::string> fresh = detail::randomLowerHex(kIdentifierBytes);
  // Without a stored copy, the next call would answer differently.
  if (!fresh || !Files::writeFileAtomically(path, *fresh).ok()) return {};
  return *fresh;
}

}  // namespace platform
