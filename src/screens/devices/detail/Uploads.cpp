/*
 * Starts a profile upload task and ignores its result, so neither success nor failure reaches the
 * caller of this code.
 */
#include "screens/devices/detail/Uploads.h"

#include <memory>
#include <optional>
#include <string>

#include "cloud/user/KVProfileNetworkTask.h"

namespace screens::devices::detail {

void uploadChangedSettings() {
  std::make_shared<KVProfileNetworkTask>()->updateInfoWithCompeletion(
      [](bool, const std::optional<std::string>&, const base::json&, int64_t) {});
}

}  // namespace screens::devices::detail
