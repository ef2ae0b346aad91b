/*
 * Exercises the training service over HTTP: who may call which route, the catalogue and detail
 * data, the media files, and how reports of finished trainings add up to a history and statistics.
 * The fixture signs in two accounts, so that one can be checked against the other; requests carry
 * the first one's token unless a test says otherwise. Addresses found in answers are cut back to
 * paths and requested in turn, which ties the JSON to the files really served. Some tests also use
 * the service object directly, to read what it holds or to make it cut a file, fail or give a set
 * reply.
 */
#include "devcloud/TrainingService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"
#include "base/JsonParse.h"
#include "platform/graphics/Image.h"
#include "platform/media/MediaFormats.h"
#include "devcloud/UsersRouter.h"

namespace tarlin::test {
namespace {

using namespace devcloud;
using base::json;

class TrainingServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    // The users router is installed first because the training service is given a reference to it.
    training = TrainingService::install(cloud, *UsersRouter::install(cloud));
    alice = cloud.accounts().createIdSession(IdProfile{"wechat", "alice", "Alice", ""});
    bob = cloud.accounts().createIdSession(IdProfile{"wechat", "bob", "Bob", ""});
  }

  // The token has three cases: left out, alice's is used; an empty string sends no apptoken
  // header; other text is sent as it stands.
  HttpAnswer call(const std::string& method, const std::string& target, std::optional<std::string> body = std::nullopt,
                  std::optional<std::string> token = std::nullopt) {
    std::vector<std::string> headers;
    const std::string used = token.value_or(alice.appToken.token);
    if (!used.empty()) headers.push_back("apptoken: " + used);
    return send({method, url(target), headers, std::move(body)});
  }
  // rest comes without a leading slash and may carry a query.
  std::string mine(const std::string& rest) const { return "/users/" + alice.account.userId + "/" + rest; }
  // For fields that hold JSON written as a string inside the JSON answer; they need a second
  // parse.
  static json parsedText(const json& value) { return base::parseJson(value.get<std::string>()); }

  std::shared_ptr<TrainingService> training;
  IdLogin alice, bob;
};

TEST_F(TrainingServiceTest, EveryRouteButTheMediaNeedsTheTokenOfItsAccount) {
  struct Case {
    std::string target;
    std::optional<std::string> token;
    long status;
  };
  // The expected statuses tell the refusals apart: 401 for a missing or unknown token, 403 for a
  // valid token used on another account's path, 404 for something that does not exist. Media
  // answers without a token, so a missing file gives 404 there and not 401.
  const Case cases[] = {
      {mine("trainingStatistics"), std::nullopt, 200},
      {mine("trainingStatistics"), std::string(""), 401},
      {mine("trainingStatistics"), std::string("at_unknown"), 401},
      {"/users/" + bob.account.userId + "/trainingStatistics", std::nullopt, 403},
      {"/trainings", std::nullopt, 200},
      {"/trainings", std::string(""), 401},
      {"/trainings/3", std::string(""), 401},
      {"/popularTopics", std::string(""), 401},
      {"/popularTopics/101/trainings", std::nullopt, 200},
      {"/popularTopics/999/trainings", std::nullopt, 404},
      {"/trainings/999", std::nullopt, 404},
      {"/trainings/..", std::nullopt, 404},
      {std::string(TrainingService::kMediaPrefix) + "a1.mp3", std::string(""), 200},
      {std::string(TrainingService::kMediaPrefix) + "nothing.mp4", std::string(""), 404},
  };
  for (const Case& c : cases) EXPECT_EQ(call("GET", c.target, std::nullopt, c.token).status, c.status) << c.target;
}

