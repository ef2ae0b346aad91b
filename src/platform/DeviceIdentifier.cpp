#include "platform/DeviceIdentifier.h"

#include <sys/random.h>

#include <mutex>

#include "platform/Files.h"

namespace platform {

namespace {

constexpr const char* kIdentifierFile = "/persistent-device-identifier";
constexpr size_t kIdentifierBytes = 20;

}  // namespace

bool DeviceIdentifier::isWellFormed(const std::string& text) {
  if (text.size() != kIdentifierBytes * 2) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string DeviceIdentifier::persistentIdentifier() {
  // Two first calls at once must not make two identifiers.
  static std::mutex* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  std::string path = Files::libraryDirectory() + kIdentifierFile;
  base::Result<std::string> stored = Files::readFile(path);
  if (stored.ok() && isWellFormed(stored.value())) return stored.value();
  unsigned char bytes[kIdentifierBytes];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string fresh;
  for (unsigned char b : bytes) {
    fresh.push_back(kHex[b >> 4]);
    fresh.push_back(kHex[b & 0x0f]);
  }
  if (!Files::writeFileAtomically(path, fresh).ok()) return {};
  return fresh;
}

}  // namespace platform
