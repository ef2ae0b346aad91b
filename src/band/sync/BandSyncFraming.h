#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/Bytes.h"
#include "ble/profile/BandRawData.h"

// Why a synchronisation ended without data (the codes the controller logs).
enum BandSyncErrorType : int64_t {
  kBandSyncErrorBluetoothOff = 101,  // Bluetooth off when the transfer was asked to start
  kBandSyncErrorStartFailed = 102,   // notification, watcher or start command failed
  kBandSyncErrorSilence = 103,       // no packet for the watchdog's time-out
  kBandSyncErrorHeaderType = 104,    // an 11-byte packet not of type 1 while no block was open
  kBandSyncErrorFormat = 105,        // a header inside an open block, data without a header, a refused header
};

// Frames the band's activity stream (FF07 packets, one at a time in arrival
// order) into blocks: an 11-byte header of type 1 opens a block, minute bytes
// fill it until it holds its announced minutes, a header announcing no
// minutes closes the transfer. It never reads the minutes themselves.
//
// Once the transfer has finished or failed, later packets are ignored, so a
// partial block is never taken for a complete one. Not thread safe: the
// synchronisation session drives it from its one handling queue.
class BandSyncFraming {
 public:
  enum class Outcome {
    ignored,        // empty packet, or the transfer already ended
    opened,         // a header opened a block
    appended,       // minute bytes went into the open block, which is not full yet
    blockComplete,  // the open block is full and was kept
    finished,       // the closing header: the transfer is complete
    failed,         // a framing error ended the transfer (see `error`)
  };

  struct Step {
    Outcome outcome = Outcome::ignored;
    // For `appended`: the percentage received, 0 to 100; none when the open
    // block announces no total.
    std::optional<double> progress;
    // For `failed`: 104 or 105.
    int64_t error = 0;
  };

  // Classifies one packet and applies it.
  Step handlePacket(const base::Bytes& packet);
  // Forgets everything: a new transfer.
  void reset();

  bool hasOpenBlock() const { return openBlock_.has_value(); }
  // The block being filled, or the closing header once finished.
  const std::optional<BandRawData>& openBlock() const { return openBlock_; }
  // Complete blocks in arrival order.
  const std::vector<BandRawData>& blocks() const { return blocks_; }
  // Minute bytes received in this transfer (headers not counted).
  uint64_t readBytes() const { return readBytes_; }
  bool isFinished() const { return finished_; }
  // The framing error that ended the transfer, if any.
  std::optional<int64_t> error() const { return error_; }

  // Percent of `totalBytes` that `readBytes` stands for, in single precision
  // as the band's counters are, clamped to 0..100.
  static double progressPercent(uint64_t readBytes, int64_t totalBytes);
  // Splits off the blocks whose year lies 2 or more years from the current
  // one; answers the removed blocks.
  static std::vector<BandRawData> removeBlocksOfInvalidTime(std::vector<BandRawData>& blocks);

 private:
  Step fail(int64_t code);

  std::optional<BandRawData> openBlock_;
  std::vector<BandRawData> blocks_;
  uint64_t readBytes_ = 0;
  bool finished_ = false;
  std::optional<int64_t> error_;
};
