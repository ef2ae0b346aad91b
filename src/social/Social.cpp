/*
 * Connects the sharing classes to the rest of the program at launch and registers their interface
 * files.
 */
#include "social/Social.h"

#include "social/KVShareButton.h"
#include "social/ZRShareCollectionViewCell.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"
#include "ui/Registrations.h"

namespace social {

namespace {

// What the launch passes; the key itself is the build's setting.
constexpr const char* kChannel = "AppStore";
constexpr int64_t kInterval = 1;

}  // namespace

// The leading :: picks the global class that takes the registration; the unqualified name is the
// hub in this namespace.
void start() {
  ::ZRSocialShareHandler::registerSharedInstance(ZRSocialShareHandler::sharedInstance());
  ZRStat::startWithAppKeyReportPolicyChannelInterval("", ZRStat::kReportPolicy, kChannel, kInterval);
}

base::Status registerInterfaceFiles() {
  // Both registrations run even when the first is refused, since each is called to make an
  // argument for keep.
  return ui::Registrations()
      .keep(ZRShareCollectionViewCell::registerInterfaceFile())
      .keep(KVShareButton::registerInterfaceFile())
      .status();
}

}  // namespace social
