#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "devcloud/Http.h"

namespace devcloud {

class BandDataService;
class DevCloud;

// The makers' cloud profile endpoints, with the envelope. Every route needs a
// live app token (else code 0 with the ID error object); a malformed
// parameter answers code 2. State per account, in memory. Thread-safe.
//
//   GET  v1/user/users/devices.json  devicetype
//        -> data {"userinfo": the stored profile object (the account's
//           nickname and registration time at first), "deviceinfo": the band
//           settings (left out until some were stored; "alarm_clock" as
//           percent-encoded JSON text), "bindinfo": the account's bindings
//           that the band routes hold}
//   GET  v1/device/binds.json        device_type -> data: the same bindings
//        Bindings: {"device_source", "device_type", "deviceid", "mac",
//        "app_time", "binding_status" 1, "last_sync_data_time" (bands: the
//        last upload's time, else 0), "last_update_time" (the bind time)}.
//   POST v1/user/users.json          a multipart form of profile fields with
//        an optional "icon" file (kept; "icon_url" then is its address
//        below), or the push registration "regid" -> data {"icon_url",
//        "create_time"}
//   GET  avatars/{user id}.jpg       the user's last uploaded avatar file, as
//        uploaded (no token: the image loader asks as a browser would); 404
//        when none
//   POST v1/user/devices.json        devicetype, params (a JSON object of
//        texts) -> merged into the band settings; data null
//   GET  v1/upgrade/upgrade.json     versioncode, app_type, app_channel
//        -> data {"latest_versioncode", "upgrade": versioncode below it}
//        with the release's entries (setUpgradeRelease) when one is set
//   POST v1/statis/logintag.json     imei, userid -> kept; data null
//   POST v1/user/log.json            a multipart form with an optional
//        "log_file" file -> kept with its fields; data null
class ProfileService {
 public:
  static std::shared_ptr<ProfileService> install(DevCloud& cloud, std::shared_ptr<BandDataService> band);

  // One multipart or form upload as it arrived.
  struct Upload {
    Fields fields;
    std::optional<std::string> fileName;
    std::optional<std::string> file;  // the file part's bytes
  };

  // --- state, for tests and the demo
  // The band routes whose bindings "bindinfo" lists; a test seeds a watch
  // there (device type 4, source 400) to have it listed.
  const std::shared_ptr<BandDataService>& bandService() const { return band_; }
  void setUserInfo(const std::string& userId, const base::json& userInfo);
  std::optional<base::json> userInfo(const std::string& userId) const;
  void setDeviceInfo(const std::string& userId, const base::json& deviceInfo);
  std::optional<base::json> deviceInfo(const std::string& userId) const;
  std::vector<Upload> profileUploads(const std::string& userId) const;
  std::optional<std::string> avatar(const std::string& userId) const;
  std::optional<std::string> regid(const std::string& userId) const;
  std::vector<Fields> loginTags(const std::string& userId) const;
  std::vector<Upload> feedback(const std::string& userId) const;
  void setLatestVersionCode(int64_t code);
  // Entries added to every upgrade reply ("forceupgrade", "appstoreurl",
  // "changelog", or any others); an empty object adds none.
  void setUpgradeRelease(base::json entries);

  // The named parts of a multipart body ("multipart/form-data; boundary=..."):
  // fields, and the file part named `fileField`; nothing when it is no
  // multipart body.
  static std::optional<Upload> parseMultipart(const Request& request, const std::string& fileField);

 private:
  friend struct ProfileRoutes;
  std::shared_ptr<BandDataService> band_;
  const DevCloud* cloud_ = nullptr;               // the cloud it is installed on, which outlives it
  mutable std::mutex mutex_;                      // guards everything below
  std::map<std::string, base::json> userInfo_;    // user id -> profile object
  std::map<std::string, base::json> deviceInfo_;  // user id -> band settings object
  std::map<std::string, std::vector<Upload>> profileUploads_;
  std::map<std::string, std::string> avatars_;
  std::map<std::string, std::string> regids_;
  std::map<std::string, std::vector<Fields>> loginTags_;
  std::map<std::string, std::vector<Upload>> feedback_;
  int64_t latestVersionCode_ = 0;
  base::json upgradeRelease_;
};

}  // namespace devcloud
