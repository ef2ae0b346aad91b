#pragma once

namespace devcloud {
class DevCloud;
}

namespace devcloud::detail {

// Adds the ID service's built-in routes under "/v1/client/".
void installIdService(DevCloud& cloud);

}  // namespace devcloud::detail
