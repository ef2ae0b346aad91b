/*
 * Checks the energy center against a simulated cloud: who may use the feature, how credit info is
 * held and stored, and what is sent and taken in for missions and exchanges. Finished missions
 * wait in a queue, are uploaded, and leave it when a status reply lists them; after that they can
 * be claimed. Credit info is held in the shared center and also stored locally under a key with
 * the user's id, and the exchange time decides between the two. Requests need a signed-in user,
 * and the tests pump the main queue until the completion has run.
 */
#include "energy/TLEnergyCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "FixedActivity.h"
#include "base/Calendar.h"
#include "base/JsonParse.h"
#include "devcloud/CreditService.h"
#include "devcloud/UsersRouter.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyEvent.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "support/MakersCloudFixture.h"

namespace {

using energytest::FixedActivity;
using tarlin::test::kStartDate;
using tarlin::test::virtualClock;

// The start of the tests in milliseconds, as the GET queries carry it.
constexpr int64_t kStartMilliseconds = 1772409600000;

// What a completion was called with, and how often.
struct Outcome {
  // Counted rather than flagged, so that a completion called twice is noticed as well as one that
  // is not called.
  int calls = 0;
  base::json reply;
  std::optional<base::Error> error;
  bool onMainThread = false;
};

class TLEnergyCenterTest : public tarlin::test::MakersCloudTest {
 protected:
  // The base fixture goes first because the services are installed on its cloud. The credit
  // service takes the users router, so the router is installed before it.
  void SetUp() override {
    MakersCloudTest::SetUp();
    credit = devcloud::CreditService::install(cloud, *devcloud::UsersRouter::install(cloud));
  }
  // The gate test changes the default locale of the whole process; it is put back here so that
  // later tests don't inherit it.
  void TearDown() override {
    base::Calendar::setDefaultLocale(tarlin::test::kLocale);
    MakersCloudTest::TearDown();
  }

  // Starts a request with a recording completion and pumps until it ran.
  template <class Start>
  std::shared_ptr<Outcome> run(Start start) {
    // Shared with the completion, so the record stays valid even if the completion runs after this
    // function has returned.
    auto outcome = std::make_shared<Outcome>();
    start([outcome](const base::json& reply, const std::optional<base::Error>& error) {
      ++outcome->calls;
      outcome->reply = reply;
      outcome->error = error;
      outcome->onMainThread = platform::isMainThread();
    });
    platform::runUntilIdle();
    EXPECT_EQ(outcome->calls, 1);
    return outcome;
  }

  // The requests whose path starts with "/users/", in the order they were sent. rfind with
  // position 0 matches at the start only, so other traffic, such as a path that merely contains
  // the word, is left out.
  std::vector<devcloud::Request> userRequests() const {
    std::vector<devcloud::Request> found;
    for (const auto& request : cloud.requests()) {
      if (request.path.rfind("/users/", 0) == 0) found.push_back(request);
    }
    return found;
  }
  // Uses the id in login, so a test has to store the result of signIn() there before it asks for a
  // path.
  std::string path(const std::string& route) const { return "/users/" + login.appToken.userId + "/" + route; }
  static std::vector<std::string> ids(const std::vector<TLEnergyEvent>& events) {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event.eventId);
    return out;
  }
  static platform::Preferences& suite() { return *TLEnergyEventManager::shareInstance()->eventFinishedPlist(); }

  devcloud::IdLogin login;
  std::shared_ptr<devcloud::CreditService> credit;
};

