/*
 * Checks how the call reminder delay travels between the stored text, the four-digit key and the
 * two bytes on the band. The first test covers the plain conversions; the fixture runs the helper
 * against a simulated band and the band store. A chosen delay is stored at once and then written
 * to a connected band, while a write that cannot be made or fails leaves a pending mark for the
 * next set-up. Work that talks to the band goes through the band queue, because a blocking read on
 * the main thread counts as failed.
 */
#include "screens/devices/KVFunctionReminderHelper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "band/control/BandLogicBase.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Dispatch.h"
#include "support/BandLogicWorld.h"

namespace {

using Helper = KVFunctionReminderHelper;

// The key is two hexadecimal digits for on or off, then two for the delay: "10" gives 01 and 0a,
// "30" gives 01 and 1e. "-1" means off and gives "0000". Text without a number reads as 0 but
// still counts as on, hence "0100", and 99 is not cut to the band's limit here.
TEST(KVFunctionReminderHelperKeyTest, TheKeyOfAStoredTextTakesItsIntegerReading) {
  const std::pair<const char*, const char*> cases[] = {
      {"-1", "0000"}, {"3", "0103"},   {"10", "010a"}, {"30", "011e"},
      {"", "0100"},   {"abc", "0100"}, {" 5", "0105"}, {"99", "0163"},
  };
  for (const auto& [stored, key] : cases) EXPECT_EQ(Helper::phoneCallNotifyKey(stored), key) << '"' << stored << '"';
  // The reading skips leading white space, takes one sign and stops at the first character that is
  // not a digit, so "5 5" is 5. With no digits it is 0, and a number too large for 64 bits stops
  // at the nearest limit.
  const std::pair<const char*, int64_t> readings[] = {
      {"", 0},
      {"abc", 0},
      {" 5", 5},
      {"\t-12x", -12},
      {"+7", 7},
      {"5 5", 5},
      {"-", 0},
      {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", INT64_MIN},
  };
  for (const auto& [text, value] : readings) EXPECT_EQ(Helper::integerValue(text), value) << '"' << text << '"';
}

// The helper against the simulated band and the band store.
class KVFunctionReminderHelperTest : public tarlin::test::BandLogicWorld {
 protected:
  static std::shared_ptr<KVBandInfo> store() { return KVBandInfo::defaultBandInfo(); }
  // Empty until a setting has reached the band, which lets a test tell "never written" from
  // "written as off".
  std::optional<base::Bytes> onBand() const { return band_->phoneNotifySetting(); }
  // Runs `work` on the band queue, as the callers do.
  template <typename F>
  auto onBandQueue(F work) {
    // sync returns after the work has run, so the references captured here stay valid. The result
    // needs a default value, so `work` must return something.
    decltype(work()) result{};
    BandLogicBase::bandQueue()->sync([&] { result = work(); });
    return result;
  }
};

TEST_F(KVFunctionReminderHelperTest, AChosenDelayIsWrittenToAConnectedBandAndStored) {
  connectFirst();
  struct Case {
    bool enabled;
    int64_t time;
    base::Bytes band;
    const char* stored;
  };
  // Enabled with -1 falls back to 3 seconds; disabled gives {0, 0} and "-1" whatever the time.
  // With 99 the store keeps the choice while the band holds 30. Neighbouring cases differ in their
  // bytes, so the wait below cannot be satisfied by the previous write.
  const Case cases[] = {
      {true, -1, {1, 3}, "3"},
      {true, 10, {1, 10}, "10"},
      {false, 10, {0, 0}, "-1"},
      {true, 99, {1, 30}, "99"},  // the band takes at most 30 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Helper::syncPhoneCallNotifyEnabledTime(c.enabled, c.time);
    EXPECT_EQ(store()->getPhoneCallNotify(), c.stored) << "stored at once, on the calling thread";
    ASSERT_TRUE(runUntil([&] { return onBand() == c.band; }, 60));
    // The bytes can be on the band before the app has dealt with the outcome, so the pending mark
    // is read a little later.
    platform::runFor(1);
    EXPECT_FALSE(store()->isNendWritePhoneCallNotify());
  }
  EXPECT_EQ(store()->getSysServiceBandDict().count("inComingCallNotifyTime"), 1u);
}

// Chosen while the band is away: stored and marked pending, so the set-up
// after the next synchronisation writes it and clears the mark.
TEST_F(KVFunctionReminderHelperTest, ADelayChosenWithoutTheBandIsWrittenByTheNextSetUp) {
  Helper::syncPhoneCallNotifyEnabledTime(true, 10);
  platform::runFor(1);
  EXPECT_EQ(store()->getPhoneCallNotify(), "10");
  EXPECT_TRUE(store()->isNendWritePhoneCallNotify());
  EXPECT_FALSE(onBand().has_value()) << "no task for a band that is not connected";
  connectFirst();
  // The set-up step is called directly on the band queue in place of a full synchronisation. It
  // finds the pending mark left above and writes {1, 10}.
  EXPECT_TRUE(onBandQueue([&] { return logic_->setupLogic()->updateBandInfoIfNeed(); }));
  EXPECT_EQ(onBand(), (base::Bytes{1, 10}));
  EXPECT_FALSE(store()->isNendWritePhoneCallNotify());
  EXPECT_FALSE(onBandQueue([] { return Helper::isPhoneCallSettingNeedReWrite(); }));
}

TEST_F(KVFunctionReminderHelperTest, AFailedWriteIsMarkedPending) {
  connectFirst();
  blesim::SimulatedBand::Misbehaviour silent;
  silent.silent = true;
  // The band falls silent only after connecting, since the connection itself needs its answers.
  // The delay is stored although the write fails.
  band_->setMisbehaviour(silent);
  Helper::syncPhoneCallNotifyEnabledTime(true, 5);
  ASSERT_TRUE(runUntil([&] { return store()->isNendWritePhoneCallNotify(); }, 120));
  EXPECT_EQ(store()->getPhoneCallNotify(), "5");
}

// The rewrite check compares the stored text's key with the band's bytes,
// the delay in hexadecimal.
TEST_F(KVFunctionReminderHelperTest, TheRewriteCheckComparesTheKeyWithTheBand) {
  connectFirst();
  struct Case {
    const char* stored;
    int64_t bandDelay;
    bool rewrite;
  };
  // "10" gives 010a, which matches a band delay of 10 but not 16, whose key is 0110 and looks
  // alike if read as decimal. A band delay of 0 is written as off, so it matches "-1", while "abc"
  // gives 0100 and needs a rewrite.
  const Case cases[] = {
      {"10", 10, false}, {"10", 16, true}, {"", 3, true}, {"-1", 0, false}, {"abc", 0, true}, {" 5", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(onBandQueue([&] { return logic_->setupLogic()->writePhoneCallNotifyWithTime(c.bandDelay); }));
    store()->updatePhoneCallNotify(std::string(c.stored));
    EXPECT_EQ(onBandQueue([] { return Helper::isPhoneCallSettingNeedReWrite(); }), c.rewrite);
  }
}

// The Bluetooth layer refuses to wait on the main thread: the read counts
// as failed and the wait answers NO at once.
TEST_F(KVFunctionReminderHelperTest, OnTheMainThreadTheReadFailsAndTheWaitAnswersNo) {
  connectFirst();
  // A failed read gives "0000", the same as the key for off. So "-1" seems to match and needs no
  // rewrite, while "3", with key 0103, does.
  EXPECT_EQ(logic_->setupLogic()->readPhoneCallNotifyValue(), "0000");
  store()->updatePhoneCallNotify(std::string("-1"));
  EXPECT_FALSE(Helper::isPhoneCallSettingNeedReWrite());
  store()->updatePhoneCallNotify(std::string("3"));
  EXPECT_TRUE(Helper::isPhoneCallSettingNeedReWrite());
  const double start = platform::Clock::current().monotonicSeconds();
  EXPECT_FALSE(Helper::waitPhoneCallSubscribeNotify());
  // Exact equality is intended: the clock must not have moved at all during the call.
  EXPECT_EQ(platform::Clock::current().monotonicSeconds(), start);
}

TEST_F(KVFunctionReminderHelperTest, SavingTheProfileKeepsOrTurnsOffTheDelay) {
  // Looks through the whole day's events, so the case that must not record comes first; an event
  // from the other case would still be found.
  auto recorded = [] {
    for (const TLEnergyEvent& e : TLEnergyEventManager::localEventsToday()) {
      if (e.eventId == "1100001") return true;
    }
    return false;
  };
  store()->updatePhoneCallNotify(std::string("15"));
  // Emptied after the update, so an entry found later must come from savePhoneCallProfile()
  // itself.
  store()->removeSysServiceBandDict();
  Helper::savePhoneCallProfile(false);
  EXPECT_EQ(store()->getPhoneCallNotify(), "-1");
  EXPECT_FALSE(recorded());
  store()->updatePhoneCallNotify(std::string("15"));
  store()->removeSysServiceBandDict();
  Helper::savePhoneCallProfile(true);
  EXPECT_EQ(store()->getPhoneCallNotify(), "15");
  EXPECT_EQ(store()->getSysServiceBandDict().at("inComingCallNotifyTime"), "15") << "marked for the next upload";
  EXPECT_TRUE(recorded());
  // Reading the file again replaces what is in memory, so the next check sees what was really
  // saved.
  KVBandInfo::reloadFromFile();
  EXPECT_EQ(store()->getPhoneCallNotify(), "15") << "saved";
}

}  // namespace
