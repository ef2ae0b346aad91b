#include "ble/core/detail/BLEFormat.h"

#include "base/Format.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BandGatt.h"
#include "ble/profile/ScaleGatt.h"
#include "foundation/LogMask.h"

namespace ble::detail {

std::string errorDescription(const std::optional<base::Error>& error) {
  return error ? error->toString() : std::string("(null)");
}

std::string describeValue(const platform::ble::Uuid& characteristic, const base::Bytes& value) {
  if (characteristic == BandGatt::kDeviceInfo) return BandDeviceInfo::describeMasked(value);
  // The band's address, and the scale's serial number and system id (which
  // carries the scale's address), are identities as a whole.
  if (characteristic == BandGatt::kAddress || characteristic == ScaleGatt::kSerialNumber ||
      characteristic == ScaleGatt::kSystemId) {
    return value.empty() ? "<>" : std::string("<") + foundation::kMaskedValue + ">";
  }
  return base::describeBytes(value);
}

}  // namespace ble::detail
