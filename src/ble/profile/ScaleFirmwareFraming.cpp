/*
 * Splits a firmware image into an ordered list of steps and cuts out the bytes of each packet. The
 * plan holds only offsets and lengths, so packet must be given the same image the plan was made
 * from.
 */
#include "ble/profile/ScaleFirmwareFraming.h"

#include <algorithm>
#include <string>

#include "ble/profile/BleProfileError.h"

base::Result<std::vector<ScaleFirmwareFraming::Step>> ScaleFirmwareFraming::plan(const base::Bytes& image) {
  if (image.empty()) {
    return bleProfileError(BleProfileErrc::missingArgument, "scale firmware transfer needs a firmware image");
  }
  // The transfer counts bytes modulo 65,536 while progress uses the full
  // length: a larger image would be cut short yet reported complete.
  if (image.size() > kMaxImageLength) {
    return bleProfileError(BleProfileErrc::imageTooLarge, "scale firmware image of " + std::to_string(image.size()) +
                                                              " bytes, at most 65535 fit the transfer's 16-bit count");
  }
  const size_t n = image.size();
  const size_t full = n / kPacketSize;
  const size_t rest = n % kPacketSize;
  std::vector<Step> steps;
  size_t sent = 0;
  size_t sinceConfirm = 0;
  for (size_t i = 0; i < full; ++i) {
    steps.push_back({Step::Kind::packet, sent, kPacketSize, 0});
    sent += kPacketSize;
    sinceConfirm += kPacketSize;
    // An exact multiple of 20 ends here, before a confirmation and before the trailing packet,
    // which would be empty. 200 bytes give ten packets and one confirmation, at 50.
    if (rest == 0 && i + 1 == full) return steps;
    if (sinceConfirm >= kConfirmEvery) {
      steps.push_back({Step::Kind::confirm, 0, 0, static_cast<int>(sent * 100 / n)});
      sinceConfirm = 0;
    }
  }
  // The 0 < rest < 20 bytes left over: 250 bytes end with 10 at offset 240, after confirmations at
  // 40 and 80.
  steps.push_back({Step::Kind::packet, full * kPacketSize, rest, 0});
  return steps;
}

base::Bytes ScaleFirmwareFraming::packet(const base::Bytes& image, const Step& step) {
  // A confirm step or an offset past the end gives no bytes.
  if (step.kind != Step::Kind::packet || step.offset >= image.size()) return {};
  size_t end = std::min(image.size(), step.offset + step.length);
  return base::Bytes(image.begin() + static_cast<std::ptrdiff_t>(step.offset),
                     image.begin() + static_cast<std::ptrdiff_t>(end));
}
