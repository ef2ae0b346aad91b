#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Bytes.h"

// Hexadecimal texts of bytes and numbers. None of these writes to the console.
class NSStringHex {
 public:
  // Lower-case hex, two digits a byte; "" for no bytes.
  static std::string NSDataToByteTohex(const base::Bytes& data);
  // The same of the text's UTF-8 bytes.
  static std::string hexStringFromString(const std::string& text);
  // The first two characters read as one hex byte; nothing when the text is
  // shorter or either character is not a hex digit.
  static std::optional<int> ToHexInt(const std::string& text);
  // 0..255: two upper-case hex digits padded with "0" to four characters
  // (31 -> "001F"); larger values: the decimal text of value / 16 followed by
  // the last hex digit, padded to four (300 -> "018C"). "" for negative values.
  static std::string ToHexString(int64_t value);
  // Upper-cased, blanks removed, then two characters a byte; nothing for an
  // odd length or a character outside 0-9 A-F; empty bytes for "".
  static std::optional<base::Bytes> stringToByte(const std::string& text);
};

// Hex texts and Bluetooth address forms.
class NSStringHexData {
 public:
  // Two characters a byte, each pair read as hex up to its first non-hex
  // character ("1z" -> 1, "zz" -> 0); a trailing odd character is ignored.
  static base::Bytes getDataFromHexString(const std::string& text);
  // 12 characters -> six pairs joined with ":"; any other text unchanged.
  static std::string getKVPrettyPeripheralMacAddrStr(const std::string& text);
  // 17 characters in exactly six ":"-separated parts -> the parts joined;
  // any other text unchanged.
  static std::string getKVPeripheralMacAddrStr(const std::string& text);
};
