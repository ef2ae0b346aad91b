#pragma once

namespace devcloud {
class DevCloud;
}

namespace devcloud::detail {

// Adds the e-mail account service's built-in routes under "/registrations/".
void installEmailAccountService(DevCloud& cloud);

}  // namespace devcloud::detail
