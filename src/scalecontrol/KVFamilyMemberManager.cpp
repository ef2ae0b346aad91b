/*
 * Carries out family-member and weight-record operations on the server and mirrors the results in
 * the local tables. Each call goes to the shared ScaleNetWorkTask; where a local change must
 * follow, onSuccess wraps the completion so that the change runs only after a successful reply and
 * before the caller hears of it. Replies that fail a shape check are reported through malformed.
 * Uploading weight records changes nothing locally, so there the caller's completion is passed
 * straight on.
 */
#include "scalecontrol/KVFamilyMemberManager.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"

namespace {

constexpr int64_t kScaleDeviceType = 1;
constexpr int64_t kScaleDeviceSource = 101;

using Completion = KVFamilyMemberManager::Completion;

// Sent with each weight-record request, whether fetching, adding or deleting; callers add their
// own keys to the returned object.
base::json deviceParameters() { return {{"deviceType", kScaleDeviceType}, {"deviceSource", kScaleDeviceSource}}; }

// Ends the operation by handing the completion to the common failure handler, so a caller must
// return right after it and not call `done` as well. The whole reply goes into the message.
void malformed(const Completion& completion, const std::string& what, const base::json& reply) {
  ScaleNetWorkTask::commonFailedHandleInTaskError(
      completion, nullptr,
      base::Error{KVFamilyMemberManager::kErrorDomain, KVFamilyMemberManager::kMalformedReply,
                  what + ": " + reply.dump()});
}

// Runs `apply` on a successful reply; errors pass through untouched.
ScaleNetWorkTask::Completion onSuccess(Completion completion,
                                       std::function<void(const base::json&, const Completion&)> apply) {
  // Both functions are moved into the returned callback and live as long as it does, so the
  // request may finish after the calling method has returned.
  return [completion = std::move(completion), apply = std::move(apply)](const base::json& reply,
                                                                        const std::optional<base::Error>& error) {
    // On an error `apply` is not run, so the local tables stay as they are, and the caller gets an
    // empty JSON value instead of the reply.
    if (error) {
      completion(base::json(), error);
      return;
    }
    // From here `apply` owns the duty to finish: each of its paths has to call the completion
    // once, directly or through malformed.
    apply(reply, completion);
  };
}

// A record without chosen advice is sent with "0", the same value KVBodyfatHandler uses for none.
std::string textOr0(const std::optional<std::string>& text) { return text ? *text : "0"; }

}  // namespace

std::shared_ptr<KVFamilyMemberManager> KVFamilyMemberManager::defaultManager() {
  static auto* slot = new base::SharedInstance<KVFamilyMemberManager>();
  return slot->get();
}

void KVFamilyMemberManager::getFamilyMemberListCompeletion(Completion completion) {
  ScaleNetWorkTask::defaultNetWorkTask()->getFamilyListCompeletion(
      onSuccess(std::move(completion), [](const base::json& reply, const Completion& done) {
        // A reply without "members" counts as success with nothing to store, unlike a "members" of
        // the wrong kind, which is an error.
        if (!reply.is_object() || !reply.contains("members")) {
          done(reply, std::nullopt);
          return;
        }
        const base::json& members = reply["members"];
        if (!members.is_array()) return malformed(done, "\"members\" is not a list", reply);
        // Every member is checked before any is stored: a list is applied whole or not at all.
        for (const base::json& member : members) {
          // The parsed row serves only as a check and is dropped; the loop below parses the
          // dictionary again when storing it. With a bad third member, the first two are not
          // stored either.
          base::Result<KVFamilyMember> row = KVFamilyMember::initWithMemberDictionary(member);
          if (!row.ok()) return malformed(done, row.error().message, reply);
        }
        // Inserts or replaces only: a local member missing from the list is not removed.
        for (const base::json& member : members) KVFamilyMemberHandler::insertFamilyMemberWithMember(member);
        done(reply, std::nullopt);
      }));
}

void KVFamilyMemberManager::addFamilyMemberWithMemberInfoDicCompeletion(const base::json& member,
                                                                        Completion completion) {
  ScaleNetWorkTask::defaultNetWorkTask()->addFamilyMemberWithMemberInfoDataCompeletion(
      member.dump(), onSuccess(std::move(completion), [](const base::json& reply, const Completion& done) {
        // What gets stored is the server's reply, not the dictionary that was sent, so the reply
        // has to be a full member with its id.
        if (!KVFamilyMember::initWithMemberDictionary(reply).ok()) {
          return malformed(done, "the added member is no member dictionary", reply);
        }
        KVFamilyMemberHandler::insertFamilyMemberWithMember(reply);
        done(reply, std::nullopt);
      }));
}

void KVFamilyMemberManager::deleteFamilyMemberWithMemberIDCompeletion(const std::string& memberId,
                                                                      Completion completion) {
  // The server comes first: if it reports an error, the local row stays. The lambda keeps its own
  // copy of memberId, since the caller's reference may be gone by then.
  ScaleNetWorkTask::defaultNetWorkTask()->removeFamilyMemberWithMemberIDCompeletion(
      memberId, onSuccess(std::move(completion), [memberId](const base::json& reply, const Completion& done) {
        KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(memberId);
        done(reply, std::nullopt);
      }));
}

