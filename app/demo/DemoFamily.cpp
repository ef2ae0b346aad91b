/*
 * Sets up a household of the owner and one child, uploads the owner's weighings and tells a
 * summary for each stored member. The owner is stored locally first, because the upload and the
 * summary go by that member's id. Manager calls report through a completion, which await turns
 * into a blocking call that returns an error or nothing. Weighings are marked as uploaded only
 * after the cloud has accepted them.
 */
#include "DemoSteps.h"

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "foundation/KVUserInfo.h"
#include "platform/Sync.h"
#include "scale/KVWeightUnitHelper.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVFamilyMemberManager.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/KVWeightModel.h"

namespace demo {
namespace {

// Applies to each manager call separately.
constexpr double kLimitSeconds = 60;

// Runs one manager call and waits for its completion (delivered on the main queue).
std::optional<base::Error> await(const std::function<void(KVFamilyMemberManager::Completion)>& call) {
  // Event and result are shared with the completion, because it may still run after the wait has
  // given up and this function has returned.
  auto done = std::make_shared<platform::Event>();
  auto result = std::make_shared<std::optional<base::Error>>();
  call([done, result](const base::json&, const std::optional<base::Error>& error) {
    *result = error;
    // Comes after the result is stored, since the waiter reads it as soon as it wakes.
    done->set();
  });
  // Reported as an error, so that an empty return value means success and nothing else.
  if (!done->waitFor(kLimitSeconds)) return base::Error{"app.demo", 1, "no answer from the cloud"};
  return *result;
}

// The owner's name stays out of the story, which the log repeats.
std::string summaryLine(const KVFamilyMember& member, const std::string& ownerId) {
  KVWeightModel model = KVWeightModel::initWithMemberId(member.memberid());
  const std::string name = member.memberid() == ownerId ? std::string("Owner") : model.memberName;
  // A member without weighings has no figures to show; the child just added is told this way as
  // long as none are stored.
  if (model.bodyFatArrary.empty()) return base::stringWithFormat("%@ none yet", name);
  // The number in brackets at the end is how many body-fat records the member has.
  return base::stringWithFormat("%@ %.1f %@, BMI %.1f, fat %.1f%%, muscle %.1f%% (%ld)", name, model.weight,
                                KVWeightUnitHelper::getWeightUnitString(), model.BMIValue, model.BFRValue,
                                model.muscleRateValue, static_cast<long>(model.bodyFatArrary.size()));
}

}  // namespace

bool showHousehold(Stage& stage) {
  auto manager = KVFamilyMemberManager::defaultManager();
  // The insertion is followed by a lookup under the user's id, since the steps below depend on
  // finding the owner by it.
  if (!KVFamilyMemberHandler::insertFamilyMemberForUserSelf()) {
    stage.story.say("Family: the owner could not be stored as a member");
    return false;
  }
  const std::string ownerId = KVUserInfo::defaultUserInfo()->getUserId();
  if (!KVFamilyMemberHandler::familyMemberWithMemberId(ownerId)) {
    stage.story.say("Family: the owner member is missing");
    return false;
  }

  const base::json child = {{"nickname", "Mia"}, {"photoUrl", ""},  {"birthday", "2015-04"}, {"gender", 0},
                            {"careerType", 1},   {"height", 131.5}, {"weightGoal", 0}};
  // The condition holds when there is an error; success returns an empty optional and goes on.
  if (auto error = await([&](auto done) { manager->addFamilyMemberWithMemberInfoDicCompeletion(child, done); })) {
    stage.story.say("  adding a member through the cloud failed: " + error->toString());
    return false;
  }

  // Read once and kept: the same list is uploaded, marked and counted, so a weighing stored in the
  // meantime is not marked by mistake.
  std::vector<KVBodyfat> records = KVBodyfatHandler::bodyfatsWithMemberID(ownerId);
  const std::string deviceId = KVScaleInfo::defaultScaleInfo()->getScaleDeviceID();
  if (auto error = await([&](auto done) {
        manager->addFamilyMemberWeightRecordsWithMemberIdBodyfatArrayDeviceIdCompeletion(ownerId, records, deviceId,
                                                                                         done);
      })) {
    stage.story.say("  uploading the weighing failed: " + error->toString());
    return false;
  }
  // Records are found again by their time. A failed upload returns before this, which leaves them
  // unmarked.
  for (const KVBodyfat& record : records) KVBodyfatHandler::updateUploadedOfBodyfatWithDate(record.time());
  // The members share the line, so the story stays short.
  std::string told = base::stringWithFormat("Family: Mia added on the cloud, the owner's %d weighing%@ uploaded:",
                                            static_cast<int>(records.size()), records.size() == 1 ? "" : "s");
  bool first = true;
  for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
    // The first member follows the colon after a space, later ones after a semicolon.
    told += (first ? " " : "; ") + summaryLine(member, ownerId);
    first = false;
  }
  stage.story.say(told);
  // Asked after the marking: any record still in this list makes the step fail, even though the
  // summary has been told.
  return KVBodyfatHandler::bodyfatsUploadedForServer().empty();
}

}  // namespace demo
