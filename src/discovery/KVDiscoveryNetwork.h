#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Json.h"
#include "cloud/network/KVBaseNetworkTask.h"

// The app server's discovery client: which lists changed, the four lists and
// the combined list, and an outside service's authorisation and its
// withdrawal; plus the parameter set the outside services' pages turn into
// cookies. Every request goes through KVBaseNetworkTask with the app token
// (and so its common fields and envelope); this class picks method, path and
// parameters and judges the unwrapped data. No state: a caller makes a fresh
// instance per request and may drop it at once.
//
// A completion gets (success, "ok" or "fail", data, code), on the main queue
// as the request layer delivers it. On success the data is the reply's list,
// or for the two authorisation calls the reply's "redirect_url" (null when
// absent). On failure it is what the request layer handed over (null after a
// server or transport error, the status after an app-token error, the
// unwrapped data when it had the wrong shape); the code is the request
// layer's. Each completion writes one console line with the data and code.
class KVDiscoveryNetwork : public KVBaseNetworkTask {
 public:
  using Block = std::function<void(bool success, const std::string& message, const base::json& data, int64_t code)>;
  using ParametersBlock = std::function<void(bool success, const std::optional<base::json>& parameters)>;

  static constexpr const char* kUpdatesPath = "v1/discover/data/updates.json";
  static constexpr const char* kBannersPath = "v1/discover/data/banners.json";
  static constexpr const char* kThirdPartiesPath = "v1/discover/data/third_parties.json";
  static constexpr const char* kActivitiesPath = "v1/discover/data/activities.json";
  static constexpr const char* kShoppingsPath = "v1/discover/data/shoppings.json";
  static constexpr const char* kAllPath = "v1/discover/data/all.json";
  static constexpr const char* kAuthPath = "v1/discover/thirdparty/auth.json";
  static constexpr const char* kCancelAuthPath = "v1/discover/thirdparty/cancle_auth.json";

  // What a reply's data must be for success.
  enum class Shape { list, nonEmptyList, dictionary };
  struct Outcome {
    bool success = false;
    std::string message;
    base::json data;
  };
  // The judgement of a completed request (pure): a failed one stays failed
  // with its data; a list shape takes an array (non-empty for nonEmptyList),
  // the dictionary shape an object whose "redirect_url" becomes the data.
  static Outcome judge(Shape shape, bool requestSucceeded, const base::json& data);

  // GET updates.json with "updateArray" = the last-update list's JSON text;
  // succeeds with a non-empty array.
  void tlDiscoveryGetUpdateListWithBlock(const std::string& updateArray, Block block);
  // GET banners, third_parties, activities, shoppings.json; an array of any length.
  void tlDiscoveryGetBannerList(Block block);
  void tlDiscoveryGetThirdpartyList(Block block);
  void tlDiscoveryGetActivityList(Block block);
  void tlDiscoveryGetShoppingList(Block block);
  // GET all.json; a non-empty array.
  void tlDiscoveryGetDataList(Block block);
  // POST auth.json and cancle_auth.json with "third_party_id" and the
  // signed-in user's "userid"; a dictionary.
  void authorizeThirdPartyWithThirdPartyIdWithCallBack(const std::string& thirdPartyId, Block block);
  void authorizeCancelThirdPartyWithThirdPartyIdWithCallBack(const std::string& thirdPartyId, Block block);

  // {"apptoken": a current app token} with the eleven common parameters; (NO,
  // nothing) after an error line in the log when no token can be had. Runs
  // where the token handler answers.
  void getDefaultParameters(ParametersBlock block);

 private:
  void request(const char* method, const char* path, base::json parameters, Shape shape, const char* consoleFormat,
               Block block);
};