void KVFamilyMemberManager::updateFamilyMemberWithMemberInfoDicCompeletion(const base::json& member,
                                                                           Completion completion) {
  ScaleNetWorkTask::defaultNetWorkTask()->updateFamilyMemberWithMemberInfoDataCompeletion(
      member.dump(), onSuccess(std::move(completion), [](const base::json& reply, const Completion& done) {
        if (!KVFamilyMember::initWithMemberDictionary(reply).ok()) {
          return malformed(done, "the updated member is no member dictionary", reply);
        }
        // Works from the reply as well, and touches only a member already stored; an unknown one
        // is not added here.
        KVFamilyMemberHandler::updateFamilyMemberWithMember(reply);
        done(reply, std::nullopt);
      }));
}

void KVFamilyMemberManager::uploadMemberIconWithMemberIdPhotoPathCompeletion(const std::string& memberId,
                                                                             const std::string& photoPath,
                                                                             Completion completion) {
  // The upload itself is given only the path; memberId is kept for choosing the local row
  // afterwards.
  ScaleNetWorkTask::defaultNetWorkTask()->uploadFamilyMemberIconWithPathCompeletion(
      photoPath, onSuccess(std::move(completion), [memberId](const base::json& reply, const Completion& done) {
        KVFamilyMemberHandler::updateFamilyMemberWithMemberIdPhotoUrl(memberId, reply["getURI"].get<std::string>());
        done(reply, std::nullopt);
      }));
}

void KVFamilyMemberManager::getFamilyMemberWeightRecordsWithMemberIdFromTimeToTimeCompeletion(
    const std::string& memberId, int64_t fromTime, int64_t toTime, Completion completion) {
  base::json parameters = deviceParameters();
  parameters["fromTime"] = fromTime;
  parameters["toTime"] = toTime;
  ScaleNetWorkTask::defaultNetWorkTask()->getFamilyMemberWeightRecordsParametersMemberIdCompeletion(
      parameters, memberId, onSuccess(std::move(completion), [](const base::json& reply, const Completion& done) {
        // No "data" means there is nothing to store, which is a success.
        if (!reply.is_object() || !reply.contains("data")) {
          done(reply, std::nullopt);
          return;
        }
        if (!reply["data"].is_array()) return malformed(done, "\"data\" is not a list", reply);
        // Records are taken one by one, unlike the member list: one that is refused is skipped and
        // the rest are still stored. A record replaces a local one of the same second, so fetching
        // overlapping time ranges adds no duplicates. The member id comes from the record, not
        // from the argument.
        for (const base::json& record : reply["data"]) KVBodyfatHandler::insertBodyfatWithServerData(record);
        done(reply, std::nullopt);
      }));
}

void KVFamilyMemberManager::addFamilyMemberWeightRecordsWithMemberIdBodyfatArrayDeviceIdCompeletion(
    const std::string& memberId, const std::vector<KVBodyfat>& bodyfats, const std::string& deviceId,
    Completion completion) {
  base::json parameters = deviceParameters();
  parameters["deviceId"] = deviceId;
  base::json body = base::json::array();
  // The device id is repeated in each record besides being a request parameter. An empty
  // `bodyfats` still sends a request, with an empty array.
  for (const KVBodyfat& record : bodyfats) body.push_back(weightRecordWireForm(record, deviceId));
  // The records are not marked uploaded here; KVBodyfatHandler::updateUploadedOfBodyfatWithDate
  // does that, one date at a time.
  ScaleNetWorkTask::defaultNetWorkTask()->addFamilyMemberWeightRecordsParametersBodyParametersMemberIdCompeletion(
      parameters, body, memberId, std::move(completion));
}

void KVFamilyMemberManager::deleteFamilyMemberWeightRecordsWithMemberIdDeleteGeneratedTimeCompeletion(
    const std::string& memberId, base::Date generatedTime, Completion completion) {
  base::json parameters = deviceParameters();
  // The server identifies the record by its time as text, whereas the local delete below matches
  // the date's whole second.
  parameters["recordIdStr"] = recordIdStr(generatedTime);
  ScaleNetWorkTask::defaultNetWorkTask()->deleteFamilyMemberWeightRecordsParametersMemberIdCompeletion(
      parameters, memberId,
      onSuccess(std::move(completion), [generatedTime](const base::json& reply, const Completion& done) {
        KVBodyfatHandler::deleteBodyfatWithDate(generatedTime);
        done(reply, std::nullopt);
      }));
}

base::json KVFamilyMemberManager::weightRecordWireForm(const KVBodyfat& record, const std::string& deviceId) {
  // The summary is dumped to a string, so it travels as JSON text inside the JSON record and not
  // as a nested object; insertBodyfatWithServerData expects the same form back.
  return {{"summary", record.toJSONDictionary().dump()},
          {"generatedTime", record.timestamp()},
          {"deviceId", deviceId},
          {"suggestionV", textOr0(record.suggestionV())},
          {"suggestionId", textOr0(record.suggestionId())}};
}

std::string KVFamilyMemberManager::recordIdStr(base::Date date) {
  // Sixteen significant digits keep the seconds whole and drop trailing zeros: 1500000000 gives
  // "1500000000" and 1500000000.25 gives "1500000000.25". Plain %g has six digits and would give
  // "1.5e+09", which no longer names one record.
  return base::stringWithFormat("%.16g", date.timeIntervalSince1970());
}
