/*
 * Answers system facts from uname, the C library and the kernel, and keeps one generated UUID in a
 * file under the library folder. Each call reads and checks that file again, so the file, not
 * memory, keeps the identifier the same.
 */
#include "platform/Device.h"

#include <errno.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <mutex>

#include "platform/Files.h"

namespace platform {

namespace {

constexpr const char* kVendorIdentifierFile = "/vendor-identifier";

bool isUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Dashes must stand at exactly these four places; hex digits of either case pass.
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

std::optional<std::string> newUuid() {
  unsigned char b[16];
  if (::getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return std::nullopt;
  // The low four bits stay random: 0xAB becomes 0x4B, so the third group starts with 4.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  // 32 digits, 4 dashes and the terminating null.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return std::string(text);
}

}  // namespace

namespace {

// The kernel's names do not change while the process runs: asked once.
const utsname& systemNames() {
  static const utsname names = [] {
    utsname info{};
    // Zeroed names read as empty strings.
    if (::uname(&info) != 0) info = utsname{};
    return info;
  }();
  return names;
}

}  // namespace

std::string Device::systemVersion() { return systemNames().release; }

std::string Device::model() { return systemNames().machine; }

std::string Device::processName() { return program_invocation_short_name; }

uint64_t Device::currentThreadId() { return static_cast<uint64_t>(::gettid()); }

std::optional<std::string> Device::identifierForVendor() {
  // Two first calls at once must not make two identifiers.
  static std::mutex* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  std::string path = Files::libraryDirectory() + kVendorIdentifierFile;
  base::Result<std::string> stored = Files::readFile(path);
  // An unreadable or malformed file falls through and is replaced.
  if (stored.ok() && isUuid(stored.value())) return stored.value();
  std::optional<std::string> fresh = newUuid();
  // An identifier that was not stored is withheld, since the next call would make a different one.
  if (!fresh || !Files::writeFileAtomically(path, *fresh).ok()) return std::nullopt;
  return fresh;
}

}  // namespace platform