TEST_F(TLEnergyCenterTest, TheGateNeedsSimplifiedChineseChinaAndAnEarlyUserId) {
  struct Case {
    const char* language;
    const char* locale;
    const char* user;
    bool enabled;
  };
  // The id limit is inclusive: 3000000000 passes and 3000000001 doesn't. The twenty-digit id is
  // beyond 64 bits and has to count as too large, not wrap round to a small number. For the locale
  // the region decides: "zh_CN" passes without a script, while "zh" has no region and fails.
  const Case cases[] = {
      {"zh-Hans", "zh_Hans_CN", "3000000000", true}, {"zh-Hans", "zh_Hans_CN", "3000000001", false},
      {"zh-Hans", "zh_Hans_CN", "1000000001", true}, {"zh-Hans", "zh_Hans_CN", "", true},  // no user reads 0
      {"zh-Hans", "zh_Hans_CN", "abc", true},                                              // not a number reads 0
      {"zh-Hans", "zh_Hans_CN", "-7", true},         {"zh-Hans", "zh_Hans_CN", "99999999999999999999", false},
      {"zh-Hans-CN", "zh_CN", "1000000001", true},   {"zh-Hant", "zh_Hans_CN", "1000000001", false},
      {"en", "zh_Hans_CN", "1000000001", false},     {"zh-Hans", "zh_Hans_TW", "1000000001", false},
      {"zh-Hans", "en_US", "1000000001", false},     {"zh-Hans", "zh", "1000000001", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::Preferences::standard().setObjectForKey(base::json::array({c.language}), "AppleLanguages"));
    base::Calendar::setDefaultLocale(c.locale);
    KVUserInfo::defaultUserInfo()->updateUserId(c.user);
    EXPECT_EQ(TLEnergyCenter::isEnergyEnabled(), c.enabled) << c.language << " " << c.locale << " " << c.user;
  }
}

TEST_F(TLEnergyCenterTest, CreditInfoIsAppliedFieldByField) {
  auto center = TLEnergyCenter::shareInstance();
  // Both times fall on the current day of the test clock. For another day step() and runDistance()
  // would read 0 and hide what was really applied.
  const int64_t today = kStartMilliseconds, later = kStartMilliseconds + 60000;
  center->setCredicInfo({{"totalCredit", 120}, {"step", 8000}, {"runDistance", 2500.5}, {"energyExchangeTime", today}});
  struct Case {
    base::json info;
    uint64_t total, steps;
    float distance;
    int64_t time;
  };
  // The cases build on each other, since the center isn't cleared between them. A text, a negative
  // number or a list gives 0, a text as exchange time keeps the held one, and 7.9 is cut to 7. The
  // last case therefore still reads the 7, 12 and later time of the case before it.
  const Case cases[] = {
      {base::json::object(), 0, 0, 0, today},  // missing keys give 0 and keep the time
      // A null exchange time keeps the held one; the rest is replaced.
      {{{"totalCredit", 130}, {"step", 9000}, {"runDistance", 10.5}, {"energyExchangeTime", nullptr}},
       130,
       9000,
       10.5f,
       today},
      {{{"totalCredit", "140"}, {"step", -5}, {"runDistance", {1}}, {"energyExchangeTime", "3000"}}, 0, 0, 0, today},
      {{{"totalCredit", 7.9}, {"step", 12}, {"energyExchangeTime", later}}, 7, 12, 0, later},
      {base::json::array({{{"totalCredit", 1}}}), 7, 12, 0, later},  // not a dictionary: nothing
  };
  for (const Case& c : cases) {
    center->setCredicInfo(c.info);
    EXPECT_EQ(center->totalCredic(), c.total) << c.info.dump();
    EXPECT_EQ(center->step(), c.steps) << c.info.dump();
    EXPECT_EQ(center->runDistance(), c.distance) << c.info.dump();
    EXPECT_EQ(center->energyExchangeTime(), c.time) << c.info.dump();
  }
}

