// Feeds arbitrary bytes to the parsers of the scale's device-information values
// and checks what the bind relies on: only the documented lengths are taken, texts
// stop at a zero byte, and an address survives the system id.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ble/profile/ScaleDeviceInformation.h"
#include "support/FuzzCheck.h"

namespace {

bool hasZero(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Info = ScaleDeviceInformation;
  const base::Bytes value(data, data + size);

  auto serial = Info::serialNumber(value);
  check(serial.has_value() == !value.empty());
  if (serial) check(serial->size() <= value.size() && !hasZero(*serial));

  auto firmware = Info::firmwareRevision(value);
  check(firmware.has_value() == (size >= Info::kFirmwareTextLength));
  if (firmware) check(firmware->size() <= Info::kFirmwareTextLength && !hasZero(*firmware));

  auto systemId = Info::systemId(value);
  check(systemId.has_value() == (size == Info::kSystemIdLength));
  if (systemId) {
    check(systemId->size() == 16);
    const std::string mac = Info::macFromSystemId(*systemId);
    check(mac.size() == 12 && mac == systemId->substr(0, 6) + systemId->substr(10));
  }
  check(Info::macFromSystemId(std::string(value.begin(), value.end())).size() == (size < 16 ? 0 : size - 4));

  auto pnp = Info::pnpId(value);
  check(pnp.has_value() == (size == Info::kPnpIdLength));
  if (pnp) check(pnp->data() == value);

  if (size >= 6) {
    std::array<uint8_t, 6> address{};
    for (size_t i = 0; i < 6; ++i) address[i] = data[i];
    auto id = Info::systemId(Info::systemIdForAddress(address));
    check(id.has_value());
    const std::string mac = Info::macFromSystemId(*id);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < 6; ++i) {
      check(mac[2 * i] == kDigits[address[i] >> 4] && mac[2 * i + 1] == kDigits[address[i] & 0x0F]);
    }
  }
  return 0;
}
