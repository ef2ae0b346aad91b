#include "DemoSteps.h"

#include <string>

#include "base/Format.h"
#include "foundation/LogMask.h"
#include "platform/DeviceIdentifier.h"
#include "stats/RvStatSDK.h"

namespace demo {

bool showStatisticsIdentifier(Stage& stage) {
  // Start-up reads the identifier as the application does; it is kept in the
  // home folder, so a second read (as after a restart) gives the same text.
  const std::string id = RvStatSDK::getDeviceID();
  if (!platform::DeviceIdentifier::isWellFormed(id) || RvStatSDK::getDeviceID() != id) {
    stage.story.say("Statistics: no persistent device identifier");
    return false;
  }
  // The story is repeated in the log, where no device identifier may stand.
  stage.story.say(base::stringWithFormat(
      "Statistics: device identifier %@ (40 lower-case hex digits, kept for the installation), library %@",
      foundation::maskedIdentity(id), RvStatSDK::getSDKVersion()));
  return true;
}

}  // namespace demo
