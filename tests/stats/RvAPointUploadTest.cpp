/*
 * Tests how pooled points become upload documents and how those are posted. The parse tests feed
 * hand-made points to RvAPointUpload and inspect the JSON: grouping by category, page views per
 * session, packages per UTC day, and form fields. The last test sends through a local TLS server
 * and waits for the delegate's callback before it checks the state and the forms the server
 * received. The channel is shared static state, so the test that changes it also clears it again.
 */
#include "stats/RvAPointUpload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "devcloud/DevCloud.h"
#include "devcloud/StatService.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "stats/RvANetworkUtils.h"
#include "stats/RvASMJNetPackage.h"
#include "stats/RvASMJPackage.h"
#include "stats/RvStatCoreParam.h"
#include "stats/RvStatUrlCoder.h"
#include "support/TestSupport.h"

namespace {

using devcloud::StatService;

const double kNow = tarlin::test::kStartDate.secondsSince1970 + 8 * 3600;  // 08:00 UTC
constexpr double kDay = 86400;

// An empty category leaves strCategory unset instead of storing an empty text; sessions, page
// views and base facts are built that way or carry a special value there.
RvAPointLocalModel point(int32_t type, const std::string& category, const std::string& key, RvAPointValue value,
                         double time = kNow, std::optional<base::json> param = std::nullopt) {
  RvAPointLocalModel made;
  made.nPointType = type;
  made.nUploadType = 1;
  if (!category.empty()) made.strCategory = category;
  made.strKey = key;
  made.objValue = std::move(value);
  made.dicParam = std::move(param);
  made.nTime = time;
  return made;
}

// The point's own time is the session's end, while the value holds both ends.
RvAPointLocalModel session(double start, double end) {
  return point(kRvAPointSession, "", "session", RvATimeModel{start, end}, end, base::json{{"env", "WIFI"}});
}

// The category carries the session's start as whole seconds, for example "1000" for 1000.0. This
// is what ties a page view to the session with the same start, so both helpers must be given the
// same number.
RvAPointLocalModel page(double sessionStart, const std::string& name) {
  return point(kRvAPointPageView, "", base::stringWithFormat("%.0f", sessionStart), name);
}

// The one package's content: the categories by name.
base::json categoriesOf(const std::vector<RvAPointLocalModel>& points) {
  std::shared_ptr<RvASMJPackage> package = RvAPointUpload::parseToOneStat(points);
  base::json byName = base::json::object();
  // No package gives an empty object, so a lookup by name finds nothing instead of failing on a
  // null pointer.
  if (!package) return byName;
  const base::json source = *package->getSource();
  for (const base::json& category : source.at("content")) byName[category["category"]] = category;
  return byName;
}

TEST(RvAPointUploadParseTest, GroupsEventsAndPropertiesByKind) {
  const base::json params1{{"from", "home"}};
  const base::json params2{{"from", "run"}};
  // The mix covers repeated events, events that differ only in parameters, a property set twice,
  // and the pairs "ab"/"c" and "a"/"bc", which both join to "abc".
  base::json categories = categoriesOf({
      point(kRvAPointCountedEvent, "c", "tap", int64_t{1}),
      point(kRvAPointCountedEvent, "c", "tap", int64_t{1}),
      point(kRvAPointCountedEvent, "c", "tap", int64_t{1}),
      point(kRvAPointCountedEvent, "c", "open", int64_t{1}, kNow, params1),
      point(kRvAPointCountedEvent, "c", "open", int64_t{1}, kNow, params2),
      point(kRvAPointTextProperty, "c", "name", std::string("first")),
      point(kRvAPointTextProperty, "c", "name", std::string("second")),
      point(kRvAPointNumericProperty, "ab", "c", int64_t{1}),
      point(kRvAPointNumericProperty, "a", "bc", int64_t{2}),
      point(kRvAPointTextProperty, "ab", "c", std::string("x")),
      point(kRvAPointTextProperty, "a", "bc", std::string("y")),
      point(kRvAPointCountedEvent, "ab", "c", int64_t{1}),
      point(kRvAPointCountedEvent, "a", "bc", int64_t{1}),
      point(kRvAPointCountedEvent, "a", "bc", int64_t{1}),
      point(kRvAPointCalculatedEvent, "d", "steps", int64_t{10}),
      point(kRvAPointCalculatedEvent, "d", "steps", int64_t{12}),
      point(kRvAPointDuration, "d", "ignored", int64_t{5}),
  });
  // Three equal taps become one row with "3", while the two opens stay apart because their
  // parameters differ. For the text property the later value, "second", wins. Properties come
  // before events although they were added after them, and numbers are written as text.
  EXPECT_EQ(categories["c"]["values"], (base::json{
                                           {{"key", "name"}, {"type", "property"}, {"value", "second"}},
                                           {{"key", "tap"}, {"type", "event"}, {"value", "3"}},
                                           {{"key", "open"}, {"type", "event"}, {"value", "1"}, {"params", params1}},
                                           {{"key", "open"}, {"type", "event"}, {"value", "1"}, {"params", params2}},
                                       }));
  // Different pairs whose texts run together alike stay apart.
  EXPECT_EQ(categories["ab"]["values"], (base::json{{{"key", "c"}, {"type", "property"}, {"value", "x"}},
                                                    {{"key", "c"}, {"type", "numeric"}, {"value", "1"}},
                                                    {{"key", "c"}, {"type", "event"}, {"value", "1"}}}));
  // The two events for "a"/"bc" count as "2"; had the pair been merged with "ab"/"c", the count
  // would be "3".
  EXPECT_EQ(categories["a"]["values"], (base::json{{{"key", "bc"}, {"type", "property"}, {"value", "y"}},
                                                   {{"key", "bc"}, {"type", "numeric"}, {"value", "2"}},
                                                   {{"key", "bc"}, {"type", "event"}, {"value", "2"}}}));
  // Calculated events are not summed: each point keeps its own row, 10 and 12. The duration point
  // produces no row at all.
  EXPECT_EQ(categories["d"]["values"], (base::json{{{"key", "steps"}, {"type", "count"}, {"value", "10"}},
                                                   {{"key", "steps"}, {"type", "count"}, {"value", "12"}}}));
}

TEST(RvAPointUploadParseTest, BaseFactsGoIntoTheBasicCategory) {
  std::vector<RvAPointLocalModel> facts;
  for (const char* name : {"model", "OS", "IMEI", "operator", "new", "locale"}) {
    // Only "new" is given "1", and it is also the one fact expected as an event; the others come
    // out as properties.
    facts.push_back(point(kRvAPointBaseFact, "", name, std::string(name) == "new" ? "1" : std::string("v")));
  }
  base::json values = categoriesOf(facts)["rvstat_basic"]["values"];
  ASSERT_EQ(values.size(), 6u);
  for (const base::json& item : values) {
    EXPECT_EQ(item["type"], item["key"] == "new" ? "event" : "property") << item;
  }
}

TEST(RvAPointUploadParseTest, SessionsCarryTheirPageViews) {
  // Three sessions: one with pages, one without pages, and one that has pages but no session
  // record yet.
  const double ended = kNow - 600;
  const double quiet = kNow - 300;
  const double running = kNow - 60;
  base::json categories = categoriesOf({
      page(ended, "p1"),
      page(ended, "p2"),
      page(ended, "p1"),
      session(ended, ended + 100),
      session(quiet, quiet + 10),
      page(running, "p3"),
      page(running, "p2"),
  });
  // The index lists each page name once, in order of first appearance, and the values refer to it
  // by position counted from 1. Visits p1, p2, p1 become "1,2,1", the session without pages keeps
  // its place as an empty text, and p3, p2 become "3,2".
  EXPECT_EQ(categories["rvstat_pv"]["index"], "p1,p2,p3");
  EXPECT_EQ(categories["rvstat_pv"]["values"], (base::json{"1,2,1", "", "3,2"}));
  base::json sessions = categoriesOf({session(ended, ended + 100)})["rvstat_session"]["values"];
  ASSERT_EQ(sessions.size(), 1u);
  // The session point's parameters end up as fields of its row.
  EXPECT_EQ(sessions[0]["env"], "WIFI");
  // With no page views the whole category is left out, not sent empty.
  EXPECT_FALSE(categoriesOf({session(ended, ended + 100)}).contains("rvstat_pv"));
}

TEST(RvAPointUploadParseTest, CutsPointsIntoUTCDayPackagesOldestFirst) {
  // Reduces each package to its item keys joined together, so "tlate" means that "t" and "late"
  // share one package. The order of the list is the order of the packages.
  auto packages = [](const std::vector<RvAPointLocalModel>& points) {
    std::vector<std::string> keys;
    std::unique_ptr<RvASMJRoot> root = RvAPointUpload::parse(points, kNow);
    for (const base::json& package : root->arrLists()) {
      std::string names;
      for (const base::json& category : package["content"]) {
        for (const base::json& item : category["values"]) names += item["key"].get<std::string>();
      }
      keys.push_back(names);
    }
    return keys;
  };
  const double today = kNow - 8 * 3600;  // today's UTC midnight
  auto at = [](const std::string& key, double time) { return point(kRvAPointTextProperty, "c", key, "v", time); };
  // The day between the two points has none of its own and yields no empty package.
  EXPECT_EQ(packages({at("a", today - 2 * kDay + 5), at("b", kNow)}), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(packages({at("a", kNow), at("b", kNow + 1)}), (std::vector<std::string>{"ab"}));
  // One second before midnight belongs to yesterday, and midnight itself opens today's package,
  // which runs to the end of the day. A point thirty days old still gets its own package.
  EXPECT_EQ(packages({at("old", today - 30 * kDay), at("d3", today - 3 * kDay), at("y", today - 1), at("t", today),
                      at("late", today + kDay - 0.5)}),
            (std::vector<std::string>{"old", "d3", "y", "tlate"}));
  // The next UTC midnight lies outside the range, so that point is left out.
  EXPECT_EQ(packages({at("t", kNow), at("next day", today + kDay)}), (std::vector<std::string>{"t"}));
  EXPECT_TRUE(packages({at("next day", today + kDay)}).empty());
  // With no packages there is nothing to post, and the form is empty even though a device id was
  // given.
  EXPECT_EQ(RvAPointUpload::pointForm(*RvAPointUpload::parse({at("next day", today + kDay)}, kNow), "d"),
            base::json::object());
}

TEST(RvAPointUploadParseTest, ParameterHashIsTheMD5OfKeysAndValuesInOrder) {
  // The text to hash runs through the keys in sorted order, each followed by its value, so a:1 and
  // b:"x" give "a1bx" although b is written first.
  EXPECT_EQ(RvAPointUpload::hashWithDictionary(base::json{{"b", "x"}, {"a", 1}}), RvStatUrlCoder::md5String("a1bx"));
  // Absent, empty and non-object parameters have no hash, which is distinct from a hash of empty
  // text.
  EXPECT_FALSE(RvAPointUpload::hashWithDictionary(std::nullopt));
  EXPECT_FALSE(RvAPointUpload::hashWithDictionary(base::json::object()));
  EXPECT_FALSE(RvAPointUpload::hashWithDictionary(base::json{1, 2}));
}

TEST(RvAPointUploadParseTest, FormsLeaveOutTheMissingChannel) {
  // The channel outlives a test, so it is cleared here to start from a known state.
  RvStatCoreParam::setChannel(std::nullopt);
  auto root = RvAPointUpload::parse({point(kRvAPointTextProperty, "c", "k", "v")}, kNow);
  base::json form = RvAPointUpload::pointForm(*root, "dev");
  EXPECT_TRUE(form.contains("stat_value"));
  EXPECT_EQ(form["device_id"], "dev");
  EXPECT_FALSE(form.contains("channel"));
  base::json net = RvAPointUpload::netRequestForm({}, "dev");
  EXPECT_FALSE(net.contains("app_channel"));
  for (const char* name :
       {"app_id", "app_key", "app_package", "device_uuid", "app_version", "device_model", "device_os", "time"}) {
    EXPECT_TRUE(net.contains(name)) << name;
  }
  // The list travels as JSON text inside the form, so no records give the two characters [] and
  // not a missing field.
  EXPECT_EQ(net["net_value"], "[]");

  RvStatCoreParam::setChannel("store");
  // The same root as before now yields a channel, so the value is read when the form is built and
  // not when the points are parsed.
  EXPECT_EQ(RvAPointUpload::pointForm(*root, "dev")["channel"], "store");
  EXPECT_EQ(RvAPointUpload::netRequestForm({}, "dev")["app_channel"], "store");
  RvStatCoreParam::setChannel(std::nullopt);
}

// Keeps what the uploader reports and then signals. The results are stored before done.set(), so a
// test that waits on done first sees the complete state and content.
class RecordingDelegate final : public RvAMakePackagePoolDelegate {
 public:
  void sendPointDidFinishStateContent(RvAPointUpload&, int32_t state, const base::json&) override {
    pointState = state;
    done.set();
  }
  void sendNetRequestDidFinishStateContent(RvAPointUpload&, int32_t state, const base::json& content) override {
    netState = state;
    netContent = content;
    done.set();
  }
  // 99 means that no callback has come; a finished send is expected to overwrite it with 0.
  std::atomic<int32_t> pointState{99};
  std::atomic<int32_t> netState{99};
  base::json netContent;
  platform::Event done;
};

class RvAPointUploadTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    service = StatService::install(cloud);
    ASSERT_TRUE(cloud.startTls().ok());
    RvStatServiceConfig config;
    // The address and certificate come from the running server, so this has to follow startTls().
    // The certificate lets the client verify the local server.
    config.root = cloud.tlsBaseUrl();
    config.caCertificates = cloud.caCertificatePem();
    RvANetworkUtils::setServiceConfig(config);
  }
  void TearDown() override {
    // Lets pending work finish while the server is still up; stopping the server first could make
    // a late request fail.
    platform::runUntilIdle();
    cloud.stop();
    TempHome::TearDown();
  }
  devcloud::DevCloud cloud;
  std::shared_ptr<StatService> service;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<RvAPointUpload> upload = RvAPointUpload::shareSingletion();
};