TEST_F(TLEnergyCenterTest, TheExchangedAmountsCountOnlyOnTheDayOfTheExchange) {
  KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
  auto center = TLEnergyCenter::shareInstance();
  const base::json info = {{"totalCredit", 40}, {"step", 6000}, {"runDistance", 1500}, {"energyExchangeTime", nullptr}};
  // Kept without its null, per user.
  center->saveCreditInfoToLocal(info);
  EXPECT_EQ(TLEnergyCenter::creditInfoKey(), "creditInfo of user 1000000001");
  // The null exchange time is gone from the stored copy, and the other three values come back
  // unchanged.
  EXPECT_EQ(center->readCreditInfoToLocal(), (base::json{{"totalCredit", 40}, {"step", 6000}, {"runDistance", 1500}}));
  // Without an exchange time nothing was exchanged today.
  EXPECT_EQ(center->step(), 0u);

  struct Case {
    double exchangedAt;  // seconds from the start (08:00 in Shanghai)
    uint64_t steps;
  };
  // The clock starts at 08:00, so eight hours back is the midnight that opens the day and sixteen
  // hours on is the one that closes it. The first belongs to today, the second doesn't.
  const Case cases[] = {
      {-8 * 3600, 6000},         // today's midnight
      {-8 * 3600 - 1, 0},        // a second before it: yesterday
      {15 * 3600 + 3599, 6000},  // 23:59:59 today
      {16 * 3600, 0},            // tomorrow
  };
  for (const Case& c : cases) {
    // Stored info wins only when it is newer than what is held. The second case is one second
    // older than the first, so without this the first case's 6000 steps would stay.
    TLEnergyCenter::shareInstance()->clear();
    base::json stored = info;
    // The 999 ms put each time at the end of its second. The second case then lies one millisecond
    // before midnight and still has to count as yesterday; the third lies one millisecond before
    // tomorrow and still counts as today.
    stored["energyExchangeTime"] =
        static_cast<int64_t>((kStartDate.timeIntervalSince1970() + c.exchangedAt) * 1000) + 999;
    center->saveCreditInfoToLocal(stored);
    // Nothing was handed to setCredicInfo() after the clear, so these amounts can only come from
    // the stored info.
    EXPECT_EQ(center->step(), c.steps) << c.exchangedAt;
    EXPECT_EQ(center->runDistance(), c.steps ? 1500.0f : 0.0f) << c.exchangedAt;
  }
  // The stored info replaces the held fields only when it is newer.
  base::json stored = info;
  // One millisecond older than the info applied below, so the held 100 steps stay. Further down,
  // one millisecond newer is enough for the stored 6000 to replace them.
  stored["energyExchangeTime"] = kStartMilliseconds - 1;
  center->saveCreditInfoToLocal(stored);
  center->setCredicInfo({{"step", 100}, {"energyExchangeTime", kStartMilliseconds}});
  EXPECT_EQ(center->step(), 100u);
  stored["energyExchangeTime"] = kStartMilliseconds + 1;
  center->saveCreditInfoToLocal(stored);
  EXPECT_EQ(center->step(), 6000u);
}

TEST_F(TLEnergyCenterTest, AnotherUserOnTheSameDayStartsFromNothing) {
  KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
  auto center = TLEnergyCenter::shareInstance();
  const base::json exchanged = {
      {"totalCredit", 40}, {"step", 6000}, {"runDistance", 0}, {"energyExchangeTime", kStartMilliseconds}};
  // The exchange is both held in the center and stored under the first user's key, so a change of
  // user has to get past both.
  center->setCredicInfo(exchanged);
  center->saveCreditInfoToLocal(exchanged);
  TLEnergyActivitySource::install(std::make_shared<FixedActivity>(6250, 0));
  TLEnergyBar::updateEnergyBarValue();
  EXPECT_EQ(TLEnergyBar::currentValue(), 2u) << "250 steps above the exchanged 6,000";

  // The account's hooks: clear at sign-out, reload at the next sign-in.
  const std::pair<const char*, void (TLEnergyCenter::*)()> moments[] = {
      {"signed out", &TLEnergyCenter::clear}, {"signed in", &TLEnergyCenter::reloadForCurrentUser}};
  for (const auto& [moment, hook] : moments) {
    // The id changes before the hook runs, so a reload looks under the second user's key, where
    // nothing is stored.
    KVUserInfo::defaultUserInfo()->updateUserId("1000000002");
    ((*center).*hook)();
    EXPECT_EQ(center->totalCredic(), 0u) << moment;
    EXPECT_EQ(center->energyExchangeTime(), 0) << moment;
    TLEnergyBar::updateEnergyBarValue();
    // 6250 / 125 = 50. Had the first user's 6000 steps been carried over, only 2 would be left,
    // because that exchange is from the same day.
    EXPECT_EQ(TLEnergyBar::currentValue(), 50u) << moment << ": the whole day's 6,250 steps";
  }
  // Back to the first user, whose exchange is read from their own stored info.
  KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
  center->reloadForCurrentUser();
  EXPECT_EQ(center->step(), 6000u);
}