TEST_F(TrainingServiceTest, TheDetailNamesMediaTheServiceServesWholeOrCut) {
  const json detail = call("GET", "/trainings/9").json();
  // Seven rounds of two actions make 14 entries, so index 13 is the last one, in round 7.
  ASSERT_EQ(detail["content"].size(), 14u) << "seven rounds of two actions";
  EXPECT_EQ(detail["content"][13]["round"], 7);
  EXPECT_EQ(detail["content"][13]["nextRestTime"], 0) << "no rest after the last action";
  const json audio = detail["content"][0]["audio"];
  // The service gives absolute addresses. Cutting off the base address leaves the path, which
  // call() turns into a full address again.
  const std::string path = audio["url"].get<std::string>().substr(cloud.baseUrl().size());
  HttpAnswer whole = call("GET", path, std::nullopt, std::string(""));
  EXPECT_EQ(whole.body.size(), audio["size"].get<size_t>());
  EXPECT_EQ(whole.header("Content-Length"), std::to_string(whole.body.size()));
  EXPECT_EQ(whole.body, *training->media("a1.mp3"));
  // From here on the file is served cut to 10 bytes, so the comparisons with the whole file have
  // to come before this line.
  training->truncateMedia("a1.mp3", 10);
  EXPECT_EQ(call("GET", path, std::nullopt, std::string("")).body.size(), 10u);
  // Fourteen actions of 30000 have thirteen rests of 15000 between them: 420000 + 195000 = 615000.
  // The last action adds no rest, in line with its nextRestTime of 0.
  EXPECT_EQ(parsedText(detail["time"])["male"].get<int64_t>(), 7 * (30000 + 30000) + 13 * 15000);
  EXPECT_EQ(parsedText(detail["content"][0]["videos"][0]["location"])[0]["name"], "全身");
  // Each file is listed once although the rounds repeat it, and the order is part of the check.
  EXPECT_EQ(training->mediaFilesOf(9), (std::vector<std::string>{"a1.mp3", "v1m.mp4", "a9.mp3", "v9m.mp4"}));
}

// The movies have no frames to decode: each carries its movement's picture
// (the thumbnail of the movement's row, drawn at the movie's size) as its
// cover, which the phone shows as the movie's first frame.
TEST_F(TrainingServiceTest, EachMovieCarriesItsMovementsPictureAsItsCover) {
  const json video = call("GET", "/trainings/9").json()["content"][0]["videos"][0];
  // Kept in a named string because the cover is read below through a view into these bytes.
  const std::string movie =
      call("GET", video["url"].get<std::string>().substr(cloud.baseUrl().size()), std::nullopt, std::string("")).body;
  const base::Result<platform::media::MediaInfo> info = platform::media::probeMedia(movie);
  ASSERT_TRUE(info.ok()) << info.error().message;
  ASSERT_TRUE(info->hasVideo);
  // The cover's offset and length are used to cut the picture out of the movie, so an empty one
  // ends the test here.
  ASSERT_GT(info->coverLength, 0u);
  EXPECT_TRUE(info->coverIsPng);
  base::Result<platform::graphics::Image> cover =
      platform::graphics::Image::fromPngData(std::string_view(movie).substr(info->coverOffset, info->coverLength));
  ASSERT_TRUE(cover.ok()) << cover.error().message;
  EXPECT_EQ(cover->size(), info->naturalSize);
  // The thumbnail the row shows, drawn by the same seed: the same colours.
  const std::string thumbnail = video["thumbnail"].get<std::string>();
  base::Result<platform::graphics::Image> row = platform::graphics::Image::fromPngData(
      call("GET", thumbnail.substr(cloud.baseUrl().size()), std::nullopt, std::string("")).body);
  ASSERT_TRUE(row.ok());
  // Each picture is sampled at the middle of its own top row, since the two may differ in width.
  // The tolerance of 2 per channel leaves room for small drawing differences.
  const auto sky = cover->pixel(cover->pixelWidth() / 2, 0), rowSky = row->pixel(row->pixelWidth() / 2, 0);
  EXPECT_NEAR(sky.r, rowSky.r, 2) << "the sky at the top";
  EXPECT_NEAR(sky.g, rowSky.g, 2);
  EXPECT_NEAR(sky.b, rowSky.b, 2);
}

