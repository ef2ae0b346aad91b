/*
 * Turns pooled records into the forms the statistics service takes and posts them from a queue of
 * its own, so the caller does not wait for the network. Points are split into packages by day,
 * grouped within a day by kind, key and parameters, and the resulting tree gives the form, to
 * which the application's identity is added. Network records go into a single package. The result
 * code and output reach the delegate on this queue, not on the caller's thread. Nothing here
 * removes records from the pools.
 */
#include "stats/RvAPointUpload.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "stats/RvANetworkUtils.h"
#include "stats/RvASMJCategory.h"
#include "stats/RvASMJNetPackage.h"
#include "stats/RvASMJPackage.h"
#include "stats/RvASMJStatItem.h"
#include "stats/RvStatCoreParam.h"
#include "stats/RvStatUrlCoder.h"

namespace {

constexpr double kDay = 86400;

// Entries in the order of their first key, so that the document comes out
// the same every time.
template <class Key, class T>
class OrderedGroups {
 public:
  T& operator[](const Key& key) {
    // try_emplace leaves a known key alone, so assigning again replaces the value but keeps the
    // key's first place. The index holds positions, not pointers, because the vector moves its
    // entries as it grows; for the same reason a returned reference holds only until the next new
    // key.
    auto [found, made] = index_.try_emplace(key, entries_.size());
    if (made) entries_.emplace_back(key, T{});
    return entries_[found->second].second;
  }
  const std::vector<std::pair<Key, T>>& entries() const { return entries_; }
  // Looks without adding, whereas operator[] makes an empty entry for an unknown key.
  bool contains(const Key& key) const { return index_.count(key) != 0; }

 private:
  std::map<Key, size_t> index_;
  std::vector<std::pair<Key, T>> entries_;
};

// A property by its category and key, an event also by its parameters. Kept
// apart rather than joined into one text, where "ab"+"c" and "a"+"bc" would
// meet and one of the two be lost.
using PropertyKey = std::pair<std::string, std::string>;
using EventKey = std::tuple<std::string, std::string, std::string>;

// Texts are unwrapped first, so that they go in as they are and not as formatted JSON values.
std::string objectText(const base::json& value) {
  return value.is_string() ? value.get<std::string>() : base::stringWithFormat("%@", value);
}

base::json paramOf(const RvAPointLocalModel& point) { return point.dicParam ? *point.dicParam : base::json(); }

// A missing category is passed on as none, while a missing key becomes an empty text.
void addItem(RvASMJPackage& package, const RvAPointLocalModel& point, const std::string& type,
             const std::string& value) {
  package.getCustomCategory(point.strCategory)
      ->addItem(RvASMJCustomStatItem(point.strKey.value_or(""), type, value, paramOf(point)));
}

void putText(base::json& form, const char* name, const std::string& value) { form[name] = value; }

}  // namespace

RvAMakePackagePoolDelegate::~RvAMakePackagePoolDelegate() = default;
// The empty bodies let a delegate implement only the result it needs.
void RvAMakePackagePoolDelegate::sendPointDidFinishStateContent(RvAPointUpload&, int32_t, const base::json&) {}
void RvAMakePackagePoolDelegate::sendNetRequestDidFinishStateContent(RvAPointUpload&, int32_t, const base::json&) {}

std::shared_ptr<RvAPointUpload> RvAPointUpload::shareSingletion() {
  static auto* slot = new base::SharedInstance<RvAPointUpload>();
  return slot->get();
}

std::shared_ptr<platform::DispatchQueue> RvAPointUpload::getTaskQueue() {
  std::lock_guard lock(mutex_);
  if (!queue_) queue_ = platform::DispatchQueue::create("com.ravoni.stat.makepool");
  return queue_;
}

std::shared_ptr<RvAMakePackagePoolDelegate> RvAPointUpload::delegate() {
  std::lock_guard lock(mutex_);
  // Null once the delegate has been destroyed; the senders then drop the result.
  return delegate_.lock();
}

