/*
 * Sends the discovery requests and turns their replies into one uniform answer for the caller's
 * block. The public calls differ only in method, path, parameters, expected shape and console
 * format; they all go through request(), which builds the address, hands the call to the base
 * class and has judge() decide the outcome when the reply arrives. The token helper at the end
 * stands apart from that path: it asks the account SDK directly and judges no reply.
 */
#include "discovery/KVDiscoveryNetwork.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"

namespace {

constexpr const char* kOk = "ok";
constexpr const char* kFail = "fail";

}  // namespace

// Success has to be returned from inside the switch. A matching case whose data has the wrong kind
// breaks out and shares the final return with failed requests, so the caller still gets the data.
// For example, [] succeeds as list but fails as nonEmptyList, and null fails for each shape.
KVDiscoveryNetwork::Outcome KVDiscoveryNetwork::judge(Shape shape, bool requestSucceeded, const base::json& data) {
  if (requestSucceeded) {
    switch (shape) {
      case Shape::list:
        if (data.is_array()) return {true, kOk, data};
        break;
      case Shape::nonEmptyList:
        if (data.is_array() && !data.empty()) return {true, kOk, data};
        break;
      case Shape::dictionary:
        if (data.is_object()) {
          // A missing address does not fail the call: {"redirect_url": "x"} hands on "x", while {}
          // succeeds with null data.
          auto redirect = data.find("redirect_url");
          return {true, kOk, redirect == data.end() ? base::json() : *redirect};
        }
        break;
    }
  }
  return {false, kFail, data};
}

void KVDiscoveryNetwork::request(const char* method, const char* path, base::json parameters, Shape shape,
                                 const char* consoleFormat, Block block) {
  const std::string url = KVNetworkCommon::appServerHost() + path;
  // The completion captures no this, so it does not depend on the instance still existing when the
  // reply arrives. It does keep consoleFormat as a bare pointer, so callers must pass text that
  // outlives the request, as the string literals below do.
  auto completion = [shape, consoleFormat, block = std::move(block)](bool success, const std::optional<std::string>&,
                                                                     const base::json& data, int64_t code) {
    platform::Console::write(base::stringWithFormat(consoleFormat, data, code));
    Outcome outcome = judge(shape, success, data);
    if (block) block(outcome.success, outcome.message, outcome.data, code);
  };
  // Anything other than exactly "POST" is sent as a GET.
  if (std::string(method) == "POST") {
    POSTParametersNeedAppTokenCompeletion(url, std::move(parameters), true, std::move(completion));
  } else {
    GETParametersNeedAppTokenCompeletion(url, std::move(parameters), true, std::move(completion));
  }
}

void KVDiscoveryNetwork::tlDiscoveryGetUpdateListWithBlock(const std::string& updateArray, Block block) {
  // The list travels as one string holding JSON text, not as a nested array. An empty array in
  // reply counts as a failure here.
  request("GET", kUpdatesPath, {{"updateArray", updateArray}}, Shape::nonEmptyList, "get update list = %@,code = %d",
          std::move(block));
}

void KVDiscoveryNetwork::tlDiscoveryGetBannerList(Block block) {
  request("GET", kBannersPath, base::json::object(), Shape::list, "get banner list = %@,code = %d", std::move(block));
}

void KVDiscoveryNetwork::tlDiscoveryGetThirdpartyList(Block block) {
  request("GET", kThirdPartiesPath, base::json::object(), Shape::list, "get thirdparty list = %@,code = %d",
          std::move(block));
}

void KVDiscoveryNetwork::tlDiscoveryGetActivityList(Block block) {
  request("GET", kActivitiesPath, base::json::object(), Shape::list, "get activity list = %@,code = %d",
          std::move(block));
}

void KVDiscoveryNetwork::tlDiscoveryGetShoppingList(Block block) {
  request("GET", kShoppingsPath, base::json::object(), Shape::list, "get shopping list = %@,code = %d",
          std::move(block));
}

void KVDiscoveryNetwork::tlDiscoveryGetDataList(Block block) {
  request("GET", kAllPath, base::json::object(), Shape::nonEmptyList, "get  all data list = %@,code = %d",
          std::move(block));
}

void KVDiscoveryNetwork::authorizeThirdPartyWithThirdPartyIdWithCallBack(const std::string& thirdPartyId, Block block) {
  // The user id is read when the request is built, not when the reply arrives.
  request("POST", kAuthPath, {{"third_party_id", thirdPartyId}, {"userid", KVUserInfo::defaultUserInfo()->getUserId()}},
          Shape::dictionary, "autorize third party list = %@,code = %d", std::move(block));
}

void KVDiscoveryNetwork::authorizeCancelThirdPartyWithThirdPartyIdWithCallBack(const std::string& thirdPartyId,
                                                                               Block block) {
  request("POST", kCancelAuthPath,
          {{"third_party_id", thirdPartyId}, {"userid", KVUserInfo::defaultUserInfo()->getUserId()}}, Shape::dictionary,
          "authorize cancel thirdparty = %@,code = %d", std::move(block));
}

void KVDiscoveryNetwork::getDefaultParameters(ParametersBlock block) {
  KVAccountSDK::getAppTokenEventHandler(
      [block = std::move(block)](const KVIDAppTokenItemPtr& token, const KVIDErrorItemPtr& error) {
        // An answer with neither error nor token is treated as an error too, so token is not null
        // below this block.
        if (error || !token) {
          KVERR(base::stringWithFormat("\nKVAccountSDK GetToken Error:%@\n",
                                       error ? error->description() : std::string("no token")));
          if (block) block(false, std::nullopt);
          return;
        }
        base::json parameters{{"apptoken", token->appToken()}};
        addPublicParameterToDict(&parameters);
        if (block) block(true, parameters);
      });
}
