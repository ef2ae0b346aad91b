// Feeds arbitrary bytes to every band record parser and checks that what
// parses encodes back to the bytes it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Calendar.h"
#include "ble/profile/BandBatteryInfo.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BandLEParam.h"
#include "ble/profile/BandRawData.h"
#include "ble/profile/BandStatisticsInfo.h"
#include "ble/profile/BandUserInfo.h"
#include "ble/profile/ScaleCommand.h"
#include "platform/Console.h"

namespace {

// Traps instead of using assert, so the checks stay in builds that define NDEBUG and a failure
// stops the fuzzer as a crash.
void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Takes at most n bytes; a shorter input comes back whole, so callers may not assume the result
// has n bytes.
base::Bytes prefix(const base::Bytes& bytes, size_t n) {
  return base::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

void deviceInfo(const base::Bytes& bytes) {
  BandDeviceInfo info;
  if (!info.setupWithData(bytes).ok()) {
    // Being too short is the only accepted reason for refusal, and a refused record must leave the
    // band type at 0, outside the 1 to 4 required below.
    require(bytes.size() < BandDeviceInfo::kMinLength && info.bandType() == 0);
    return;
  }
  int64_t model = info.bandType();
  require(model >= 1 && model <= 4);
  (void)info.description();
  (void)info.prettyFirmwareVersion();
  // The address text comes from the band too.
  info.setReadMacAddr(std::string(bytes.begin(), bytes.end()));
  (void)info.m_MacAddressMask();
  (void)info.m_MacAddressMask16();

  // Rebuilds the record from the getters alone, so a field the parser loses or alters shows up as
  // a difference in the encoded bytes. The first eight bytes are copied without a size test, which
  // rests on setupWithData having accepted the input.
  BandDeviceInfo::Record r;
  std::copy(bytes.begin(), bytes.begin() + 8, r.deviceId.begin());
  r.profileVersion = static_cast<uint32_t>(info.profileVersion());
  r.firmwareVersion = static_cast<uint32_t>(info.firmwareVersion());
  r.length = std::min(bytes.size(), BandDeviceInfo::kMaxLength);
  r.status = static_cast<uint8_t>(info.status());
  r.battery = static_cast<uint8_t>(info.battery());
  r.firmwareVersion2 = static_cast<uint32_t>(info.firmwareVersion2());
  auto encoded = BandDeviceInfo::encode(r);
  require(encoded.ok());
  // Records of 17 and 19 bytes end in a byte the parser never reads.
  if (r.length % 2 == 0) require(*encoded == prefix(bytes, r.length));

  base::Bytes record = prefix(bytes, BandUserInfo::kLength);
  auto user = BandUserInfo::userInfoWithData(record, info);
  // user.ok() has to be tested before record[8], since the record may be shorter than that.
  // forceClear() is passed on as a bool, which can only carry 0 or 1, hence the limit on byte 8.
  if (user.ok() && model != 3 && record[8] <= 1) {
    auto again = user->getUserInfoDataWithDeviceInfoForceClearForcePair(&info, user->forceClear() != 0, false);
    require(again.ok() && again->size() == BandUserInfo::kLength);
    // The alias ends at its first zero byte; with nothing after it the record reads back whole.
    size_t aliasEnd = 9 + user->alias().size();
    // The alias starts at byte 9 and its field ends before byte 19. For a three-byte alias, bytes
    // 12 to 18 must be zero before the whole record is compared.
    if (std::all_of(record.begin() + static_cast<std::ptrdiff_t>(aliasEnd), record.begin() + 19,
                    [](uint8_t b) { return b == 0; })) {
      require(*again == record);
    }
  }
}

// Offers the same bytes to each parser independently; a refusal by one does not keep the next from
// running.
void records(const base::Bytes& bytes) {
  if (auto p = BandLEParam::newParamsFromData(bytes); p.ok()) {
    require(p->data() == prefix(bytes, BandLEParam::kLength));
    (void)p->description();
  } else {
    require(bytes.size() < BandLEParam::kLength);
  }

  BandBatteryInfo battery;
  if (battery.parseBandBatteryData(bytes).ok()) {
    require(battery.hasUpdate() && battery.batteryLevel() >= 1);
    auto again = battery.data();
    if (again.ok() && battery.lastChargeDate()) {
      // A level byte of 0 is expected back as 1, in line with the minimum level required above;
      // the other six bytes must return unchanged. Without a last charge date nothing is compared.
      require(prefix(*again, 7) == base::Bytes({static_cast<uint8_t>(bytes[0] == 0 ? 1 : bytes[0]), bytes[1], bytes[2],
                                                bytes[3], bytes[4], bytes[5], bytes[6]}));
    }
    (void)battery.isValid();
  }

  BandStatisticsInfo statistics;
  // Accepted input of any other length is parsed but not compared with data().
  if (statistics.parseData(bytes).ok() && bytes.size() == BandStatisticsInfo::kFullLength) {
    require(statistics.data() == bytes);
  }
  (void)statistics.description();

  BandRawData block;
  if (block.fillValueWithData(prefix(bytes, BandRawData::kHeaderLength)).ok()) {
    // The header is taken before any activity data is appended, so the comparison sees only what
    // the header bytes set. Headers with a current length of 0 are exempt.
    auto header = block.headerData();
    if (block.currentLen() > 0) require(header.ok() && *header == prefix(bytes, BandRawData::kHeaderLength));
    block.appendActivityData(base::Bytes(bytes.begin() + BandRawData::kHeaderLength, bytes.end()));
    (void)block.isFull();
    (void)block.date();
    (void)block.isValidTime();
    (void)block.description();
  } else {
    // A refused header must not leave a partly filled block behind.
    require(block.currentLen() == 0 && block.year() == 0);
  }

  if (auto count = ScaleHistoryCount::parse(bytes); count.ok()) {
    require(count->data() == prefix(bytes, ScaleHistoryCount::kLength));
  }
  (void)BandDeviceInfo::getVersionWithBandFirmwareVStr(std::string(bytes.begin(), bytes.end()));
}

}  // namespace

// libFuzzer calls this once before the first input, so the zone is in place before any record's
// time is read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A zone without daylight saving, so every local time the band names exists once.
  base::Calendar::setDefaultTimeZone("UTC");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Refused records log a line each; keep them off the fuzzer's output.
  auto quiet = platform::Console::capture();
  base::Bytes bytes(data, data + size);
  // No size guard comes first, so empty input reaches the parsers too.
  deviceInfo(bytes);
  records(bytes);
  return 0;
}