TEST_F(TLEnergyCenterTest, MissionsAreUploadedAndReconciledWithTheService) {
  login = signIn();
  TLEnergyEventManager::eventFinished("1000001");
  // A quarter of a second on, so that the events below carry a time ending in 250 and can be told
  // from the first one.
  virtualClock().setNow(kStartDate.dateByAddingTimeInterval(0.25));
  TLEnergyEventManager::eventFinished("1100001");
  TLEnergyEventManager::eventFinished("1100009");  // a one-time id the service does not know

  auto uploaded = run([](auto done) { TLEnergyCenter::uploadEventsToServer(done); });
  EXPECT_FALSE(uploaded->error);
  EXPECT_TRUE(uploaded->onMainThread);
  auto request = cloud.lastRequest(path("taskStatuses"));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  // Compared as text, so the order of the events and of their keys counts. The events go out in
  // the order they were finished, with their times as numbers in milliseconds.
  EXPECT_EQ(request->body, R"([{"eventType":10,"eventId":"1000001","eventTime":1772409600000},)"
                           R"({"eventType":11,"eventId":"1100001","eventTime":1772409600250},)"
                           R"({"eventType":11,"eventId":"1100009","eventTime":1772409600250}])");
  EXPECT_EQ(credit->uploads(login.appToken.userId).size(), 1u);
  EXPECT_EQ(TLEnergyEventManager::unsyncEvents().size(), 3u) << "uploading leaves the queue as it is";

  auto statuses = run([](auto done) { TLEnergyCenter::getTodaysEventsStatus(done); });
  ASSERT_FALSE(statuses->error);
  // The clock stands 250 ms past the second, but the query carries whole seconds, unlike the event
  // times in the upload.
  EXPECT_EQ(cloud.lastRequest(path("taskStatuses"))->param("eventTime"), "1772409600000");
  EXPECT_EQ(statuses->reply["items"].size(), 2u);
  // Listed missions leave the queue; the unknown one waits for the next upload.
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), std::vector<std::string>{"1100009"});
  // The listed one-time mission is marked as finished under its own id in the stored preferences.
  EXPECT_TRUE(suite().boolForKey("1100001"));
  std::vector<TLEnergyEvent> today = TLEnergyEventManager::localEventsToday();
  // The mission still waiting in the queue comes first, followed by the two the service has
  // listed.
  ASSERT_EQ(ids(today), (std::vector<std::string>{"1100009", "1000001", "1100001"}));
  EXPECT_EQ(today[1].status, 1);
  EXPECT_TRUE(today[1].receiveEventTime);

  // An empty queue sends nothing and answers at once.
  TLEnergyEventManager::removeFromUnsyncEvents(TLEnergyEventManager::unsyncEvents());
  const size_t sent = userRequests().size();
  // This call doesn't use run(), which pumps before it looks. The completion has to have been
  // called by the time uploadEventsToServer() returns, and the null result shows that no request
  // was started.
  auto empty = std::make_shared<Outcome>();
  EXPECT_EQ(TLEnergyCenter::uploadEventsToServer([empty](const base::json& reply, const auto& error) {
              ++empty->calls;
              empty->reply = reply;
              empty->error = error;
            }),
            nullptr);
  EXPECT_EQ(empty->calls, 1);
  EXPECT_TRUE(empty->reply.is_null());
  EXPECT_FALSE(empty->error);
  // Pumping once more brings out a request that was merely queued, so the unchanged count proves
  // that nothing was sent.
  platform::runUntilIdle();
  EXPECT_EQ(userRequests().size(), sent);
}

