/*
 * These tests cover the voice settings of a run: how a config text is read, and how one config
 * moves between memory, the RunConfig file and the cloud double. A settings object made by
 * create() picks up the file. Sending posts the config in memory and writes the file only on
 * success, whereas fetching changes memory and leaves the file alone. The fixture signs in and
 * opens the store before a test creates settings, and sync() waits until the completion has run.
 */
#include "sport/KVSportRunSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "devcloud/RunService.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "sport/KVSportModel.h"
#include "sport/KVSportPersistenceStack.h"
#include "support/MakersCloudFixture.h"

namespace {

TEST(KVSportRunConfigItemTest, ReadsTextsOrFallsBack) {
  struct Case {
    std::optional<std::string> text;
    bool on;
    int64_t hz;
  };
  // No text at all means the defaults, voice on with a value of 1. A text that is present but
  // unusable means off and 0. Fields are judged one by one: "yes" is no boolean, and 1e300 does
  // not fit an int64_t.
  const Case cases[] = {
      {std::nullopt, true, 1},
      {"", false, 0},
      {"{\"voiceStatus\":true,\"voiceHz\":2}", true, 2},
      {"{\"voiceStatus\":false}", false, 0},
      {"not json", false, 0},
      {"[1,2]", false, 0},
      {"{\"voiceStatus\":\"yes\",\"voiceHz\":1e300}", false, 0},
  };
  for (const Case& c : cases) {
    KVSportRunConfigItem item = KVSportRunConfigItem::initWithJson(c.text);
    EXPECT_EQ(item.isVoiceSwitchOn(), c.on) << c.text.value_or("(none)");
    EXPECT_EQ(item.voiceHz, c.hz) << c.text.value_or("(none)");
  }
  KVSportRunConfigItem on = KVSportRunConfigItem::initWithJson(std::nullopt);
  // The text is compared to the letter, spacing and key order included, because this same string
  // is posted and written to the file.
  EXPECT_EQ(on.toJson(), "{  \"voiceHz\": 1,  \"voiceStatus\": true}");
  EXPECT_EQ(on.description(), on.toJson());
}

class KVSportRunSettingsTest : public tarlin::test::MakersCloudTest {
 protected:
  // The base fixture goes first because the service is installed on its cloud. The folder must
  // exist before the store opens in it and before tests write their config file there.
  void SetUp() override {
    MakersCloudTest::SetUp();
    runs = devcloud::RunService::install(cloud);
    signIn();
    folder = platform::Files::documentsDirectory() + "/10001";
    std::filesystem::create_directories(folder);
    KVSportPersistenceStack::sharedInstance()->setupStoreDirectoryURLFileNameModelURL(folder, KVSportModel::kName,
                                                                                      KVSportModel::bundleModelURL());
  }
  // Queued work runs to its end while the cloud still stands; only then does the base fixture take
  // it down.
  void TearDown() override {
    platform::runUntilIdle();
    MakersCloudTest::TearDown();
  }

  // Runs one send or fetch to its end and answers the error. The handler refers to locals of this
  // function, so it has to be called before the return, and exactly once.
  std::optional<base::Error> sync(bool up, const std::shared_ptr<KVSportRunSettings>& settings) {
    std::optional<base::Error> outcome;
    int calls = 0;
    auto handle = [&](const std::optional<base::Error>& error) {
      outcome = error;
      ++calls;
    };
    if (up) {
      settings->syncConfigToServerComplateHandle(handle);
    } else {
      settings->syncConfigFormServerComplateHandle(handle);
    }
    platform::runUntilIdle();
    EXPECT_EQ(calls, 1);
    return outcome;
  }

  std::string configFile() const { return folder + "/RunConfig"; }

