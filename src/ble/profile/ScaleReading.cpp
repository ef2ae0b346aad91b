/*
 * Converts a reading between its 13 wire bytes and its fields, in both directions without
 * interpreting them. parse and data() must keep the same field order and widths, because position
 * alone identifies a field.
 */
#include "ble/profile/ScaleReading.h"

#include <string>

#include "ble/profile/BleProfileError.h"

base::Result<ScaleReading> ScaleReading::parse(const uint8_t* data, size_t size) {
  // A null pointer counts as 0 bytes in the message, whatever size says.
  if (data == nullptr || size < kLength) {
    return bleProfileError(BleProfileErrc::recordLength,
                           "scale reading of " + std::to_string(data == nullptr ? 0 : size) + " bytes, 13 expected");
  }
  base::ByteReader r(data, size);
  // Within the 13 bytes checked above.
  ScaleReading reading;
  reading.flagsA = r.u8().value();
  reading.flagsB = r.u8().value();
  // Low byte first: E8 07 is 2024.
  reading.year = r.u16le().value();
  reading.month = r.u8().value();
  reading.day = r.u8().value();
  reading.hour = r.u8().value();
  reading.minute = r.u8().value();
  reading.second = r.u8().value();
  reading.impedance = r.u16le().value();
  reading.rawWeight = r.u16le().value();
  return reading;
}

base::Result<ScaleReading> ScaleReading::parse(const base::Bytes& data) { return parse(data.data(), data.size()); }

base::Bytes ScaleReading::data() const {
  return base::ByteWriter()
      .u8(flagsA)
      .u8(flagsB)
      .u16le(year)
      .u8(month)
      .u8(day)
      .u8(hour)
      .u8(minute)
      .u8(second)
      .u16le(impedance)
      .u16le(rawWeight)
      .take();
}