void RvAPointUpload::sendPointDelegate(std::vector<RvAPointLocalModel> points,
                                       std::weak_ptr<RvAMakePackagePoolDelegate> delegate) {
  // Without points nothing is queued and the delegate is not called, so a caller must not wait for
  // an answer.
  if (points.empty()) return;
  {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  // Read on the caller's thread and carried into the task as a copy.
  const std::string deviceID = RvStatCoreParam::getDeviceID();
  getTaskQueue()->async([self = shared_from_this(), points = std::move(points), deviceID] {
    std::unique_ptr<RvASMJRoot> root = parse(points, platform::Clock::current().now().secondsSince1970);
    base::json output = base::json::object();
    const RvStatResultCode code = RvANetworkUtils::sharedNetworkSingleton()->doPerformRequestDictInputDictOutput(
        RvANetworkUtils::kSendStatMessage, pointForm(*root, deviceID), output);
    // The mutex is free again by the time the delegate is called, so the callback may itself start
    // another send, which takes that mutex.
    if (auto target = self->delegate()) target->sendPointDidFinishStateContent(*self, code, output);
  });
}

// Unlike sendPointDelegate, this sends an empty list too; the form then still holds the
// application and device fields, and a living delegate gets its result.
void RvAPointUpload::sendNetRequestDelegate(std::vector<RvANetRequestModel> records,
                                            std::weak_ptr<RvAMakePackagePoolDelegate> delegate) {
  {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  const std::string deviceID = RvStatCoreParam::getDeviceID();
  getTaskQueue()->async([self = shared_from_this(), records = std::move(records), deviceID] {
    base::json output = base::json::object();
    const RvStatResultCode code = RvANetworkUtils::sharedNetworkSingleton()->doPerformRequestDictInputDictOutput(
        RvANetworkUtils::kSendNetRequestMessage, netRequestForm(records, deviceID), output);
    if (auto target = self->delegate()) target->sendNetRequestDidFinishStateContent(*self, code, output);
  });
}

std::unique_ptr<RvASMJRoot> RvAPointUpload::parse(const std::vector<RvAPointLocalModel>& points, double now) {
  auto root = std::make_unique<RvASMJRoot>();
  // Three days before today's UTC midnight. For now = 1000000 the day began at 950400, so this is
  // 691200, and the five boundaries are 691200, 777600, 864000, 950400 and 1036800. The first
  // group takes whatever is older than 691200, the last one today's points.
  const double first = now - std::fmod(std::floor(now), kDay) - 3 * kDay;
  size_t start = 0;
  for (int i = 0; i <= 4; ++i) {
    if (start >= points.size()) continue;
    const double boundary = first + i * kDay;
    // The run stops at the first point not before the boundary, so the list should be in recording
    // order: a point with an earlier time that stands behind a later one goes into the later one's
    // package.
    size_t end = start;
    while (end < points.size() && points[end].nTime < boundary) ++end;
    const std::vector<RvAPointLocalModel> group(points.begin() + static_cast<std::ptrdiff_t>(start),
                                                points.begin() + static_cast<std::ptrdiff_t>(end));
    std::shared_ptr<RvASMJPackage> package = parseToOneStat(group);
    root->addPackage(package.get());
    start = end;
  }
  return root;
}

std::shared_ptr<RvASMJPackage> RvAPointUpload::parseToOneStat(const std::vector<RvAPointLocalModel>& points) {
  if (points.empty()) return nullptr;
  // The groups of points hold pointers into `points`, so that list must stay unchanged until the
  // package is built.
  OrderedGroups<PropertyKey, const RvAPointLocalModel*> textProperties;
  OrderedGroups<PropertyKey, const RvAPointLocalModel*> numericProperties;
  OrderedGroups<EventKey, std::vector<const RvAPointLocalModel*>> calculatedEvents;
  OrderedGroups<EventKey, std::vector<const RvAPointLocalModel*>> countedEvents;
  OrderedGroups<std::string, std::vector<const RvAPointLocalModel*>> sessions;
  OrderedGroups<std::string, const RvAPointLocalModel*> baseFacts;
  OrderedGroups<std::string, std::vector<int64_t>> pagePositions;
  std::vector<std::string> pages;

  for (const RvAPointLocalModel& point : points) {
    const PropertyKey categoryKey{point.strCategory.value_or(""), point.strKey.value_or("")};
    switch (point.nPointType) {
      case kRvAPointTextProperty:
        // A later recording of the same property replaces the earlier one, so only the newest
        // value is sent.
        textProperties[categoryKey] = &point;
        break;
      case kRvAPointNumericProperty:
        numericProperties[categoryKey] = &point;
        break;
      case kRvAPointCalculatedEvent:
      case kRvAPointCountedEvent: {
        auto& groups = point.nPointType == kRvAPointCalculatedEvent ? calculatedEvents : countedEvents;
        // The parameters take part through their hash. Missing and empty ones both give an empty
        // text and so share a group.
        groups[{categoryKey.first, categoryKey.second, hashWithDictionary(point.dicParam).value_or("")}].push_back(
            &point);
        break;
      }
      case kRvAPointPageView: {
        // Each page is listed once and referred to by its position: views of A, B and A under one
        // key give the pages A, B and the positions 0, 1, 0.
        const std::string page = RvAPointLocalModel::valueText(point.objValue);
        auto found = std::find(pages.begin(), pages.end(), page);
        // Worked out before push_back, which may move the list and make `found` invalid. For a new
        // page it is the index about to be filled.
        const auto position = static_cast<int64_t>(found - pages.begin());
        if (found == pages.end()) pages.push_back(page);
        pagePositions[point.strKey.value_or("")].push_back(position);
        break;
      }
      case kRvAPointSession:
        sessions[point.strKey.value_or("")].push_back(&point);
        break;
      case kRvAPointBaseFact:
        baseFacts[point.strKey.value_or("")] = &point;
        break;
      default:
        break;  // durations and unknown kinds are not sent
    }
  }

  // The package's times are those of the first and last point in list order, not a computed
  // minimum and maximum; the check at the top ensures that both exist.
  auto package = std::make_shared<RvASMJPackage>();
  package->setTsWithStartEnd(points.front().nTime, points.back().nTime);
  for (const auto& [key, point] : textProperties.entries()) {
    addItem(*package, *point, "property", RvAPointLocalModel::valueText(point->objValue));
  }
  for (const auto& [key, point] : numericProperties.entries()) {
    addItem(*package, *point, "numeric", RvAPointLocalModel::valueText(point->objValue));
  }
  // Counted events shrink to one item whose value is the number of recordings, so three alike give
  // "3". They share category, key and parameter hash, which lets the first stand for the group.
  for (const auto& [key, group] : countedEvents.entries()) {
    addItem(*package, *group.front(), "event", std::to_string(group.size()));
  }
  // Calculated events keep one item per recording, because each has a value of its own that a
  // count would lose.
  for (const auto& [key, group] : calculatedEvents.entries()) {
    for (const RvAPointLocalModel* point : group) {
      addItem(*package, *point, "count", RvAPointLocalModel::valueText(point->objValue));
    }
  }
  // This category is added only when there is a fact, whereas the session and page categories
  // below are added even when empty.
  if (!baseFacts.entries().empty()) {
    auto basic = std::make_shared<RvASMJBasicCategory>();
    for (const auto& [name, point] : baseFacts.entries()) {
      const std::string type = name == "new" || name == "upgrade" ? "event" : "property";
      basic->addItem(RvASMJCustomStatItem(name, type, RvAPointLocalModel::valueText(point->objValue), paramOf(*point)));
    }
    package->addCategory(basic);
  }

  auto sessionCategory = std::make_shared<RvASMJTimeCategory>();
  auto pageCategory = std::make_shared<RvASMJPVCategory>();
  for (const std::string& page : pages) pageCategory->addIndex(page);
  // Begins with each page-view key and loses those a session claims, which leaves the views whose
  // session is not among these points.
  std::vector<std::string> unmatched;
  for (const auto& [key, positions] : pagePositions.entries()) unmatched.push_back(key);
  for (const auto& [key, group] : sessions.entries()) {
    for (const RvAPointLocalModel* point : group) {
      // A session whose value is not a span still becomes an item, without times, and looks for
      // its page views under "0".
      const auto* span = std::get_if<RvATimeModel>(&point->objValue);
      RvASMJTimeStatItem item(span ? std::optional<double>(span->nStart) : std::nullopt,
                              span ? std::optional<double>(span->nEnd) : std::nullopt);
      if (point->dicParam && point->dicParam->is_object() && !point->dicParam->empty()) item.addParam(*point->dicParam);
      sessionCategory->addItem(item);
      // With no page views at all, the page category stays empty instead of collecting a -1 per
      // session.
      if (pages.empty()) continue;
      // Page views find their session by its start in whole seconds, so their key must be written
      // in this same format: a start of 1700000000.4 gives "1700000000".
      const std::string startText = base::stringWithFormat("%.0f", span ? span->nStart : 0.0);
      std::erase(unmatched, startText);
      if (pagePositions.contains(startText) && !pagePositions[startText].empty()) {
        pageCategory->addValue(pagePositions[startText]);
      } else {
        // A session without page views still adds a value, which keeps the two categories in step:
        // the n-th page value belongs to the n-th session.
        pageCategory->addValue({-1});
      }
    }
  }
  // Views without a session come after the sessions' values, so they do not shift that pairing.
  for (const std::string& key : unmatched) {
    if (!pagePositions[key].empty()) pageCategory->addValue(pagePositions[key]);
  }
  package->addCategory(sessionCategory);
  package->addCategory(pageCategory);
  return package;
}

// Keys and values are strung together in the dictionary's own order and hashed with MD5: "a" with
// "x" and "b" with "y" hash the text "axby". None stands for a missing, empty or non-dictionary
// input.
std::optional<std::string> RvAPointUpload::hashWithDictionary(const std::optional<base::json>& dictionary) {
  if (!dictionary || !dictionary->is_object() || dictionary->empty()) return std::nullopt;
  std::string text;
  for (const auto& [key, value] : dictionary->items()) text += key + objectText(value);
  return RvStatUrlCoder::md5String(text);
}

std::shared_ptr<RvASMJNetPackage> RvAPointUpload::parseNetRequest(const std::vector<RvANetRequestModel>& records) {
  if (records.empty()) return nullptr;
  auto package = std::make_shared<RvASMJNetPackage>();
  // A record without an address is kept, under the empty key.
  for (const RvANetRequestModel& record : records) {
    package->addItemWithKeyObject(record.strURL.value_or(""),
                                  RvASMJNetRequest(record.nCost, record.nStart, record.nStateCode, record.strNetType,
                                                   record.strDNS, record.strDesc));
  }
  return package;
}

base::json RvAPointUpload::pointForm(const RvASMJRoot& root, const std::string& deviceID) {
  base::json form = base::json::object();
  std::optional<base::json> source = root.getSource();
  // Without statistics the form stays empty, and the request operation answers an empty input with
  // -5.
  if (!source || !source->is_object() || source->empty()) return form;
  form = *source;
  // Set after the source was copied in, so these fields win over source entries of the same name.
  putText(form, "app_id", RvStatCoreParam::getAppID());
  putText(form, "app_key", RvStatCoreParam::getAppToken());
  putText(form, "device_id", deviceID);
  putText(form, "version", RvStatCoreParam::getAppVersion());
  // The channel is optional; without one the field is left out, not sent empty.
  if (std::optional<std::string> channel = RvStatCoreParam::getChannel()) putText(form, "channel", *channel);
  return form;
}

base::json RvAPointUpload::netRequestForm(const std::vector<RvANetRequestModel>& records, const std::string& deviceID) {
  base::json form = base::json::object();
  putText(form, "app_id", RvStatCoreParam::getAppID());
  putText(form, "app_key", RvStatCoreParam::getAppToken());
  putText(form, "app_package", RvStatCoreParam::getAppPackageName());
  putText(form, "device_uuid", deviceID);
  putText(form, "app_version", RvStatCoreParam::getAppVersion());
  if (std::optional<std::string> channel = RvStatCoreParam::getChannel()) putText(form, "app_channel", *channel);
  putText(form, "device_model", RvStatCoreParam::getDeviceModel());
  putText(form, "device_os", RvStatCoreParam::getDevicePlatform());
  std::shared_ptr<RvASMJNetPackage> package = parseNetRequest(records);
  // parseNetRequest answers null for an empty list; an empty package takes its place so that the
  // step below needs no special case.
  if (!package) package = std::make_shared<RvASMJNetPackage>();
  if (std::optional<base::json> entries = package->getSource(); entries && entries->is_object()) {
    // Written last, so a package entry would replace a field of the same name above, the reverse
    // of the order in pointForm.
    for (const auto& [name, value] : entries->items()) form[name] = value;
  }
  return form;
}
