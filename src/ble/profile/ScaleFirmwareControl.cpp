/*
 * Builds the multi-byte firmware commands and decodes both commands and answers. Numbers are split
 * and joined low byte first, so parseCommand recovers the argument that lengthCommand or
 * crcCommand encoded. Malformed input comes back as an error whose code tells a wrong size from an
 * unknown command or a wrong first byte.
 */
#include "ble/profile/ScaleFirmwareControl.h"

#include <string>

#include "ble/profile/BleProfileError.h"
#include "foundation/NSDataHexDump.h"

base::Result<base::Bytes> ScaleFirmwareControl::lengthCommand(size_t length) {
  if (length > kMaxAnnouncedLength) {
    return bleProfileError(BleProfileErrc::imageTooLarge,
                           "firmware length " + std::to_string(length) + " does not fit the 24-bit length command");
  }
  // A length of 0x012345 becomes 01 45 23 01; the check above keeps higher bits from being dropped
  // silently.
  return base::Bytes{kLength, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>((length >> 8) & 0xFF),
                     static_cast<uint8_t>((length >> 16) & 0xFF)};
}

base::Bytes ScaleFirmwareControl::crcCommand(uint16_t crc) {
  return {kCrc, static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
}

base::Result<ScaleFirmwareControl::Command> ScaleFirmwareControl::parseCommand(const base::Bytes& data) {
  auto bad = [&data](const char* why) {
    return bleProfileError(BleProfileErrc::recordLength,
                           std::string("firmware command ") + NSDataHexDump::hexval(data) + ": " + why);
  };
  if (data.empty()) return bad("empty");
  // The argument stays 0 for 03 and 05, which carry none.
  Command command{data[0], 0};
  switch (command.op) {
    case kLength:
      if (data.size() != 4) return bad("01 takes 3 length bytes");
      command.argument =
          static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 | static_cast<uint32_t>(data[3]) << 16;
      return command;
    case kCrc:
      if (data.size() != 3) return bad("04 takes 2 CRC bytes");
      command.argument = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8;
      return command;
    case kStart:
    case kReboot:
      if (data.size() != 1) return bad("03 and 05 are one byte");
      return command;
    // 02 lands here too, since it occurs only in answers.
    default:
      return bleProfileError(BleProfileErrc::badArgument, "no firmware command " + NSDataHexDump::hexval(data));
  }
}

base::Result<ScaleFirmwareControl::Answer> ScaleFirmwareControl::parseAnswer(const base::Bytes& data) {
  if (data.size() < kAnswerLength) {
    return bleProfileError(BleProfileErrc::recordLength,
                           "firmware answer of " + std::to_string(data.size()) + " bytes, 3 expected");
  }
  if (data[0] != kAnswerMark) {
    return bleProfileError(BleProfileErrc::recordType,
                           "firmware answer " + NSDataHexDump::hexval(data) + " does not begin with 10");
  }
  // Command and status are passed on unchecked: a failure status is still a parsed answer, told
  // apart by succeeded().
  return Answer{data[1], data[2]};
}