TEST_F(RvAPointUploadTest, PostsTheDocumentAndTheReportAndTellsTheDelegate) {
  upload->sendPointDelegate({}, delegate);
  // The check below relies on this empty task running after any work the call above put on the
  // queue. Otherwise 99 could just mean "not yet".
  upload->getTaskQueue()->sync([] {});
  EXPECT_EQ(delegate->pointState, 99) << "no points, no send";

  const double now = tarlin::test::kStartDate.secondsSince1970;
  upload->sendPointDelegate({point(kRvAPointCountedEvent, "c", "tap", int64_t{1}, now)}, delegate);
  delegate->done.wait();
  EXPECT_EQ(delegate->pointState, 0);
  // Exactly one form arrived, which also confirms that the earlier call with an empty list posted
  // nothing.
  ASSERT_EQ(service->forms(StatService::kStatsPath).size(), 1u);

  // The event is still set from the first send. Without the reset the next wait could return
  // before the second callback.
  delegate->done.reset();
  // Set before the send, because the server's reply carries these settings and the delegate
  // receives them as its content.
  service->setNetworkControl({.banTime = 5.0, .sampleRate = 100, .delay = 61000});
  RvANetRequestModel record;
  record.strURL = "https://a.example/x";
  record.nStateCode = 404;
  upload->sendNetRequestDelegate({record}, delegate);
  delegate->done.wait();
  EXPECT_EQ(delegate->netState, 0);
  EXPECT_EQ(delegate->netContent, (base::json{{"ban_time", 5.0}, {"sample_rate", 100}, {"delay", 61000}}));
  ASSERT_EQ(service->forms(StatService::kNetworkPath).size(), 1u);
}

}  // namespace
