// Feeds arbitrary packet sequences to the synchronisation framing and checks
// what it promises whatever the band sends: progress stays within 0..100,
// only full blocks are kept, every minute byte is counted once, and nothing
// changes after the transfer has finished or failed.
//
// Input: a sequence of packets, each a length byte followed by that many
// bytes (a length past the end takes what is left).
#include <cstddef>
#include <cstdint>

#include "band/sync/BandSyncFraming.h"
#include "base/Calendar.h"
#include "platform/Console.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

uint64_t minuteBytesKept(const BandSyncFraming& framing) {
  uint64_t sum = 0;
  for (const auto& block : framing.blocks()) sum += block.activityData().size();
  if (framing.hasOpenBlock()) sum += framing.openBlock()->activityData().size();
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  base::Calendar::setDefaultTimeZone("UTC");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto quiet = platform::Console::capture();
  BandSyncFraming framing;
  size_t at = 0;
  while (at < size) {
    size_t length = data[at++];
    if (length > size - at) length = size - at;
    base::Bytes packet(data + at, data + at + length);
    at += length;

    const bool endedBefore = framing.isFinished() || framing.error().has_value();
    const size_t blocksBefore = framing.blocks().size();
    const uint64_t readBefore = framing.readBytes();
    auto step = framing.handlePacket(packet);

    if (endedBefore || packet.empty()) {
      require(step.outcome == BandSyncFraming::Outcome::ignored);
      require(framing.blocks().size() == blocksBefore && framing.readBytes() == readBefore);
      continue;
    }
    switch (step.outcome) {
      case BandSyncFraming::Outcome::failed:
        require(step.error == kBandSyncErrorHeaderType || step.error == kBandSyncErrorFormat);
        require(framing.error() == step.error);
        break;
      case BandSyncFraming::Outcome::finished:
        require(framing.isFinished() && framing.hasOpenBlock() && framing.openBlock()->currentLen() == 0);
        break;
      case BandSyncFraming::Outcome::appended:
        require(framing.hasOpenBlock() && !framing.openBlock()->isFull());
        if (step.progress) require(*step.progress >= 0 && *step.progress <= 100);
        break;
      case BandSyncFraming::Outcome::blockComplete:
        require(!framing.hasOpenBlock() && framing.blocks().size() == blocksBefore + 1);
        break;
      case BandSyncFraming::Outcome::opened:
        require(framing.hasOpenBlock() && framing.openBlock()->currentLen() > 0);
        break;
      case BandSyncFraming::Outcome::ignored:
        require(false);
    }
    for (const auto& block : framing.blocks()) require(block.isFull() && block.currentLen() > 0);
    require(framing.readBytes() == minuteBytesKept(framing));
  }
  std::vector<BandRawData> blocks = framing.blocks();
  auto removed = BandSyncFraming::removeBlocksOfInvalidTime(blocks);
  require(blocks.size() + removed.size() == framing.blocks().size());
  return 0;
}
