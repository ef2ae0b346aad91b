#pragma once

#include <cstdint>

// The action codes of a container's `action` field. Any other 32-bit value
// may arrive on the wire and is kept as it came; a reader ignores it.
enum class QnPushActionType : int32_t {
  Registration = 1,
  UnRegistration = 2,
  Subscription = 3,
  UnSubscription = 4,
  SendMessage = 5,
  AckMessage = 6,
  Notification = 9,
  Command = 10,
};
