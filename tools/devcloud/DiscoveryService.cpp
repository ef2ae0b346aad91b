/*
 * Installs discovery routes on a DevCloud: four lists of records, one answer holding all of them,
 * an update check, third-party authorisation and pictures. Except for pictures, a request passes
 * the app token check, then a canned answer if one is set for its path, and only then its own
 * handler in DiscoveryRoutes. Handlers and the public setters share the lists, change statuses,
 * authorisations and canned answers, all under mutex_. Route closures hold the service by
 * shared_ptr, so it lives as long as they do, but they hold the cloud by reference.
 */
#include "devcloud/DiscoveryService.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"
#include "devcloud/Illustration.h"

namespace devcloud {

namespace {

// Travels in the envelope's code field; the HTTP status stays 200 even for a refused request.
constexpr int kInvalidRequest = 2;
constexpr const char* kDataPrefix = "/v1/discover/data/";
constexpr const char* kUpdatesPath = "/v1/discover/data/updates.json";
constexpr const char* kAllPath = "/v1/discover/data/all.json";
constexpr const char* kAuthPath = "/v1/discover/thirdparty/auth.json";
constexpr const char* kCancelAuthPath = "/v1/discover/thirdparty/cancle_auth.json";
constexpr int kPictureWidth = 300;
constexpr int kPictureHeight = 120;

// Ties a list type to its file name under kDataPrefix and to the record key that holds its id. A
// type missing from kLists gets no route, no default records and an idSum of 0.
struct ListRoute {
  int type;
  const char* file;
  const char* idKey;
};
constexpr ListRoute kLists[] = {
    {DiscoveryService::kBanners, "banners.json", "banner_id"},
    {DiscoveryService::kServices, "third_parties.json", "third_party_id"},
    {DiscoveryService::kCampaigns, "activities.json", "activity_id"},
    {DiscoveryService::kShop, "shoppings.json", "shopping_id"},
};

// The pointer leads into the static table, so it stays valid for the whole run. Null means the
// type has no list.
const ListRoute* routeOf(int type) {
  for (const ListRoute& route : kLists) {
    if (route.type == type) return &route;
  }
  return nullptr;
}

// The integer a record or a parameter holds: numbers and numeric text.
std::optional<int64_t> integerOf(const base::json& value) {
  // Fractions, booleans, null and objects give nullopt. Callers pass base::json() as the default
  // for a missing key, so an absent id ends up here as null and is treated like an unreadable one.
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_unsigned()) return static_cast<int64_t>(value.get<uint64_t>());
  if (value.is_string()) {
    // stoll throws on text without a number and on overflow, and both end as nullopt. It also
    // stops quietly at the first foreign character, hence the length check: "201" gives 201, while
    // "201x" uses 3 of 4 characters and is rejected.
    try {
      size_t used = 0;
      const std::string& text = value.get_ref<const std::string&>();
      int64_t number = std::stoll(text, &used);
      if (used == text.size()) return number;
    } catch (...) {
    }
  }
  return std::nullopt;
}

// The campaign runs from a week before the day the cloud starts to three weeks
// after it, whatever that day: a catalogue of fixed dates ends its campaign
// once the machine's calendar passes them.
constexpr int64_t kDay = 24 * 3600;
constexpr int64_t kCampaignDaysBefore = 7, kCampaignDaysAfter = 21;

// Builds the starting records of one list. It runs once per type during install, so the campaign's
// dates are fixed then and do not move while the cloud keeps running.
base::json defaultList(int type, base::Date now) {
  constexpr int64_t kChanged = 1772400000;  // 2026-03-01 21:20 UTC
  // Integer division drops the time of day, leaving midnight UTC. A now of 1772400000 gives day
  // 20513 and today = 1772323200, so the campaign starts at 1771718400, 7 days earlier, and ends
  // at 1774137600, 21 days later.
  const int64_t today = static_cast<int64_t>(now.timeIntervalSince1970()) / kDay * kDay;
  switch (type) {
    case DiscoveryService::kBanners:
      return base::json::array({{{"banner_id", 101},
                                 {"banner_name", "Morning run week"},
                                 {"jump_url", "/web/discover/banner-101"},
                                 {"bg_img_url", "/discover/images/banner-101.png"},
                                 {"last_update_time", kChanged}},
                                {{"banner_id", 102},
                                 {"banner_name", "Sleep better in seven nights"},
                                 {"jump_url", "/web/discover/banner-102"},
                                 {"bg_img_url", "/discover/images/banner-102.png"},
                                 {"last_update_time", kChanged}}});
    case DiscoveryService::kServices:
      return base::json::array({{{"third_party_id", 201},
                                 {"third_party_name", "Trail maps"},
                                 {"page_url", "/web/discover/service-201"},
                                 {"bg_img_url", "/discover/images/service-201.png"},
                                 {"icon", "/discover/images/service-201-icon.png"},
                                 {"authorization_status", 0},
                                 {"service_status", 1},
                                 {"last_update_time", kChanged}}});
    case DiscoveryService::kCampaigns:
      return base::json::array({{{"activity_id", 301},
                                 {"activity_name", "Spring 10 km challenge"},
                                 {"bg_img_url", "/discover/images/campaign-301.png"},
                                 {"jump_url", "/web/discover/campaign-301"},
                                 {"members", 1280},
                                 {"start_time", today - kCampaignDaysBefore * kDay},
                                 {"end_time", today + kCampaignDaysAfter * kDay},
                                 {"last_update_time", kChanged}}});
    case DiscoveryService::kShop:
      return base::json::array({{{"shopping_id", 501},
                                 {"shopping_name", "Band shop"},
                                 {"shopping_slogan", "New straps in six colours"},
                                 {"bg_img_url", "/discover/images/shop-501.png"},
                                 {"jump_url", "/web/discover/shop-501"},
                                 {"last_update_time", kChanged}}});
    default:
      return base::json::array();
  }
}

// Addresses starting with "/" sent under the address the request came to.
base::json absolute(base::json records, const std::string& origin) {
  // Works on its own copy, so the stored records keep their relative addresses and each request
  // can get its own origin. Only strings directly in a record are rewritten; nested objects and
  // arrays stay as they are. The emptiness test must come before the look at the first character.
  for (base::json& record : records) {
    if (!record.is_object()) continue;
    for (auto& [key, value] : record.items()) {
      if (value.is_string() && !value.get_ref<const std::string&>().empty() &&
          value.get_ref<const std::string&>()[0] == '/') {
        value = origin + value.get<std::string>();
      }
    }
  }
  return records;
}

// Prefers the host the client itself used, so that the addresses in the answer lead back the same
// way the request came; the cloud's own base address serves when there is no Host header.
std::string originOf(const DevCloud& cloud, const Request& request) {
  std::optional<std::string> host = request.header("Host");
  return host ? "http://" + *host : cloud.baseUrl();
}

}  // namespace

