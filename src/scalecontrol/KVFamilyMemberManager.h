#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"
#include "scalecontrol/KVBodyfat.h"
#include "scalecontrol/ScaleNetWorkTask.h"

// The family and weight-record service the application uses: sends a
// request, applies a successful reply to the local tables, then calls the
// completion, once, on the main queue. A failed request changes no table and
// hands its error over. A reply that lacks "members" (or "data") stores
// nothing and completes with the reply; a reply whose members or records are
// malformed where the local table needs them completes with an error and
// stores nothing (weight records are judged one by one: a record the table
// refuses is left out, see KVBodyfatHandler). No state.
//
// Showing a member's photo in an image view belongs with the UI kit's image
// loader and is not here.
class KVFamilyMemberManager {
 public:
  using Completion = ScaleNetWorkTask::Completion;
  static constexpr const char* kErrorDomain = ScaleNetWorkTask::kErrorDomain;
  // Error codes of malformed replies.
  static constexpr int64_t kMalformedReply = 10;

  static std::shared_ptr<KVFamilyMemberManager> defaultManager();

  // Stores every member of the reply's "members"; members stored locally but
  // absent from the reply stay.
  void getFamilyMemberListCompeletion(Completion completion);
  // Sends the dictionary as compact JSON; stores the member the server answers.
  void addFamilyMemberWithMemberInfoDicCompeletion(const base::json& member, Completion completion);
  void deleteFamilyMemberWithMemberIDCompeletion(const std::string& memberId, Completion completion);
  // Sends the dictionary; applies the answered member to the stored one.
  void updateFamilyMemberWithMemberInfoDicCompeletion(const base::json& member, Completion completion);
  // Uploads the photo in two steps; the member's photo becomes the reply's "getURI".
  void uploadMemberIconWithMemberIdPhotoPathCompeletion(const std::string& memberId, const std::string& photoPath,
                                                        Completion completion);
  // The member's records from `fromTime` to `toTime` (seconds), stored.
  void getFamilyMemberWeightRecordsWithMemberIdFromTimeToTimeCompeletion(const std::string& memberId, int64_t fromTime,
                                                                         int64_t toTime, Completion completion);
  // Uploads the records in order; the caller marks them uploaded.
  void addFamilyMemberWeightRecordsWithMemberIdBodyfatArrayDeviceIdCompeletion(const std::string& memberId,
                                                                               const std::vector<KVBodyfat>& bodyfats,
                                                                               const std::string& deviceId,
                                                                               Completion completion);
  // Deletes the record of the date's second on the server ("recordIdStr"),
  // then locally.
  void deleteFamilyMemberWeightRecordsWithMemberIdDeleteGeneratedTimeCompeletion(const std::string& memberId,
                                                                                 base::Date generatedTime,
                                                                                 Completion completion);

  // One record as the upload sends it: "summary" (the JSON form as text),
  // "generatedTime" (whole seconds), "deviceId", and "suggestionId" and
  // "suggestionV" ("0" when the record has none).
  static base::json weightRecordWireForm(const KVBodyfat& record, const std::string& deviceId);
  // Seconds as decimal text of up to 16 significant digits; whole seconds
  // print without a fraction.
  static std::string recordIdStr(base::Date date);
};
