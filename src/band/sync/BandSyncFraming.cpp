#include "band/sync/BandSyncFraming.h"

#include <algorithm>

BandSyncFraming::Step BandSyncFraming::handlePacket(const base::Bytes& packet) {
  if (packet.empty() || finished_ || error_) return {};
  const bool headerSized = packet.size() == BandRawData::kHeaderLength;
  const bool header = headerSized && packet[0] == BandRawData::kActivityHeaderType;

  if (!openBlock_) {
    if (header) {
      BandRawData block;
      // A header whose date names no moment would file its minutes under a
      // wrong day; it is as malformed as a header out of place.
      if (!block.fillValueWithData(packet).ok()) return fail(kBandSyncErrorFormat);
      openBlock_ = std::move(block);
      if (openBlock_->currentLen() == 0) {
        finished_ = true;
        return Step{Outcome::finished, std::nullopt, 0};
      }
      return Step{Outcome::opened, std::nullopt, 0};
    }
    return fail(headerSized ? kBandSyncErrorHeaderType : kBandSyncErrorFormat);
  }

  if (header) return fail(kBandSyncErrorFormat);

  // Anything else inside an open block is minute data, an 11-byte packet of
  // another type included.
  openBlock_->appendActivityData(packet);
  readBytes_ += packet.size();
  if (openBlock_->isFull()) {
    // Bytes beyond the announced length stay in the block.
    blocks_.push_back(std::move(*openBlock_));
    openBlock_.reset();
    return Step{Outcome::blockComplete, std::nullopt, 0};
  }
  Step step{Outcome::appended, std::nullopt, 0};
  if (openBlock_->totalLen() != 0) step.progress = progressPercent(readBytes_, openBlock_->totalBytes());
  return step;
}

void BandSyncFraming::reset() { *this = BandSyncFraming(); }

BandSyncFraming::Step BandSyncFraming::fail(int64_t code) {
  error_ = code;
  return {Outcome::failed, std::nullopt, code};
}

double BandSyncFraming::progressPercent(uint64_t readBytes, int64_t totalBytes) {
  if (totalBytes <= 0) return 0;
  float percent = static_cast<float>(readBytes) * 100.0f / static_cast<float>(totalBytes);
  return std::clamp(static_cast<double>(percent), 0.0, 100.0);
}

std::vector<BandRawData> BandSyncFraming::removeBlocksOfInvalidTime(std::vector<BandRawData>& blocks) {
  std::vector<BandRawData> removed;
  std::vector<BandRawData> kept;
  for (auto& block : blocks) (block.isValidTime() ? kept : removed).push_back(std::move(block));
  blocks = std::move(kept);
  return removed;
}