struct DiscoveryRoutes {
  // Looks for a canned answer by the exact request path. The method and the parameters play no
  // part, and the message reads "success" whatever code was set.
  static std::optional<Reply> canned(DiscoveryService& service, const Request& request) {
    std::lock_guard lock(service.mutex_);
    auto it = service.canned_.find(request.path);
    if (it == service.canned_.end()) return std::nullopt;
    return envelopeReply(it->second.code, "success", it->second.data);
  }

  // Returns a copy of the list made under the lock, so the caller can rewrite addresses without
  // holding it. For services the copy is fitted to the user, while the stored records stay common
  // to all users.
  static base::json listFor(DiscoveryService& service, int type, const std::string& userId) {
    std::lock_guard lock(service.mutex_);
    base::json records = service.lists_[type];
    if (type == DiscoveryService::kServices) {
      const std::set<int64_t>& mine = service.authorised_[userId];
      for (base::json& record : records) {
        std::optional<int64_t> id =
            record.is_object() ? integerOf(record.value("third_party_id", base::json())) : std::nullopt;
        // The stored authorization_status is overwritten from the user's set, so a value given
        // through setList shows only on a record whose id cannot be read.
        if (id) record["authorization_status"] = mine.count(*id) ? 1 : 0;
      }
    }
    return records;
  }

