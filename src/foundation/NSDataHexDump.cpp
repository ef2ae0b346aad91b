/*
 * Turns raw bytes into text, either as one plain digit string or as a dump gathered sixteen bytes
 * at a time and written out line by line.
 */
#include "foundation/NSDataHexDump.h"

#include <cstdio>

std::string NSDataHexDump::hexval(const base::Bytes& data) { return base::hexDigits(data); }

namespace {

bool isPosixAlnum(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

void flushLine(std::string& out, const std::string& offset, const std::string& hex, const std::string& chars) {
  char line[128];
  // A full line's hex text is 16 * 3 + 2 = 50 characters, exactly the column width; shorter ones
  // are padded so the last column stays aligned.
  std::snprintf(line, sizeof line, "[%4.4s]   %-50.50s  %s\n", offset.c_str(), hex.c_str(), chars.c_str());
  out += line;
}

}  // namespace

std::string NSDataHexDump::hexdump(const base::Bytes& data) {
  std::string out;
  std::string offset;
  std::string hex;
  std::string chars;
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % 16 == 0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.4zx", i);
      offset = buf;
    }
    char cell[8];
    std::snprintf(cell, sizeof cell, "%02X ", data[i]);
    hex += cell;
    chars += isPosixAlnum(data[i]) ? static_cast<char>(data[i]) : '.';
    const size_t inLine = i % 16 + 1;
    if (inLine == 8) {
      hex += "  ";
      chars += ' ';
    }
    if (inLine == 16) {
      flushLine(out, offset, hex, chars);
      hex.clear();
      chars.clear();
    }
  }
  // Only a last line of fewer than 16 bytes is still pending here; empty data adds no line.
  if (!hex.empty()) flushLine(out, offset, hex, chars);
  return out;
}