  std::shared_ptr<devcloud::RunService> runs;
  std::string folder;
};

// A missing file is not the same as a missing text: here the voice is off with 0, whereas
// initWithJson without a text turns it on with 1.
TEST_F(KVSportRunSettingsTest, FreshSettingsWithoutAFile) {
  auto settings = KVSportRunSettings::shareInstance();
  // The shared instance is one object for all callers. The tests below use create() instead, so
  // that each object reads the file its test has just written.
  EXPECT_EQ(settings, KVSportRunSettings::shareInstance());
  EXPECT_EQ(settings->runType, 1u);
  EXPECT_FALSE(settings->voiceSwitchOn());
  EXPECT_EQ(settings->voiceFrequency(), 0);
  EXPECT_FALSE(settings->debugModel);
  EXPECT_FALSE(settings->simulateGPSPoint);
  EXPECT_EQ(settings->getConfigReqeust->type, KVSportConfigTypeRun);
  EXPECT_EQ(settings->postConfigReqeust->type, KVSportConfigTypeRun);
  EXPECT_EQ(settings->configItem().runConfigPath(), configFile());
}

TEST_F(KVSportRunSettingsTest, ASendWritesTheFileAndAFetchReplacesTheConfigInMemoryOnly) {
  // The unnamed stream closes at the end of this statement, so the text is on disk before create()
  // reads it.
  std::ofstream(configFile()) << "{\"voiceStatus\":true,\"voiceHz\":2}";
  auto settings = KVSportRunSettings::create();
  EXPECT_TRUE(settings->voiceSwitchOn());
  EXPECT_EQ(settings->voiceFrequency(), 2);

  // Changes memory only; the new value reaches the service and the file through the send that
  // follows.
  settings->setVoiceFrequency(3);
  EXPECT_FALSE(sync(true, settings));
  auto sent = cloud.lastRequest("/v1/sport/config.json");
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->paramOr("type"), "run");
  EXPECT_EQ(sent->paramOr("config"), settings->configItem().toJson());
  EXPECT_EQ(platform::Files::readFile(configFile()).value(), settings->configItem().toJson());

  // The service's copy comes back; the file keeps what was sent.
  const std::string fileBefore = platform::Files::readFile(configFile()).value();
  auto other = KVSportRunSettings::create();
  // The file has just given this object "on", so it is switched off first. Otherwise the fetch
  // could do nothing and the check would still pass.
  other->setVoiceSwitchOn(false);
  EXPECT_FALSE(sync(false, other));
  EXPECT_TRUE(other->voiceSwitchOn());
  EXPECT_EQ(other->voiceFrequency(), 3);
  EXPECT_EQ(platform::Files::readFile(configFile()).value(), fileBefore);
}

TEST_F(KVSportRunSettingsTest, AFailedSendKeepsTheChoiceInMemoryAndTheFileAsItWas) {
  std::ofstream(configFile()) << "{\"voiceStatus\":true,\"voiceHz\":1}";
  const std::string before = platform::Files::readFile(configFile()).value();
  auto settings = KVSportRunSettings::create();
  settings->setVoiceSwitchOn(false);
  // The refusal sits in the body's code field, and that number becomes the code of the error
  // handed to the caller.
  cloud.setHandler("POST", "/v1/sport/config.json", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.body = R"({"code": 500, "message": "down"})";
    return reply;
  });
  auto error = sync(true, settings);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 500);
  // The user's choice outlives the failed send in memory, while the file still holds the old one,
  // so a newly created object would read "on" again.
  EXPECT_FALSE(settings->voiceSwitchOn());
  EXPECT_EQ(platform::Files::readFile(configFile()).value(), before);

  // A fetch that fails leaves the config alone; one without a text turns it on.
  cloud.setHandler("GET", "/v1/sport/config.json", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.body = R"({"code": 500, "message": "down"})";
    return reply;
  });
  EXPECT_TRUE(sync(false, settings));
  EXPECT_FALSE(settings->voiceSwitchOn());
  cloud.setHandler("GET", "/v1/sport/config.json", [](const devcloud::Request&) {
    devcloud::Reply reply;
    // A successful reply whose data has no config text counts as no text at all, which gives the
    // defaults: voice on, value 1.
    reply.body = R"({"code": 1, "data": {}})";
    return reply;
  });
  EXPECT_FALSE(sync(false, settings));
  EXPECT_TRUE(settings->voiceSwitchOn());
  EXPECT_EQ(settings->voiceFrequency(), 1);
}

}  // namespace