  // Tells the client which lists differ from what it holds. The client sends a type and the sum of
  // its ids for each list, and a differing sum yields a one-key object from type to change status.
  // With the default banners the sum is 101 + 102 = 203: a total_id of 203 adds nothing, while 101
  // reports the list as changed.
  static Reply updates(DiscoveryService& service, const Request& request) {
    // With exceptions switched off, text that does not parse becomes a discarded value, which is
    // no array and so takes the refusal below.
    const base::json sent = base::json::parse(request.paramOr("updateArray"), nullptr, false);
    if (!sent.is_array()) return envelopeReply(kInvalidRequest, "updateArray is no JSON array", nullptr);
    base::json reply = base::json::array();
    for (const base::json& entry : sent) {
      std::optional<int64_t> type = entry.is_object() ? integerOf(entry.value("type", base::json())) : std::nullopt;
      std::optional<int64_t> total =
          entry.is_object() ? integerOf(entry.value("total_id", base::json())) : std::nullopt;
      // One unreadable entry refuses the whole request, including entries already compared.
      if (!type || !total) return envelopeReply(kInvalidRequest, "updateArray holds " + entry.dump(), nullptr);
      const ListRoute* route = routeOf(static_cast<int>(*type));
      // A type without a list is passed over without an error. Services are left out because their
      // entry depends on the change status alone and is added after the loop.
      if (!route || route->type == DiscoveryService::kServices) continue;
      // idSum locks mutex_ itself through list, so it has to run before the lock below is taken;
      // swapping the two would lock the same mutex twice in one thread.
      if (service.idSum(route->type) == *total) continue;
      std::lock_guard lock(service.mutex_);
      reply.push_back({{std::to_string(route->type), service.changeStatus_[route->type]}});
    }
    std::lock_guard lock(service.mutex_);
    // Reported for as long as the status is not 0, whether or not the client asked about services.
    // Nothing here resets it; that takes setChangeStatus.
    if (int status = service.changeStatus_[DiscoveryService::kServices]; status != 0) {
      reply.push_back({{std::to_string(DiscoveryService::kServices), status}});
    }
    return envelopeReply(1, "success", reply);
  }

  // Serves both granting and withdrawing. The user must be the one the token belongs to, and the
  // service must be in the current list. Repeating a grant or a withdrawal succeeds again, since
  // inserting or erasing twice leaves the set unchanged.
  static Reply authorise(DiscoveryService& service, const IdAccount& account, const Request& request, bool grant,
                         const std::string& origin) {
    if (request.paramOr("userid") != account.userId) {
      return envelopeReply(kInvalidRequest, "userid is not the signed-in user", nullptr);
    }
    std::optional<int64_t> id = integerOf(base::json(request.paramOr("third_party_id")));
    bool known = false;
    {
      std::lock_guard lock(service.mutex_);
      for (const base::json& record : service.lists_[DiscoveryService::kServices]) {
        // The test of id comes first because two empty optionals compare equal: without it, an
        // unreadable parameter would match a record with an unreadable id, and *id below would
        // have no value.
        if (id && record.is_object() && integerOf(record.value("third_party_id", base::json())) == id) known = true;
      }
      if (known && grant) service.authorised_[account.userId].insert(*id);
      if (known && !grant) service.authorised_[account.userId].erase(*id);
    }
    if (!known) return envelopeReply(kInvalidRequest, "third_party_id names no service", nullptr);
    // Past the check above id surely holds a value. Granting service 201 gives a page ending in
    // "/web/thirdparty/201/authorized".
    const std::string page = origin + "/web/thirdparty/" + std::to_string(*id) + (grant ? "/authorized" : "/withdrawn");
    return envelopeReply(1, "success", {{"redirect_url", page}});
  }
};

