#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Bytes.h"
#include "base/Result.h"

// How a firmware image goes to the scale: 20-byte packets written without
// response to 1532 and, after every 100 bytes, the single byte 0 written with
// response to 1531 as a confirmation, which paces the transfer. Progress is
// reported at those confirmations and as 100 after the last packet.
class ScaleFirmwareFraming {
 public:
  static constexpr size_t kPacketSize = 20;
  static constexpr size_t kConfirmEvery = 100;
  static constexpr uint8_t kConfirmByte = 0;
  static constexpr double kConfirmTimeoutSeconds = 30;
  // The transfer counts in 16 bits; larger images are refused.
  static constexpr size_t kMaxImageLength = 0xFFFF;

  struct Step {
    enum class Kind {
      packet,   // write image bytes [offset, offset + length) to 1532 without response
      confirm,  // write kConfirmByte to 1531 with response and wait up to 30 s, then report `progress`
    };
    Kind kind = Kind::packet;
    size_t offset = 0;
    size_t length = 0;
    int progress = 0;  // confirm: bytes sent x 100 / image length, whole percent
    bool operator==(const Step&) const = default;
  };

  // The steps of one image, in order; after the last one the transfer is
  // complete and reports 100. An empty image or one of 64 KiB or more is refused.
  static base::Result<std::vector<Step>> plan(const base::Bytes& image);
  // The bytes a packet step writes.
  static base::Bytes packet(const base::Bytes& image, const Step& step);
};
