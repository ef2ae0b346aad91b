#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Bytes.h"
#include "base/Result.h"

// The commands of the scale's firmware control point (1531) and its answers.
// Commands: 01 with the image length (24 bits, little-endian), 03 to start
// the image, 04 with the CRC-16 of the image (little-endian), 05 to reboot
// into the new firmware. The scale answers a command by a notification
// 10, <command>, <status>; status 01 is success. The end of the image is
// answered as command 02.
struct ScaleFirmwareControl {
  static constexpr uint8_t kLength = 0x01;
  static constexpr uint8_t kImageReceived = 0x02;  // answered, never sent
  static constexpr uint8_t kStart = 0x03;
  static constexpr uint8_t kCrc = 0x04;
  static constexpr uint8_t kReboot = 0x05;
  static constexpr uint8_t kAnswerMark = 0x10;
  static constexpr uint8_t kStatusSuccess = 0x01;
  static constexpr size_t kAnswerLength = 3;
  static constexpr uint32_t kMaxAnnouncedLength = 0xFFFFFF;

  // 01 and the length's three low bytes; refused above 24 bits.
  static base::Result<base::Bytes> lengthCommand(size_t length);
  static base::Bytes startCommand() { return {kStart}; }
  static base::Bytes crcCommand(uint16_t crc);
  static base::Bytes rebootCommand() { return {kReboot}; }

  // A command as the scale reads it back: the length of 01, the CRC of 04.
  // Refused when the bytes are no complete command.
  struct Command {
    uint8_t op = 0;
    uint32_t argument = 0;
    bool operator==(const Command&) const = default;
  };
  static base::Result<Command> parseCommand(const base::Bytes& data);

  struct Answer {
    uint8_t op = 0;
    uint8_t status = 0;
    bool succeeded() const { return status == kStatusSuccess; }
    base::Bytes data() const { return {kAnswerMark, op, status}; }
    bool operator==(const Answer&) const = default;
  };
  // The first three bytes; refused when fewer arrive or the first is not 10.
  static base::Result<Answer> parseAnswer(const base::Bytes& data);
};