std::shared_ptr<DiscoveryService> DiscoveryService::install(DevCloud& cloud) {
  auto service = std::make_shared<DiscoveryService>();
  for (const ListRoute& route : kLists) {
    service->lists_[route.type] = defaultList(route.type, cloud.accounts().now());
    // Services start at 0, so updates stays silent about them until a status is set. The other
    // lists start at 1, the value sent whenever their id sum differs.
    service->changeStatus_[route.type] = route.type == kServices ? 0 : 1;
  }
  // Each route: the app token, then a canned answer if one is set.
  auto add = [&cloud, service](const char* method, std::string path,
                               std::function<Reply(const IdAccount&, const Request&)> route) {
    cloud.addRoute(method, path, [&cloud, service, route](const Request& request) {
      AppTokenCheck check = cloud.checkAppToken(request);
      if (!check.ok()) return check.refusal;
      // Comes after the token check, so a canned answer still needs a valid app token, and before
      // the handler, so a canned authorisation changes no state.
      if (std::optional<Reply> canned = DiscoveryRoutes::canned(*service, request)) return *canned;
      return route(*check.account, request);
    });
  };
  add("GET", kUpdatesPath,
      [service](const IdAccount&, const Request& request) { return DiscoveryRoutes::updates(*service, request); });
  for (const ListRoute& route : kLists) {
    const int type = route.type;
    add("GET", std::string(kDataPrefix) + route.file,
        [&cloud, service, type](const IdAccount& account, const Request& request) {
          return envelopeReply(
              1, "success",
              absolute(DiscoveryRoutes::listFor(*service, type, account.userId), originOf(cloud, request)));
        });
  }
  add("GET", kAllPath, [&cloud, service](const IdAccount& account, const Request& request) {
    base::json all = base::json::array();
    // Each list is copied under its own lock, so a change made between two of them can show in the
    // later list only.
    for (const ListRoute& route : kLists) {
      all.push_back({{"type", route.type},
                     {"list", absolute(DiscoveryRoutes::listFor(*service, route.type, account.userId),
                                       originOf(cloud, request))}});
    }
    return envelopeReply(1, "success", all);
  });
  for (const auto& [path, grant] : {std::pair{kAuthPath, true}, std::pair{kCancelAuthPath, false}}) {
    // grant is copied by an init capture because a structured binding cannot be captured directly
    // in C++17.
    add("POST", path, [&cloud, service, grant = grant](const IdAccount& account, const Request& request) {
      return DiscoveryRoutes::authorise(*service, account, request, grant, originOf(cloud, request));
    });
  }
  // Registered on the cloud directly and not through add, so pictures need no token and canned
  // answers do not apply to them.
  cloud.addPrefixRoute("GET", kImagesPrefix, [](const Request& request) {
    const std::string name = request.path.substr(std::strlen(kImagesPrefix));
    const std::string suffix = ".png";
    // The name must be longer than the suffix, so ".png" alone is a 404. Any other name ending in
    // it gets a picture, since the name is only the seed and is not looked up in the records.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return Reply::json(404, {{"message", "no picture " + request.path}});
    }
    Reply reply;
    reply.contentType = "image/png";
    reply.body = picture(name, kPictureWidth, kPictureHeight);
    return reply;
  });
  return service;
}

// Replaces the whole list. Clients notice through updates once the id sum differs; an edit that
// keeps the ids is not reported, except for services, which go by their status.
void DiscoveryService::setList(int type, base::json records) {
  std::lock_guard lock(mutex_);
  lists_[type] = std::move(records);
}

// A type that has no list yet starts as JSON null, which push_back turns into an array.
void DiscoveryService::addRecord(int type, base::json record) {
  std::lock_guard lock(mutex_);
  lists_[type].push_back(std::move(record));
}

base::json DiscoveryService::list(int type) const {
  std::lock_guard lock(mutex_);
  auto it = lists_.find(type);
  return it == lists_.end() ? base::json::array() : it->second;
}

int64_t DiscoveryService::idSum(int type) const {
  const ListRoute* route = routeOf(type);
  if (!route) return 0;
  // Added up unsigned, so that very large ids wrap around instead of causing signed overflow.
  // Records without a readable id add nothing.
  uint64_t sum = 0;
  for (const base::json& record : list(type)) {
    if (!record.is_object()) continue;
    if (std::optional<int64_t> id = integerOf(record.value(route->idKey, base::json())))
      sum += static_cast<uint64_t>(*id);
  }
  return static_cast<int64_t>(sum);
}

void DiscoveryService::setChangeStatus(int type, int status) {
  std::lock_guard lock(mutex_);
  changeStatus_[type] = status;
}

std::set<int64_t> DiscoveryService::authorised(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = authorised_.find(userId);
  return it == authorised_.end() ? std::set<int64_t>{} : it->second;
}

// A later answer for the same path replaces the earlier one. It takes effect only on routes
// registered through add in install.
void DiscoveryService::answer(const std::string& path, int code, base::json data) {
  std::lock_guard lock(mutex_);
  canned_[path] = Canned{code, std::move(data)};
}

// Drops the canned answers only; lists, change statuses and authorisations keep their current
// values.
void DiscoveryService::restoreReplies() {
  std::lock_guard lock(mutex_);
  canned_.clear();
}

std::string DiscoveryService::picture(const std::string& seed, int width, int height) {
  return illustration(seed, width, height);
}

}  // namespace devcloud
