/*
 * Gives a simulated device its vendor advertisement and services, keeps the log of what it was
 * told and runs the fault that drops the link. The constructor hands everything public to the base
 * peripheral. From then on a subclass arms the fault, reports each packet it sends through
 * countPacket and marks the end of the link, which lets a later fault fire. The log, the packet
 * count and the drop flags share `stateMutex_`, which is not recursive, so log and countPacket
 * must be called without it held.
 */
#include "blesim/SimulatedVendorDevice.h"

#include <cctype>

#include "foundation/KVLogger.h"
#include "foundation/NSDataHexDump.h"
#include "platform/Clock.h"

namespace blesim {

using platform::Clock;
using platform::ble::AdvertisementData;
using platform::ble::BleErrc;
using platform::ble::bleError;
using platform::ble::GattReply;
using platform::ble::SimulatedPeripheral;
using platform::ble::SimulatedService;
using platform::ble::Uuid;
using platform::ble::WriteType;
namespace CharacteristicProperty = platform::ble::CharacteristicProperty;

namespace {
// A dropped link ends once the packets already sent have arrived.
constexpr double kDropDelaySeconds = 0.05;
}  // namespace

// `kind` must not be empty, because the tag takes its first letter and the rest apart: "band"
// gives "[SimBand]". The base gets a copy of `name`, since the body still moves it into the
// advertisement.
SimulatedVendorDevice::SimulatedVendorDevice(std::string name, std::string kind, std::array<uint8_t, 6> address,
                                             std::vector<Uuid> advertisedServices,
                                             std::vector<SimulatedService> services)
    : SimulatedPeripheral(name),
      address_(address),
      kind_(kind),
      logTag_("[Sim" + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])))) +
              kind.substr(1) + "]") {
  AdvertisementData adv;
  adv.localName = std::move(name);
  base::Bytes manufacturer{0x57, 0x01};
  manufacturer.insert(manufacturer.end(), address.begin(), address.end());
  adv.manufacturerData = manufacturer;
  adv.serviceUUIDs = std::move(advertisedServices);
  adv.isConnectable = true;
  setAdvertisement(adv);
  setServices(std::move(services));
}

std::string SimulatedVendorDevice::addressText() const {
  std::string out = NSDataHexDump::hexval(base::Bytes(address_.begin(), address_.end()));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> SimulatedVendorDevice::received() const {
  std::lock_guard lock(stateMutex_);
  return received_;
}

void SimulatedVendorDevice::log(const std::string& line) {
  KVLOG(logTag_ + " " + line);
  std::lock_guard lock(stateMutex_);
  received_.push_back(line);
}

GattReply SimulatedVendorDevice::refused(const std::string& what) {
  KVLOG(logTag_ + " refused: " + what);
  return GattReply::failed(bleError(BleErrc::writeNotPermitted, kind_ + " refused " + what));
}

void SimulatedVendorDevice::armDropLocked(std::optional<int> afterPackets) {
  dropAfterPackets_ = afterPackets;
  packetsSent_ = 0;
}

// Armed with 3, the first two calls return false and the third fires the fault and returns true.
// Later calls return true uncounted until linkEndedLocked clears `dropping_`.
bool SimulatedVendorDevice::countPacket(const std::function<void()>& onDropLocked) {
  bool drop = false;
  {
    std::lock_guard lock(stateMutex_);
    if (dropping_) return true;
    ++packetsSent_;
    drop = dropAfterPackets_ && packetsSent_ >= *dropAfterPackets_;
    if (drop) {
      dropAfterPackets_.reset();
      dropping_ = true;
      onDropLocked();
    }
  }
  if (drop) {
    // The lock is released by now because log takes `stateMutex_` itself and would otherwise
    // deadlock.
    log("drops the link");
    // The weak pointer keeps the pending drop from extending the device's life; if the device is
    // gone, nothing happens.
    after(kDropDelaySeconds, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->dropLink();
    });
  }
  return drop;
}

}  // namespace blesim
