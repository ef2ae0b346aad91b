#pragma once

#include <string>

#include "base/Error.h"

// Errors of the band and scale codecs, domain "ble.profile".
enum class BleProfileErrc : long {
  recordLength = 1,     // a record shorter or longer than its layout allows
  recordType = 2,       // a block whose type byte is not the expected one
  dateOutOfRange = 3,   // calendar fields that name no moment, or a year the wire cannot carry
  checkByte = 4,        // a check byte that does not match the record
  missingArgument = 5,  // an action without the value it encodes
  badArgument = 6,      // a value the command refuses
  unknownAction = 7,    // an action string the profile does not know
  imageTooLarge = 8,    // a firmware image the 16-bit length fields cannot describe
};

inline constexpr const char* kBleProfileErrorDomain = "ble.profile";

inline base::Error bleProfileError(BleProfileErrc code, std::string message) {
  return base::Error{kBleProfileErrorDomain, static_cast<long>(code), std::move(message)};
}