TEST_F(TrainingServiceTest, AFinishedReportCountsInTheHistoryAndTheStatistics) {
  // The statistics come under "newUser" until a training has been finished, and under "oldUser"
  // afterwards.
  EXPECT_TRUE(call("GET", mine("trainingStatistics")).json().contains("newUser"));
  EXPECT_EQ(call("PATCH", mine("trainings/4"), R"({"isFinished": false})").status, 200);
  // A training that was given up still gets a history entry, with a count of 0, and leaves the
  // user a new one.
  json histories = call("GET", mine("trainingHistories")).json()["items"];
  ASSERT_EQ(histories.size(), 1u);
  EXPECT_EQ(histories[0]["accumulationNumber"], 0) << "given up";
  EXPECT_TRUE(call("GET", mine("trainingStatistics")).json().contains("newUser"));

  // Sent twice on purpose: both reports count, and they add to the entry the unfinished one made,
  // not to a new one.
  EXPECT_EQ(call("PATCH", mine("trainings/4"), R"({"isFinished": true})").status, 200);
  EXPECT_EQ(call("PATCH", mine("trainings/4"), R"({"isFinished": true})").status, 200);
  histories = call("GET", mine("trainingHistories")).json()["items"];
  EXPECT_EQ(histories[0]["accumulationNumber"], 2);
  EXPECT_EQ(histories[0]["trainingId"], 4);
  // Each finished report adds 98, giving 196; the unfinished one adds nothing.
  EXPECT_EQ(histories[0]["accumulationConsumption"], 2 * 98);
  const json old = call("GET", mine("trainingStatistics")).json()["oldUser"];
  EXPECT_EQ(old["finishNumber"], 2);
  EXPECT_EQ(old["lastTrainingName"], "臀腿塑形");
  // Two finished reports, yet one training day: days are counted, not reports.
  EXPECT_EQ(old["trainingDay"], 1);
  EXPECT_TRUE(call("GET", "/users/" + bob.account.userId + "/trainingStatistics", std::nullopt, bob.appToken.token)
                  .json()
                  .contains("newUser"))
      << "per account";

  // Hiding an entry takes the training's id as a string, although the history gives it as a
  // number; the number form is refused with 400 below. Training 5 has no history entry to hide,
  // hence 404.
  EXPECT_EQ(call("PATCH", mine("trainingHistories"), R"({"trainingId": "4", "isShow": false})").status, 200);
  EXPECT_TRUE(call("GET", mine("trainingHistories")).json()["items"].empty());
  EXPECT_EQ(call("PATCH", mine("trainingHistories"), R"({"trainingId": 4, "isShow": false})").status, 400);
  EXPECT_EQ(call("PATCH", mine("trainingHistories"), R"({"trainingId": "5", "isShow": false})").status, 404);
  EXPECT_EQ(call("PATCH", mine("trainings/4"), R"({"isFinished": "yes"})").status, 400);
  EXPECT_EQ(call("PATCH", mine("trainings/77"), R"({"isFinished": true})").status, 404);
  // Makes the service refuse reports for training 4 that it accepted before.
  training->failReportsOf(4, true);
  EXPECT_EQ(call("PATCH", mine("trainings/4"), R"({"isFinished": true})").status, 500);
  // The six are the reports sent to trainings/...: one given up, two finished, and those answered
  // 400, 404 and 500. Changes to trainingHistories are not among them.
  EXPECT_EQ(training->reports(alice.account.userId).size(), 6u) << "every report body kept as it came";
}

TEST_F(TrainingServiceTest, ListsCarryTheirFieldsAsJsonTexts) {
  const json catalogue = call("GET", "/trainings").json()["items"];
  ASSERT_EQ(catalogue.size(), 9u);
  // A reference into catalogue, which has to stay alive and unchanged while item is used.
  const json& item = catalogue[2];
  EXPECT_EQ(item["suitableGender"], "0,1");
  EXPECT_EQ(parsedText(item["instrument"])["name"], "徒手");
  EXPECT_EQ(parsedText(item["location"]).size(), 2u);
  EXPECT_TRUE(parsedText(item["listPageIllustrated"]).contains("female"));
  // With a gender and a BMI type given, the list holds eight of the catalogue's nine trainings'
  // worth of entries, and one for burning fat comes first.
  const json fat = call("GET", mine("recommendedTrainings") + "?gender=1&BMIType=FAT").json()["items"];
  ASSERT_EQ(fat.size(), 8u);
  EXPECT_EQ(parsedText(fat[0]["function"])["name"], "燃脂");
  const json topics = call("GET", "/popularTopics?gender=0").json()["items"];
  ASSERT_EQ(topics.size(), 3u);
  // The ids are one comma-separated string, and their order counts.
  EXPECT_EQ(topics[0]["trainingIds"], "3,2,9");
  EXPECT_TRUE(topics[0]["listPageIllustrated"].is_string());
  const std::string address = topics[0]["listPageIllustrated"].get<std::string>();
  const HttpAnswer picture = call("GET", address.substr(cloud.baseUrl().size()));
  EXPECT_EQ(picture.header("Content-Type"), "image/png");
}

TEST_F(TrainingServiceTest, ASetReplyAnswersInPlaceOfARoute) {
  // The route is picked by the name "catalogue", not by its path, so the detail route under
  // /trainings/ keeps answering.
  training->setReply("GET", "catalogue", Reply::json(503, {{"message", "later"}}));
  EXPECT_EQ(call("GET", "/trainings").status, 503);
  EXPECT_EQ(call("GET", "/trainings/3").status, 200);
  // Passing no reply removes the set one and brings the route's own answer back.
  training->setReply("GET", "catalogue", std::nullopt);
  EXPECT_EQ(call("GET", "/trainings").status, 200);
}

}  // namespace
}  // namespace tarlin::test
