/*
 * Sorts live scale readings into what the weight screen shows and stores the stable one for a
 * family member. A reading goes from the subscription through take to match, which hands a single
 * candidate to storeFor or asks for a member; a later storeFor or memberAdded call then works on
 * the reading left in kept_. kept_ and storedTimestamp_ are the shared state, and comparing them
 * tells whether the kept reading still waits. Stopping is final, since start returns at once
 * afterwards.
 */
#include "scalecontrol/WeighingSession.h"

#include <set>
#include <vector>

#include "base/Format.h"
#include "foundation/KVUserInfo.h"
#include "foundation/LogMask.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVFamilyMemberManager.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "scalecontrol/WeighingRules.h"

namespace {

// Both the clock and the local calendar come from the scale environment. Around New Year the local
// year can differ from the UTC one, and with it the computed age.
int64_t currentYear() {
  const scale::Environment& env = scale::environment();
  return env.toLocal(env.now()).year;
}

}  // namespace

// The constructor is private, so a session gets its shared owner here or in makeWithReadings. It
// needs one: without it weak_from_this yields an empty pointer and shared_from_this throws.
std::shared_ptr<WeighingSession> WeighingSession::make() {
  return std::shared_ptr<WeighingSession>(new WeighingSession(std::nullopt));
}

std::shared_ptr<WeighingSession> WeighingSession::makeWithReadings(base::Signal<ScaleDataModel> readings) {
  return std::shared_ptr<WeighingSession>(new WeighingSession(std::move(readings)));
}

WeighingSession::~WeighingSession() { subscription_.unsubscribe(); }

void WeighingSession::start() {
  if (stopped_) return;
  const base::Signal<ScaleDataModel> readings =
      readings_ ? *readings_ : KVScaleWeightLogic::shareLogic()->scaleRealtimeSignal().asSignal();
  // Held weakly, so the subscription does not keep the session alive and its destructor can run
  // and unsubscribe.
  std::weak_ptr<WeighingSession> weak = weak_from_this();
  subscription_ = readings.subscribeNext([weak](const ScaleDataModel& reading) {
    auto handle = [weak, reading] {
      // stopped_ is read when the block runs, not when it is queued, because unsubscribing cannot
      // recall a block already on the main queue.
      if (auto self = weak.lock(); self && !self->stopped_) self->take(reading);
    };
    // On the main thread at once, so whoever listens after this session
    // finds the reading handled already.
    if (platform::isMainThread()) {
      handle();
    } else {
      platform::mainQueue().async(handle);
    }
  });
}

void WeighingSession::stop() {
  stopped_ = true;
  subscription_.unsubscribe();
}

void WeighingSession::publish(Shown shown) const { shown_.sendNext(shown); }

void WeighingSession::take(const ScaleDataModel& reading) {
  // The leave flag is tested before the others, so a reading that is both leaving and stable only
  // reports steppedOff and never replaces kept_.
  if (reading.isLeaveScale && !reading.isStableData) {
    publish({.kind = Shown::Kind::steppedOffEarly, .reading = reading});
    return;
  }
  if (reading.isLeaveScale) {
    platform::Console::write("离秤数据.");
    publish({.kind = Shown::Kind::steppedOff, .reading = reading});
    return;
  }
  if (reading.isOverWeight) {
    publish({.kind = Shown::Kind::overRange, .reading = reading});
    return;
  }
  if (reading.isStableData) {
    // A weight that cannot be stored (not a number, none at all) is no weighing.
    if (!weighing::isStorableWeight(reading.kgWeight)) return;
    // Must be set before match, because storeFor takes the reading from kept_ and not from an
    // argument.
    kept_ = reading;
    match(reading);
    return;
  }
  publish({.kind = Shown::Kind::following, .reading = reading});
}

void WeighingSession::match(const ScaleDataModel& reading) {
  std::set<std::string> members;
  for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) members.insert(member.memberid());
  const std::vector<std::string> candidates =
      weighing::candidateMemberIds(KVBodyfatHandler::bodyfatsGroupByMemberIdLastRecords(), members, reading.kgWeight);
  // No candidate and several candidates both lead to asking. By the 3 kg rule, a reading of 61 kg
  // fits members last at 60 and 62 kg, so neither is chosen.
  if (candidates.size() == 1) {
    storeFor(candidates.front(), Shown::Cause::matched);
    return;
  }
  publish({.kind = Shown::Kind::askForMember, .reading = reading});
}

