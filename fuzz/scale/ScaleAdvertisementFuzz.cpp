// Feeds arbitrary bytes as a scanned peripheral's advertisement to the scale
// recogniser: the first byte picks the name and service list, the rest is the
// manufacturer data. A recognised record always holds a well-formed address.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scale/ScaleAdvertisement.h"
#include "support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  scale::Advertisement adv;
  adv.localName = (data[0] & 1) != 0 ? scale::kScaleLocalName : "RVBC";
  if ((data[0] & 2) != 0) adv.serviceUUIDs.push_back(scale::kScaleServiceUUID);
  if ((data[0] & 4) != 0) adv.serviceUUIDs.push_back("FEE7");
  adv.manufacturerData.assign(data + 1, data + size);
  std::optional<std::string> required;
  if ((data[0] & 8) != 0) required = "F01122334455";

  scale::ScannedScale record;
  if (scale::recogniseScaleAdvertisement(record, adv, required)) {
    check(record.type == scale::kScalePeripheralType);
    check(record.macAddr.size() == 12);
    for (char c : record.macAddr) check(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c));
    if (required) check(record.macAddr == *required);
  }
  check(scale::hexString(adv.manufacturerData).size() == 2 * adv.manufacturerData.size());
  return 0;
}
