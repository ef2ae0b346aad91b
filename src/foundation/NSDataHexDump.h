#pragma once

#include <string>

#include "base/Bytes.h"

// Hexadecimal views of raw bytes (Bluetooth data, addresses).
class NSDataHexDump {
 public:
  // Lower-case, two digits a byte, no separators; "" for no bytes.
  static std::string hexval(const base::Bytes& data);
  // Lines of 16 bytes: "[oooo]   <hex column, 50 wide>  <characters>\n",
  // the hex column "%02X " per byte with two extra blanks after the 8th,
  // letters and digits shown as themselves, other bytes as ".".
  static std::string hexdump(const base::Bytes& data);
};
