#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/Json.h"
#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;

// The makers' cloud discovery endpoints over an in-memory catalogue of four
// lists (2 outside services, 3 campaigns, 4 banners, 5 shop entries), with
// the envelope. Every route but the images needs a live app token (else code
// 0 with the ID error object); a malformed parameter answers code 2.
//
//   GET  /v1/discover/data/updates.json  updateArray: the JSON text of
//        [{"type", "total_id"}] -> data: one {"<type>": status} per sent
//        list whose "total_id" differs from the catalogue's id sum, in the
//        order sent, the status being the list's change status (default 1);
//        then {"2": status} when the outside services' change status (default
//        0) is not 0, as the phone sends no sum for them
//   GET  /v1/discover/data/{banners,third_parties,activities,shoppings}.json
//        -> data: the list's records; an address starting with "/" is sent
//        under the cloud's base address; the services carry the account's
//        "authorization_status"
//   GET  /v1/discover/data/all.json -> data: [{"type", "list"}] of the four
//   POST /v1/discover/thirdparty/auth.json, cancle_auth.json
//        third_party_id (a service of the catalogue), userid (the token's
//        user) -> authorises or withdraws; data {"redirect_url": a page under
//        "/web/thirdparty/"}
//   GET  /discover/images/<name>.png -> a PNG picture drawn from the name
//
// Every request is in the cloud's record. Thread-safe.
class DiscoveryService {
 public:
  static constexpr int kServices = 2;
  static constexpr int kCampaigns = 3;
  static constexpr int kBanners = 4;
  static constexpr int kShop = 5;
  static constexpr const char* kImagesPrefix = "/discover/images/";

  // Adds the routes as built-in behaviour of `cloud` over a catalogue of two
  // banners, a service, a campaign running from a week before the cloud's
  // day to three weeks after it, and a shop entry.
  static std::shared_ptr<DiscoveryService> install(DevCloud& cloud);

  // --- the catalogue
  void setList(int type, base::json records);
  void addRecord(int type, base::json record);
  base::json list(int type) const;
  // The sum of the list's ids, as the phone sums them (64-bit, wrapping).
  int64_t idSum(int type) const;
  // The status the update reply gives a changed list.
  void setChangeStatus(int type, int status);
  // The services an account has authorised.
  std::set<int64_t> authorised(const std::string& userId) const;

  // --- replies: `path`'s envelope answers `code` and `data` in place of the
  // built-in answer until restoreReplies.
  void answer(const std::string& path, int code, base::json data);
  void restoreReplies();

  // A PNG picture of `width` x `height` pixels drawn from `seed` (a
  // person exercising in a landscape: devcloud/Illustration.h).
  static std::string picture(const std::string& seed, int width, int height);

 private:
  friend struct DiscoveryRoutes;
  struct Canned {
    int code;
    base::json data;
  };

  mutable std::mutex mutex_;  // guards everything below
  std::map<int, base::json> lists_;
  std::map<int, int> changeStatus_;
  std::map<std::string, std::set<int64_t>> authorised_;
  std::map<std::string, Canned> canned_;
};

}  // namespace devcloud