TEST_F(TLEnergyCenterTest, TransfersGoOutWithTheirBodiesAsTheServiceRecordsThem) {
  login = signIn();
  const std::string user = login.appToken.userId;
  TLEnergyEventManager::eventFinished("1000001");
  // The order matters: the service has to know the mission from the upload before the status reply
  // can list it as claimable.
  run([](auto done) { TLEnergyCenter::uploadEventsToServer(done); });
  run([](auto done) { TLEnergyCenter::getTodaysEventsStatus(done); });

  // A claimable mission, as the missions screen claims it.
  const TLEnergyEvent mission = TLEnergyEventManager::localEventsToday().at(0);
  // Moves the clock past the moment the mission was finished, so that eventTime and clientTime
  // differ in the body: 1772409600000 for the finish, 1772409630500 for the claim.
  virtualClock().setNow(kStartDate.dateByAddingTimeInterval(30.5));
  auto claimed = run([&](auto done) { TLEnergyCenter::transferCreditFromServerBy(mission, done); });
  ASSERT_FALSE(claimed->error) << claimed->error->toString();
  EXPECT_EQ(claimed->reply["totalCredit"], 5);
  EXPECT_EQ(cloud.lastRequest(path("credit"))->body,
            R"({"eventTime":"1772409600000","credit":"5","clientTime":"1772409630500","eventId":"1000001"})");

  // The energy slot: today's activity above nothing exchanged yet.
  TLEnergyActivitySource::install(std::make_shared<FixedActivity>(2500, 3250));  // 20 + 7
  auto read = run([](auto done) { TLEnergyCenter::getUserCredit(done); });
  ASSERT_FALSE(read->error);
  // The query drops the half second that the transfer body keeps: 1772409630000 here,
  // 1772409630500 there.
  EXPECT_EQ(cloud.lastRequest(path("credit"))->param("clientTime"), "1772409630000");
  EXPECT_EQ(TLEnergyCenter::shareInstance()->totalCredic(), 5u);
  // Refreshed before the exchange so that the bar's value is the 27 that the transfer body carries
  // as its credit.
  TLEnergyBar::updateEnergyBarValue();
  auto exchanged = run(
      [](auto done) { TLEnergyCenter::transferCreditFromServerBy(TLEnergyEvent::initWithEventId("1300000"), done); });
  ASSERT_FALSE(exchanged->error);
  // The event was made from its id alone, so the time of the exchange serves as eventTime as well
  // as clientTime. The steps and metres are sent too, and come back as the amounts exchanged.
  EXPECT_EQ(cloud.lastRequest(path("credit"))->body,
            R"({"eventTime":"1772409630500","credit":"27","step":"2500","runDistance":"3250",)"
            R"("clientTime":"1772409630500","eventId":"1300000"})");
  // The 5 of the claimed mission and the 27 of the exchange.
  EXPECT_EQ(exchanged->reply["totalCredit"], 32);
  EXPECT_EQ(exchanged->reply["energyExchangeTime"], 1772409630500);

  // What the service recorded, parsed.
  const std::vector<base::json> transfers = credit->transfers(user);
  ASSERT_EQ(transfers.size(), 2u);
  EXPECT_EQ(
      transfers[0],
      (base::json{
          {"eventTime", "1772409600000"}, {"credit", "5"}, {"clientTime", "1772409630500"}, {"eventId", "1000001"}}));
  EXPECT_EQ(transfers[1]["credit"], "27");

  // The exchange applied as the home screen does: nothing left to convert today.
  TLEnergyCenter::shareInstance()->setCredicInfo(exchanged->reply);
  TLEnergyCenter::shareInstance()->saveCreditInfoToLocal(exchanged->reply);
  TLEnergyBar::updateEnergyBarValue();
  EXPECT_EQ(TLEnergyBar::currentValue(), 0u);

  // Other kinds send the times and identifier only; the history lists the credits.
  EXPECT_EQ(base::parseJson(TLEnergyCenter::transferBodyForEvent(TLEnergyEvent::initWithEventId("1200001"))),
            (base::json{{"clientTime", "1772409630500"}, {"eventId", "1200001"}}));
  auto history = run([](auto done) { TLEnergyCenter::getUserCreditHistory(30, done); });
  EXPECT_EQ(cloud.lastRequest(path("creditHistory"))->param("count"), "30");
  ASSERT_EQ(history->reply["items"].size(), 2u);
  // The latest transfer comes first, although the mission was claimed before the exchange.
  EXPECT_EQ(history->reply["items"][0]["eventId"], "1300000");
  EXPECT_EQ(history->reply["items"][0]["credit"], 27);
}

