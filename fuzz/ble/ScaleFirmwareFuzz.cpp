// Runs the scale's firmware transfer (length, start, the image in 20-byte
// packets with a confirmation written after every 100 bytes, CRC, reboot)
// against a scale whose every answer the input scripts: each control-point
// write is confirmed, refused or left unanswered, and may be followed by the
// right answer, a refusal or arbitrary bytes. Checks the paced writes: the
// image arrives in order, in packets of at most 20 bytes, never more than 100
// bytes past the last confirmation, and nothing more after a confirmation
// that failed; the start waits for an accepted length, the CRC for the whole
// image and is its CRC, the reboot for the CRC; the transfer succeeds exactly
// when the reboot was accepted; progress never goes back nor past 100.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "BleFuzzWorld.h"
#include "ble/profile/ScaleFirmwareControl.h"
#include "ble/profile/ScaleFirmwareFraming.h"
#include "ble/profile/ScaleGatt.h"
#include "foundation/KVCRC.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "scalecontrol/ScaleFWUdLogic.h"
#include "support/SampledLog.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using G = ScaleGatt;
using Control = ScaleFirmwareControl;
using platform::ble::GattReply;
using platform::ble::Uuid;
using platform::ble::WriteType;

// Lengths around the packet and confirmation sizes; three confirmations at
// most, since every packet is a task of its own and the search wants many
// transfers a second rather than long ones.
constexpr size_t kImageSizes[] = {1, 19, 20, 21, 99, 100, 101, 200, 239, 300};

// A write as the scale saw it, with how it answered a control-point write.
struct Seen {
  bool data = false;
  base::Bytes value;
  WriteType type = WriteType::withResponse;
  bool accepted = false;       // the write itself was confirmed
  bool answeredRight = false;  // followed by 10 <op> 01
};

// The scale: image packets are taken as they come; each control-point write
// gets the answer the input chooses.
class FirmwareScale final : public platform::ble::ScriptedPeripheral {
 public:
  FirmwareScale() : ScriptedPeripheral("Scale") {}

  void load(const uint8_t* data, size_t size, size_t imageSize) {
    std::lock_guard lock(mutex_);
    script_ = fuzzing::Bytes(data, size);
    imageSize_ = imageSize;
    received_ = 0;
    seen_.clear();
  }
  // What the scale saw, handed over: the next load starts afresh anyway.
  std::vector<Seen> takeSeen() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
  }

 protected:
  GattReply onWrite(const Uuid& characteristic, const base::Bytes& value, WriteType type) override {
    std::optional<base::Bytes> answer;
    GattReply reply = GattReply::done();
    {
      std::lock_guard lock(mutex_);
      Seen seen{characteristic == G::kFirmwareData, value, type};
      if (seen.data) {
        received_ += value.size();
        seen_.push_back(std::move(seen));
        // The end of the image is answered as command 02.
        if (received_ == imageSize_) answer = chooseAnswer(Control::kImageReceived, seen_.back());
      } else if (characteristic != G::kFirmwareControl) {
        return GattReply::done();
      } else {
        reply = controlReply(value, seen, answer);
        seen_.push_back(std::move(seen));
      }
    }
    if (answer) (void)notify(G::kFirmwareControl, *answer);
    return reply;
  }

 private:
  // The input's reply to a control-point write, and the answer that follows it.
  GattReply controlReply(const base::Bytes& value, Seen& seen, std::optional<base::Bytes>& answer) {
    switch (script_.byte() % 4) {
      case 0:
        seen.accepted = true;
        return GattReply::done();
      case 1:
        return GattReply::failed(base::Error{"FirmwareScale", 3, "write refused"});
      case 2:
        return GattReply::silent();
      default:
        seen.accepted = true;
        answer = chooseAnswer(value.empty() ? 0 : value[0], seen);
        return GattReply::done();
    }
  }

  // The right answer to `op`, a refusal or arbitrary bytes, as the input says.
  base::Bytes chooseAnswer(uint8_t op, Seen& seen) {
    const uint8_t choice = script_.byte();
    switch (choice % 3) {
      case 0:
        seen.answeredRight = true;
        return {Control::kAnswerMark, op, Control::kStatusSuccess};
      case 1:
        return {Control::kAnswerMark, op, static_cast<uint8_t>(2 + (choice >> 2) % 7)};
      default: {
        // Arbitrary bytes may begin with the right answer too: an answer is
        // read from its first three bytes.
        base::Bytes bytes = script_.take((choice >> 2) % 6);
        const base::Bytes right{Control::kAnswerMark, op, Control::kStatusSuccess};
        seen.answeredRight = bytes.size() >= right.size() && std::equal(right.begin(), right.end(), bytes.begin());
        return bytes;
      }
    }
  }
  std::mutex mutex_;  // guards the fields below
  fuzzing::Bytes script_{nullptr, 0};
  size_t imageSize_ = 0;
  size_t received_ = 0;
  std::vector<Seen> seen_;
};

