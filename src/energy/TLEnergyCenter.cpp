/*
 * Keeps the user's last energy exchange and makes the credit and mission requests to the server. A
 * good credit reply goes into the shared instance's members and into the preferences under a key
 * for the user. step and runDistance first take over a newer stored record and then give the
 * exchanged amounts only on the calendar day of the exchange. Missions take another path:
 * uploadEventsToServer sends the queue, and a later status reply removes what it lists. The
 * members are not tied to a user, so a change of user needs reloadForCurrentUser.
 */
#include "energy/TLEnergyCenter.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/network/KVNetworkCommon.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyEvent.h"
#include "energy/TLEnergyEventManager.h"
#include "energy/detail/Days.h"
#include "energy/detail/NumberText.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/SystemInfo.h"

namespace {

constexpr const char* kCreditPath = "users/%@/credit";
constexpr const char* kTaskStatusesPath = "users/%@/taskStatuses";
constexpr const char* kCreditHistoryPath = "users/%@/creditHistory";
constexpr const char* kEnabledLocalization = "zh-Hans";
constexpr const char* kEnabledCountry = "CN";

std::string userId() { return KVUserInfo::defaultUserInfo()->getUserId(); }

std::string urlFor(const char* pathFormat) {
  return KVNetworkCommon::appServerHost() + base::stringWithFormat(pathFormat, userId());
}

double nowSeconds() { return platform::Clock::current().now().timeIntervalSince1970(); }
// Transfer bodies carry the milliseconds, unlike the queries: 1700000000.75 seconds is
// 1700000000750 here and 1700000000000 in the function below.
int64_t nowMilliseconds() { return static_cast<int64_t>(std::trunc(nowSeconds() * 1000)); }
// The GET queries carry the time cut to whole seconds.
int64_t nowWholeSecondsInMilliseconds() { return static_cast<int64_t>(std::trunc(nowSeconds())) * 1000; }

// The cast matches %lld also where int64_t is a plain long.
std::string decimal(int64_t value) { return base::stringWithFormat("%lld", static_cast<long long>(value)); }

// A number of the credit dictionary; none for anything else.
std::optional<double> numberOf(const base::json& info, const char* key) {
  auto it = info.find(key);
  if (it == info.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

uint64_t countOf(const base::json& info, const char* key) {
  std::optional<double> number = numberOf(info, key);
  // Written as a negated test so that NaN fails it too. The upper limit stays under 2^64, because
  // casting a larger double is undefined. A count of 12.9 becomes 12.
  if (!number || !(*number > 0) || *number >= 1.8e19) return 0;
  return static_cast<uint64_t>(*number);
}

base::SharedInstance<TLEnergyCenter>& slot() {
  static auto* instance = new base::SharedInstance<TLEnergyCenter>();
  return *instance;
}

}  // namespace

std::shared_ptr<TLEnergyCenter> TLEnergyCenter::shareInstance() { return slot().get(); }

TLEnergyCenter::~TLEnergyCenter() = default;

void TLEnergyCenter::reloadForCurrentUser() {
  // Must come first: with the exchange time back at 0, the stored record of the new user counts as
  // newer. Otherwise a later time left by the previous user would make getNewestCreditInfo pass
  // over it.
  clear();
  getNewestCreditInfo();
}

void TLEnergyCenter::clear() {
  runDistance_ = 0;
  totalCredic_ = 0;
  step_ = 0;
  energyExchangeTime_ = 0;
}

// Language, region and user id must all fit. The id is compared as a number, since as text "9"
// would rank above "10".
bool TLEnergyCenter::isEnergyEnabled() {
  if (KVAPPLanguage::bundlePreferredLocalization() != kEnabledLocalization) return false;
  if (platform::localeRegion() != kEnabledCountry) return false;
  return energy::detail::integerValue(userId()) <= kHighestEnabledUserId;
}

// --- requests

TLEnergyCenter::TaskPtr TLEnergyCenter::getUserCredit(Completion completion) {
  const base::json query = {{"clientTime", decimal(nowWholeSecondsInMilliseconds())}};
  return KVNewNetworkTask().GETParametersNeedAppTokenCompeletion(
      urlFor(kCreditPath), query, true,
      [completion = std::move(completion)](const base::json& reply, const std::optional<base::Error>& error) {
        // An error or a reply that is not an object leaves the members and the stored record as
        // they were. The completion runs in either case and after the update, so it can already
        // read the new amounts.
        if (!error && reply.is_object()) {
          auto center = shareInstance();
          center->setCredicInfo(reply);
          center->saveCreditInfoToLocal(reply);
        }
        if (completion) completion(reply, error);
      });
}

std::string TLEnergyCenter::transferBodyForEvent(const TLEnergyEvent& event) {
  // Kept in the order the service documents them.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  const TLEnergyEventType type = event.eventType();
  // An event of a type outside these branches is sent with clientTime and eventId alone.
  if (type == TLEnergyEventTypeEnergySlot) {
    std::shared_ptr<TLEnergyActivitySource> source = TLEnergyActivitySource::installed();
    body["eventTime"] = decimal(nowMilliseconds());
    // The amount the shared bar was last given, not a new conversion, while steps and distance
    // below are read afresh. The bar has to be updated before the transfer for the three to belong
    // together.
    body["credit"] = decimal(static_cast<int64_t>(TLEnergyBar::currentValue()));
    body["step"] = decimal(source ? source->stepsToday() : 0);
    body["runDistance"] = decimal(source ? source->rundistenceToday() : 0);
  } else if (type == TLEnergyEventTypeDaily || type == TLEnergyEventTypeOnce) {
    // A mission carries its own time and credit; the time of sending goes separately into
    // clientTime.
    body["eventTime"] = decimal(event.eventTime());
    body["credit"] = decimal(static_cast<int64_t>(event.credit()));
  }
  body["clientTime"] = decimal(nowMilliseconds());
  body["eventId"] = event.eventId;
  return body.dump();
}

// The reply goes to the completion only. Members and stored record do not change here; they follow
// with the next successful getUserCredit.
TLEnergyCenter::TaskPtr TLEnergyCenter::transferCreditFromServerBy(const TLEnergyEvent& event, Completion completion) {
  return KVNewNetworkTask().postParametersRawCompeletion(urlFor(kCreditPath), base::json::object(),
                                                         transferBodyForEvent(event), std::move(completion));
}

TLEnergyCenter::TaskPtr TLEnergyCenter::getTodaysEventsStatus(Completion completion) {
  const base::json query = {{"eventTime", decimal(nowWholeSecondsInMilliseconds())}};
  return KVNewNetworkTask().GETParametersNeedAppTokenCompeletion(
      urlFor(kTaskStatusesPath), query, true,
      [completion = std::move(completion)](const base::json& reply, const std::optional<base::Error>& error) {
        auto items = reply.is_object() ? reply.find("items") : reply.end();
        // Without a proper list of items both the local events of today and the queue stay
        // untouched, so a failed request cannot lose a mission.
        if (!error && reply.is_object() && items != reply.end() && items->is_array()) {
          // The service's record wins: a queued mission leaves the queue only
          // once a reply lists it.
          const std::vector<TLEnergyEvent> listed = TLEnergyEventManager::eventsFromItems(*items);
          TLEnergyEventManager::writeTodayEventsToLocal(*items);
          TLEnergyEventManager::removeFromUnsyncEvents(listed);
        }
        if (completion) completion(reply, error);
      });
}

TLEnergyCenter::TaskPtr TLEnergyCenter::uploadEventsToServer(Completion completion) {
  const std::vector<TLEnergyEvent> queue = TLEnergyEventManager::unsyncEvents();
  // With nothing to send, the completion runs before this method returns, with a null reply and no
  // error, and the returned task is null. Callers must be ready for both.
  if (queue.empty()) {
    if (completion) completion(base::json(), std::nullopt);
    return nullptr;
  }
  nlohmann::ordered_json body = nlohmann::ordered_json::array();
  for (const TLEnergyEvent& event : queue) {
    // Sending does not empty the queue, so after a failed upload the same missions go out again
    // with the next one. Unlike in the transfer body, the type is a number here and not text.
    body.push_back({{"eventType", static_cast<int64_t>(event.eventType())},
                    {"eventId", event.eventId},
                    {"eventTime", event.eventTime()}});
  }
  return KVNewNetworkTask().postParametersRawCompeletion(urlFor(kTaskStatusesPath), base::json::object(), body.dump(),
                                                         std::move(completion));
}

TLEnergyCenter::TaskPtr TLEnergyCenter::getUserCreditHistory(long count, Completion completion) {
  const base::json query = {{"count", base::stringWithFormat("%ld", count)}};
  return KVNewNetworkTask().GETParametersNeedAppTokenCompeletion(urlFor(kCreditHistoryPath), query, true,
                                                                 std::move(completion));
}

// --- credit info

std::string TLEnergyCenter::creditInfoKey() { return base::stringWithFormat("creditInfo of user %@", userId()); }

void TLEnergyCenter::setCredicInfo(const base::json& info) {
  if (!info.is_object()) return;
  // A missing or out-of-range time keeps the one already held, whereas the amounts below fall back
  // to 0. The limit keeps the cast inside the range of a signed 64-bit integer.
  if (std::optional<double> time = numberOf(info, "energyExchangeTime"); time && std::fabs(*time) < 9.2e18) {
    energyExchangeTime_ = static_cast<int64_t>(*time);
  }
  step_ = countOf(info, "step");
  const double distance = numberOf(info, "runDistance").value_or(0);
  // Zero, negative and missing distances all end as 0.
  runDistance_ = distance > 0 ? static_cast<float>(distance) : 0;
  totalCredic_ = countOf(info, "totalCredit");
}

void TLEnergyCenter::saveCreditInfoToLocal(const base::json& info) {
  if (!info.is_object()) return;
  // The preferences hold no null: the keys that carry one are left out.
  base::json kept = base::json::object();
  for (const auto& [key, value] : info.items()) {
    if (!value.is_null()) kept[key] = value;
  }
  // Stored under the key of the user who is current at this moment, which is also the key
  // readCreditInfoToLocal builds.
  platform::Preferences& standard = platform::Preferences::standard();
  (void)standard.setObjectForKey(kept, creditInfoKey());
  (void)standard.synchronize();
}

std::optional<base::json> TLEnergyCenter::readCreditInfoToLocal() const {
  std::optional<base::json> stored = platform::Preferences::standard().objectForKey(creditInfoKey());
  // A stored value of another shape counts as no record, so the callers can look up keys without
  // checking again.
  if (!stored || !stored->is_object()) return std::nullopt;
  return stored;
}

void TLEnergyCenter::getNewestCreditInfo() {
  std::optional<base::json> stored = readCreditInfoToLocal();
  if (!stored) return;
  std::optional<double> time = numberOf(*stored, "energyExchangeTime");
  // Only a strictly later exchange replaces the members. With 1700000000000 held, a record of
  // 1700000005000 is taken over, while one of the same time or without a time is ignored.
  if (time && *time > static_cast<double>(energyExchangeTime_)) setCredicInfo(*stored);
}

// Makes the exchanged amounts lapse at midnight without a reset: after an exchange at 23:50 this
// is false at 00:10. A time of 0 means that no exchange is known.
bool TLEnergyCenter::exchangedToday() const {
  if (energyExchangeTime_ == 0) return false;
  // The time is held in milliseconds, but a Date counts seconds.
  const base::Date exchanged{static_cast<double>(energyExchangeTime_ / 1000)};
  return energy::detail::sameCalendarDay(exchanged, platform::Clock::current().now());
}

// The base above which today's steps convert. After an exchange at 8,000 steps it is 8,000 for the
// rest of that day, so only later steps count; on the next day it is 0 and all steps count again.
uint64_t TLEnergyCenter::step() {
  getNewestCreditInfo();
  return exchangedToday() ? step_ : 0;
}

// Follows the same rule as step. The stored record is read first, so an amount saved since the
// last call is already included.
float TLEnergyCenter::runDistance() {
  getNewestCreditInfo();
  return exchangedToday() ? runDistance_ : 0;
}
