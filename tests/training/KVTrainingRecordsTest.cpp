// The training records as they fill themselves from replies: nulls and
// numeric texts, the action's video choice and its count and time modes, the
// display texts of the user's trainings, the catalogue's conversions and
// key-value filling that ignores unknown keys.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "training/KVMyTrainingModel.h"
#include "training/KVTrainingActionModel.h"
#include "training/KVTrainingCenterModel.h"
#include "training/KVTrainingDetailModel.h"
#include "training/KVTrainingModel.h"
#include "training/KVTrainingStatisticsModel.h"
#include "training/KVTraningMovementsModel.h"
#include "training/TrainingValues.h"

namespace {

using base::json;

// A null reads like a missing value: flags and texts stay unset, and numbers become 0.
TEST(KVTrainingRecordsTest, StatisticsReadNullsAsNothingAndNumbersFromTexts) {
  const json nulls = {{"newUser", nullptr},
                      {"backgroundImage", nullptr},
                      {"totalUserNumber", nullptr},
                      {"lastTrainingName", nullptr},
                      {"trainingTime", nullptr}};
  const KVTrainingStatisticsModel empty = KVTrainingStatisticsModel::initModel(nulls);
  EXPECT_FALSE(empty.newUser);
  EXPECT_FALSE(empty.backgroundImage);
  EXPECT_FALSE(empty.lastTrainingName);
  EXPECT_EQ(empty.totalUserNumber, 0);
  EXPECT_EQ(empty.trainingTime, 0);

  // Number fields also take texts and fractions: "9345" gives 9345, 90000.7 is cut to 90000, and
  // "3 times" yields its leading 3. The twenty-digit text exceeds int64_t and must stop at
  // INT64_MAX rather than wrap.
  const KVTrainingStatisticsModel filled =
      KVTrainingStatisticsModel::initModel({{"newUser", true},
                                            {"totalUserNumber", "9345"},
                                            {"trainingTime", 90000.7},
                                            {"lastTrainingName", 12},
                                            {"finishNumber", "3 times"},
                                            {"lastTrainingId", "99999999999999999999"}});
  EXPECT_TRUE(filled.newUser);
  EXPECT_EQ(filled.totalUserNumber, 9345);
  EXPECT_EQ(filled.trainingTime, 90000);
  EXPECT_FALSE(filled.lastTrainingName) << "a number is no text";
  EXPECT_EQ(filled.finishNumber, 3);
  EXPECT_EQ(filled.lastTrainingId, INT64_MAX) << "held to the 64-bit range";
}

// 1234567890123 does not fit in 32 bits, so a narrower read on the way would change it. A text
// under content is dropped to null, while an object is kept.
TEST(KVTrainingRecordsTest, CentreEntriesKeepIdentifiersWholeAndOnlyAnObjectAsContent) {
  const KVTrainingCenterModel model = KVTrainingCenterModel::initModel({{"id", 1234567890123LL},
                                                                        {"trainingId", "-42"},
                                                                        {"name", "晨间唤醒"},
                                                                        {"content", "not an object"},
                                                                        {"time", "60001"},
                                                                        {"location", nullptr}});
  EXPECT_EQ(model.id, 1234567890123LL);
  EXPECT_EQ(model.trainingId, -42);
  EXPECT_EQ(model.name, "晨间唤醒");
  EXPECT_TRUE(model.content.is_null());
  EXPECT_FALSE(model.location);
  EXPECT_EQ(model.time, 60001);
  EXPECT_TRUE(KVTrainingCenterModel::initModel({{"content", {{"a", 1}}}}).content.is_object());
}

// Each started minute counts: 60000 ms is exactly one, 60001 already two. Zero and negative
// durations give "0".
TEST(KVTrainingRecordsTest, MinutesAreRoundedUp) {
  const std::pair<int64_t, const char*> cases[] = {{0, "0"},      {1, "1"},      {60000, "1"}, {60001, "2"},
                                                   {119999, "2"}, {120000, "2"}, {90000, "2"}, {-5, "0"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(training::wholeMinutesText(ms), text) << ms;
}

// Numbers turn into plain digits, except the time, which is shown in started minutes: 60001 ms
// gives "2". No picture is set in the entry, so its text must come out empty.
TEST(KVTrainingRecordsTest, MyTrainingTextsComeFromTheCentreEntry) {
  KVTrainingCenterModel entry;
  entry.name = "腹肌撕裂者";
  entry.time = 60001;
  entry.accumulationNumber = 7;
  entry.consumption = 120;
  entry.trainingId = 1234567890123LL;
  entry.updateTime = 1767225600;
  const KVMyTrainingModel texts = KVMyTrainingModel::modelWithDict(entry);
  EXPECT_EQ(texts.name, "腹肌撕裂者");
  EXPECT_EQ(texts.time, "2");
  EXPECT_EQ(texts.number, "7");
  EXPECT_EQ(texts.consume, "120");
  EXPECT_EQ(texts.trainingId, "1234567890123");
  EXPECT_EQ(texts.updateTime, "1767225600");
  EXPECT_EQ(texts.imageUrl, "");
}

// One action entry of a detail reply with the given videos and durations.
json action(json videos, json duration = R"({"male": 30000, "female": 20000})") {
  // The duration travels as a JSON text inside the JSON. An object is dumped to such a text, while
  // a string is passed on unchanged, which also lets a test send one that does not parse.
  return {{"round", 1},
          {"nextRestTime", 15999},
          {"duration", duration.is_string() ? duration : json(duration.dump())},
          {"audio", {{"name", "深蹲"}, {"id", "a3"}, {"url", "http://m/a3.mp3"}, {"size", 2048}}},
          {"videos", std::move(videos)}};
}

// The id also goes into url and thumbnail, so the chosen video can be told from those as well.
// Like the action's duration, location is a JSON text inside the JSON.
json video(int gender, const char* id, const char* type = "TIME", int64_t time = 0) {
  return {{"gender", gender},
          {"id", id},
          {"url", std::string("http://m/") + id + ".mp4"},
          {"size", 4096},
          {"type", type},
          {"time", time},
          {"thumbnail", std::string("http://m/") + id + ".png"},
          {"difficultyDegree", 2},
          {"location", R"([{"name": "腿部"}])"}};
}

TEST(KVTrainingRecordsTest, AnActionTakesTheLastVideoOfTheCoachsGenderElseTheFirst) {
  const json videos = {video(0, "f1"), video(1, "m1"), video(1, "m2")};
  EXPECT_EQ(KVTrainingDetailModel::modelWithDictCoachGender(action(videos), 1).videoID, "m2");
  EXPECT_EQ(KVTrainingDetailModel::modelWithDictCoachGender(action(videos), 0).videoID, "f1");
  // No video has gender 0 here, so the first one is taken. json::array is spelled out because
  // braces around a single json value can be read as a copy of it instead of an array.
  EXPECT_EQ(KVTrainingDetailModel::modelWithDictCoachGender(action(json::array({video(1, "m1")})), 0).videoID, "m1");

  // Without a video the id and path stay unset and time mode applies. The helper's female duration
  // of 20000 ms gives 20 seconds even though the coach's gender passed is 1.
  const KVTrainingDetailModel none = KVTrainingDetailModel::modelWithDictCoachGender(action(json::array()), 1);
  EXPECT_FALSE(none.videoID);
  EXPECT_FALSE(none.videoPath);
  EXPECT_EQ(none.keepType, 0u);
  EXPECT_EQ(none.needRepeatCount, 20) << "no video: time mode with the female duration";
  EXPECT_EQ(KVTrainingDetailModel::modelWithDictCoachGender(action(nullptr), 1).unit, "秒");
}

// In count mode (keepType 1) the target is the duration divided by the time of one repetition,
// rounded up: 30000 / 4000 = 7.5 gives 8, and 1 / 4000 gives 1. In time mode (keepType 0) it is
// the duration in whole seconds, rounded down: 45500 ms gives 45.
TEST(KVTrainingRecordsTest, CountAndTimeModesTakeTheVideosGendersDuration) {
  struct Case {
    const char* type;
    int videoGender;
    int64_t male, female, repetition;
    uint64_t keepType;
    int64_t target;
    const char* unit;
  };
  // With a repetition time of 0, a positive duration counts as one repetition and a duration of 0
  // as none. A negative duration gives 0. Lower-case "time" is time mode too, where the repetition
  // time of 3000 has no effect.
  const Case cases[] = {
      {"COUNT", 1, 30000, 0, 4000, 1, 8, "次"}, {"COUNT", 1, 32000, 0, 4000, 1, 8, "次"},
      {"COUNT", 1, 1, 0, 4000, 1, 1, "次"},     {"COUNT", 0, 0, 9000, 0, 1, 1, "次"},
      {"COUNT", 1, 0, 9000, 0, 1, 0, "次"},     {"TIME", 1, 45500, 0, 0, 0, 45, "秒"},
      {"time", 0, 0, 59999, 3000, 0, 59, "秒"}, {"COUNT", 1, -3000, 0, 1000, 1, 0, "次"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.male << "/" << c.female);
    const json durations = json{{"male", c.male}, {"female", c.female}}.dump();
    // The coach's gender equals the video's, so the video matches. The duration must come from
    // that same gender: male 0 with female 9000 gives 0 for a video of gender 1.
    const KVTrainingDetailModel model = KVTrainingDetailModel::modelWithDictCoachGender(
        action(json::array({video(c.videoGender, "v", c.type, c.repetition)}), json(durations)), c.videoGender);
    EXPECT_EQ(model.keepType, c.keepType);
    EXPECT_EQ(model.needRepeatCount, c.target);
    EXPECT_EQ(model.unit, c.unit);
  }
  EXPECT_EQ(KVTrainingDetailModel::modelWithDictCoachGender(action(json::array({video(1, "v")}), json("not json")), 1)
                .needRepeatCount,
            0);
}

TEST(KVTrainingRecordsTest, AnActionsMediaLieInTheMediaFolderUnderSafeNames) {
  // One id holds dots and slashes and the other is a number, yet both must lead to a file inside
  // the media folder.
  json entry = action(json::array({video(1, "../../escape")}));
  entry["audio"]["id"] = 77;
  entry["audio"]["size"] = -10;
  const KVTrainingDetailModel model = KVTrainingDetailModel::modelWithDictCoachGender(entry, 1);
  const std::string folder = platform::Files::documentsDirectory() + "/Resources/";
  EXPECT_EQ(model.audioID, "77");
  EXPECT_EQ(model.audioPath, folder + "77.mp3");
  EXPECT_EQ(model.audioSize, 0) << "a negative size declares nothing";
  ASSERT_TRUE(model.videoPath);
  EXPECT_EQ(model.videoPath->rfind(folder, 0), 0u);
  EXPECT_EQ(model.videoPath->find(".."), std::string::npos);
  // The id is replaced by 64 hash digits, and the other 4 characters are ".mp4".
  EXPECT_EQ(model.videoPath->size(), folder.size() + 64 + 4) << *model.videoPath;
  // 15999 ms is cut to 15 whole seconds, not rounded to 16.
  EXPECT_EQ(model.nextRestTime, 15);
  EXPECT_EQ(model.imageURL, "http://m/../../escape.png");

  // The step is built from the entry that the detail record writes, so the two must agree on keys
  // and units. The rest time is already in seconds there and must not be divided again.
  const KVTrainingActionModel step = KVTrainingActionModel::initWithTrainingData(model.actionEntry());
  EXPECT_EQ(step.actionName(), "深蹲");
  EXPECT_EQ(step.actionAudioPath(), folder + "77.mp3");
  EXPECT_EQ(step.actionVideoPath(), *model.videoPath);
  EXPECT_EQ(step.nextRestTime(), 15);
  const json movement = model.movementEntry(true);
  EXPECT_EQ(movement["isDownloaded"], 1);
  EXPECT_EQ(movement["location"], R"([{"name": "腿部"}])");
  EXPECT_EQ(movement["difficultyDegree"], 2);
}

// The names kept here have at most 64 characters, all of them letters, digits, underscores or
// hyphens. One character more, a slash, a dot, a non-ASCII letter or an empty name leads to the
// hash, whose 64 hex digits fit the same limit.
TEST(KVTrainingRecordsTest, SafeFileNamesKeepPlainNamesAndHashTheRest) {
  EXPECT_EQ(training::safeFileName("a3"), "a3");
  EXPECT_EQ(training::safeFileName("v_10-m"), "v_10-m");
  EXPECT_EQ(training::safeFileName(std::string(64, 'x')), std::string(64, 'x'));
  for (const std::string& name : {std::string(65, 'x'), std::string("../x"), std::string("a/b"), std::string(""),
                                  std::string("深蹲"), std::string("a.mp4")}) {
    const std::string safe = training::safeFileName(name);
    EXPECT_EQ(safe.size(), 64u) << name;
    EXPECT_EQ(safe.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
  }
  EXPECT_EQ(training::safeFileName(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(KVTrainingRecordsTest, KeyValueFillingIgnoresKeysWithoutAField) {
  KVTraningMovementsModel movement;
  // The record has no field for extra, so that key is dropped and reads back as null, while the
  // keys beside it are still filled.
  movement.setValuesForKeysWithDictionary({{"name", "深蹲"}, {"extra", 1}, {"isDownloaded", 1}});
  EXPECT_EQ(movement.name, "深蹲");
  EXPECT_EQ(movement.isDownloaded, 1);
  EXPECT_TRUE(movement.valueForKey("extra").is_null());
  // An array has no keys to fill from, so the earlier values must stay.
  movement.setValuesForKeysWithDictionary(json::array({1, 2}));
  EXPECT_EQ(movement.name, "深蹲");

  KVTrainingModel training;
  training.setValueForKey(5, "extra");
  EXPECT_TRUE(training.valueForKey("extra").is_null());
  // The value is kept as given: the text "5" does not become a number.
  training.setValueForKey("5", "id");
  EXPECT_EQ(training.valueForKey("id"), "5");
}

// A catalogue item of the reply with the given suitable-gender codes and body parts.
json catalogueItem(json suitable, json location) {
  // Several values are JSON texts inside the JSON, so the conversion has to parse them a second
  // time. The stray unknown key shows that it does not disturb the filling.
  return {{"id", 3},
          {"name", "全身燃脂"},
          {"coachGender", 0},
          {"time", R"({"male": 1200000, "female": 900000})"},
          {"instrument", R"({"name": "徒手"})"},
          {"function", R"({"name": "燃脂"})"},
          {"location", std::move(location)},
          {"suitableGender", std::move(suitable)},
          {"listPageIllustrated", R"({"male": "http://m/male.png", "female": "http://m/female.png"})"},
          {"unknown", true}};
}

TEST(KVTrainingRecordsTest, CatalogueItemsAreConvertedForTheList) {
  struct Case {
    json suitable;
    json location;
    json genders;
    json picture;
    json parts;
  };
  // The picture text comes through untouched when the codes select no gender, as with "2" or with
  // the number 1 in place of a text.
  const char* asSent = R"({"male": "http://m/male.png", "female": "http://m/female.png"})";
  // The codes choose labels and picture together: "0" gives the female ones, "1" the male ones,
  // and "0,1" both labels with the male picture. Two body parts are both kept, but three are
  // reduced to the first. Empty results are written json::array() because bare braces would make a
  // null, which does not equal an empty array.
  const Case cases[] = {
      {"0,1",
       R"([{"name": "全身"}, {"name": "腿部"}])",
       {"适合女性", "适合男性"},
       "http://m/male.png",
       {"全身", "腿部"}},
      {"0", R"([{"name": "肩部"}, {"name": "背部"}, {"name": "腰腹"}])", {"适合女性"}, "http://m/female.png", {"肩部"}},
      {"1", R"([{"name": "胸部"}])", {"适合男性"}, "http://m/male.png", {"胸部"}},
      {"2", "[]", json::array(), asSent, json::array()},
      {1, "not json", json::array(), asSent, json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suitable.dump());
    const KVTrainingModel model = KVTrainingModel::catalogueModelWithItem(catalogueItem(c.suitable, c.location));
    EXPECT_EQ(model.suitableGender, c.genders);
    EXPECT_EQ(model.listPageIllustrated, c.picture);
    EXPECT_EQ(model.location, c.parts);
    EXPECT_EQ(model.instrument, "徒手");
    EXPECT_EQ(model.function, "燃脂");
    EXPECT_EQ(model.time, 900000) << "the female coach's duration";
    EXPECT_EQ(model.id, 3);
  }
  // The item's coachGender is 0, which needs the female duration. Since only a male one is sent,
  // the time is null instead of borrowing it. The lone brace does not parse, so the instrument is
  // null too.
  json broken = catalogueItem("0", "[]");
  broken["time"] = R"({"male": 1})";
  broken["instrument"] = "{";
  const KVTrainingModel model = KVTrainingModel::catalogueModelWithItem(broken);
  EXPECT_TRUE(model.time.is_null());
  EXPECT_TRUE(model.instrument.is_null());
  EXPECT_TRUE(KVTrainingModel::catalogueModelWithItem("not an object").location.empty());
}

// A whole number gives the same text however it is written, so 42, "42" and 42.0 agree. A
// fraction, an object or a null gives no identifier.
TEST(KVTrainingRecordsTest, IdentifiersReadTheSameAsNumbersOrTexts) {
  EXPECT_EQ(training::identifierText(42), "42");
  EXPECT_EQ(training::identifierText("42"), "42");
  EXPECT_EQ(training::identifierText(42.0), "42");
  EXPECT_EQ(training::identifierText(-7), "-7");
  // This is 2^64 - 1, which the parser holds as an unsigned number. Read as a signed one it would
  // turn into -1.
  EXPECT_EQ(training::identifierText(json::parse("18446744073709551615")), "18446744073709551615");
  EXPECT_FALSE(training::identifierText(4.5));
  EXPECT_FALSE(training::identifierText(json::object()));
  EXPECT_FALSE(training::identifierText(nullptr));
}

}  // namespace