class Progress : public ScaleFWDelegate {
 public:
  void scaleFWSendProgress(double progress) override {
    std::lock_guard lock(mutex_);
    values_.push_back(progress);
  }
  std::vector<double> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(values_, {});
  }

 private:
  std::mutex mutex_;  // guards values_
  std::vector<double> values_;
};

base::Bytes imageOfSize(size_t size) {
  base::Bytes image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
  return image;
}

struct World {
  std::shared_ptr<FirmwareScale> scale = std::make_shared<FirmwareScale>();
  fuzzing::BleFuzzWorld ble{
      fuzzing::scaleServices(),
      {"scaleDiscoverService", "scaleCharacter.discover0", "scaleCharacter.discover1", "scaleCharacter.discover2"},
      true,
      scale};
  std::shared_ptr<Progress> progress = std::make_shared<Progress>();
  std::shared_ptr<ScaleFWUdLogic> logic = ScaleFWUdLogic::initWithDelegate(progress);
  std::vector<std::string> paths;

  World() {
    // Acceptable parameters: the transfer does not rewrite them.
    check(scale->setValue(G::kConnectionParameters, {25, 0, 40, 0, 0, 0, 0xF4, 0x01}));
    std::string folder = (std::filesystem::temp_directory_path() / "scale-firmware-fuzz-XXXXXX").string();
    check(mkdtemp(folder.data()) != nullptr);
    for (size_t size : kImageSizes) {
      paths.push_back(folder + "/image-" + std::to_string(size) + ".bin");
      const base::Bytes image = imageOfSize(size);
      std::ofstream(paths.back(), std::ios::binary)
          .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

}  // namespace

// Every queue runs on the fuzzing thread: an input costs no thread hand-offs
// and runs the same way each time it is run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::useSingleThreadedDispatch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  World& w = world();
  const size_t which = data[0] % std::size(kImageSizes);
  const base::Bytes image = imageOfSize(kImageSizes[which]);
  w.scale->load(data + 1, size - 1, image.size());
  platform::ConsoleCapture log = fuzzing::sampledLog(fuzzing::keepsLog(data, size));
  bool upgraded = false;
  w.ble.onWorker([&] { upgraded = w.logic->upgradeFW(w.paths[which]); });
  w.ble.settle();
  const std::vector<Seen> seen = w.scale->takeSeen();
  w.scale->load(nullptr, 0, 0);  // the input's bytes are not kept past it
  base::Bytes sent;
  size_t sinceConfirmation = 0;
  bool lengthAccepted = false, started = false, crcWritten = false, rebootAccepted = false;
  const Seen* lastConfirmation = nullptr;
  for (const Seen& s : seen) {
    if (s.data) {
      check(started && !crcWritten);
      check(!s.value.empty() && s.value.size() <= ScaleFirmwareFraming::kPacketSize);
      check(s.type == WriteType::withoutResponse);
      check(!lastConfirmation || lastConfirmation->accepted);
      sinceConfirmation += s.value.size();
      check(sinceConfirmation <= ScaleFirmwareFraming::kConfirmEvery);
      sent.insert(sent.end(), s.value.begin(), s.value.end());
      continue;
    }
    check(s.type == WriteType::withResponse && s.value.size() >= 1);
    switch (s.value[0]) {
      case Control::kLength:
        check(s.value == Control::lengthCommand(image.size()).value());
        lengthAccepted = s.accepted && s.answeredRight;
        break;
      case Control::kStart:
        check(lengthAccepted);
        started = true;
        break;
      case ScaleFirmwareFraming::kConfirmByte:
        check(started && s.value.size() == 1);
        check(sinceConfirmation == ScaleFirmwareFraming::kConfirmEvery);
        sinceConfirmation = 0;
        lastConfirmation = &s;
        break;
      case Control::kCrc:
        check(sent == image && (!lastConfirmation || lastConfirmation->accepted));
        check(s.value == Control::crcCommand(KVCRC16(image.data(), static_cast<int32_t>(image.size()))));
        crcWritten = true;
        break;
      case Control::kReboot:
        check(crcWritten && s.value.size() == 1);
        rebootAccepted = s.accepted;
        break;
      default:
        check(false);  // no other command is ever sent
    }
  }
  check(sent.size() <= image.size() && std::equal(sent.begin(), sent.end(), image.begin()));
  check(upgraded == rebootAccepted);

  const std::vector<double> progress = w.progress->take();
  for (size_t i = 0; i < progress.size(); ++i) {
    check(progress[i] >= 0 && progress[i] <= 100);
    if (i > 0) check(progress[i] >= progress[i - 1]);
  }
  if (upgraded) check(!progress.empty() && progress.back() == 100);
  return 0;
}
