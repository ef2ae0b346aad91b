/*
 * Checks a single energy event as a value. The number in its identifier decides type, credit and
 * display texts, and events are built either from a service dictionary, which may refuse bad
 * values, or from an archive with numbered keys. Most tests need no set-up; the one for the energy
 * slot goes through the shared activity source and energy bar.
 */
#include "energy/TLEnergyEvent.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FixedActivity.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/StoreCoder.h"

namespace {

TEST(TLEnergyEventTest, TypeAndCreditFollowTheIdentifier) {
  struct Case {
    const char* id;
    TLEnergyEventType type;
    uint64_t credit;  // with a stored credit of 7
  };
  // The identifier is read as a leading number: blanks before it and letters after it are ignored,
  // so " 1100002x" counts as 1100002. Text without a number gives 0, which like -3 falls in the
  // daily range. Daily and one-time missions have fixed credits of 5 and 10; the other types here
  // return the stored 7.
  const Case cases[] = {
      {"1000001", TLEnergyEventTypeDaily, 5},
      {"1000005", TLEnergyEventTypeDaily, 5},
      {"1100000", TLEnergyEventTypeOnce, 10},
      {"1199999", TLEnergyEventTypeOnce, 10},
      {"1200000", TLEnergyEventTypeMallExchange, 7},
      {"1200001", TLEnergyEventTypeMallRebate, 7},
      {"1200002", TLEnergyEventTypeUnknown, 7},
      {"1300001", TLEnergyEventTypeUnknown, 7},
      {"abc", TLEnergyEventTypeDaily, 5},
      {"", TLEnergyEventTypeDaily, 5},  // not a number: value 0
      {"-3", TLEnergyEventTypeDaily, 5},
      {" 1100002x", TLEnergyEventTypeOnce, 10},
      {"99999999999999999999", TLEnergyEventTypeUnknown, 7},
  };
  for (const Case& c : cases) {
    TLEnergyEvent event = TLEnergyEvent::initWithEventId(c.id);
    event.setCredit(7);
    EXPECT_EQ(event.eventType(), c.type) << c.id;
    EXPECT_EQ(event.credit(), c.credit) << c.id;
  }
}

TEST(TLEnergyEventTest, TheEnergySlotIsWorthTheBarsValue) {
  TLEnergyEvent slot = TLEnergyEvent::initWithEventId("1300000");
  slot.setCredit(99);
  EXPECT_EQ(slot.eventType(), TLEnergyEventTypeEnergySlot);
  // The stored 99 is ignored. The expected 0 holds only while the bar has not yet been updated in
  // this process.
  EXPECT_EQ(slot.credit(), 0u);
  TLEnergyActivitySource::install(std::make_shared<energytest::FixedActivity>(2500, 0));  // 20 units
  // The bar takes its value from the source at this call. The slot made earlier then reports 20,
  // because credit() asks the bar each time instead of keeping a copy.
  TLEnergyBar::updateEnergyBarValue();
  EXPECT_EQ(slot.credit(), 20u);
  EXPECT_EQ(slot.discriptionForStatus(), "完成 能量槽 任务，可获得20能量");
}

TEST(TLEnergyEventTest, DisplayTextsAreTheTablesForEveryMission) {
  const base::json table = TLEnergyEventManager::eventLocalDic();
  ASSERT_EQ(table.size(), 14u);
  // Two texts are pinned literally, since the loop below compares events with the same table and
  // would not notice a wrong entry in it.
  EXPECT_EQ(table["1000005"]["eventDescription"], "将达标/消耗页面分享至任意社交平台");
  EXPECT_EQ(table["1100000"]["eventDescription"], "成功绑定Zentrix手环");
  for (const auto& [id, texts] : table.items()) {
    TLEnergyEvent event = TLEnergyEvent::initWithEventId(id);
    EXPECT_EQ(event.eventName(), texts["eventName"]) << id;
    EXPECT_EQ(event.eventDescription(), texts["eventDescription"]) << id;
  }
  EXPECT_EQ(TLEnergyEvent::initWithEventId("1000003").discriptionForStatus(), "完成 酣然入梦 任务，可获得5能量");
  EXPECT_EQ(TLEnergyEvent::initWithEventId("1100004").discriptionForStatus(), "完成 指点江山 任务，可获得10能量");
  // Outside the table there is no name, rather than a placeholder word.
  EXPECT_EQ(TLEnergyEvent::initWithEventId("1000009").eventName(), "");
  // The sentence is still built around the empty name, which leaves two spaces side by side. The
  // credit is 5 because the number lies in the daily range.
  EXPECT_EQ(TLEnergyEvent::initWithEventId("1000009").discriptionForStatus(), "完成  任务，可获得5能量");
}

TEST(TLEnergyEventTest, MapsServiceRecordsWithEveryKeyOptional) {
  // Times may arrive as numbers or as numeric text. The name and type sent along are ignored, as
  // both follow from the identifier.
  auto event = TLEnergyEvent::initWithDictionary({{"eventId", "1100002"},
                                                  {"status", 1},
                                                  {"standardEventTime", 1772409600999},
                                                  {"receiveEventTime", "1772409601500"},
                                                  {"credit", 3},
                                                  {"eventName", "ignored"},
                                                  {"eventType", 14}});
  ASSERT_TRUE(event.ok()) << event.error().message;
  EXPECT_EQ(event->eventId, "1100002");
  EXPECT_EQ(event->status, 1);
  // Milliseconds cut to whole seconds.
  EXPECT_EQ(event->standardEventTime, base::Date{1772409600});
  EXPECT_EQ(event->receiveEventTime, base::Date{1772409601});
  // Rebuilt from the stored whole seconds, so the 999 milliseconds of the input do not come back.
  EXPECT_EQ(event->eventTime(), 1772409600000);
  EXPECT_EQ(event->eventType(), TLEnergyEventTypeOnce);
  EXPECT_EQ(event->eventName(), "一鸣惊人");

  auto empty = TLEnergyEvent::initWithDictionary(base::json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->eventId, "");
  EXPECT_EQ(empty->status, 0);
  EXPECT_FALSE(empty->standardEventTime);
  // An event without a finish time answers 0, not an error.
  EXPECT_EQ(empty->eventTime(), 0);

  struct Case {
    base::json dictionary;
    bool maps;
    std::string id;
  };
  // Null counts as absent. One value of the wrong kind refuses the whole dictionary: a boolean is
  // no status, 1.5 is no identifier though 2.9 passes as a status, and a credit may be neither
  // negative nor as large as the highest unsigned 64-bit number.
  const Case cases[] = {
      {{{"eventId", 1000001}}, true, "1000001"},  // a number is taken as its text
      {{{"eventId", nullptr}, {"status", nullptr}}, true, ""},
      {{{"eventId", "1000001"}, {"status", 2.9}}, true, "1000001"},
      {{{"eventId", "x"}}, true, "x"},
      {{{"eventId", {1, 2}}}, false, ""},
      {{{"eventId", "1000001"}, {"status", "two"}}, false, ""},
      {{{"eventId", "1000001"}, {"status", true}}, false, ""},
      {{{"eventId", "1000001"}, {"standardEventTime", {{"ms", 1}}}}, false, ""},
      {{{"eventId", "1000001"}, {"credit", -5}}, false, ""},
      {{{"eventId", "1000001"}, {"credit", 18446744073709551615u}}, false, ""},
      {{{"eventId", 1.5}}, false, ""},
      {base::json::array(), false, ""},
      {"1000001", false, ""},
  };
  for (const Case& c : cases) {
    auto mapped = TLEnergyEvent::initWithDictionary(c.dictionary);
    EXPECT_EQ(mapped.ok(), c.maps) << c.dictionary.dump();
    // The identifier is compared only after success, as a refused result holds no event to look
    // into.
    if (mapped.ok()) EXPECT_EQ(mapped->eventId, c.id) << c.dictionary.dump();
  }
}

TEST(TLEnergyEventTest, ArchivesFiveFieldsUnderTheirNumberedKeys) {
  TLEnergyEvent event = TLEnergyEvent::initWithEventId("1000004");
  event.status = 2;
  event.syncFlag = -1;
  // A quarter second is exact in binary, so the comparisons below can demand equality and still
  // show that archiving, unlike the service mapping, keeps fractions.
  event.receiveEventTime = base::Date{1772409600.25};
  event.standardEventTime = base::Date{1772409500};
  // Set only to show that the credit is left out of the archive.
  event.setCredit(9);
  foundation::StoreCoder coder;
  event.encodeWithCoder(coder);
  EXPECT_EQ(coder.values(),
            (base::json{{"1", "1000004"}, {"3", 2}, {"4", -1}, {"5", 1772409600.25}, {"6", 1772409500.0}}));
  std::optional<TLEnergyEvent> back = TLEnergyEvent::initWithCoder(coder);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->eventId, "1000004");
  EXPECT_EQ(back->status, 2);
  EXPECT_EQ(back->syncFlag, -1);
  EXPECT_EQ(back->receiveEventTime, event.receiveEventTime);
  EXPECT_EQ(back->standardEventTime, event.standardEventTime);

  // Without times the keys are absent; without an identifier nothing decodes.
  foundation::StoreCoder bare;
  TLEnergyEvent::initWithEventId("1100000").encodeWithCoder(bare);
  EXPECT_FALSE(bare.containsValue("5"));
  EXPECT_FALSE(bare.containsValue("6"));
  EXPECT_FALSE(TLEnergyEvent::initWithCoder(foundation::StoreCoder(base::json{{"3", 1}})));
  // A numeric identifier is refused here, whereas the service mapping takes it as its text.
  EXPECT_FALSE(TLEnergyEvent::initWithCoder(foundation::StoreCoder(base::json{{"1", 1000001}})));
}

TEST(TLEnergyEventTest, EventsAreEqualByIdentifierAlone) {
  TLEnergyEvent a = TLEnergyEvent::initWithEventId("1000002");
  TLEnergyEvent b = TLEnergyEvent::initWithEventId("1000002");
  // Status and time differ on purpose and must not affect equality.
  b.status = 2;
  b.standardEventTime = base::Date{5};
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), 1000002u);
  // Identifiers are compared as text, so a leading zero makes another event even though the number
  // is the same.
  EXPECT_FALSE(a == TLEnergyEvent::initWithEventId("01000002"));
}

}  // namespace
