#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "ble/profile/BandDeviceInfo.h"

class BLECenterScanRecognitionProtocol;
class BLEPeripheralModal;

namespace platform::ble {
struct AdvertisementData;
}

// The Bluetooth steps the connect and bind logics share. Each runs its task
// synchronously on the calling worker queue.
namespace band::detail {

// The advertised local names of the band family, in order.
const std::vector<std::string>& bandNameList();
bool isBandName(const std::string& name);
// A connected peripheral is tried unless it has a name outside the list.
bool mayBeBand(const BLEPeripheralModal& peripheral);

// The band recogniser: keeps the local name and service list on the record;
// accepts a listed name, manufacturer data of at least 8 bytes starting with
// the company identifier 0x0157 (little-endian) and services FEE0 and FEE7.
// The last 6 bytes, as 12 upper-case hex digits, become the address and the
// record's kind "pBand".
bool recogniseBand(BLEPeripheralModal& peripheral, const platform::ble::AdvertisementData& advertisement);

// The peripherals connected to the phone that offer FEE0, as records.
std::vector<std::shared_ptr<BLEPeripheralModal>> connectedBandCandidates();
// The known peripheral with that identifier; none for an empty or unknown one.
std::shared_ptr<BLEPeripheralModal> knownPeripheral(const std::string& identifier);

// One scan of `seconds` with `recogniser` ("pBand"; with a non-empty address
// the scan ends early once that band is seen), then its cancel. Answers
// the accepted records.
std::vector<std::shared_ptr<BLEPeripheralModal>> scanBands(
    const std::shared_ptr<BLECenterScanRecognitionProtocol>& recogniser, const std::string& address, int64_t seconds);

// Connects (already connected counts), waiting 15 s; after a failure sleeps
// `pauseSeconds` and waits for the same task once more.
bool connectPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral, double pauseSeconds,
                       const std::string& retryLog);
bool disconnectPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);

// "discoverService" and "bandCharacter.discover0" must succeed; the FEE7 and
// alert discoveries are only logged when they fail.
bool discoverBandServices(const std::shared_ptr<BLEPeripheralModal>& peripheral);
std::optional<BandDeviceInfo> readDeviceInfo(const std::shared_ptr<BLEPeripheralModal>& peripheral);
// 6 bytes as 12 upper-case hex digits, any other length the empty text;
// none when the read failed.
std::optional<std::string> readMacAddr(const std::shared_ptr<BLEPeripheralModal>& peripheral);
// The band's user record: none when the read failed, an empty record when
// the band holds no user.
std::optional<base::Bytes> readUserRecord(const std::shared_ptr<BLEPeripheralModal>& peripheral);

// The identifiers of a band in log lines: only their last 4 characters.
std::string maskedId(const std::string& identifier);

}  // namespace band::detail