TEST_F(TLEnergyCenterTest, NothingGoesOutWithoutAUser) {
  // Without a waiting event the upload would take the path for an empty queue, which answers
  // without an error.
  TLEnergyEventManager::eventFinished("1000001");
  for (const auto& start : std::vector<std::function<void(TLEnergyCenter::Completion)>>{
           [](auto done) { TLEnergyCenter::getUserCredit(done); },
           [](auto done) { TLEnergyCenter::getTodaysEventsStatus(done); },
           [](auto done) { TLEnergyCenter::getUserCreditHistory(30, done); },
           [](auto done) { TLEnergyCenter::uploadEventsToServer(done); },
           [](auto done) {
             TLEnergyCenter::transferCreditFromServerBy(TLEnergyEvent::initWithEventId("1300000"), done);
           },
       }) {
    // run() also checks that the completion is called exactly once, so a missing user is reported
    // to the caller and not passed over in silence.
    auto outcome = run(start);
    EXPECT_TRUE(outcome->error);
  }
  EXPECT_TRUE(userRequests().empty());
  EXPECT_EQ(TLEnergyEventManager::unsyncEvents().size(), 1u);
}

TEST_F(TLEnergyCenterTest, RepliesOfTheWrongShapeChangeNothing) {
  login = signIn();
  // A known total, so that any value taken from a malformed reply would show as something other
  // than 9.
  TLEnergyCenter::shareInstance()->setTotalCredic(9);
  TLEnergyEventManager::eventFinished("1000001");

  credit->setReply("GET", "credit", devcloud::Reply::json(200, base::json::array({{{"totalCredit", 500}}})));
  auto read = run([](auto done) { TLEnergyCenter::getUserCredit(done); });
  EXPECT_FALSE(read->error);
  EXPECT_TRUE(read->reply.is_array()) << "the caller still gets the reply";
  EXPECT_EQ(TLEnergyCenter::shareInstance()->totalCredic(), 9u);
  EXPECT_FALSE(TLEnergyCenter::shareInstance()->readCreditInfoToLocal());

  // In turn: a list in place of the dictionary, items as a dictionary, empty items, and items
  // whose entries are wrong in themselves. In the last one a text as status, a dictionary as id
  // and a bare id must each leave the waiting mission alone, even though its id appears.
  const base::json shapes[] = {
      base::json::array(),
      {{"items", {{"eventId", "1000001"}}}},
      {{"items", base::json::array()}},
      {{"items", base::json::array(
                     {{{"eventId", "1000001"}, {"status", "claimable"}}, {{"eventId", {{"nested", 1}}}}, "1000001"})}},
  };
  for (const base::json& shape : shapes) {
    credit->setReply("GET", "taskStatuses", devcloud::Reply::json(200, shape));
    auto statuses = run([](auto done) { TLEnergyCenter::getTodaysEventsStatus(done); });
    EXPECT_FALSE(statuses->error) << shape.dump();
    // The mission stays queued after each shape, so it is still there for the next upload.
    EXPECT_EQ(TLEnergyEventManager::unsyncEvents().size(), 1u) << shape.dump();
    ASSERT_EQ(TLEnergyEventManager::localEventsToday().size(), 1u) << shape.dump();
    EXPECT_EQ(TLEnergyEventManager::localEventsToday()[0].status, 0) << shape.dump();
  }

  // A failed request passes its error on and stores nothing.
  credit->setReply("GET", "credit", devcloud::Reply::json(500, {{"message", "down"}}));
  auto failed = run([](auto done) { TLEnergyCenter::getUserCredit(done); });
  EXPECT_TRUE(failed->error);
  EXPECT_EQ(TLEnergyCenter::shareInstance()->totalCredic(), 9u);
}

}  // namespace
