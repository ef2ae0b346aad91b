/*
 * Publishes and withdraws front page items through the service object, then reads the list and the
 * pictures back over HTTP as a client would. The base fixture's SetUp runs first, because the
 * service installs itself on the cloud made there. List and picture routes answer from the same
 * published items, so a withdrawal must show in both. No request here carries a token.
 */
#include "devcloud/FrontPageService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"
#include "devcloud/Envelope.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

class FrontPageServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    service = FrontPageService::install(cloud);
  }
  HttpAnswer get(const std::string& path) { return send({"GET", url(path), {}, std::nullopt}); }

  std::shared_ptr<FrontPageService> service;
};

TEST_F(FrontPageServiceTest, ItemsNameTheirImagesWhichAreServedUntilWithdrawn) {
  HttpAnswer empty = get(std::string(FrontPageService::kItemsPath) + "?w=750&h=1334");
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.json()["code"], 1);
  EXPECT_EQ(empty.json()["data"], base::json::array()) << "no campaign: an empty list, no token needed";

  service->publish("7", 100, 200, "PNG7");
  service->publish("12", 150, 250, "JPG12", "image/jpeg");
  HttpAnswer listed = get(FrontPageService::kItemsPath);
  // The arrays are compared whole, so order counts: item 12 must come before item 7 although 7 was
  // published first.
  const base::json expected = base::json::array(
      {{{"id", "12"}, {"bg_img_url", url("/v1/frontpage_images/12")}, {"start_time", 150}, {"expire_time", 250}},
       {{"id", "7"}, {"bg_img_url", url("/v1/frontpage_images/7")}, {"start_time", 100}, {"expire_time", 200}}});
  EXPECT_EQ(listed.json()["data"], expected);

  HttpAnswer image = send({"GET", expected[0]["bg_img_url"], {}, std::nullopt});
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, "JPG12");
  EXPECT_EQ(image.header("Content-Type"), "image/jpeg");

  service->publish("7", 300, 400, "NEW7");
  EXPECT_EQ(get("/v1/frontpage_images/7").body, "NEW7") << "republishing replaces";
  service->withdraw("7");
  EXPECT_EQ(get("/v1/frontpage_images/7").status, 404);
  // Item 12 is left: republishing 7 replaced its entry instead of adding a second, so one
  // withdrawal takes the list from two to one.
  EXPECT_EQ(get(FrontPageService::kItemsPath).json()["data"].size(), 1u);
  EXPECT_EQ(get("/v1/frontpage_images/").status, 404);
}

TEST_F(FrontPageServiceTest, ATestReplacesTheItemsReply) {
  service->publish("7", 100, 200, "PNG7");
  // Set after SetUp installed the service, so this handler takes the place of the service's own
  // for the same method and path.
  cloud.setHandler("GET", FrontPageService::kItemsPath,
                   [](const Request&) { return envelopeReply(2, "busy", nullptr); });
  EXPECT_EQ(get(FrontPageService::kItemsPath).json()["code"], 2);
}

}  // namespace
}  // namespace tarlin::test
