/*
 * Turns an address that a web page navigates to into a command and its argument. decodedAddress
 * undoes the percent escapes, callOf splits the decoded text, commandOf looks up the part before
 * the question mark and valueOf reads the value from the part after it. The steps share no state,
 * and each reports failure as an empty optional.
 */
#include "discovery/KVServiceBridge.h"

#include <cstdint>

namespace {

constexpr const char* kHost = "bracelet://za.zev.iv.adivor/";

// Returns -1 for a character that is no hex digit; decodedAddress tests for it before combining
// two digits.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<uint8_t>(text[i]);
    size_t extra = 0;
    uint32_t code = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      extra = 1;
      code = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      extra = 2;
      code = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      extra = 3;
      code = byte & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte; a text that ends before it is cut off
    // and rejected.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code that needs each length, indexed by the count of continuation bytes. C0 80
    // decodes to 0 with one such byte, below 0x80, and is refused as overlong.
    static constexpr uint32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kShortest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::map<std::string, int> KVServiceBridge::commandTable() {
  const std::string host = kHost;
  return {
      {host + "set_title_visible", kSetTitleVisible},
      {host + "set_title_content", kSetTitleContent},
      {host + "set_title_bgd_color", kSetTitleBackgroundColor},
      {host + "set_status_bar_color", kSetStatusBarColor},
      {host + "set_back_button", kSetBackButton},
      {host + "exit", kExit},
      {host + "share", kShare},
      {host + "run", kRun},
  };
}

std::optional<std::string> KVServiceBridge::decodedAddress(std::string_view address) {
  std::string out;
  out.reserve(address.size());
  for (size_t i = 0; i < address.size(); ++i) {
    if (address[i] != '%') {
      out.push_back(address[i]);
      continue;
    }
    // Both digits must exist, so a text ending in "%" or "%4" is malformed.
    if (i + 2 >= address.size()) return std::nullopt;
    const int high = hexValue(address[i + 1]);
    const int low = hexValue(address[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%E6" gives 14 * 16 + 6 = 230, one byte of a longer character, which is why UTF-8 is checked
    // on the finished text and not here.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

std::optional<KVServiceBridge::Call> KVServiceBridge::callOf(std::string_view decoded) {
  if (decoded.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  Call call;
  const size_t mark = decoded.find('?');
  // Without a question mark, mark is npos and substr takes the whole text.
  call.address = std::string(decoded.substr(0, mark));
  if (mark != std::string_view::npos && mark + 1 < decoded.size())
    call.argument = std::string(decoded.substr(mark + 1));
  return call;
}

std::optional<KVServiceBridge::Command> KVServiceBridge::commandOf(const std::string& address) {
  const auto table = commandTable();
  auto it = table.find(address);
  if (it == table.end()) return std::nullopt;
  // The cast holds because the table's numbers are taken from Command itself.
  return static_cast<Command>(it->second);
}

// "visible=false" gives "false" and "visible=" an empty text; "visible" and "a=b=c" give none.
std::optional<std::string> KVServiceBridge::valueOf(const std::optional<std::string>& argument) {
  if (!argument) return std::nullopt;
  const size_t first = argument->find('=');
  if (first == std::string::npos || argument->find('=', first + 1) != std::string::npos) return std::nullopt;
  return argument->substr(first + 1);
}
