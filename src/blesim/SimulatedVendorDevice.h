#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ble/SimulatedPeripheral.h"

namespace blesim {

// What the simulated band and scale share: the makers' advertisement
// (manufacturer data 0x57 0x01 followed by the 6-byte address), a log of what
// the device was told, ATT refusals of malformed writes, and the fault that
// drops the link after a number of packets the device sent.
//
// Thread safety: `stateMutex_` guards the fields here and the subclass's own
// state; the public observers may be called from any thread.
class SimulatedVendorDevice : public platform::ble::SimulatedPeripheral {
 public:
  // The address is 6 bytes, most significant first.
  const std::array<uint8_t, 6>& address() const { return address_; }
  // Upper-case hexadecimal without separators, e.g. "C80F10AABBCC".
  std::string addressText() const;
  // Every line the device logged about what it received, in order.
  std::vector<std::string> received() const;

 protected:
  // `kind` ("band", "scale") names the device in its log lines and refusals.
  SimulatedVendorDevice(std::string name, std::string kind, std::array<uint8_t, 6> address,
                        std::vector<platform::ble::Uuid> advertisedServices,
                        std::vector<platform::ble::SimulatedService> services);

  void log(const std::string& line);
  // Logs `what` and fails the request as a write the device does not permit.
  platform::ble::GattReply refused(const std::string& what);

  // Arms (or disarms) the drop fault; the packet count starts again. Call with
  // `stateMutex_` held.
  void armDropLocked(std::optional<int> afterPackets);
  // Counts one packet the device sends. When the fault fires, `onDropLocked`
  // runs under `stateMutex_` (to cancel what is pending) and the link drops
  // once the packets already sent have arrived. True while the link is going
  // down, so the caller sends nothing more.
  bool countPacket(const std::function<void()>& onDropLocked);
  // The link is down: a later drop fault may fire again. Call with `stateMutex_` held.
  void linkEndedLocked() { dropping_ = false; }

  mutable std::mutex stateMutex_;

 private:
  const std::array<uint8_t, 6> address_;
  const std::string kind_;
  const std::string logTag_;  // "[SimBand]"
  std::vector<std::string> received_;
  std::optional<int> dropAfterPackets_;
  int packetsSent_ = 0;
  bool dropping_ = false;  // a drop is decided and the link not yet down
};

}  // namespace blesim
