#pragma once

#include <string>

#include "base/Bytes.h"
#include "ble/scale/KVScaleDeviceInfo.h"

// The readers of a connected scale's device-information values into the
// KVScaleDeviceInfo the scale room holds, and the MAC derived from its
// device id. A value of a length a reader does not take changes nothing.

// PnP id, exactly 7 bytes: company, vendor, product and version as decimal texts.
void readPnpInfoWith(KVScaleDeviceInfo& info, const base::Bytes& value);
// Firmware revision, at least 6 bytes: the text of the first 6, up to a zero byte.
void readdFirmwareVersionWith(KVScaleDeviceInfo& info, const base::Bytes& value);
// System id, exactly 8 bytes: 16 upper-case hex digits, byte 0 first.
void readDeviceIDWith(KVScaleDeviceInfo& info, const base::Bytes& value);
// Serial number, not empty: its text up to the first zero byte.
void readSerialNumberWith(KVScaleDeviceInfo& info, const base::Bytes& value);

// The first 6 and the last digits (from index 10) of the device id; "" for a
// device id under 16 characters.
std::string scaleMACAddr(const KVScaleDeviceInfo& info);
// That MAC in colon form; "" when it has fewer than 12 characters.
std::string prettyScaleMACAddr(const KVScaleDeviceInfo& info);
