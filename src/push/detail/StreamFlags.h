/*
 * Supplies one-bit masks for two separate sets, config and flags, and a builder for stream errors;
 * both sets reuse 1, 2 and 4, so a bit has meaning only together with the set it is tested
 * against.
 */
#pragma once

#include <cstdint>
#include <string>

#include "base/Error.h"
#include "push/XMPPStream.h"

namespace push::detail {

// Config bits (kept across connections).
inline constexpr uint8_t kP2PMode = 1;
inline constexpr uint8_t kResetByteCountPerConnection = 2;
inline constexpr uint8_t kEnableBackgroundingOnSocket = 4;
// Flag bits (cleared at each disconnection).
inline constexpr uint8_t kFlagP2PInitiator = 1;
inline constexpr uint8_t kFlagSecure = 2;
inline constexpr uint8_t kFlagAuthenticated = 4;
inline constexpr uint8_t kFlagDidStartNegotiation = 8;

inline base::Error streamError(long code, std::string message) {
  return base::Error{kXMPPStreamErrorDomain, code, std::move(message)};
}

}  // namespace push::detail
