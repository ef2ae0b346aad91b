/*
 * Converts the band's connection parameters between a record of six little-endian 16-bit numbers
 * and the fields of BandLEParam, and supplies a fixed set to send. The fields carry no tags, so
 * newParamsFromData and data must keep the same order.
 */
#include "ble/profile/BandLEParam.h"

#include "base/Format.h"
#include "ble/profile/BleProfileError.h"
#include "foundation/KVLogger.h"

base::Result<BandLEParam> BandLEParam::newParamsFromData(const base::Bytes& data) {
  if (data.size() < kLength) {
    KVERR("read band latency length miss...");
    return bleProfileError(BleProfileErrc::recordLength,
                           "connection parameters of " + std::to_string(data.size()) + " bytes, 12 expected");
  }
  base::ByteReader r(data);
  // Within the 12 bytes checked above.
  BandLEParam p;
  // Each read moves the reader on by two bytes, so reordering these lines would assign values to
  // the wrong fields.
  p.connIntMin_ = r.u16le().value();
  p.connIntMax_ = r.u16le().value();
  p.latency_ = r.u16le().value();
  p.timeout_ = r.u16le().value();
  p.actualyConnectInterval_ = r.u16le().value();
  p.advInterval_ = r.u16le().value();
  return p;
}

// Goes through data() to share its layout; the timeout of 600, for example, is written as 58 02.
base::Bytes BandLEParam::prepareParamsData() {
  BandLEParam p;
  p.connIntMin_ = 25;
  p.connIntMax_ = 40;
  p.latency_ = 0;
  p.timeout_ = 600;
  p.actualyConnectInterval_ = 26;
  p.advInterval_ = 0;
  return p.data();
}

// The casts keep the low 16 bits of each field.
base::Bytes BandLEParam::data() const {
  return base::ByteWriter()
      .u16le(static_cast<uint16_t>(connIntMin_))
      .u16le(static_cast<uint16_t>(connIntMax_))
      .u16le(static_cast<uint16_t>(latency_))
      .u16le(static_cast<uint16_t>(timeout_))
      .u16le(static_cast<uint16_t>(actualyConnectInterval_))
      .u16le(static_cast<uint16_t>(advInterval_))
      .take();
}

// The casts to long match %ld whatever the fields' own width.
std::string BandLEParam::description() const {
  return base::stringWithFormat("min:%ld,max:%ld,latency:%ld,timeout:%ld,actConInterval:%ld,advInterval:%ld",
                                static_cast<long>(connIntMin_), static_cast<long>(connIntMax_),
                                static_cast<long>(latency_), static_cast<long>(timeout_),
                                static_cast<long>(actualyConnectInterval_), static_cast<long>(advInterval_));
}