// Works on whole seconds: a kept time of 1000.7 equals a stored 1000, so another stable reading
// within that second counts as stored too.
bool WeighingSession::keptReadingStored() const {
  return kept_ && storedTimestamp_ && *storedTimestamp_ == static_cast<int64_t>(kept_->time);
}

// Checks only that a reading is kept. A caller that must not store it twice asks keptReadingStored
// first, as memberAdded does.
void WeighingSession::storeFor(const std::string& memberId, Shown::Cause cause) {
  if (!kept_) return;
  const ScaleDataModel reading = *kept_;
  std::optional<HTBodyfatModel> figures;
  if (auto member = KVFamilyMemberHandler::familyMemberWithMemberId(memberId)) {
    // Without a known age nothing is computed: the record holds the weight alone.
    if (auto age = weighing::calendarAgeWithBirthday(member->birthday(), currentYear())) {
      HTBodyfat calculator(shared_from_this());
      figures = calculator.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(
          reading.kgWeight, member->height() / 100, member->gender(), *age, member->careerType(),
          weighing::impedanceCoefficientOfReading(reading.impedance));
    }
  }
  const bool inserted =
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading, figures, memberId);
  // The owner's member id is the user's identifier, which the console does not show.
  const bool owner = memberId == KVUserInfo::defaultUserInfo()->getUserId();
  platform::Console::write(base::stringWithFormat(
      "save member = %@,%d", owner ? foundation::maskedIdentity(memberId) : memberId, inserted ? 1 : 0));
  // Only a successful insert marks the reading as stored. After a refused one it still waits, and
  // memberAdded can store it for someone else.
  if (inserted) {
    storedTimestamp_ = static_cast<int64_t>(reading.time);
    upload(memberId, *storedTimestamp_);
  }
  publish(
      {.kind = Shown::Kind::stored, .reading = reading, .memberId = memberId, .cause = cause, .inserted = inserted});
}

void WeighingSession::memberAdded(const std::string& memberId) {
  if (!kept_ || keptReadingStored()) return;
  if (!KVFamilyMemberHandler::familyMemberWithMemberId(memberId)) return;
  storeFor(memberId, Shown::Cause::memberAdded);
}

// Static and given only copies, so the background work does not depend on the session still
// existing. The device id is read before the work is queued, which ties the upload to the scale
// known at storing time.
void WeighingSession::upload(const std::string& memberId, int64_t timestamp) {
  const std::string deviceId = KVScaleInfo::defaultScaleInfo()->getScaleDeviceID();
  platform::globalAsync([memberId, timestamp, deviceId] {
    // The record stored for this reading, found by its time: a later record
    // of the member (from the scale's history) may stand last in the table.
    std::optional<KVBodyfat> record;
    for (const KVBodyfat& candidate : KVBodyfatHandler::bodyfatsWithMemberID(memberId)) {
      // The loop runs on after a match, so the last record with this time wins.
      if (candidate.timestamp() == timestamp) record = candidate;
    }
    if (!record || record->isUploaded()) return;
    KVFamilyMemberManager::defaultManager()->addFamilyMemberWeightRecordsWithMemberIdBodyfatArrayDeviceIdCompeletion(
        memberId, {*record}, deviceId, [timestamp](const base::json&, const std::optional<base::Error>& error) {
          if (!error) KVBodyfatHandler::updateUploadedOfBodyfatWithDate(base::Date{static_cast<double>(timestamp)});
        });
  });
}

std::optional<int64_t> WeighingSession::ageNoticeOf(const std::string& memberId) {
  auto member = KVFamilyMemberHandler::familyMemberWithMemberId(memberId);
  if (!member) return std::nullopt;
  auto age = weighing::calendarAgeWithBirthday(member->birthday(), currentYear());
  if (!age) return std::nullopt;
  return weighing::agePopViewType(*age);
}
